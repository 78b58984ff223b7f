// Playback through the sound device adapter, driven by the device's own "buffer done" events on
// the window's queue: what reaches the PulseAudio null sink is the export of the same file after
// ten silent buffers (with the dry tail at 0.3), stop and the natural end bring the cursor back,
// pause holds the output, loop repeats, and notices left over from a stop do not disturb the
// next play.

#include <cstring>

#include "app/playback_controller.h"
#include "engine/render_loop.h"
#include "fixture.h"
#include "shell/commands.h"
#include "tests/support/pulse_capture.h"

namespace vesk::app::testing {
namespace {

using test_support::MonitorCapture;
using test_support::PulseAudioRunning;

// The test's own sink, the default output of the streams this process opens.
struct PrivateSink : test_support::PrivateSink {
  // The prefix is handed to the shared helper, so this suite's sinks carry a name of their own.
  PrivateSink() : test_support::PrivateSink("vesk_wiring_") {}
};

// The tests share one way of working: Start opens a file and builds the controller, commands go in
// through HandleCommand, and pumping the queue lets the device's notices drive the rendering.
// Without pumping nothing moves on.
class PlaybackTest : public WiringTest {
 protected:
  void SetUp() override {
    WiringTest::SetUp();
    if (IsSkipped()) return;
    // A fatal failure in SetUp keeps the test body from running, so the bodies can use the HRTF
    // set without checking it again.
    if (!Hrtf()) GTEST_FAIL() << "no HRTF set in the run folder";
  }
  void TearDown() override {
    // The controller was given the frame and ctx, so it is destroyed before the base class takes
    // them down.
    playback.reset();
    WiringTest::TearDown();
  }
  void Start(const fs::path& wav) {
    // The file is opened before the controller exists and before the transport is enabled, so play
    // has something to act on from the first command.
    OpenFile(0, wav);
    playback = std::make_unique<PlaybackController>(frame, ctx, *Hrtf());
    playback->EnableTransport(true);
  }
  shell::Playback& Pb() { return playback->State(); }
  // A transport control holds 2 while it is in effect, 1 when it can be pressed and 0 when it
  // cannot. Play back at 1 together with the stopped flag means that the run is over.
  bool Ended() { return Pb().transport[shell::Play] == 1 && Pb().stopped == 1; }
  // The division drops a remainder shorter than one block.
  int Blocks() const { return app->files[0].bytes / BlockBytes; }

  std::unique_ptr<PlaybackController> playback;
};

TEST_F(PlaybackTest, NaturalEndPlaysTheExportAfterTenSilentBuffers) {
  if (!PulseAudioRunning()) GTEST_SKIP() << "no PulseAudio server (run under scripts/test-env.sh)";
  // The sink has to exist before Start opens the device, because the stream goes to whatever the
  // default output is at that moment.
  const PrivateSink sink;
  Start(NoiseWav("play.wav", 1.5));
  // On the null device nothing would reach the sink and the comparison would have no sound to
  // search.
  ASSERT_FALSE(playback->UsingNullDevice());
  shell::SeparationChosen(ctx, 4);
  shell::MinDistanceEdited(ctx, "1.5");

  // The reference: the export loop over the same file and settings.
  app->files[0].minDistance = 1.5;
  // These settings repeat the choices made through the shell above; a difference in any of them
  // would show up as wrong samples.
  engine::EngineSettings settings;
  settings.diffusionIndex = 0;
  settings.separationIndex = 4;
  // The buffer counts 16-bit samples and not frames, so it is half the file's bytes, with left and
  // right in turn.
  std::vector<int16_t> expected(static_cast<size_t>(app->files[0].bytes) / 2);
  auto tail = std::make_unique<engine::OverlapTail>();
  ASSERT_EQ(engine::RenderExport(*Hrtf(), settings, *app, 0, *tail, expected, {}).status,
            engine::LoopStatus::Done);

  // Recording starts before play, so the silent lead-in is captured and the first sounding block
  // cannot be missed.
  MonitorCapture capture(TempDir() / "play.raw", sink.Monitor());
  ASSERT_TRUE(capture.Ok());
  ASSERT_TRUE(playback->HandleCommand(shell::CmdPlay));
  EXPECT_EQ(Pb().transport[shell::Play], 2);
  EXPECT_EQ(state->interfaceState, shell::InterfacePlaying);
  ASSERT_FALSE(host.menus.empty());
  EXPECT_FALSE(host.menus.back().Enabled(shell::cmd::UndoWaveform));
  ASSERT_TRUE(PumpUntil([&] { return Ended(); }, 10s)) << "playback reaches the end";
  // The last buffers may still be on their way through the sound server when the controller
  // reports the end; stopping the capture at once could cut them off.
  Pump(300ms);
  const std::vector<int16_t> got = capture.Stop();

  EXPECT_EQ(playback->BytesPlayed(), uint64_t(10 + Blocks()) * BlockBytes)
      << "ten silent buffers, then every block once";
  EXPECT_EQ(app->views[0].cursor, 0) << "the natural end restores the play-start cursor";
  EXPECT_EQ(state->interfaceState, shell::InterfaceStopped);
  EXPECT_TRUE(host.menus.back().Enabled(shell::cmd::Play));

  // Find the export in the capture by its first sounding samples.
  size_t first = 0;
  while (first < expected.size() && expected[first] == 0) ++first;
  // Rounding down to an even index starts the pattern on a left sample: 7 becomes 6. The search
  // then steps by two and compares left with left.
  first &= ~size_t{1};
  ASSERT_LT(first + 64, expected.size());
  long at = -1;
  // A run of 64 equal samples marks the place. If the pattern begins at sample 10 of the export
  // and is found at 5010 in the capture, the export starts at 5000.
  for (size_t i = 0; i + 64 <= got.size() && at < 0; i += 2)
    if (std::equal(expected.begin() + static_cast<long>(first),
                   expected.begin() + static_cast<long>(first) + 64, got.begin() + static_cast<long>(i)))
      at = static_cast<long>(i) - static_cast<long>(first);
  ASSERT_GE(at, 0) << "the rendered audio reached the sink";
  // The whole export has to lie inside the capture, or the comparison below would read past its
  // end.
  ASSERT_LE(static_cast<size_t>(at) + expected.size(), got.size());

  // Blocks whose file has fewer than 2048 frames left are played dry at 0.3.
  const size_t dryFrom = static_cast<size_t>(std::max(0, app->files[0].bytes - 8192 + BlockBytes)) / 2;
  size_t mismatches = 0, firstMismatch = 0;
  for (size_t j = 0; j < expected.size(); ++j) {
    // The dry part is scaled and then cut toward zero, so 1001 becomes 300 and -7 becomes -2.
    // Rounding to nearest would not give the same samples.
    const int want = j < dryFrom ? expected[j] : static_cast<int>(expected[j] * 0.3);
    // The count goes on to the end while only the first difference is remembered, for the message.
    if (got[static_cast<size_t>(at) + j] != want && mismatches++ == 0) firstMismatch = j;
  }
  EXPECT_EQ(mismatches, 0u) << "first at sample " << firstMismatch << " of " << expected.size();
}

TEST_F(PlaybackTest, StopReturnsTheCursorAndPauseHoldsTheOutput) {
  Start(NoiseWav("stop.wav", 6.0));
  ViewState& view = app->views[0];
  // Starting away from zero makes the return on stop distinct from a plain rewind to the
  // beginning.
  view.cursor = 44100;
  view.cursorBytes = 4 * 44100;
  ASSERT_TRUE(playback->HandleCommand(shell::cmd::TransportBgn + 2));  // the Play control
  // A sound server can take a while to start a new stream.
  ASSERT_TRUE(PumpUntil([&] { return view.cursorBytes > 4 * 44100 + 4 * BlockBytes; }, 5s))
      << "the render position moves on";

  ASSERT_TRUE(playback->HandleCommand(shell::CmdPause));
  EXPECT_EQ(Pb().transport[shell::Pause], 2);
  EXPECT_EQ(Pb().transport[shell::Play], 0);
  // Notices already queued at the pause are handled during this wait, so the values read next are
  // settled ones.
  Pump(100ms);
  const uint64_t held = playback->BytesPlayed();
  const int32_t heldPosition = view.cursorBytes;
  Pump(400ms);
  EXPECT_EQ(playback->BytesPlayed(), held) << "nothing is taken from the buffers while paused";
  EXPECT_EQ(view.cursorBytes, heldPosition) << "and nothing is rendered";

  // The same command resumes, as the Play control going back to 2 shows.
  ASSERT_TRUE(playback->HandleCommand(shell::CmdPause));
  EXPECT_EQ(Pb().transport[shell::Play], 2);
  Pump(300ms);
  EXPECT_GT(playback->BytesPlayed(), held) << "resume plays on";

  ASSERT_TRUE(playback->HandleCommand(shell::CmdStop));
  EXPECT_EQ(view.cursor, 44100) << "stop returns the cursor to where play started";
  EXPECT_EQ(view.cursorBytes, 4 * 44100);
  EXPECT_EQ(Pb().transport[shell::Play], 1);
  EXPECT_EQ(Pb().transport[shell::Stop], 0);
  EXPECT_EQ(state->interfaceState, shell::InterfaceStopped);
  const uint64_t stopped = playback->BytesPlayed();
  // Notices from before the stop arrive during this wait; if one caused a refill, the render
  // position would leave 44100.
  Pump(300ms);
  EXPECT_EQ(playback->BytesPlayed(), stopped) << "the device holds nothing after stop";
  EXPECT_EQ(view.cursorBytes, 4 * 44100) << "returned buffers are not refilled";
}

TEST_F(PlaybackTest, LoopRepeatsFromThePlayStartUntilTurnedOff) {
  Start(NoiseWav("loop.wav", 0.6));
  ViewState& view = app->views[0];
  // No Play command is given, so the loop command has to start playback by itself.
  ASSERT_TRUE(playback->HandleCommand(shell::CmdLoop));
  EXPECT_EQ(Pb().transport[shell::Rep], 2);
  int32_t last = view.cursorBytes;
  bool wrapped = false;
  ASSERT_TRUE(PumpUntil([&] {
    // A falling render position alone could also be a stop that puts the cursor back; Play still
    // at 2 shows that the loop wrapped.
    if (view.cursorBytes < last && Pb().transport[shell::Play] == 2) wrapped = true;
    last = view.cursorBytes;
    return wrapped;
  }, 5s)) << "the render position came back to the start";
  EXPECT_TRUE(playback->HandleCommand(5007));  // Rep again: loop off
  EXPECT_EQ(Pb().loop, 0);
  ASSERT_TRUE(PumpUntil([&] { return Ended(); }, 5s)) << "without the loop flag it ends";
  EXPECT_EQ(view.cursor, 0);
}

TEST_F(PlaybackTest, PlayRightAfterStopPlaysTheWholeFile) {
  Start(NoiseWav("restart.wav", 1.0));
  ASSERT_TRUE(playback->HandleCommand(shell::CmdPlay));
  // Some of the file has to be playing, so that the stop has buffers to give back.
  Pump(300ms);
  ASSERT_TRUE(playback->HandleCommand(shell::CmdStop));
  // The stop's reset has posted ten notices that are still in the queue when play starts.
  const uint64_t before = playback->BytesPlayed();
  // The byte count runs on across plays, so the second run is judged by the difference. A leftover
  // notice taken for a finished buffer of this run would upset that total.
  ASSERT_TRUE(playback->HandleCommand(shell::CmdPlay));
  ASSERT_TRUE(PumpUntil([&] { return Ended(); }, 10s));
  EXPECT_EQ(playback->BytesPlayed() - before, uint64_t(10 + Blocks()) * BlockBytes)
      << "every block of the second run reached the device";
}

TEST_F(PlaybackTest, ALoadEndsPlaybackAtOnceAndLeavesTheTransportReady) {
  Start(NoiseWav("load.wav", 4.0));
  ASSERT_TRUE(playback->HandleCommand(shell::CmdPlay));
  // Once the silent lead-in is through, the load interrupts buffers that hold real audio.
  ASSERT_TRUE(PumpUntil([&] { return Pb().drain == 0; }, 5s));
  ASSERT_TRUE(playback->Playing());
  playback->StopForLoad();
  EXPECT_FALSE(playback->Playing());
  EXPECT_EQ(Pb().transport[shell::Play], 1);
  EXPECT_EQ(Pb().transport[shell::Stop], 0);
  EXPECT_EQ(Pb().transport[shell::Pause], 0);
  EXPECT_EQ(playback->GaugePeaks()[0], 0.0);
  const uint64_t played = playback->BytesPlayed();
  const int32_t position = app->views[0].cursorBytes;
  Pump(300ms);
  EXPECT_EQ(playback->BytesPlayed(), played) << "nothing left queued on the device";
  EXPECT_EQ(app->views[0].cursorBytes, position);
  ASSERT_TRUE(playback->HandleCommand(shell::CmdPlay));
  EXPECT_EQ(Pb().transport[shell::Play], 2) << "play works again";
}

TEST_F(PlaybackTest, PlayAtTheEndOrWithoutAFileDoesNothing) {
  Start(NoiseWav("end.wav", 0.5));
  ViewState& view = app->views[0];
  ASSERT_TRUE(playback->HandleCommand(shell::CmdSkipToEnd));
  EXPECT_EQ(view.cursor, view.totalFrames);
  // The command is accepted although nothing plays: the return value says that it belonged to the
  // controller, not that playback began.
  ASSERT_TRUE(playback->HandleCommand(shell::CmdPlay));
  EXPECT_EQ(Pb().transport[shell::Play], 1);
  EXPECT_EQ(Pb().stopped, 1);
  // Back at the start, the cursor is no reason to refuse, so the next refusal comes from the
  // disabled transport alone.
  ASSERT_TRUE(playback->HandleCommand(shell::CmdSkipToZero));
  EXPECT_EQ(view.cursor, 0);
  playback->EnableTransport(false);
  ASSERT_TRUE(playback->HandleCommand(shell::CmdPlay));
  EXPECT_EQ(Pb().stopped, 1) << "no file: play is refused";
  EXPECT_FALSE(playback->HandleCommand(shell::cmd::Export));
}

}  // namespace
}  // namespace vesk::app::testing
