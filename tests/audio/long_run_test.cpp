// Long runs of the real editor under the sound server: looped playback of a file with moving
// curves, and a recording of live input. Each runs for VESK_SOAK_SECONDS (a short run by
// default; scripts/soak.sh runs them for an hour) and reports what a long session would show:
// refills that came too late, resident memory sampled as it runs, and gaps in the sound
// captured at the sink or written to the recording.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/child_windows.h"
#include "app/recording_window.h"
#include "tests/support/editor_window.h"
#include "tests/support/pulse_capture.h"

extern char** environ;

namespace vesk::test_support {
namespace {

using Clock = std::chrono::steady_clock;
using shell::Child;

constexpr int FramesPerSecond = 44100;

// How long each run lasts: VESK_SOAK_SECONDS, else a short run that still loops a few times.
double SoakSeconds() {
  const char* v = std::getenv("VESK_SOAK_SECONDS");
  const double s = v ? std::atof(v) : 0;
  return s > 0 ? s : 12;
}
bool LongRun() { return std::getenv("VESK_SOAK_SECONDS") != nullptr; }

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Silence inside a stream of stereo 16-bit frames: runs of at least minFrames frames of zeros
// between the first and the last frame that holds sound.
struct Gap {
  long at;      // frames from the first sound
  long frames;
};
struct Gaps {
  long frames = 0;        // frames scanned
  long soundFrames = 0;   // from the first sounding frame to the last
  int count = 0;
  long longest = 0;       // frames
  std::vector<Gap> list;  // the first thousand
};

Gaps ScanGaps(const fs::path& file, size_t skipBytes, long minFrames) {
  Gaps g;
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(skipBytes));
  std::vector<int16_t> chunk(1 << 20);
  long first = -1, last = -1, run = 0, runStart = 0;
  for (;;) {
    in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size() * 2));
    const size_t n = static_cast<size_t>(in.gcount()) / 4 * 2;
    if (n == 0) break;
    for (size_t i = 0; i < n; i += 2, ++g.frames) {
      if (chunk[i] == 0 && chunk[i + 1] == 0) {
        if (run++ == 0) runStart = g.frames;
        continue;
      }
      if (first < 0) first = g.frames;
      // A run that ends in sound lies inside the stream: the lead-in and the tail do not count.
      if (run >= minFrames && runStart > first) {
        ++g.count;
        g.longest = std::max(g.longest, run);
        if (g.list.size() < 1000) g.list.push_back({runStart - first, run});
      }
      run = 0;
      last = g.frames;
    }
  }
  if (first >= 0) g.soundFrames = last - first + 1;
  return g;
}

// Resident memory, sampled every minute (or ten times over a short run) while the editor runs.
class MemorySamples {
 public:
  explicit MemorySamples(double runSeconds)
      : every_(std::min(60.0, std::max(1.0, runSeconds / 10))), start_(Clock::now()) {}
  void Poll() {
    const double t = Seconds(Clock::now() - start_);
    if (t < next_) return;
    samples_.push_back({t, ResidentKb()});
    std::printf("  %7.1f s  %8ld KB\n", t, samples_.back().kb);
    std::fflush(stdout);
    next_ += every_;
  }
  // Growth from the sample after the first interval (the warm-up) to the last.
  long GrowthKb() const {
    if (samples_.size() < 3) return 0;
    return samples_.back().kb - samples_[1].kb;
  }
  long PeakKb() const {
    long peak = 0;
    for (const auto& s : samples_) peak = std::max(peak, s.kb);
    return peak;
  }

 private:
  struct Sample {
    double seconds;
    long kb;
  };
  double every_;
  double next_ = 0;
  Clock::time_point start_;
  std::vector<Sample> samples_;
};

class LongRunEditor : public EditorAtOwnSink {
 protected:
  std::string SinkPrefix() const override { return "vesk_long_"; }

  // Pumps the window's events for seconds, sampling memory as it goes.
  void RunFor(double seconds, MemorySamples& memory) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      PumpFor(100);
      memory.Poll();
    }
  }

  // Azimuth and distance curves that move, drawn by clicks on the location graph.
  void DrawMovingCurves() {
    wxWindow* graph = W(Child::Graph);
    const wxSize size = graph->GetClientSize();
    const int slot = app_.currentSlot;
    const int azimuthBefore = app_.files[slot].location.points.count[0];
    for (int i = 1; i <= 6; ++i)
      Click(graph, wxPoint(size.x * i / 7, i % 2 ? size.y / 5 : size.y * 4 / 5));
    Click(W(Child::DistanceButton));
    for (int i = 1; i <= 3; ++i)
      Click(graph, wxPoint(size.x * (2 * i - 1) / 6, i % 2 ? size.y / 3 : size.y * 2 / 3));
    Click(W(Child::AzimuthButton));
    ASSERT_EQ(app_.files[slot].location.points.count[0], azimuthBefore + 6);
  }
};

// A window that stalls longer than the ten queued buffers last is counted: the refills that
// follow the stall find the device starved. Playing on undisturbed, few refills are late.
TEST_F(LongRunEditor, AStalledWindowCountsItsRefillAsLate) {
  ASSERT_FALSE(Playback().UsingNullDevice()) << "the sound server took the stream";
  ASSERT_TRUE(MakeSine(files_ / "tone.wav", 6.0));
  OpenByKeys(files_ / "tone.wav");
  ASSERT_EQ(app_.openCount, 1);
  Click(W(Child::Play));
  ASSERT_TRUE(Playing());
  PumpFor(2000);
  const uint64_t refills = Playback().Refills(), late = Playback().LateRefills();
  EXPECT_GT(refills, 20u);
  EXPECT_LT(late * 4, refills) << "most refills of running playback are in time";
  // A paint or a handler that blocks the GUI thread for 0.4 s (the queue holds 0.23 s).
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  PumpFor(500);
  EXPECT_GE(Playback().LateRefills(), late + 1);
  EXPECT_GT(Playback().Refills(), refills);
  Click(W(Child::Stop));
}

TEST_F(LongRunEditor, LoopedPlaybackWithMovingCurvesStaysInTimeFlatAndContinuous) {
  ASSERT_FALSE(Playback().UsingNullDevice()) << "the sound server took the stream";
  const double run = SoakSeconds();
  const double fileSeconds = std::min(30.0, std::max(3.0, run / 4));
  ASSERT_TRUE(MakeSine(files_ / "tone.wav", fileSeconds, 523));
  OpenByKeys(files_ / "tone.wav");
  ASSERT_EQ(app_.openCount, 1);
  DrawMovingCurves();

  MonitorCapture capture(files_ / "heard.raw", sink_->Monitor());
  ASSERT_TRUE(capture.Ok());
  std::printf("looped playback of a %.0f-s file for %.0f s; resident memory:\n", fileSeconds, run);
  MemorySamples memory(run);
  memory.Poll();
  Click(W(Child::Rep));
  ASSERT_EQ(window_->Transport(Child::Rep)->State(), 2) << "loop is lit";
  ASSERT_TRUE(Playing());
  RunFor(run, memory);
  EXPECT_TRUE(Playing()) << "still looping at the end";
  const uint64_t refills = Playback().Refills(), late = Playback().LateRefills();
  Click(W(Child::Stop));
  PumpFor(500);
  capture.Stop();
  EXPECT_TRUE(messages_.empty()) << messages_.front();

  // A restart queues ten silent buffers (0.23 s) after the last one of the file has played:
  // a gap of that length where a pass of the file ends. Any other is sound lost.
  const Gaps gaps = ScanGaps(files_ / "heard.raw", 0, FramesPerSecond / 100);
  const int restarts = static_cast<int>(run / fileSeconds);
  std::vector<Gap> lost;
  const long passFrames = static_cast<long>(fileSeconds * FramesPerSecond);
  long passStart = 0, lostInPass = 0;
  for (const Gap& g : gaps.list) {
    // Silence lost inside a pass delays the rest of it.
    const long intoPass = g.at - passStart - lostInPass;
    if (std::abs(intoPass - passFrames) < 2048 && g.frames >= 10240 - 1024 &&
        g.frames < FramesPerSecond * 2 / 5) {
      passStart = g.at + g.frames;
      lostInPass = 0;
    } else {
      lost.push_back(g);
      lostInPass += g.frames;
    }
  }
  std::printf("refills %llu, late %llu; sound %.1f s captured, %d gaps (longest %.3f s) at %d "
              "loop restarts; memory growth after the first sample interval %ld KB, peak %ld KB\n",
              static_cast<unsigned long long>(refills), static_cast<unsigned long long>(late),
              gaps.soundFrames / double(FramesPerSecond), gaps.count,
              gaps.longest / double(FramesPerSecond), restarts, memory.GrowthKb(),
              memory.PeakKb());
  std::printf("%zu gaps not at a restart:\n", lost.size());
  for (const Gap& g : lost)
    std::printf("  at %.3f s, %.3f s long\n", g.at / double(FramesPerSecond),
                g.frames / double(FramesPerSecond));
  RecordProperty("late_refills", std::to_string(late));
  EXPECT_GT(refills, static_cast<uint64_t>(run * FramesPerSecond / 1024 / 2));
  EXPECT_GE(gaps.soundFrames, static_cast<long>((run - 1.5) * FramesPerSecond));
  EXPECT_LE(gaps.count, restarts + 1) << "silence other than at a loop restart";
  EXPECT_TRUE(lost.empty()) << "sound lost at " << lost.front().at / double(FramesPerSecond);
  EXPECT_LT(gaps.longest, FramesPerSecond / 2);
  if (LongRun()) {
    EXPECT_EQ(late, 0u);
    EXPECT_LT(memory.GrowthKb(), 4096);
  }
}

class LongRecording : public LongRunEditor {
 protected:
  bool SinkIsInput() const override { return true; }
};

// Live input is a sine that ffmpeg plays into the sink at the real-time rate; the editor records
// the sink's monitor. The file must hold the whole run without a hole.
TEST_F(LongRecording, ARecordingOfLiveInputIsWholeAndMemoryStaysFlat) {
  const double run = SoakSeconds();
  const fs::path folder = files_ / "rec";
  fs::create_directories(folder);
  window_->Components()->Recorder().SetFolderSource([folder] { return folder.string(); });
  const std::string monitor = sink_->Monitor();
  const std::string sink = monitor.substr(0, monitor.size() - std::strlen(".monitor"));
  const std::string duration = std::to_string(static_cast<int>(run) + 30);
  std::vector<std::string> args = {"ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-f",
                                   "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" +
                                   duration, "-ac", "2", "-f", "pulse", "-device", sink, "live"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t player = -1;
  ASSERT_EQ(posix_spawnp(&player, "ffmpeg", nullptr, nullptr, argv.data(), environ), 0);
  PumpFor(1500);  // the stream connects and its fade-in passes before the recording starts

  std::printf("recording live input for %.0f s; resident memory:\n", run);
  MemorySamples memory(run);
  memory.Poll();
  app::RecordingWindow& recorder = window_->Components()->Recorder();
  Click(W(Child::Rec));
  ASSERT_TRUE(PumpUntil([&] { return recorder.Recording(); }, 2000));
  RunFor(run, memory);
  const auto stopClick = Clock::now();
  Click(W(Child::Rec));
  ASSERT_TRUE(PumpUntil([&] { return !recorder.Recording(); }, 60000));
  const double stopSeconds = Seconds(Clock::now() - stopClick);
  // With no file open the recording is opened at once.
  ASSERT_TRUE(PumpUntil([&] { return app_.openCount == 1; }, 600000));
  const double openSeconds = Seconds(Clock::now() - stopClick);
  const long openedKb = ResidentKb();
  kill(player, SIGTERM);
  waitpid(player, nullptr, 0);
  EXPECT_TRUE(messages_.empty()) << messages_.front();

  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  const uint64_t bytes = fs::file_size(files[0]);
  const Gaps gaps = ScanGaps(files[0], 44, FramesPerSecond / 100);
  const double seconds = (bytes - 44) / 176400.0;
  std::printf("recorded %.1f s (%llu bytes); %d gaps (longest %.3f s); the stop took %.2f s and "
              "the recording was open %.2f s after the click; memory growth %ld KB, peak while "
              "recording %ld KB, %ld KB with the recording open\n",
              seconds, static_cast<unsigned long long>(bytes), gaps.count,
              gaps.longest / double(FramesPerSecond), stopSeconds, openSeconds,
              memory.GrowthKb(), memory.PeakKb(), openedKb);
  EXPECT_GE(seconds, run - 1);
  EXPECT_LE(seconds, run + 3);
  EXPECT_EQ(gaps.count, 0) << "a hole in the recording";
  EXPECT_GE(gaps.soundFrames, static_cast<long>((run - 1) * FramesPerSecond));
  if (LongRun()) {
    EXPECT_LT(memory.GrowthKb(), 4096);
  }
}

}  // namespace
}  // namespace vesk::test_support
