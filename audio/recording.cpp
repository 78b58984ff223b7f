/*
 * Writes 16-bit stereo PCM into a growing WAV file and then moves it to its final name. Create
 * makes a temporary file with a header for zero data, Append adds whole frames and has the header
 * renewed after each further second of audio, and Finish writes the last sizes and closes.
 * PlaceRecording works on paths alone, so it comes after Finish, with the path that TempPath still
 * returns. The gap between dataBytes_ and headerBytes_ decides when the header is due.
 */
#include "audio/recording.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

namespace vesk::audio {

namespace {

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void MakeHeader(uint8_t* h, uint32_t dataBytes) {
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out the first 8 bytes of the file, so it is 44 - 8 = 36 plus the data:
  // one second gives 176436.
  Put32(h + 4, dataBytes + 36);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, 2);
  Put32(h + 24, 44100);
  Put32(h + 28, RecordingBytesPerSecond);
  Put16(h + 32, 4);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, dataBytes);
}

// write may take fewer bytes than asked, so the loop advances by what was taken until nothing is
// left.
bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a symbolic link with a missing target still counts as a taken
  // name.
  return ::lstat(path.c_str(), &st) == 0;
}

// Renames without replacing an existing file. 1 done, 0 the target exists, -1 failed.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 1;
  if (errno == EEXIST) return 0;
  // These codes mean the no-replace flag is not supported here and lead on to the fallbacks; any
  // other error is final.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
  // A file system without the no-replace rename: a hard link fails on an existing name too.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 1;
  }
  if (errno == EEXIST) return 0;
  // No hard links either (FAT, some network shares): look first, then rename.
  if (Exists(to)) return 0;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 1 : -1;
}

}  // namespace

RecordingFile::~RecordingFile() {
  // A recording dropped without Finish (a failure path) still keeps what it holds.
  if (fd_ >= 0) Finish();
}

int RecordingFile::Create(const std::string& folder, uint64_t maxDataBytes) {
  if (fd_ >= 0) return RecordCreateFailed;
  std::string pattern = JoinPath(folder, "tmpRec-XXXXXX.wav");
  // mkostemps fills in the X's in place, so it needs a writable, null-terminated copy; the 4
  // passed to it is the length of ".wav".
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
  if (fd < 0) return RecordCreateFailed;
  fd_ = fd;
  path_ = name.data();
  dataBytes_ = 0;
  headerBytes_ = 0;
  full_ = false;
  // Rounded down to whole 4-byte frames: a limit of 1002 becomes 1000.
  maxDataBytes_ = std::min(maxDataBytes, MaxRecordingDataBytes) / 4 * 4;
  uint8_t header[RecordingHeaderBytes];
  MakeHeader(header, 0);
  if (!WriteAll(fd_, header, sizeof header)) {
    Discard();
    return RecordCreateFailed;
  }
  return RecordOk;
}

int RecordingFile::Append(std::span<const uint8_t> bytes) {
  if (fd_ < 0) return RecordIoFailed;
  if (full_) return RecordFull;
  uint64_t n = bytes.size() / 4 * 4;
  bool reachedLimit = false;
  // With a limit of 1000 and 996 bytes held, 8 more are cut to 4 and the call returns RecordFull.
  // Landing exactly on the limit counts as full too.
  if (dataBytes_ + n >= maxDataBytes_) {
    n = maxDataBytes_ - dataBytes_;
    reachedLimit = true;
  }
  if (n > 0) {
    if (!WriteAll(fd_, bytes.data(), static_cast<size_t>(n))) return RecordIoFailed;
    dataBytes_ += n;
  }
  if (reachedLimit) {
    full_ = true;
    return UpdateHeader() == RecordOk ? RecordFull : RecordIoFailed;
  }
  if (dataBytes_ - headerBytes_ >= RecordingBytesPerSecond) return UpdateHeader();
  return RecordOk;
}

int RecordingFile::UpdateHeader() {
  // The samples reach the disk before the header that counts them, so the header never
  // claims bytes a power loss could take away.
  if (::fdatasync(fd_) != 0) return RecordIoFailed;
  uint8_t header[RecordingHeaderBytes];
  // The cast loses nothing, as Create caps the limit below 32 bits. pwrite leaves the file
  // position alone, so the next Append continues after the samples.
  MakeHeader(header, static_cast<uint32_t>(dataBytes_));
  // Only the two size fields change.
  if (::pwrite(fd_, header + 4, 4, 4) != 4 || ::pwrite(fd_, header + 40, 4, 40) != 4)
    return RecordIoFailed;
  headerBytes_ = dataBytes_;
  return RecordOk;
}

int RecordingFile::Finish() {
  if (fd_ < 0) return RecordIoFailed;
  // A failed header update does not stop the flush and close; the failure is kept in status. path_
  // is kept as well, for the rename that follows.
  int status = UpdateHeader();
  if (::fsync(fd_) != 0) status = RecordIoFailed;
  if (::close(fd_) != 0) status = RecordIoFailed;
  fd_ = -1;
  return status;
}

void RecordingFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

RecordingTime RecordingTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  RecordingTime t;
  t.year = utc.tm_year + 1900;
  t.month = utc.tm_mon + 1;
  t.day = utc.tm_mday;
  t.hour = utc.tm_hour;
  t.minute = utc.tm_min;
  return t;
}

std::string RecordingName(const RecordingTime& t, int counter) {
  return "Rec" + std::to_string(t.year) + std::to_string(t.month) + std::to_string(t.day) + "_" +
         std::to_string(t.hour) + std::to_string(t.minute) + "_" + std::to_string(counter) +
         ".wav";
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

int PlaceRecording(const std::string& tempPath, const std::string& folder,
                   const RecordingTime& time, int counter, std::string& finalPath) {
  const std::string name = RecordingName(time, counter);
  // The name without ".wav", so that the second try for "Rec20111012_95_1.wav" is
  // "Rec20111012_95_1-2.wav".
  const std::string stem = name.substr(0, name.size() - 4);
  // Far more names than a folder can plausibly hold of one minute and counter.
  for (int k = 1; k <= 10000; ++k) {
    const std::string candidate =
        JoinPath(folder, k == 1 ? name : stem + "-" + std::to_string(k) + ".wav");
    const int r = RenameNoReplace(tempPath, candidate);
    if (r == 1) {
      finalPath = candidate;
      return RecordOk;
    }
    // Only a taken name is worth another try; any other failure ends the search with the recording
    // still at tempPath.
    if (r < 0) return RecordIoFailed;
  }
  return RecordIoFailed;
}

}  // namespace vesk::audio
