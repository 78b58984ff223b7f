// Sequences of transport commands on a device that behaves as the sound adapter does: buffers
// come back only while it runs, and a reset returns the queue but leaves it paused or running as
// it was. Whatever the sequence, the Play that ends it must be heard.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "location/model.h"
#include "shell/playback.h"
#include "tests/support/test_file.h"

namespace vesk::shell {
namespace {

struct AdapterLikeDevice : PlaybackOutput {
  std::deque<int> queue;
  std::deque<int> returned;  // handed back by a reset, notices still to come
  bool paused = false;
  int loudBuffers = 0;  // buffers the device played that held sound
  void Write(int index, const int16_t* samples) override {
    queue.push_back(index);
    pending.push_back(std::vector<int16_t>(samples, samples + OutputBufferSamples));
  }
  void Reset() override {
    for (int i : queue) returned.push_back(i);
    queue.clear();
    pending.clear();
  }
  void Pause() override { paused = true; }
  void Restart() override { paused = false; }
  // The device plays its oldest buffer; -1 when it is paused or holds nothing.
  int PlayOne() {
    if (paused || queue.empty()) return -1;
    const int index = queue.front();
    queue.pop_front();
    for (int16_t s : pending.front())
      if (s != 0) {
        ++loudBuffers;
        break;
      }
    pending.pop_front();
    return index;
  }
  std::deque<std::vector<int16_t>> pending;
};

struct NullHost : Ports {
  void EnterPlayingState() override {}
  void EnterStoppedState() override {}
  void Invalidate(bool) override {}
  void SetWaveScroll(int, int) override {}
};

struct Sequence {
  const char* name;
  std::vector<int> commands;  // each followed by a few buffers' worth of time
};
void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

class TransportSequences : public ::testing::TestWithParam<Sequence> {
 protected:
  void SetUp() override {
    InitAppState(app);
    // Two seconds of a full-scale square wave, played dry so every block is loud.
    test_support::PutTestFile(app, 0, 86 * BlockFrames,
                              [](int n, int) { return (n / 50) % 2 ? 12000 : -12000; });
    app.spatial[SingleModeSettings] = 0;
    app.openCount = 1;
    EnableTransport(pb);
  }

  // The GUI thread's share of time: every returned notice first, then `buffers` buffers played.
  void Run(int buffers) {
    while (!device.returned.empty()) {
      const int i = device.returned.front();
      device.returned.pop_front();
      RefillBuffer(pb, ctx, i);
    }
    for (int n = 0; n < buffers; ++n) {
      const int i = device.PlayOne();
      if (i < 0) break;
      RefillBuffer(pb, ctx, i);
    }
  }

  AppState app;
  std::unique_ptr<engine::HrtfSet> set = std::make_unique<engine::HrtfSet>();
  AdapterLikeDevice device;
  NullHost host;
  std::unique_ptr<Playback> pbStorage = std::make_unique<Playback>();
  Playback& pb = *pbStorage;
  RenderSettings settings{.separationIndex = 0};
  PlaybackContext ctx{app, *set, host, device, settings};
};

TEST_P(TransportSequences, TheFinalPlayIsHeard) {
  for (int command : GetParam().commands) {
    ASSERT_TRUE(TransportCommand(pb, ctx, command)) << command;
    Run(3);
  }
  ASSERT_TRUE(TransportCommand(pb, ctx, CmdPlay));
  EXPECT_EQ(pb.transport[Play], 2) << "Play is lit";
  EXPECT_EQ(pb.transport[Pause], 1) << "and Pause is offered, not pressed";
  EXPECT_EQ(pb.transport[Stop], 1);
  EXPECT_FALSE(device.paused) << "the device runs";
  const int loudBefore = device.loudBuffers;
  const int32_t position = app.views[0].cursorBytes;
  Run(20);
  EXPECT_GE(device.loudBuffers - loudBefore, 5) << "rendered sound reached the device";
  EXPECT_GT(app.views[0].cursorBytes, position) << "the render position moves on";
}

// Commands by menu number and by transport control number alike.
INSTANTIATE_TEST_SUITE_P(
    Transport, TransportSequences,
    ::testing::Values(
        Sequence{"PlayPauseStop", {CmdPlay, CmdPause, CmdStop}},
        Sequence{"Pause", {CmdPlay, CmdPause}},
        Sequence{"PauseControls", {5002, 5003}},
        Sequence{"LoopStop", {CmdLoop, CmdStop}},
        Sequence{"LoopPause", {CmdLoop, CmdPause}},
        Sequence{"StopWhilePausedTwice", {CmdPlay, CmdPause, CmdStop, CmdStop}},
        Sequence{"PauseResumeStop", {CmdPlay, CmdPause, CmdPause, CmdStop}},
        Sequence{"SkipToZeroWhilePaused", {CmdPlay, CmdPause, CmdSkipToZero}},
        Sequence{"RewindWhilePaused", {CmdPlay, CmdPause, CmdRewind}},
        Sequence{"FastForwardWhilePaused", {CmdPlay, CmdPause, CmdFastForward}},
        Sequence{"SkipToEndWhilePausedThenBack", {CmdPlay, CmdPause, CmdSkipToEnd, CmdSkipToZero}},
        Sequence{"PauseWhileStopped", {CmdPause, CmdStop}},
        Sequence{"NothingBefore", {}}),
    [](const ::testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

class TransportEdges : public TransportSequences {};

TEST_F(TransportEdges, StopWhilePausedReturnsTheCursorAndLeavesNothingQueued) {
  app.views[0].cursor = 2048;
  app.views[0].cursorBytes = 2048 * BytesPerFrame;
  TransportCommand(pb, ctx, CmdPlay);
  Run(15);
  TransportCommand(pb, ctx, CmdPause);
  TransportCommand(pb, ctx, CmdStop);
  Run(0);
  EXPECT_EQ(app.views[0].cursor, 2048);
  EXPECT_EQ(pb.paused, 0);
  EXPECT_FALSE(device.paused);
  EXPECT_TRUE(device.queue.empty());
  EXPECT_EQ(pb.transport[Play], 1);
  EXPECT_EQ(pb.transport[Pause], 0);
}

TEST_F(TransportEdges, PlayWhilePausedResumesFromWherePlaybackWas) {
  TransportCommand(pb, ctx, CmdPlay);
  Run(15);
  TransportCommand(pb, ctx, CmdPause);
  const int32_t held = app.views[0].cursorBytes;
  Run(5);
  EXPECT_EQ(app.views[0].cursorBytes, held) << "paused: nothing rendered";
  TransportCommand(pb, ctx, CmdPlay);
  Run(1);
  EXPECT_EQ(app.views[0].cursorBytes, held + BlockBytes) << "resumed, not restarted";
  TransportCommand(pb, ctx, CmdStop);
  EXPECT_EQ(app.views[0].cursor, 0) << "the play start is the first Play's";
}

TEST_F(TransportEdges, ALoadWhilePausedLeavesTheDeviceRunningAndEmpty) {
  TransportCommand(pb, ctx, CmdPlay);
  Run(5);
  TransportCommand(pb, ctx, CmdPause);
  EXPECT_TRUE(StopForLoad(pb, ctx));
  Run(0);
  EXPECT_FALSE(device.paused);
  EXPECT_TRUE(device.queue.empty());
  EXPECT_EQ(pb.transport[Play], 1);
  EXPECT_EQ(pb.transport[Pause], 0);
  EXPECT_EQ(pb.transport[Stop], 0);
  EXPECT_EQ(GaugePeaks(pb)[0], 0.0);
  EXPECT_FALSE(StopForLoad(pb, ctx)) << "nothing left to stop";
}

TEST(MinDistanceText, ReadsTheLeadingNumberOfTheBox) {
  struct Case {
    const char* text;
    double metres;
  } cases[] = {
      {"1.0", 1.0},       {"  2.5m", 2.5},  {"+3", 3.0},   {"", 0.0},      {"abc", 0.0},
      {"-1.5", -1.5},     {"1e400", 0.0},   {"nan", 0.0},  {"0.25 0.5", 0.25},
      {"+4.25", 4.25},    {"1e1", 10.0},
      // Only the first 29 characters count.
      {"00000000000000000000000000001234", 1.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(MinDistanceFromText(c.text), c.metres) << c.text;
}

}  // namespace
}  // namespace vesk::shell
