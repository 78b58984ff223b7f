// The transport bar clicked as a user clicks it, heard at the sound server: whatever sequence of
// cells came before, the Play clicked last is heard in what reaches the test's own null sink.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/child_windows.h"
#include "tests/support/editor_window.h"
#include "tests/support/pulse_capture.h"

namespace vesk::test_support {
namespace {

using shell::Child;

struct ClickSequence {
  const char* name;
  std::vector<Child> cells;  // clicked in order, a moment apart; Play is clicked after them
};
void PrintTo(const ClickSequence& s, std::ostream* os) { *os << s.name; }

// Root mean square of the last `frames` stereo frames.
double TailRms(const std::vector<int16_t>& samples, size_t frames) {
  const size_t n = std::min(samples.size(), frames * 2);
  if (n == 0) return 0;
  double sum = 0;
  for (size_t i = samples.size() - n; i < samples.size(); ++i)
    sum += static_cast<double>(samples[i]) * samples[i];
  return std::sqrt(sum / static_cast<double>(n));
}

class TransportHeard : public EditorAtOwnSink,
                       public ::testing::WithParamInterface<ClickSequence> {
 protected:
  std::string SinkPrefix() const override { return "vesk_transport_"; }
};

TEST_P(TransportHeard, TheLastPlayIsHeard) {
  ASSERT_FALSE(Playback().UsingNullDevice()) << "the sound server took the stream";
  ASSERT_TRUE(MakeSine(files_ / "tone.wav", 8.0));
  OpenByKeys(files_ / "tone.wav");
  ASSERT_EQ(app_.openCount, 1);
  for (Child cell : GetParam().cells) {
    Click(W(cell));
    PumpFor(400);
  }
  MonitorCapture capture(files_ / "heard.raw", sink_->Monitor());
  ASSERT_TRUE(capture.Ok());
  Click(W(Child::Play));
  EXPECT_EQ(window_->Transport(Child::Play)->State(), 2) << "Play is lit";
  PumpFor(1500);
  const std::vector<int16_t> heard = capture.Stop();
  // The tone comes out of the renderer at a few thousand; silence is 0.
  EXPECT_GT(TailRms(heard, 44100 / 2), 300.0) << "the last half second after Play is sound";
  Click(W(Child::Stop));
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, TransportHeard,
    ::testing::Values(
        ClickSequence{"PlayPauseStop", {Child::Play, Child::Pause, Child::Stop}},
        ClickSequence{"Pause", {Child::Play, Child::Pause}},
        ClickSequence{"LoopStop", {Child::Rep, Child::Stop}},
        ClickSequence{"StopTwiceWhilePaused", {Child::Play, Child::Pause, Child::Stop, Child::Stop}},
        ClickSequence{"SkipToZeroWhilePaused", {Child::Play, Child::Pause, Child::Bgn}},
        ClickSequence{"RewindWhilePaused", {Child::Play, Child::Pause, Child::Rew}},
        ClickSequence{"FastForwardWhilePaused", {Child::Play, Child::Pause, Child::Fwd}},
        ClickSequence{"SkipToEndWhilePausedAndBack",
                      {Child::Play, Child::Pause, Child::End, Child::Bgn}}),
    [](const ::testing::TestParamInfo<ClickSequence>& info) { return std::string(info.param.name); });

// Sequences that once left Play lit in silence or the cursor somewhere else, each done by hand
// on the real window: afterwards a lit Play is playing (the render position moves on), and
// Stop then Play is heard.
class TransportFaults : public EditorAtOwnSink {
 protected:
  std::string SinkPrefix() const override { return "vesk_faults_"; }

  ViewState& View() { return app_.views[static_cast<size_t>(app_.currentSlot)]; }
  int Cell(Child c) { return window_->Transport(c)->State(); }

  void OpenTone(const char* name, double seconds) {
    ASSERT_TRUE(MakeSine(files_ / name, seconds));
    OpenByKeys(files_ / name);
  }
  // Plays from where the cursor is until the end test has fired: the last buffers are out.
  bool PlayIntoTheDrain() {
    Click(W(Child::Play));
    return PumpUntil([&] { return Playback().State().phase == shell::Phase::Draining; }, 8000);
  }
  // A lit Play is playing: its render position moves on (or playback ends meanwhile).
  void ExpectNotStuck(const std::string& what) {
    PumpFor(600);
    if (Cell(Child::Play) != 2) return;
    const int32_t at = View().cursorBytes;
    PumpFor(300);
    EXPECT_TRUE(Cell(Child::Play) != 2 || View().cursorBytes != at)
        << "Play lit and nothing rendered after " << what;
  }
  void ExpectStopThenPlayHeard() {
    if (Cell(Child::Stop) != 0) Click(W(Child::Stop));
    PumpFor(300);
    EXPECT_EQ(Cell(Child::Stop), 0);
    if (View().cursor >= View().totalFrames - 44100) Click(W(Child::Bgn));
    MonitorCapture capture(files_ / "heard.raw", sink_->Monitor());
    ASSERT_TRUE(capture.Ok());
    Click(W(Child::Play));
    EXPECT_EQ(Cell(Child::Play), 2) << "Play is lit";
    PumpFor(1200);
    const std::vector<int16_t> heard = capture.Stop();
    EXPECT_GT(TailRms(heard, 44100 / 2), 300.0) << "the last half second after Play is sound";
    Click(W(Child::Stop));
  }
};

TEST_F(TransportFaults, EverySequenceEndsWithPlayHeard) {
  ASSERT_FALSE(Playback().UsingNullDevice()) << "the sound server took the stream";
  OpenTone("tone.wav", 1.5);
  ASSERT_EQ(app_.openCount, 1);
  wxWindow* ruler = W(Child::LowerRuler);
  const struct {
    const char* name;
    std::function<void()> act;
  } cases[] = {
      {"Play past the selection end",
       [&] {
         // A selection over the first fifth, the cursor moved beyond it with Fwd.
         const int w = ruler->GetClientSize().x;
         DragAt(Screen(ruler, wxPoint(5, 10)), Screen(ruler, wxPoint(w / 5, 10)));
         ASSERT_EQ(View().selecting, 1);
         while (View().cursorBytes <= View().selectionEndBytes) Click(W(Child::Fwd));
         const int32_t from = View().cursorBytes;
         Click(W(Child::Play));
         PumpFor(500);
         EXPECT_GT(View().cursorBytes, from + 8 * BlockBytes) << "plays on past the selection";
       }},
      {"Rew while draining", [&] { if (PlayIntoTheDrain()) Click(W(Child::Rew)); }},
      {"Bgn while draining", [&] { if (PlayIntoTheDrain()) Click(W(Child::Bgn)); }},
      {"a ruler press while draining",
       [&] { if (PlayIntoTheDrain()) Click(ruler, wxPoint(20, 10)); }},
      {"Rep while draining", [&] { if (PlayIntoTheDrain()) Click(W(Child::Rep)); }},
      {"Pause then Play while draining",
       [&] {
         if (!PlayIntoTheDrain()) return;
         Click(W(Child::Pause));
         Click(W(Child::Play));
       }},
      {"Rep during playback keeps the play start",
       [&] {
         Click(W(Child::Bgn));
         Click(W(Child::Play));
         PumpFor(500);
         Click(W(Child::Rep));
         PumpFor(300);
         Click(W(Child::Stop));
         EXPECT_EQ(View().cursor, 0) << "Stop goes back to where Play was pressed";
       }},
      {"Enter after a menu chosen by the keyboard",
       [&] {
         // Playback menu, skip to zero: F10, the arrows and Return.
         Key(WXK_F10);
         Key(WXK_RIGHT);
         Key(WXK_RIGHT);
         for (int i = 0; i < 3; ++i) Key(WXK_DOWN);
         Key(WXK_RETURN);
         PumpFor(200);
         Key(WXK_RETURN);
         EXPECT_TRUE(PumpUntil([&] { return Cell(Child::Play) == 2; }, 2000)) << "Enter plays";
         Key(WXK_RETURN);
         EXPECT_TRUE(PumpUntil([&] { return Cell(Child::Play) == 1; }, 2000)) << "Enter stops";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    ExpectNotStuck(c.name);
    ExpectStopThenPlayHeard();
    View().selecting = 0;
  }
}

}  // namespace
}  // namespace vesk::test_support
