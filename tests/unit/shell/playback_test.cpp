#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "location/model.h"
#include "shell/playback.h"
#include "tests/support/test_file.h"

namespace vesk::shell {
namespace {

// A device that keeps its queue in order and hands buffers back when the test says so.
struct FakeDevice : PlaybackOutput {
  std::deque<int> queue;
  std::vector<int16_t> played;  // every buffer in the order it was queued
  bool paused = false;
  int resets = 0;
  std::deque<int> returned;  // buffers handed back by a reset, still to be reported
  void Write(int index, const int16_t* samples) override {
    queue.push_back(index);
    played.insert(played.end(), samples, samples + OutputBufferSamples);
  }
  void Reset() override {
    ++resets;
    for (int i : queue) returned.push_back(i);
    queue.clear();
  }
  void Pause() override { paused = true; }
  void Restart() override { paused = false; }
};

struct FakeHost : Ports {
  int playing = 0, stoppedStates = 0, invalidations = 0;
  int scrollPosition = -1;
  void EnterPlayingState() override { ++playing; }
  void EnterStoppedState() override { ++stoppedStates; }
  void Invalidate(bool) override { ++invalidations; }
  void SetWaveScroll(int position, int) override { scrollPosition = position; }
};

struct PlaybackTest : ::testing::Test {
  AppState app;
  std::unique_ptr<engine::HrtfSet> set = std::make_unique<engine::HrtfSet>();  // empty: 3D is silent
  FakeDevice device;
  FakeHost host;
  Playback pb;
  RenderSettings settings{.separationIndex = 0};
  PlaybackContext ctx{app, *set, host, device, settings};

  void SetUp() override { InitAppState(app); }

  // A file of blocks * 1024 frames in slot; sample n of the left channel is n % 1000 - 500.
  void OpenFile(int slot, int blocks) {
    test_support::PutTestFile(app, slot, blocks * BlockFrames,
                              [](int n, int ch) { return ch == 0 ? n % 1000 - 500 : -(n % 700); });
    ++app.openCount;
    EnableTransport(pb);
  }

  // Hands back the oldest queued buffer (or one returned by a reset).
  bool ReturnOne() {
    int index;
    if (!device.returned.empty()) {
      index = device.returned.front();
      device.returned.pop_front();
    } else if (!device.queue.empty()) {
      index = device.queue.front();
      device.queue.pop_front();
    } else {
      return false;
    }
    RefillBuffer(pb, ctx, index);
    return true;
  }

  void RunUntilIdle(int limit = 10000) {
    while (limit-- > 0 && ReturnOne()) {
    }
  }
};

// Dry playback: what the device receives is ten silent buffers, then the file itself, with the
// dry signal at 0.3 (truncated) in every block that starts fewer than 2048 frames before the end.
TEST_F(PlaybackTest, PlaysFileToItsNaturalEnd) {
  OpenFile(0, 6);
  app.spatial[SingleModeSettings] = 0;
  app.views[0].cursor = app.views[0].cursorBytes = 0;
  PlayCommand(pb, ctx, false);
  EXPECT_EQ(pb.transport[Play], 2);
  EXPECT_EQ(pb.transport[Stop], 1);
  RunUntilIdle();

  const AudioFile& f = app.files[0];
  const size_t silent = OutputBufferCount * OutputBufferSamples;
  ASSERT_EQ(device.played.size(), silent + f.frames * 2);
  for (size_t i = 0; i < silent; ++i) ASSERT_EQ(device.played[i], 0) << i;
  for (int n = 0; n < f.frames; ++n) {
    const bool tail = f.frames - n / BlockFrames * BlockFrames < 2048;
    const int16_t l = tail ? static_cast<int16_t>(f.left[n] * 0.3) : f.left[n];
    const int16_t r = tail ? static_cast<int16_t>(f.right[n] * 0.3) : f.right[n];
    ASSERT_EQ(device.played[silent + 2 * n], l) << "frame " << n;
    ASSERT_EQ(device.played[silent + 2 * n + 1], r) << "frame " << n;
  }
  // The natural end restores the cursor and the ready state.
  EXPECT_EQ(app.views[0].cursor, 0);
  EXPECT_EQ(pb.transport[Play], 1);
  EXPECT_EQ(pb.transport[Stop], 0);
  EXPECT_EQ(host.stoppedStates, 1);
  EXPECT_EQ(pb.drain, OutputBufferCount);
}

// A refill renders with the editor's settings as they are at that block: a distance changed
// while playing reaches the next refill without any question to the window.
TEST_F(PlaybackTest, RefillsRenderWithTheSettingsInUse) {
  OpenFile(0, 40);
  settings.minDistance = 2.5;
  PlayCommand(pb, ctx, false);
  ASSERT_TRUE(ReturnOne());
  EXPECT_EQ(app.files[0].minDistance, 2.5);
  settings.minDistance = 7.0;
  ASSERT_TRUE(ReturnOne());
  EXPECT_EQ(app.files[0].minDistance, 7.0);
}

TEST_F(PlaybackTest, StopReturnsCursorToPlayStart) {
  OpenFile(0, 40);
  app.views[0].cursor = 5000;
  app.views[0].cursorBytes = 20000;
  PlayCommand(pb, ctx, false);
  for (int i = 0; i < 15; ++i) ReturnOne();
  EXPECT_GT(app.views[0].cursorBytes, 20000);
  StopCommand(pb, ctx);
  EXPECT_EQ(app.views[0].cursor, 5000);
  EXPECT_EQ(app.views[0].cursorBytes, 20000);
  EXPECT_EQ(device.resets, 1);
  const size_t before = device.played.size();
  RunUntilIdle();  // the buffers the reset returned are not refilled
  EXPECT_EQ(device.played.size(), before);
}

// The last file closed: every control but REC goes off; while recording Stop stays on, since
// it still ends the recording.
TEST_F(PlaybackTest, ClosingTheLastFileLeavesStopOnlyToARecording) {
  for (const bool recording : {false, true}) {
    Playback p;
    EnableTransport(p);
    p.transport[Rec] = 2;
    DisableTransport(p, recording);
    for (int c = 0; c < TransportCount; ++c) {
      const int expected = c == Rec ? 2 : c == Stop && recording ? 1 : 0;
      EXPECT_EQ(p.transport[static_cast<size_t>(c)], expected)
          << "control " << c << (recording ? " while recording" : "");
    }
  }
}

TEST_F(PlaybackTest, PlayIsRefusedWithoutFileOrAtTheEnd) {
  PlayCommand(pb, ctx, false);
  EXPECT_TRUE(device.played.empty());
  OpenFile(0, 4);
  SkipToEndCommand(pb, ctx);
  PlayCommand(pb, ctx, false);
  EXPECT_TRUE(device.played.empty());
  SkipToZeroCommand(pb, ctx);
  PlayCommand(pb, ctx, false);
  EXPECT_EQ(pb.transport[Play], 2);
}

TEST_F(PlaybackTest, LoopRepeatsFromPlayStartAndRepTogglesIt) {
  OpenFile(0, 4);
  PlayCommand(pb, ctx, true);  // Rep while stopped: plays with looping on
  EXPECT_EQ(pb.transport[Rep], 2);
  // Run through the file twice: the loop restarts instead of stopping.
  int returned = 0;
  while (returned < 40 && ReturnOne()) ++returned;
  EXPECT_EQ(pb.transport[Play], 2);
  EXPECT_EQ(host.stoppedStates, 0);
  PlayCommand(pb, ctx, true);  // Rep again while playing: looping off, ends at the end
  EXPECT_EQ(pb.transport[Rep], 1);
  RunUntilIdle();
  EXPECT_EQ(pb.transport[Play], 1);
  EXPECT_EQ(host.stoppedStates, 1);
}

TEST_F(PlaybackTest, SelectionEndsPlayback) {
  OpenFile(0, 40);
  ViewState& v = app.views[0];
  v.selecting = 1;
  v.cursor = 0;
  v.selectionEnd = 8 * 1024;
  v.selectionEndBytes = v.selectionEnd * 4;
  app.spatial[SingleModeSettings] = 0;
  PlayCommand(pb, ctx, false);
  RunUntilIdle();
  // Ten silent buffers and eight rendered blocks.
  EXPECT_EQ(device.played.size(), static_cast<size_t>((10 + 8) * OutputBufferSamples));
}

TEST_F(PlaybackTest, PauseHoldsAndResumes) {
  OpenFile(0, 20);
  PlayCommand(pb, ctx, false);
  PauseCommand(pb, ctx);
  EXPECT_TRUE(device.paused);
  EXPECT_EQ(pb.transport[Pause], 2);
  EXPECT_EQ(pb.transport[Play], 0);
  PauseCommand(pb, ctx);
  EXPECT_FALSE(device.paused);
  EXPECT_EQ(pb.transport[Play], 2);
  // Play while paused resumes too.
  PauseCommand(pb, ctx);
  PlayCommand(pb, ctx, false);
  EXPECT_FALSE(device.paused);
  EXPECT_EQ(pb.transport[Play], 2);
  EXPECT_EQ(pb.transport[Pause], 1);
  // Skip to zero while paused resumes from the beginning.
  PauseCommand(pb, ctx);
  SkipToZeroCommand(pb, ctx);
  EXPECT_FALSE(device.paused);
  EXPECT_EQ(app.views[0].cursorBytes, 0);
}

TEST_F(PlaybackTest, RewindAndFastForwardClamp) {
  OpenFile(0, 4);
  ViewState& v = app.views[0];
  v.cursor = 3000;
  v.cursorBytes = 12000;
  RewindCommand(pb, ctx);
  EXPECT_EQ(v.cursor, 0);
  EXPECT_EQ(v.cursorBytes, 0);
  v.cursor = 3000;
  v.cursorBytes = 12000;
  FastForwardCommand(pb, ctx);
  EXPECT_EQ(v.cursor, 4096);
  EXPECT_EQ(v.cursorBytes, 4 * 4096);
  FastForwardCommand(pb, ctx);
  EXPECT_EQ(v.cursor, 4096);  // clamped to the length
  EXPECT_EQ(v.cursorBytes, v.totalBytes);
}

// Paging follows the cursor, but never past the last full view: a cursor moved far ahead
// (Fwd, the point jump) used to page the view beyond the end of the file.
TEST_F(PlaybackTest, AutoScrollNeverPagesPastTheLastFullView) {
  OpenFile(0, 100);
  ViewState& v = app.views[0];
  v.visibleFrames = 30 * BlockFrames;
  v.visibleBytes = v.visibleFrames * BytesPerFrame;
  struct Case {
    int cursorBlocks, viewStartBlocks;
    int pagedTo;  // frames
  } cases[] = {
      {40, 0, 40 * BlockFrames},      // to the cursor
      {95, 0, 70 * BlockFrames},      // the cursor is past the last full view: that view
      {90, 60, 70 * BlockFrames - 1}, // near the end: the last view, one frame short
  };
  for (const Case c : cases) {
    SCOPED_TRACE(c.cursorBlocks);
    v.viewStart = c.viewStartBlocks * BlockFrames;
    v.cursor = c.cursorBlocks * BlockFrames;
    v.cursorBytes = v.cursor * BytesPerFrame;
    PlayCommand(pb, ctx, false);
    ReturnOne();
    EXPECT_LE(v.viewStart, v.totalFrames - v.visibleFrames);
    EXPECT_EQ(v.viewStart, c.pagedTo);
    EXPECT_EQ(host.scrollPosition, v.viewStart);
    StopCommand(pb, ctx);
    RunUntilIdle();
  }
}

TEST_F(PlaybackTest, FullVolumeFullScalePeaksAt32767) {
  OpenFile(0, 8);
  for (auto& s : app.files[0].left) s = 32767;
  app.volume[SingleModeSettings] = 200;
  app.spatial[SingleModeSettings] = 0;
  std::array<double, 2> peaks{};
  std::array<int16_t, OutputBufferSamples> out{};
  RenderPlaybackBlock(pb, ctx, out.data(), peaks);
  EXPECT_EQ(peaks[0], 32767);
  EXPECT_EQ(out[0], 32767);
}

TEST_F(PlaybackTest, MultiModeRendersAtMostThreeVoicesIn3D) {
  for (int s = 0; s < 4; ++s) OpenFile(s, 8);
  app.multiMode = 1;
  app.currentSlot = MultitrackSlot;
  for (int t = 0; t < 4; ++t) {
    Track& tr = app.multitrack.tracks[t];
    tr.clipCount = 1;
    tr.start[0] = 0;
    tr.slot[0] = t;
    tr.inPoint[0] = 0;
    tr.outPoint[0] = tr.length[0] = app.files[t].frames;
  }
  std::array<double, 2> peaks{};
  std::array<int16_t, OutputBufferSamples> out{};
  RenderPlaybackBlock(pb, ctx, out.data(), peaks);
  EXPECT_EQ(pb.voices3D, 3);

  // A soloed-out or muted track is skipped and does not take a 3D place.
  app.multitrack.tracks[0].solo = 0;
  app.multitrack.tracks[1].audible = 0;
  RenderPlaybackBlock(pb, ctx, out.data(), peaks);
  EXPECT_EQ(pb.voices3D, 2);
}

TEST_F(PlaybackTest, GaugeReadsThreeBuffersAfterTheLastReturned) {
  pb.lastReturned = 8;
  pb.peaks[1] = {11, 22};
  EXPECT_EQ(GaugePeaks(pb)[1], 22);
}

}  // namespace
}  // namespace vesk::shell
