#include "base/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/text.h"

namespace vesk::base {
namespace {

constexpr std::string_view TempSuffix = ".vesk-tmp";

struct SplitPath {
  std::string folder;  // "" for the working folder, else ends in '/'
  std::string name;
};

SplitPath Split(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {std::string(), path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// A target that is a symbolic link is written where the link points, so the link survives.
std::string ResolveLink(const std::string& target) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
  char* real = ::realpath(target.c_str(), nullptr);
  if (!real) return target;  // a dangling link is replaced by the file
  std::string resolved = real;
  std::free(real);
  return resolved;
}

bool WriteAll(int fd, const uint8_t* p, size_t n, int& error) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    if (w == 0) {
      error = ENOSPC;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// The process id in a temporary name ".NAME.PID-N.vesk-tmp", or -1 when `name` is not one.
long TemporaryOwner(std::string_view name) {
  if (name.size() < TempSuffix.size() + 5 || name.front() != '.' ||
      name.substr(name.size() - TempSuffix.size()) != TempSuffix)
    return -1;
  std::string_view stem = name.substr(0, name.size() - TempSuffix.size());
  const size_t dot = stem.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return -1;
  const std::string_view tag = stem.substr(dot + 1);  // "PID-N"
  const size_t dash = tag.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == tag.size() || dash > 9)
    return -1;
  long pid = 0;
  for (size_t i = 0; i < tag.size(); ++i) {
    if (i == dash) continue;
    if (tag[i] < '0' || tag[i] > '9') return -1;
    if (i < dash) pid = pid * 10 + (tag[i] - '0');
  }
  return pid;
}

}  // namespace

void IgnoreFileSizeSignal() {
  // Checked at every call, not once: a child process may have set the default back. A handler
  // someone installed on purpose is left alone.
  struct sigaction current {};
  if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
    ::signal(SIGXFSZ, SIG_IGN);
}

std::string WriteResult::Reason() const {
  const char* what = "";
  switch (failed) {
    case WriteStep::None:
      return {};
    case WriteStep::Create:
      what = Tr("The file could not be created.");
      break;
    case WriteStep::Write:
      what = error == ENOSPC || error == EDQUOT || error == EFBIG
                 ? Tr("The disk is too full to write the file.")
                 : Tr("Writing the file failed.");
      break;
    case WriteStep::Sync:
      what = Tr("The file could not be written to the disk.");
      break;
    case WriteStep::Rename:
      what = Tr("The file could not be replaced.");
      break;
  }
  std::string text = what;
  if (error != 0) text += std::string(" (") + std::strerror(error) + ")";
  return text;
}

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() { Abandon(); }

void AtomicFile::Fail(WriteStep step, int error) {
  if (result_.ok()) result_ = WriteResult{step, error};
}

bool AtomicFile::Open() {
  if (fd_ >= 0) return true;
  if (!result_.ok()) return false;
  IgnoreFileSizeSignal();
  if (target_.empty() || target_.back() == '/') {
    Fail(WriteStep::Create, EISDIR);
    return false;
  }
  target_ = ResolveLink(target_);
  const SplitPath parts = Split(target_);
  // Keep the permissions of the file being replaced (a script, a shared project file).
  struct stat st {};
  const bool replacing = ::stat(target_.c_str(), &st) == 0;
  if (replacing && S_ISDIR(st.st_mode)) {
    Fail(WriteStep::Create, EISDIR);
    return false;
  }
  // A killed writer's temporary may hold as much as this write needs (on a full disk, the
  // room it needs): gone before the new one starts, whatever file it was for.
  RemoveStaleTemporariesIn(parts.folder);
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tag[48];
    std::snprintf(tag, sizeof tag, ".%ld-%u", static_cast<long>(::getpid()),
                  counter.fetch_add(1));
    temp_ = parts.folder + "." + parts.name + tag + std::string(TempSuffix);
    // O_EXCL: the temporary name never points at a file someone else made.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    if (errno != EEXIST) {
      Fail(WriteStep::Create, errno);
      temp_.clear();
      return false;
    }
  }
  if (fd_ < 0) {
    Fail(WriteStep::Create, EEXIST);
    temp_.clear();
    return false;
  }
  if (replacing && S_ISREG(st.st_mode)) (void)::fchmod(fd_, st.st_mode & 07777);
  return true;
}

bool AtomicFile::Write(const void* data, size_t bytes) {
  if (fd_ < 0 && !Open()) return false;
  if (!result_.ok()) return false;
  int error = 0;
  if (!WriteAll(fd_, static_cast<const uint8_t*>(data), bytes, error)) {
    Fail(WriteStep::Write, error);
    return false;
  }
  written_ += bytes;
  return true;
}

bool AtomicFile::WriteAt(uint64_t offset, const void* data, size_t bytes) {
  if (fd_ < 0 && !Open()) return false;
  if (!result_.ok()) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  while (bytes > 0) {
    const ssize_t w = ::pwrite(fd_, p, bytes, static_cast<off_t>(offset));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      Fail(WriteStep::Write, w < 0 ? errno : ENOSPC);
      return false;
    }
    p += w;
    offset += static_cast<uint64_t>(w);
    bytes -= static_cast<size_t>(w);
  }
  return true;
}

WriteResult AtomicFile::Commit() {
  if (fd_ < 0 && result_.ok()) Open();
  if (!result_.ok()) {
    Abandon();
    return result_;
  }
  // The data must be on disk before the name points at it, or a crash could leave an empty
  // or partial file where the old one was.
  if (::fsync(fd_) != 0) Fail(WriteStep::Sync, errno);
  // close can report a delayed write error (NFS, some FUSE file systems).
  if (::close(fd_) != 0) Fail(WriteStep::Sync, errno);
  fd_ = -1;
  if (result_.ok() && ::rename(temp_.c_str(), target_.c_str()) != 0)
    Fail(WriteStep::Rename, errno);
  if (!result_.ok()) {
    Abandon();
    return result_;
  }
  temp_.clear();
  // The rename lives in the folder: sync it so the new name survives a power cut. File
  // systems that cannot sync a folder say EINVAL; the rename is then as durable as it gets.
  const std::string folder = Split(target_).folder;
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    if (::fsync(dir) != 0 && errno != EINVAL && errno != ENOTSUP) Fail(WriteStep::Sync, errno);
    ::close(dir);
  }
  RemoveStaleTemporaries(target_);
  return result_;
}

void AtomicFile::Abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

WriteResult WriteFileAtomically(const std::string& target, std::span<const uint8_t> bytes) {
  AtomicFile file(target);
  if (file.Open()) file.Write(bytes);
  return file.Commit();
}

bool IsTemporaryName(std::string_view name) { return TemporaryOwner(name) >= 0; }

namespace {

// Whether the temporary `name` was left by a process that no longer runs. Our own are in
// flight on another thread; a live owner, or one alive under another user, keeps its file.
bool LeftByDeadProcess(std::string_view name) {
  const long pid = TemporaryOwner(name);
  if (pid <= 0 || pid == static_cast<long>(::getpid())) return false;
  if (pid <= INT_MAX && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) return false;
  return true;
}

}  // namespace

int RemoveStaleTemporariesIn(const std::string& folder) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return 0;
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!LeftByDeadProcess(name)) continue;
    const std::string path = prefix + std::string(name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

int RemoveStaleTemporaries(const std::string& target) {
  const SplitPath parts = Split(target);
  const std::string prefix = "." + parts.name + ".";
  DIR* dir = ::opendir(parts.folder.empty() ? "." : parts.folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
    // Only the target's own temporaries: ".NAME." then exactly one "PID-N" tag.
    const std::string_view rest = name.substr(prefix.size());
    if (rest.find('.') != rest.size() - TempSuffix.size()) continue;
    if (!LeftByDeadProcess(name)) continue;
    if (::unlink((parts.folder + std::string(name)).c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace vesk::base
