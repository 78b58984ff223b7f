// The transport bar clicked as a user clicks it, heard at the sound server: whatever sequence of
// cells came before, the Play clicked last is heard in what reaches the test's own null sink.
#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace
}  // namespace vesk::test_support
