// What a killed save or a full disk leaves behind. A child process saves a binaural info file
// over an existing one, or exports a WAV file over an existing one, and is killed with SIGKILL
// part way: at every system call of the save in turn (traced with ptrace), and at random times
// (the seed is printed). Afterwards the target must hold either the old bytes or the whole new
// file, and the next save must clear what the killed one left. A full file system, or a
// file-size limit, must end in a message naming the path, with the old file intact and nothing
// reported as saved.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "base/atomic_file.h"
#include "engine/hrtf_set.h"
#include "location/binary_info.h"
#include "location/curve_edit.h"
#include "location/resample.h"
#include "shell/export.h"
#include "shell_fixture.h"
#include "tests/support/test_file.h"

namespace vesk::shell::testing_support {
namespace {

using vesk::test_support::ReadAll;
using vesk::test_support::WriteAll;

// Runs `save` in a traced child. With `stopAt` >= 0 the child is killed at its stopAt-th
// system-call stop after the save began (entry and exit each count); with -1 it runs to the
// end, and `stops` tells how many stops the whole save makes.
struct ChildRun {
  bool killed = false;
  int stops = 0;
};

ChildRun RunTracedChild(const std::function<void()>& save, int stopAt) {
  ChildRun run;
  const pid_t child = ::fork();
  if (child == 0) {
    ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    ::raise(SIGSTOP);
    save();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);  // the SIGSTOP before the save
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
           reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
  for (;;) {
    if (stopAt >= 0 && run.stops == stopAt) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      run.killed = true;
      return run;
    }
    ::ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) || WIFSIGNALED(status)) return run;
    ++run.stops;
  }
}

// Runs `save` in a child and kills it after `delay`. True when it was killed before it ended.
bool KillAtTime(const std::function<void()>& save, std::chrono::microseconds delay) {
  const pid_t child = ::fork();
  if (child == 0) {
    save();
    ::_exit(0);
  }
  std::this_thread::sleep_for(delay);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status);
}

bool CanTrace() {
  const ChildRun run = RunTracedChild([] { ::getpid(); }, -1);
  return run.stops > 0;
}

class KilledWrite : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    set_ = std::make_unique<engine::HrtfSet>();
    test_support::PutTestFile(*app, 0, 40 * BlockFrames, [](int n, int ch) {
      return ch == 0 ? (n * 37) % 20000 - 10000 : (n * 91) % 16000 - 8000;
    });
    app->files[0].path = (dir / "voice.wav").string();
    app->files[0].name = "voice";
    app->currentSlot = 0;
    app->openCount = 1;
    app->listRowToSlot[0] = 0;
  }

  // Moves the elevation curve: a save after it differs from one before it.
  void Edit() {
    AudioFile& f = app->files[0];
    PointEdit request{1, DirectInsert, 3000, 4000};
    PlacePoint(Elevation, f.location.points, 100, app->views[0], app->graphWidth, request);
    ResampleAround(1, Elevation, f.location.points, f.location.blocks);
  }

  void SaveInfo(const fs::path& path) { SaveLocationInfo(*app, path.string(), "1.0"); }
  void Export(const fs::path& path) {
    ExportCurrentFile(*app, *set_, {}, 1.0, tail_, path.string(), {});
  }

  // The target holds exactly old or exactly fresh; every other name in the folder is a
  // temporary file of the writer; the next save clears them.
  void Check(const fs::path& target, const std::vector<uint8_t>& old,
             const std::vector<uint8_t>& fresh, const std::string& where) {
    const std::vector<uint8_t> now = ReadAll(target);
    EXPECT_TRUE(now == old || now == fresh)
        << where << ": " << now.size() << " bytes, old " << old.size() << ", new " << fresh.size();
    for (const auto& e : fs::directory_iterator(target.parent_path())) {
      const std::string name = e.path().filename().string();
      if (e.path() == target || e.is_directory() || name == "reference") continue;
      EXPECT_TRUE(base::IsTemporaryName(name)) << where << ": left " << name;
    }
  }

  std::unique_ptr<engine::HrtfSet> set_;
  engine::OverlapTail tail_;
};

TEST_F(KilledWrite, AtEverySystemCallTheOldFileOrTheWholeNewOne) {
  if (!CanTrace()) GTEST_SKIP() << "ptrace is not permitted here";
  const struct {
    const char* name;
    std::function<void(const fs::path&)> makeOld;
    std::function<void(const fs::path&)> save;
  } kinds[] = {
      {"binary info", [&](const fs::path& p) { SaveInfo(p); },
       [&](const fs::path& p) { SaveInfo(p); }},
      {"export", [&](const fs::path& p) { WriteAll(p, std::vector<uint8_t>(50000, 0x5A)); },
       [&](const fs::path& p) { Export(p); }},
  };
  for (const auto& kind : kinds) {
    const fs::path folder = dir / kind.name;
    fs::create_directories(folder);
    const fs::path target = folder / "target";
    kind.makeOld(target);
    const std::vector<uint8_t> old = ReadAll(target);
    Edit();
    kind.save(dir / "reference");
    const std::vector<uint8_t> fresh = ReadAll(dir / "reference");
    ASSERT_NE(old, fresh) << kind.name;

    const int stops = RunTracedChild([&] { kind.save(folder / "probe"); }, -1).stops;
    fs::remove(folder / "probe");
    ASSERT_GT(stops, 4) << kind.name;
    for (int k = 0; k < stops; ++k) {
      WriteAll(target, old);
      RunTracedChild([&] { kind.save(target); }, k);
      Check(target, old, fresh, std::string(kind.name) + ", killed at stop " + std::to_string(k));
    }
    // A save after the kills replaces the target and sweeps the killed writers' leftovers.
    kind.save(target);
    EXPECT_EQ(ReadAll(target), fresh) << kind.name;
    for (const auto& e : fs::directory_iterator(folder))
      EXPECT_EQ(e.path(), target) << kind.name << ": " << e.path().filename();
    fs::remove(dir / "reference");
    // Back to the unedited curves for the next kind.
    app->files[0].location = {};
    CreateDefaultLocation(app->views[0], app->files[0].location.points,
                          app->files[0].location.blocks, 0);
  }
}

TEST_F(KilledWrite, AtRandomTimesTheOldFileOrTheWholeNewOne) {
  const unsigned seed = std::random_device{}();
  std::printf("killed-write seed %u (set VESK_KILL_SEED to replay)\n", seed);
  const char* replay = std::getenv("VESK_KILL_SEED");
  std::mt19937 rng(replay ? static_cast<unsigned>(std::strtoul(replay, nullptr, 10)) : seed);
  const fs::path target = dir / "take.wav";
  WriteAll(target, std::vector<uint8_t>(80000, 0x33));
  const std::vector<uint8_t> old = ReadAll(target);
  Export(dir / "reference");
  const std::vector<uint8_t> fresh = ReadAll(dir / "reference");

  // How long a whole export takes in a child, so the kills spread over all of it.
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    Export(dir / "probe");
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  fs::remove(dir / "probe");
  std::uniform_int_distribution<long> when(0, std::max<long>(1, span.count() * 12 / 10));
  for (int run = 0; run < 60; ++run) {
    const std::chrono::microseconds delay(when(rng));
    KillAtTime([&] { Export(target); }, delay);
    Check(target, old, fresh, "killed after " + std::to_string(delay.count()) + " us");
    if (ReadAll(target) == fresh) WriteAll(target, old);
  }
}

// A folder on a file system with `bytes` of room: a small tmpfs when this process may mount
// one, else nothing (the file-size limit case still runs).
class SmallDisk {
 public:
  SmallDisk(const fs::path& where, size_t bytes) : where_(where) {
    fs::create_directories(where_);
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path where_;
  bool mounted_ = false;
};

using FullDisk = KilledWrite;

TEST_F(FullDisk, SaveAndExportReportThePathAndKeepTheOldFile) {
  const std::vector<uint8_t> oldWav(30000, 0x44);
  for (const bool tmpfs : {true, false}) {
    const fs::path folder = dir / (tmpfs ? "tmpfs" : "limited");
    SmallDisk disk(folder, 96 * 1024);
    if (tmpfs && !disk.mounted()) {
      std::printf("no tmpfs (mount not permitted): only the file-size limit runs\n");
      continue;
    }
    const std::string how = tmpfs ? "full tmpfs" : "file-size limit";
    const fs::path wav = folder / "mix.wav";
    const fs::path bbi = folder / "mix.bbi";
    WriteAll(wav, oldWav);
    SaveInfo(bbi);
    const std::vector<uint8_t> oldBbi = ReadAll(bbi);
    Edit();
    app->locationSaved = 0;
    messages.shown.clear();
    {
      std::optional<vesk::test_support::FileSizeLimit> limit;
      std::optional<std::ofstream> filler;
      if (tmpfs) {
        // Leave less room than either new file needs.
        WriteAll(folder / "filler", std::vector<uint8_t>(96 * 1024 - 30000 - 8192 - 2048, 1));
      } else {
        limit.emplace(2000);
      }
      EXPECT_EQ(ExportCurrentFile(*app, *set_, {}, 1.0, tail_, wav.string(), {}),
                ExportWriteFailed)
          << how;
      host.dialogAnswers.push_back(bbi.string());
      EXPECT_EQ(SaveLocationCommand(*ctx, true), 0) << how;
    }
    fs::remove(folder / "filler");
    EXPECT_EQ(ReadAll(wav), oldWav) << how;
    EXPECT_EQ(ReadAll(bbi), oldBbi) << how;
    EXPECT_EQ(app->locationSaved, 0) << how << ": the edits are not on disk";
    EXPECT_NE(host.status[0], bbi.string()) << how;
    ASSERT_EQ(messages.shown.size(), 2u) << how;
    for (const auto& [m, path] : {std::pair{messages.shown[0], wav}, {messages.shown[1], bbi}}) {
      EXPECT_NE(m.text.find(path.string()), std::string::npos) << how << ": " << m.text;
      EXPECT_NE(m.text.find("ディスク"), std::string::npos) << how << ": " << m.text;
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"mix.bbi", "mix.wav"})) << how;
  }
}

}  // namespace
}  // namespace vesk::shell::testing_support
