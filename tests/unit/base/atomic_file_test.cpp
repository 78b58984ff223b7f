#include "base/atomic_file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "base_fixture.h"

namespace vesk::base {
namespace {

using testing::Bytes;
using testing::ReadAll;
using testing::WriteAll;

class AtomicWrite : public testing::ScratchFolder {};

TEST_F(AtomicWrite, CreatesAndReplacesLeavingOnlyTheTarget) {
  const std::string target = Path("take.wav");
  ASSERT_TRUE(WriteFileAtomically(target, Bytes("first version")).ok());
  EXPECT_EQ(ReadAll(target), Bytes("first version"));
  // A shorter replacement: a writer that truncated in place would be fine here too, but one
  // that wrote over the old bytes without truncating would leave "sionersion".
  ASSERT_TRUE(WriteFileAtomically(target, Bytes("second")).ok());
  EXPECT_EQ(ReadAll(target), Bytes("second"));
  ASSERT_TRUE(WriteFileAtomically(target, {}).ok());
  EXPECT_TRUE(ReadAll(target).empty());
  EXPECT_EQ(Names(), std::vector<std::string>{"take.wav"});
}

TEST_F(AtomicWrite, TargetUntouchedUntilCommit) {
  const std::string target = Path("song.bbi");
  WriteAll(target, Bytes("old"));
  {
    AtomicFile file(target);
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.Write(Bytes("new content, not yet committed")));
    EXPECT_EQ(ReadAll(target), Bytes("old"));
    // The work in progress is hidden, recognisable, and no file the program would open.
    const std::string temp = std::filesystem::path(file.temporaryPath()).filename().string();
    EXPECT_EQ(temp.front(), '.');
    EXPECT_TRUE(IsTemporaryName(temp)) << temp;
    EXPECT_TRUE(std::filesystem::exists(file.temporaryPath()));
  }  // destroyed without Commit
  EXPECT_EQ(ReadAll(target), Bytes("old"));
  EXPECT_EQ(Names(), std::vector<std::string>{"song.bbi"});
}

TEST_F(AtomicWrite, HeaderPatchedAfterTheBody) {
  const std::string target = Path("rec.wav");
  AtomicFile file(target);
  ASSERT_TRUE(file.Write(Bytes("SIZE=????;body")));
  ASSERT_TRUE(file.WriteAt(5, "0014", 4));
  ASSERT_TRUE(file.Write(Bytes("+tail")));
  EXPECT_EQ(file.bytesWritten(), 19u);
  ASSERT_TRUE(file.Commit().ok());
  EXPECT_EQ(ReadAll(target), Bytes("SIZE=0014;body+tail"));
}

TEST_F(AtomicWrite, KeepsPermissionsAndSymbolicLinks) {
  const std::string real = Path("real.bbi");
  const std::string link = Path("link.bbi");
  WriteAll(real, Bytes("old"));
  ::chmod(real.c_str(), 0640);
  std::filesystem::create_symlink(real, link);
  ASSERT_TRUE(WriteFileAtomically(link, Bytes("new")).ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadAll(real), Bytes("new"));
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(AtomicWrite, FailuresLeaveTheTargetAndNoTemporary) {
  std::filesystem::create_directory(dir_ / "folder.wav");
  const struct {
    const char* name;
    const char* target;
    WriteStep step;
  } cases[] = {
      {"missing folder", "no/such/folder/out.wav", WriteStep::Create},
      {"target is a folder", "folder.wav", WriteStep::Create},
      {"path ends in a slash", "out.wav/", WriteStep::Create},
  };
  for (const auto& c : cases) {
    const WriteResult r = WriteFileAtomically(Path(c.target), Bytes("data"));
    EXPECT_EQ(r.failed, c.step) << c.name;
    EXPECT_FALSE(r.Reason().empty()) << c.name;
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"folder.wav"});
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "folder.wav"));
}

TEST_F(AtomicWrite, ReadOnlyFolderRefusedWithReason) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  const std::string target = Path("locked/out.bbi");
  std::filesystem::create_directory(dir_ / "locked");
  WriteAll(target, Bytes("old"));
  ::chmod((dir_ / "locked").c_str(), 0555);
  const WriteResult r = WriteFileAtomically(target, Bytes("new"));
  ::chmod((dir_ / "locked").c_str(), 0755);
  EXPECT_EQ(r.failed, WriteStep::Create);
  EXPECT_EQ(r.error, EACCES);
  EXPECT_EQ(ReadAll(target), Bytes("old"));
}

// A file-size limit (ulimit -f) stands in for a full disk. Without care the limit's signal
// kills the process; the writer must turn it into an error and keep the old file.
TEST_F(AtomicWrite, FileSizeLimitReportedAndOldFileKept) {
  const std::string target = Path("big.wav");
  const std::vector<uint8_t> old = Bytes("the previous export");
  WriteAll(target, old);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit limit {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const WriteResult r = WriteFileAtomically(target, std::vector<uint8_t>(100000, 7));
    const bool reasoned = r.Reason().find("ディスク") != std::string::npos;
    ::_exit(r.failed == WriteStep::Write && r.error == EFBIG && reasoned ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadAll(target), old);
  EXPECT_EQ(Names(), std::vector<std::string>{"big.wav"});
}

TEST_F(AtomicWrite, ConcurrentWritersNeverMix) {
  const std::string target = Path("shared.bbi");
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([&, w] {
      const std::vector<uint8_t> content(50000 + 1000 * w, static_cast<uint8_t>('a' + w));
      for (int i = 0; i < 20; ++i) EXPECT_TRUE(WriteFileAtomically(target, content).ok());
    });
  }
  for (auto& t : writers) t.join();
  const std::vector<uint8_t> result = ReadAll(target);
  ASSERT_FALSE(result.empty());
  const int w = result[0] - 'a';
  ASSERT_GE(w, 0);
  ASSERT_LT(w, 4);
  EXPECT_EQ(result, std::vector<uint8_t>(50000 + 1000 * w, result[0]));
  EXPECT_EQ(Names(), std::vector<std::string>{"shared.bbi"});
}

TEST(TemporaryNames, OnlyTheWritersOwnFormMatches) {
  const struct {
    const char* name;
    bool temporary;
  } cases[] = {
      {".take.wav.1234-0.vesk-tmp", true}, {".a.b.c.bbi.7-99.vesk-tmp", true},
      {"take.wav", false},                 {".take.wav", false},
      {"take.wav.vesk-tmp", false},        {".take.wav.vesk-tmp", false},
      {".take.wav.12x4-0.vesk-tmp", false}, {".take.wav.-0.vesk-tmp", false},
      {".take.wav.1234-.vesk-tmp", false}, {".take.wav.1234-0.vesk-tmp.btp", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsTemporaryName(c.name), c.temporary) << c.name;
}

// A process id that is certainly not running: a child that has been reaped.
pid_t DeadProcessId() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST_F(AtomicWrite, StaleTemporariesOfDeadWritersRemovedWhenAWriteStarts) {
  const std::string dead = std::to_string(DeadProcessId());
  const std::string alive = std::to_string(::getppid());
  const std::string self = std::to_string(::getpid());
  struct Leftover {
    std::string name;
    bool kept;
  };
  const Leftover leftovers[] = {
      {".song.bbi." + dead + "-3.vesk-tmp", false},    // killed writer of this target
      {".other.wav." + dead + "-0.vesk-tmp", false},   // killed writer of another file
      {".song.bbi.x." + dead + "-0.vesk-tmp", false},  // of the target "song.bbi.x"
      {".song.bbi." + alive + "-0.vesk-tmp", true},    // a running writer
      {".other.wav." + self + "-9.vesk-tmp", true},    // this process, on another thread
      {".song.bbi." + dead + ".vesk-tmp", true},       // not a name the writer makes
      {"song.bbi." + dead + "-0.vesk-tmp", true},      // not hidden: not one either
  };
  for (const auto& l : leftovers) WriteAll(Path(l.name), Bytes("half"));
  // A folder under such a name is not a temporary file.
  std::filesystem::create_directory(dir_ / (".dir." + dead + "-0.vesk-tmp"));

  AtomicFile file(Path("song.bbi"));
  ASSERT_TRUE(file.Open());
  // Gone before a byte is written: on a full disk their room is what the new file needs.
  std::vector<std::string> expected = {".dir." + dead + "-0.vesk-tmp",
                                       file.temporaryPath().substr(dir_.string().size() + 1)};
  for (const auto& l : leftovers)
    if (l.kept) expected.push_back(l.name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(), expected);
  ASSERT_TRUE(file.Write(Bytes("whole")));
  ASSERT_TRUE(file.Commit().ok());
  EXPECT_EQ(ReadAll(Path("song.bbi")), Bytes("whole"));
}

}  // namespace
}  // namespace vesk::base
