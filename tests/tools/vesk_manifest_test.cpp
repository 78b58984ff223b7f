// vesk-render --manifest as a studio runs it: 200 short files rendered serially, in four shards
// at once, as a job array on a Slurm cluster of the test's own, a shard killed halfway and run
// again, and a manifest with bad lines. Every run must give the serial run's files byte for
// byte. The tests share the inputs and the serial run, so they run in one process.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/tool_run.h"

namespace vesk::tooltest {
namespace {

namespace fs = std::filesystem;

const std::string Render = VESK_RENDER_TOOL;
const std::string SlurmRender = VESK_SOURCE_DIR "/scripts/slurm-render.sh";
const std::string Cluster = VESK_SOURCE_DIR "/tests/tools/slurm_cluster.sh";
constexpr int Lines = 200;

std::string Number(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "%03d", i);
  return text;
}

std::string OutputOf(int i) { return (i % 50 == 49 ? "out/deep/" : "out/") + Number(i) + ".wav"; }

// 200 renders, some with options of their own; some outputs in a folder that does not exist.
std::string ManifestText() {
  std::string text = "# 200 voice lines\ninput\toutput\tlocation\tdiffusion\tpan\tvolume\n";
  for (int i = 0; i < Lines; ++i) {
    text += "../in/v" + Number(i + 1) + ".wav\t" + OutputOf(i) + "\t";
    text += i % 10 == 3 ? "../in/left.btp\t" : "\t";
    text += i % 25 == 7 ? "30\t" : "\t";
    text += i % 9 == 5 ? "-40\t" : "\t";
    text += i % 11 == 2 ? "-6\n" : "\n";
  }
  return text;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

class ManifestRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A test run inside a job array must not shard the runs that are meant to be whole.
    for (const char* name : {"SLURM_ARRAY_TASK_ID", "SLURM_ARRAY_TASK_COUNT", "SLURM_ARRAY_TASK_MIN",
                             "SLURM_ARRAY_TASK_STEP", "SLURM_CPUS_PER_TASK", "SLURM_CONF"})
      ::unsetenv(name);
    files_ = new TempDir;
    const fs::path in = Root() / "in";
    fs::create_directories(in);
    const std::string q = "'" + in.string() + "/";
    // One noise, cut into 200 files of 0.2 s (v001.wav ... v200.wav).
    ASSERT_TRUE(Shell("sox -R -n -r 44100 -b 16 -c 2 " + q + "all.wav' synth 40 pinknoise gain -n -6"));
    ASSERT_TRUE(Shell("cd '" + in.string() + "' && sox all.wav v.wav trim 0 0.2 : newfile : restart"));
    fs::remove(in / "all.wav");
    WriteText(in / "left.btp", "% left\n1 0 90\n1 100 90\n");
    WriteText(in / "text.wav", "Not a WAV file at all, only words.\n");

    const fs::path serial = Folder("serial");
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = RunTool(Render, {"--manifest", "m.tsv"}, serial);
    const double took = Seconds(start);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(r.out, "vesk-render: 200 lines: 200 done, 0 skipped, 0 failed\n");
    std::printf("serial, one task on %d cores: %.2f s, %.1f files/s\n", Cores(), took,
                Lines / took);
    for (int i = 0; i < Lines; ++i) {
      serial_[i] = ReadText(serial / OutputOf(i));
      ASSERT_GT(serial_[i].size(), 44u) << i;
    }
  }
  static void TearDownTestSuite() {
    delete files_;
    files_ = nullptr;
  }

  static const fs::path& Root() { return files_->path(); }

  // A folder of its own with the manifest in it; its outputs go below it.
  static fs::path Folder(const std::string& name, const std::string& manifest = ManifestText()) {
    const fs::path dir = Root() / name;
    fs::create_directories(dir);
    WriteText(dir / "m.tsv", manifest);
    return dir;
  }

  // Every line of the task (all: every line) has the serial run's output and a record, and the
  // output folders hold nothing else: no temporary file, no partial output.
  static void ExpectSerialFiles(const fs::path& dir, int task = 0, int tasks = 1) {
    std::map<std::string, bool> expected;
    for (int i = task; i < Lines; i += tasks) {
      const std::string out = (dir / OutputOf(i)).string();
      expected[out] = true;
      expected[out + ".vesk.json"] = true;
      EXPECT_TRUE(ReadText(out) == serial_[i]) << out << " differs from the serial run's";
    }
    for (const auto& e : fs::recursive_directory_iterator(dir / "out")) {
      if (e.is_directory()) continue;
      EXPECT_TRUE(expected.count(e.path().string())) << "unexpected file " << e.path();
      expected.erase(e.path().string());
    }
    for (const auto& [name, _] : expected) ADD_FAILURE() << "missing " << name;
  }

  static TempDir* files_;
  static std::map<int, std::string> serial_;
};

TempDir* ManifestRun::files_ = nullptr;
std::map<int, std::string> ManifestRun::serial_;

TEST_F(ManifestRun, LinesAreTheSingleRendersAndARerunSkipsThem) {
  const fs::path serial = Root() / "serial";
  ExpectSerialFiles(serial);
  // A line's columns reach its render as the options do (location, diffusion, pan, volume).
  const struct {
    int line;
    std::vector<std::string> options;
  } cases[] = {{0, {}},
               {3, {"--location", (Root() / "in/left.btp").string()}},
               {7, {"--diffusion", "30"}},
               {5, {"--pan", "-40"}},
               {2, {"--volume", "-6"}}};
  for (const auto& c : cases) {
    std::vector<std::string> args = {(Root() / "in" / ("v" + Number(c.line + 1) + ".wav")).string(),
                                     "-o", "single.wav"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult r = RunTool(Render, args, serial);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(ReadText(serial / "single.wav") == serial_[c.line]) << "line " << c.line;
  }
  fs::remove(serial / "single.wav");

  RunResult r = RunTool(Render, {"--manifest", "m.tsv"}, serial);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "vesk-render: 200 lines: 0 done, 200 skipped, 0 failed\n");
  // A line whose options changed no longer agrees with its record; --force renders all again.
  std::string changed = ManifestText();
  const std::string line11 = "../in/v011.wav\tout/010.wav\t\t\t\t\n";
  ASSERT_NE(changed.find(line11), std::string::npos);
  changed.replace(changed.find(line11), line11.size(), "../in/v011.wav\tout/010.wav\t\t\t12\t\n");
  WriteText(serial / "changed.tsv", changed);
  r = RunTool(Render, {"--manifest", "changed.tsv", "--dry-run"}, serial);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "vesk-render: 200 lines: 1 to render, 199 up to date, 0 failed\n");
  r = RunTool(Render, {"--manifest", "m.tsv", "--force", "--task", "1", "--tasks", "4"}, serial);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "vesk-render: task 1 of 4, 50 lines: 50 done, 0 skipped, 0 failed\n");
  ExpectSerialFiles(serial);
}

TEST_F(ManifestRun, FourShardsAtOnceGiveTheSerialFiles) {
  const fs::path dir = Folder("shards");
  const std::string threads = std::to_string(std::max(1, Cores() / 4));
  std::vector<RunResult> results(4);
  std::vector<std::thread> shards;
  const auto start = std::chrono::steady_clock::now();
  for (int t = 0; t < 4; ++t)
    shards.emplace_back([&, t] {
      results[t] = RunTool(Render, {"--manifest", "m.tsv", "--task", std::to_string(t), "--tasks",
                                    "4", "--threads", threads},
                           dir);
    });
  for (std::thread& s : shards) s.join();
  const double took = Seconds(start);
  std::printf("four tasks of %s threads at once: %.2f s, %.1f files/s\n", threads.c_str(), took,
              Lines / took);
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(results[t].exitCode, 0) << results[t].err;
    EXPECT_EQ(results[t].out, "vesk-render: task " + std::to_string(t) +
                                  " of 4, 50 lines: 50 done, 0 skipped, 0 failed\n");
  }
  ExpectSerialFiles(dir);
}

// Starts vesk-render in dir with args, its outputs thrown away (the test reads the files).
pid_t StartRender(const fs::path& dir, const std::vector<std::string>& args) {
  std::vector<std::string> store = {Render};
  store.insert(store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : store) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0 || !freopen("/dev/null", "w", stdout) ||
        !freopen("/dev/null", "w", stderr))
      _exit(126);
    execv(Render.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// The lines of a task (of two) whose records are written.
std::vector<int> Recorded(const fs::path& dir, int task, int tasks) {
  std::vector<int> done;
  for (int i = task; i < Lines; i += tasks)
    if (fs::exists(dir / (OutputOf(i) + ".vesk.json"))) done.push_back(i);
  return done;
}

// Sends signal once `lines` records of the task are there; returns the exit status.
int StopAfter(pid_t pid, const fs::path& dir, int task, int tasks, size_t lines, int signal) {
  const auto start = std::chrono::steady_clock::now();
  while (Recorded(dir, task, tasks).size() < lines && Seconds(start) < 60) usleep(2000);
  kill(pid, signal);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST_F(ManifestRun, KilledShardGoesOnWhereItStopped) {
  const fs::path dir = Folder("killed");
  // Task 0 of 2 (100 lines) on one thread, killed once half of its records are written.
  const pid_t pid = StartRender(dir, {"--manifest", "m.tsv", "--task", "0", "--tasks", "2",
                                      "--threads", "1"});
  ASSERT_GT(pid, 0);
  const int status = StopAfter(pid, dir, 0, 2, 50, SIGKILL);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the shard ended before it was killed";
  const std::vector<int> finished = Recorded(dir, 0, 2);
  ASSERT_GE(finished.size(), 50u);
  ASSERT_LT(finished.size(), 100u);

  // What the kill left: whole outputs (with or without a record) or none; a temporary file of
  // the writer at most.
  for (const auto& e : fs::recursive_directory_iterator(dir / "out")) {
    const std::string name = e.path().filename().string();
    if (e.is_directory() || name.ends_with(".vesk.json") || name.ends_with(".vesk-tmp")) continue;
    const int i = std::stoi(name);
    EXPECT_TRUE(ReadText(e.path()) == serial_[i]) << e.path() << " is not whole";
  }
  // A finished output damaged since: its record no longer agrees, so it is rendered again.
  const fs::path damaged = dir / OutputOf(finished[10]);
  std::string bytes = ReadText(damaged);
  bytes[bytes.size() / 2] ^= 1;
  WriteText(damaged, bytes);

  const RunResult r = RunTool(Render, {"--manifest", "m.tsv", "--task", "0", "--tasks", "2"}, dir);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const size_t skipped = finished.size() - 1;
  EXPECT_EQ(r.out, "vesk-render: task 0 of 2, 100 lines: " + std::to_string(100 - skipped) +
                       " done, " + std::to_string(skipped) + " skipped, 0 failed\n");
  EXPECT_NE(r.err.find("line " + std::to_string(finished[10] + 3) + ": wrote"), std::string::npos)
      << r.err;
  ExpectSerialFiles(dir, 0, 2);
}

// SIGTERM, as Slurm sends at a time limit or scancel: the line being rendered is dropped with
// its temporary file, the summary says how far the run got, and the exit status says why.
TEST_F(ManifestRun, TerminatedRunStopsCleanly) {
  const fs::path dir = Folder("terminated");
  const pid_t pid = StartRender(dir, {"--manifest", "m.tsv", "--threads", "1"});
  ASSERT_GT(pid, 0);
  const int status = StopAfter(pid, dir, 0, 1, 10, SIGTERM);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  const std::vector<int> finished = Recorded(dir, 0, 1);
  EXPECT_LT(finished.size(), 200u);
  for (const auto& e : fs::recursive_directory_iterator(dir / "out")) {
    const std::string name = e.path().filename().string();
    EXPECT_FALSE(name.ends_with(".vesk-tmp")) << e.path();
    if (e.is_directory() || name.ends_with(".vesk.json")) continue;
    EXPECT_TRUE(ReadText(e.path()) == serial_[std::stoi(name)]) << e.path() << " is not whole";
  }
  const RunResult r = RunTool(Render, {"--manifest", "m.tsv", "--dry-run"}, dir);
  EXPECT_EQ(r.out, "vesk-render: 200 lines: " + std::to_string(200 - finished.size()) +
                       " to render, " + std::to_string(finished.size()) + " up to date, 0 failed\n");
}

TEST_F(ManifestRun, BadLinesAreReportedAndTheOthersRun) {
  const std::string in = "../in/";
  const std::string manifest =
      "input\toutput\tdiffusion\tpan\tlocation\tmin_distance\n" +
      in + "v001.wav\tout/a.wav\n" +                             // 2: good
      in + "missing.wav\tout/b.wav\n" +                          // 3
      in + "v002.wav\tout/c.wav\t45\n" +                         // 4
      in + "v002.wav\tout/c.wav\t\t300\n" +                      // 5
      in + "v002.wav\tout/c.wav\t\t\t\t-1\n" +                   // 6
      in + "v002.wav\t" + in + "v002.wav\n" +                    // 7
      in + "v003.wav\tlink.wav\n" +                              // 8: a link to the input
      in + "v004.wav\t" + in + "left.btp\t\t\t" + in + "left.btp\n" +  // 9
      in + "v004.wav\tout/d.wav\t\t\tnowhere.btp\n" +            // 10
      in + "text.wav\tout/e.wav\n" +                             // 11
      in + "v005.wav\tout/f.wav\t0\t0\t\t1\tmore\n" +            // 12
      in + "v005.wav\t\t30\n" +                                  // 13
      in + "v006.wav\tout/a.wav\n" +                             // 14
      in + "v006.wav\t" + in + "v001.wav\n" +                    // 15
      in + "v007.wav\tout/g.wav\n" +                             // 16: good
      in + "v008.wav\tm.tsv\n";                                  // 17: the manifest itself
  const fs::path dir = Folder("bad", manifest);
  fs::create_symlink(Root() / "in/v003.wav", dir / "link.wav");
  const std::string before = ReadText(Root() / "in/v002.wav");
  const struct {
    int line;
    const char* reason;
  } expected[] = {
      {3, "cannot open the input"},
      {4, "diffusion \"45\": --diffusion must be 0, 10, 30, 60, 90 or 120"},
      {5, "pan \"300\": --pan needs a value from -100"},
      {6, "min_distance \"-1\": --min-distance needs a distance"},
      {7, "v002.wav is the line's input"},
      {8, "link.wav is the line's input"},
      {9, "left.btp is the line's location file"},
      {10, "cannot open the location file"},
      {11, "text.wav not loaded; nothing written"},
      {12, "7 fields, but the header names 6 columns"},
      {13, "no output"},
      {14, "out/a.wav is also the output of line 2"},
      {15, "v001.wav is read by line 2"},
      {17, "m.tsv is the line's manifest"},
  };

  // A dry run finds all but the input that only the render can tell is no WAV file, and
  // writes nothing.
  RunResult r = RunTool(Render, {"--manifest", "m.tsv", "--dry-run"}, dir);
  EXPECT_EQ(r.exitCode, 5) << r.err;
  EXPECT_EQ(r.out, "vesk-render: 16 lines: 3 to render, 0 up to date, 13 failed\n");
  EXPECT_FALSE(fs::exists(dir / "out"));

  r = RunTool(Render, {"--manifest", "m.tsv"}, dir);
  EXPECT_EQ(r.exitCode, 5) << r.err;
  EXPECT_EQ(r.out, "vesk-render: 16 lines: 2 done, 0 skipped, 14 failed\n");
  for (const auto& x : expected) {
    // What was said about the line, in one or more lines of its own.
    const std::string start = "vesk-render: line " + std::to_string(x.line) + ": ";
    std::string said;
    for (size_t at = r.err.find(start); at != std::string::npos; at = r.err.find(start, at + 1))
      said += r.err.substr(at, r.err.find('\n', at) - at) + "\n";
    EXPECT_NE(said.find(x.reason), std::string::npos)
        << "line " << x.line << ": " << (said.empty() ? "not reported\n" + r.err : said);
  }
  EXPECT_TRUE(ReadText(dir / "out/a.wav") == serial_[0]);
  EXPECT_TRUE(ReadText(dir / "out/g.wav") == serial_[6]);
  for (const char* never : {"out/b.wav", "out/c.wav", "out/d.wav", "out/e.wav", "out/f.wav"})
    EXPECT_FALSE(fs::exists(dir / never)) << never;
  EXPECT_EQ(ReadText(Root() / "in/v002.wav"), before);
  EXPECT_EQ(ReadText(dir / "m.tsv"), manifest);
  EXPECT_TRUE(fs::is_symlink(dir / "link.wav"));

  // Faults of the whole manifest or of the command line run nothing.
  WriteText(dir / "header.tsv", "input\tout\n" + in + "v001.wav\tout/h.wav\n");
  r = RunTool(Render, {"--manifest", "header.tsv"}, dir);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.err.find("header.tsv: line 1: unknown column \"out\""), std::string::npos) << r.err;
  r = RunTool(Render, {"--manifest", "missing.tsv"}, dir);
  EXPECT_EQ(r.exitCode, 3);
  r = RunTool(Render, {"--manifest", "m.tsv", "--task", "4", "--tasks", "4"}, dir);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_FALSE(fs::exists(dir / "out/h.wav"));
}

// The cluster's daemons, stopped whatever the test's outcome.
class SlurmCluster {
 public:
  explicit SlurmCluster(const fs::path& dir) : dir_(dir) {}
  ~SlurmCluster() { Stop(); }
  RunResult Start(int cpus) {
    started_ = true;
    return RunTool("/bin/bash", {Cluster, "start", dir_.string(), std::to_string(cpus)}, dir_);
  }
  RunResult Stop() {
    if (!started_) return {};
    started_ = false;
    return RunTool("/bin/bash", {Cluster, "stop", dir_.string()}, dir_);
  }

 private:
  fs::path dir_;
  bool started_ = false;
};

TEST_F(ManifestRun, JobArrayOnASlurmClusterGivesTheSerialFiles) {
  const fs::path dir = Folder("slurm");
  TempDir state;
  SlurmCluster cluster(state.path());
  const int cpus = std::max(4, Cores() / 4 * 4);
  const RunResult started = cluster.Start(cpus);
  ASSERT_EQ(started.exitCode, 0) << "the Slurm cluster did not start:\n"
                                 << started.out << started.err;
  ::setenv("SLURM_CONF", (state.path() / "slurm.conf").c_str(), 1);
  ::setenv("VESK_RENDER", Render.c_str(), 1);

  const auto start = std::chrono::steady_clock::now();
  const RunResult r = RunTool("/bin/bash",
                              {SlurmRender, "m.tsv", "4",
                               "--cpus-per-task=" + std::to_string(cpus / 4),
                               "--output=" + (dir / "task-%a.out").string()},
                              dir);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::string submitted = "Submitted batch job ";
  ASSERT_EQ(r.out.rfind(submitted, 0), 0u) << r.out;
  const std::string job = r.out.substr(submitted.size(), r.out.find('\n') - submitted.size());
  // Polled rather than sbatch --wait, which looks only every few seconds.
  RunResult queue;
  do {
    usleep(50000);
    queue = RunTool("/usr/bin/squeue", {"-h", "-j", job}, dir);
  } while (queue.exitCode == 0 && !queue.out.empty() && Seconds(start) < 300);
  const double took = Seconds(start);
  std::printf("Slurm job array of 4 tasks of %d CPUs: %.2f s, %.1f files/s\n", cpus / 4, took,
              Lines / took);
  ::unsetenv("SLURM_CONF");
  ::unsetenv("VESK_RENDER");
  ASSERT_TRUE(queue.exitCode == 0 && queue.out.empty()) << "job " << job << " still queued:\n"
                                                        << queue.out << queue.err;
  for (int t = 0; t < 4; ++t) {
    const std::string log = ReadText(dir / ("task-" + std::to_string(t) + ".out"));
    EXPECT_NE(log.find("vesk-render: task " + std::to_string(t) +
                       " of 4, 50 lines: 50 done, 0 skipped, 0 failed\n"),
              std::string::npos)
        << "task " << t << ":\n" << log;
    fs::remove(dir / ("task-" + std::to_string(t) + ".out"));
  }
  ExpectSerialFiles(dir);
  const RunResult stopped = cluster.Stop();
  EXPECT_EQ(stopped.exitCode, 0) << stopped.out << stopped.err;
}

}  // namespace
}  // namespace vesk::tooltest
