// The streaming session against a fake pair of devices: priming, the first block passed
// through, the ring slot of each buffer, Apply 3D and the sliders taking effect with the next
// block, Reset, the buffer count locked while running, devices that fail to open or go quiet.
#include "shell/streaming.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "location/message.h"
#include "tests/unit/engine/synthetic_set.h"

namespace vesk::shell {
namespace {

using Block = std::vector<int16_t>;

struct Call {
  std::string what;
  int index = -1;
  bool operator==(const Call&) const = default;
};

// Records what the session asks; opening and starting can be made to fail.
class FakeDevices : public StreamDevices {
 public:
  bool OpenInput() override {
    calls.push_back({"open input"});
    return inputOpens;
  }
  bool OpenOutput() override {
    calls.push_back({"open output"});
    return outputOpens;
  }
  void PrepareInput(int i, int16_t* samples) override {
    calls.push_back({"prepare input", i});
    input[static_cast<size_t>(i)] = samples;
  }
  void PrepareOutput(int i, int16_t* samples) override {
    calls.push_back({"prepare output", i});
    output[static_cast<size_t>(i)] = samples;
  }
  void AddInput(int i) override { calls.push_back({"add", i}); }
  bool StartInput() override {
    calls.push_back({"start"});
    return inputStarts;
  }
  void WriteOutput(int i) override {
    calls.push_back({"write", i});
    written.emplace_back(output[static_cast<size_t>(i)],
                         output[static_cast<size_t>(i)] + StreamBufferSamples);
  }
  void CloseAll() override { calls.push_back({"close"}); }
  bool InputRecordsOutput() override { return feedback; }

  // The device fills input buffer i with block and hands it back.
  void Fill(StreamSession& s, int i, const Block& block) {
    std::copy(block.begin(), block.end(), input[static_cast<size_t>(i)]);
    s.OnInputData(input[static_cast<size_t>(i)]);
  }
  void Played(StreamSession& s, int i) { s.OnOutputDone(output[static_cast<size_t>(i)]); }
  int Count(const std::string& what) const {
    int n = 0;
    for (const Call& c : calls) n += c.what == what;
    return n;
  }

  bool inputOpens = true, outputOpens = true, inputStarts = true;
  bool feedback = false;
  std::vector<Call> calls;
  std::array<int16_t*, StreamBufferTotal> input{}, output{};
  std::vector<Block> written;  // contents of each buffer as it was written
};

// Noise blocks, each different, so a block in the wrong slot or order shows.
Block NoiseBlock(uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(-9000, 9000);
  Block b(StreamBufferSamples);
  for (int16_t& s : b) s = static_cast<int16_t>(d(rng));
  return b;
}

class Streaming : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetMessageFunction(
        [this](const std::string& text, const std::string& caption, MessageButtons, MessageIcon) {
          messages.push_back(text);
          captions.push_back(caption);
          return answer;
        });
    session = std::make_unique<StreamSession>(*set, devices);
    session->SetClock([this] { return nowMs; });
  }
  void TearDown() override {
    session.reset();
    SetMessageFunction(previous_);
  }

  // What the session's slot for a block should hold: the same blocks replayed through a state
  // of their own, with the flags and locations the session had.
  struct Replay {
    engine::StreamState state;
    Block Next(const engine::HrtfSet& s, const Block& in, const engine::StreamLocation& at,
               bool process3D) {
      Block out(StreamBufferSamples);
      engine::ProcessStreamInput(s, state, in.data(), out.data(), at, process3D);
      return out;
    }
  };

  Block Slot(int i) const {
    return Block(session->RingSlot(i), session->RingSlot(i) + StreamBufferSamples);
  }

  std::unique_ptr<engine::HrtfSet> set =
      engine::testing::MakeImpulseSet({-40, -20, 0, 20, 40, 60, 90}, 10);
  FakeDevices devices;
  std::unique_ptr<StreamSession> session;
  int64_t nowMs = 1000;
  std::vector<std::string> messages, captions;
  int answer = AnswerOk;
  MessageFunction previous_;
};

TEST_F(Streaming, StartPreparesTheBuffersInUseAndTheFirstBlockPrimesTheOutput) {
  ASSERT_TRUE(session->Start());
  const std::vector<Call> opened = {
      {"open input"},  {"prepare input", 0},  {"prepare input", 1},  {"prepare input", 2},
      {"open output"}, {"prepare output", 0}, {"prepare output", 1}, {"prepare output", 2},
      {"add", 0},      {"add", 1},            {"add", 2},            {"start"}};
  EXPECT_EQ(devices.calls, opened);
  EXPECT_TRUE(session->Running());
  EXPECT_TRUE(session->FirstBlockPending());
  EXPECT_STREQ(session->ButtonText(), StreamStopText);
  EXPECT_FALSE(session->BufferSliderEnabled());

  // Nothing of this session has played yet: an output notice now is a leftover.
  devices.Played(*session, 0);
  EXPECT_EQ(devices.Count("write"), 0);

  devices.calls.clear();
  const Block first = NoiseBlock(1);
  devices.Fill(*session, 0, first);
  EXPECT_EQ(Slot(0), first) << "the first block passes through unprocessed";
  EXPECT_EQ(devices.calls, (std::vector<Call>{{"add", 0}, {"write", 0}, {"write", 1}, {"write", 2}}));
  for (const Block& b : devices.written) EXPECT_EQ(b, Block(StreamBufferSamples, 0));
  EXPECT_FALSE(session->FirstBlockPending());

  // Output buffer 0 comes back: it carries ring slot 0 out.
  devices.Played(*session, 0);
  ASSERT_EQ(devices.written.size(), 4u);
  EXPECT_EQ(devices.written.back(), first);
}

TEST_F(Streaming, EachBufferGoesThroughItsOwnRingSlotInOrder) {
  session->Scroll(StreamSlider::BufferSize, StreamScroll::Other, 5);
  ASSERT_EQ(session->BufferCount(), 5);
  ASSERT_TRUE(session->Start());
  EXPECT_EQ(devices.Count("add"), 5);
  Replay replay;
  int seed = 10;
  // Three turns of the ring; outputs come back as they do on a device, one per input.
  for (int turn = 0; turn < 3; ++turn) {
    for (int i = 0; i < 5; ++i) {
      const Block in = NoiseBlock(static_cast<uint32_t>(seed++));
      const bool first = turn == 0 && i == 0;
      const Block want = replay.Next(*set, in, session->Location(), !first);
      devices.Fill(*session, i, in);
      EXPECT_EQ(session->CurrentBufferIndex(), i);
      ASSERT_EQ(Slot(i), want) << "turn " << turn << " buffer " << i;
      devices.Played(*session, i);
      EXPECT_EQ(devices.written.back(), want);
      EXPECT_EQ(devices.calls.back(), (Call{"write", i}));
    }
  }
  // A buffer that is not among those in use changes nothing and is not queued.
  const size_t before = devices.calls.size();
  std::array<int16_t, StreamBufferSamples> stranger{};
  session->OnInputData(stranger.data());
  session->OnOutputDone(stranger.data());
  EXPECT_EQ(devices.calls.size(), before);
  EXPECT_EQ(session->CurrentBufferIndex(), 4);
}

// The input device delivering late: an output buffer back before its slot's next block waits
// for it instead of playing the block it carried last time.
TEST_F(Streaming, ALateInputBlockIsWaitedForAndNeverPlayedTwice) {
  session->SetApply3D(false);
  ASSERT_TRUE(session->Start());
  const Block b0 = NoiseBlock(1), b1 = NoiseBlock(2), b2 = NoiseBlock(3), b3 = NoiseBlock(4);
  devices.Fill(*session, 0, b0);
  devices.Fill(*session, 1, b1);
  devices.Played(*session, 0);
  devices.Played(*session, 1);
  devices.Played(*session, 2);  // block 2 has not come in yet
  ASSERT_EQ(devices.written.size(), 5u);
  EXPECT_EQ(devices.written[3], b0);
  EXPECT_EQ(devices.written[4], b1);
  devices.Played(*session, 0);  // slot 0 still holds block 0, played already
  EXPECT_EQ(devices.written.size(), 5u);
  devices.Fill(*session, 2, b2);
  devices.Fill(*session, 0, b3);
  ASSERT_EQ(devices.written.size(), 7u);
  EXPECT_EQ(devices.written[5], b2);
  EXPECT_EQ(devices.written[6], b3);
  EXPECT_EQ(devices.calls.back(), (Call{"write", 0}));
}

// The output device falling behind (its notices late, the input's on time): a block that
// arrives while its slot still holds one not yet played waits in its input buffer, and so does
// every block after it, so each is played once, whole and in order, from a 3-D state that saw
// them in order.
TEST_F(Streaming, AnEarlyInputBlockWaitsUntilItsSlotHasBeenPlayed) {
  ASSERT_TRUE(session->Start());
  std::vector<Block> in;
  for (uint32_t k = 0; k < 9; ++k) in.push_back(NoiseBlock(100 + k));
  Replay replay;
  std::vector<Block> want;
  for (size_t k = 0; k < in.size(); ++k) want.push_back(replay.Next(*set, in[k], session->Location(), k > 0));

  devices.Fill(*session, 0, in[0]);  // primes three silent buffers
  devices.Fill(*session, 1, in[1]);
  devices.Fill(*session, 2, in[2]);
  // Two turns of the ring come in before the first output buffer is back.
  devices.Fill(*session, 0, in[3]);
  devices.Fill(*session, 1, in[4]);
  EXPECT_EQ(Slot(0), want[0]) << "an unplayed block was overwritten";
  EXPECT_EQ(devices.Count("add"), 3 + 3) << "a held buffer is not queued again";
  // Then the output catches up, and the input keeps coming between its notices.
  devices.Played(*session, 0);
  devices.Played(*session, 1);
  devices.Fill(*session, 2, in[5]);  // behind the held ones, though its slot is busy anyway
  devices.Played(*session, 2);
  devices.Played(*session, 0);
  devices.Fill(*session, 0, in[6]);
  devices.Played(*session, 1);
  devices.Played(*session, 2);
  devices.Fill(*session, 1, in[7]);
  devices.Fill(*session, 2, in[8]);
  devices.Played(*session, 0);
  devices.Played(*session, 1);
  devices.Played(*session, 2);

  ASSERT_EQ(devices.written.size(), 3 + in.size());
  for (size_t k = 0; k < in.size(); ++k) EXPECT_EQ(devices.written[3 + k], want[k]) << "block " << k;
  // Every buffer was queued again once its block had been taken.
  EXPECT_EQ(devices.Count("add"), 3 + static_cast<int>(in.size()));
}

TEST_F(Streaming, Apply3DAndTheSlidersTakeEffectWithTheNextBlock) {
  ASSERT_TRUE(session->Start());
  Replay replay;
  struct Step {
    bool apply3D;
    int azimuthPosition;
  };
  // Off in the middle: those blocks pass unchanged and leave the 3-D state where it was.
  const Step steps[] = {{true, 0}, {true, 0}, {true, 90}, {false, 90}, {false, 200},
                        {true, 200}, {true, 300}};
  int i = 0;
  for (size_t k = 0; k < std::size(steps); ++k) {
    session->SetApply3D(steps[k].apply3D);
    session->Scroll(StreamSlider::Azimuth, StreamScroll::Other, steps[k].azimuthPosition);
    const Block in = NoiseBlock(static_cast<uint32_t>(100 + k));
    const bool process3D = k > 0 && steps[k].apply3D;
    const Block want = replay.Next(*set, in, {double(steps[k].azimuthPosition), 0, 0.3}, process3D);
    devices.Fill(*session, i, in);
    ASSERT_EQ(Slot(i), want) << "block " << k;
    if (!process3D) {
      EXPECT_EQ(Slot(i), in) << "block " << k;
    }
    devices.Played(*session, i);
    i = (i + 1) % 3;
  }
}

TEST_F(Streaming, EveryStartBeginsWithoutTheLastSessionsTail) {
  ASSERT_TRUE(session->Start());
  devices.Fill(*session, 0, NoiseBlock(1));
  devices.Fill(*session, 1, NoiseBlock(2));
  devices.Fill(*session, 2, NoiseBlock(3));
  session->Stop();
  EXPECT_EQ(devices.calls.back(), (Call{"close"}));
  EXPECT_STREQ(session->ButtonText(), StreamStartText);
  EXPECT_TRUE(session->BufferSliderEnabled());

  ASSERT_TRUE(session->Start());
  Replay fresh;
  const Block a = NoiseBlock(4), b = NoiseBlock(5);
  fresh.Next(*set, a, session->Location(), false);
  devices.Fill(*session, 0, a);
  const Block want = fresh.Next(*set, b, session->Location(), true);
  devices.Fill(*session, 1, b);
  EXPECT_EQ(Slot(1), want);
}

TEST_F(Streaming, NoticesAfterStopAreNotQueuedAgain) {
  ASSERT_TRUE(session->Start());
  devices.Fill(*session, 0, NoiseBlock(1));
  session->Stop();
  devices.calls.clear();
  devices.Fill(*session, 1, NoiseBlock(2));  // returned by the reset
  devices.Played(*session, 0);
  EXPECT_TRUE(devices.calls.empty());
}

// The slider table: a start position, notifications in turn, the value and the display.
TEST_F(Streaming, SlidersFollowTheirNotificationTable) {
  struct Note {
    StreamScroll kind;
    int position;  // the slider's position after the notification
  };
  struct Case {
    const char* name;
    StreamSlider slider;
    std::vector<Note> notes;
    double value;
    std::string text;
  };
  using K = StreamScroll;
  using S = StreamSlider;
  const Case cases[] = {
      {"azimuth thumb to 360", S::Azimuth, {{K::Other, 360}}, 360, "360°"},
      {"azimuth page right", S::Azimuth, {{K::PageRight, 72}}, 72, "72°"},
      {"azimuth page right clamps", S::Azimuth, {{K::Other, 330}, {K::PageRight, 360}}, 360, "360°"},
      {"azimuth page left pads", S::Azimuth, {{K::Other, 80}, {K::PageLeft, 8}}, 8, " 8°"},
      {"azimuth page left clamps", S::Azimuth, {{K::Other, 30}, {K::PageLeft, 0}}, 0, " 0°"},
      {"azimuth key step reads the slider", S::Azimuth, {{K::Other, 91}}, 91, "91°"},
      {"azimuth end of scroll", S::Azimuth, {{K::Other, 45}, {K::EndScroll, 0}}, 45, "45°"},
      {"elevation far left", S::Elevation, {{K::Other, 0}}, -45, "-45°"},
      {"elevation far right", S::Elevation, {{K::Other, 135}}, 90, "90°"},
      {"elevation page left clamps", S::Elevation, {{K::Other, 10}, {K::PageLeft, 0}}, -45, "-45°"},
      {"elevation page right clamps", S::Elevation, {{K::Other, 120}, {K::PageRight, 135}}, 90, "90°"},
      {"elevation page right", S::Elevation, {{K::PageRight, 72}}, 27, "27°"},
      {"distance thumb", S::Distance, {{K::Other, 15}}, 1.5, "1.50m"},
      {"distance page left from 1.5 m", S::Distance, {{K::Other, 15}, {K::PageLeft, 3}}, 0.3, "0.30m"},
      {"distance page right clamps", S::Distance, {{K::Other, 90}, {K::PageRight, 100}}, 10, "10.00m"},
      {"distance page right", S::Distance, {{K::PageRight, 22}}, 2.2, "2.20m"},
  };
  for (const Case& c : cases) {
    session->Reset();
    for (const Note& n : c.notes) session->Scroll(c.slider, n.kind, n.position);
    const engine::StreamLocation& at = session->Location();
    const double value = c.slider == S::Azimuth     ? at.azimuth
                         : c.slider == S::Elevation ? at.elevation
                                                    : at.distance;
    EXPECT_NEAR(value, c.value, 1e-9) << c.name;
    EXPECT_EQ(session->ValueText(c.slider), c.text) << c.name;
  }

  struct BufferCase {
    std::vector<Note> notes;
    int count;
  };
  const BufferCase buffers[] = {{{{K::PageLeft, 3}}, 3},
                                {{{K::Other, 10}, {K::PageRight, 10}}, 10},
                                {{{K::PageRight, 4}, {K::PageRight, 5}}, 5},
                                {{{K::Other, 7}, {K::PageLeft, 6}}, 6},
                                {{{K::Other, 8}, {K::EndScroll, 3}}, 8}};
  for (const BufferCase& c : buffers) {
    session->Scroll(S::BufferSize, K::Other, 3);
    for (const Note& n : c.notes) session->Scroll(S::BufferSize, n.kind, n.position);
    EXPECT_EQ(session->BufferCount(), c.count);
  }
}

// What the sliders' values do to the sound: azimuth 360 is azimuth 0, the elevation's far left
// is the lowest row, up to 3 m nothing is attenuated and 10 m is (3/10)^2.
TEST_F(Streaming, SliderValuesReachTheRenderedBlocks) {
  const Block in = NoiseBlock(7), next = NoiseBlock(8);
  // The slot of the second block (the first processed in 3-D) after the notifications.
  auto render = [&](std::vector<std::pair<StreamSlider, int>> positions) {
    session->Stop();
    session->Reset();
    for (auto [slider, position] : positions) session->Scroll(slider, StreamScroll::Other, position);
    EXPECT_TRUE(session->Start());
    devices.Fill(*session, 0, in);
    devices.Fill(*session, 1, next);
    return Slot(1);
  };
  auto offline = [&](engine::StreamLocation at) {
    Replay r;
    r.Next(*set, in, at, false);
    return r.Next(*set, next, at, true);
  };
  EXPECT_EQ(render({{StreamSlider::Azimuth, 360}}), render({{StreamSlider::Azimuth, 0}}));
  EXPECT_EQ(render({{StreamSlider::Elevation, 0}}), offline({0, -40, 0.3}));
  EXPECT_EQ(render({{StreamSlider::Distance, 30}}), offline({0, 0, 0.3}));

  const Block near = render({{StreamSlider::Distance, 30}});
  const Block far = render({{StreamSlider::Distance, 100}});
  double sumNear = 0, sumFar = 0;
  for (size_t n = 0; n < near.size(); ++n) {
    sumNear += std::abs(near[n]);
    sumFar += std::abs(far[n]);
  }
  EXPECT_NEAR(sumFar / sumNear, 0.09, 0.002);
}

TEST_F(Streaming, ResetRestoresTheDirectionAndDistanceButNotTheBufferCount) {
  session->Scroll(StreamSlider::Azimuth, StreamScroll::Other, 200);
  session->Scroll(StreamSlider::Elevation, StreamScroll::PageRight, 72);
  session->Scroll(StreamSlider::Distance, StreamScroll::Other, 55);
  session->Scroll(StreamSlider::BufferSize, StreamScroll::Other, 8);
  ASSERT_TRUE(session->Start());
  session->Reset();
  EXPECT_EQ(session->Location().azimuth, 0);
  EXPECT_EQ(session->Location().elevation, 0);
  EXPECT_EQ(session->Location().distance, 0.3);
  EXPECT_EQ(session->ValueText(StreamSlider::Azimuth), "0°");
  EXPECT_EQ(session->ValueText(StreamSlider::Elevation), "0°");
  EXPECT_EQ(session->ValueText(StreamSlider::Distance), "0.3m");
  EXPECT_EQ(session->ResetPosition(StreamSlider::Azimuth), 0);
  EXPECT_EQ(session->ResetPosition(StreamSlider::Elevation), 45);
  EXPECT_EQ(session->ResetPosition(StreamSlider::Distance), 3);
  EXPECT_EQ(session->BufferCount(), 8);
  EXPECT_TRUE(session->Running());
}

TEST_F(Streaming, TheBufferCountCannotChangeWhileRunning) {
  ASSERT_TRUE(session->Start());
  EXPECT_FALSE(session->BufferSliderEnabled());
  session->Scroll(StreamSlider::BufferSize, StreamScroll::Other, 9);
  session->Scroll(StreamSlider::BufferSize, StreamScroll::PageRight, 4);
  EXPECT_EQ(session->BufferCount(), 3);
  session->StartStop();
  EXPECT_FALSE(session->Running());
  session->Scroll(StreamSlider::BufferSize, StreamScroll::Other, 9);
  EXPECT_EQ(session->BufferCount(), 9);
}

TEST_F(Streaming, ADeviceThatCannotBeOpenedIsReportedAndNothingRuns) {
  struct Case {
    const char* name;
    bool input, output, start;
    const char* text;
  };
  const Case cases[] = {{"no input", false, true, true, StreamNoInputText},
                        {"no output", true, false, true, StreamNoOutputText},
                        {"input does not start", true, true, false, StreamNoInputText}};
  for (const Case& c : cases) {
    devices.inputOpens = c.input;
    devices.outputOpens = c.output;
    devices.inputStarts = c.start;
    devices.calls.clear();
    messages.clear();
    EXPECT_FALSE(session->Start()) << c.name;
    EXPECT_FALSE(session->Running()) << c.name;
    EXPECT_STREQ(session->ButtonText(), StreamStartText) << c.name;
    EXPECT_TRUE(session->BufferSliderEnabled()) << c.name;
    EXPECT_EQ(messages, std::vector<std::string>{c.text}) << c.name;
    EXPECT_EQ(captions.back(), StreamErrorCaption);
    EXPECT_EQ(devices.calls.back(), (Call{"close"})) << c.name;
    EXPECT_EQ(devices.Count("write"), 0) << c.name;
  }
  devices.inputOpens = devices.outputOpens = devices.inputStarts = true;
  EXPECT_TRUE(session->Start());
}

TEST_F(Streaming, ADeviceThatGoesQuietStopsStreamingWithAMessage) {
  ASSERT_TRUE(session->Start());
  // Blocks flowing: the watchdog stays quiet for as long as they come.
  for (int k = 0; k < 40; ++k) {
    nowMs += StreamWatchMs;
    devices.Fill(*session, k % 3, NoiseBlock(static_cast<uint32_t>(k)));
    if (k > 0) devices.Played(*session, (k - 1) % 3);
    ASSERT_TRUE(session->Watch());
  }
  // The GUI thread was held up for seconds: the devices' notices are still in the queue.
  nowMs += 5000;
  EXPECT_TRUE(session->Watch());
  EXPECT_TRUE(messages.empty());
  // Then nothing arrives any more.
  for (int k = 0; k < 12 && session->Running(); ++k) {
    nowMs += StreamWatchMs;
    session->Watch();
  }
  EXPECT_FALSE(session->Running());
  EXPECT_EQ(messages, std::vector<std::string>{StreamStalledText});
  EXPECT_EQ(devices.calls.back(), (Call{"close"}));
  EXPECT_STREQ(session->ButtonText(), StreamStartText);
}

// An input that records the output (the output's monitor): asked once before the devices
// open; No opens nothing, Yes streams and is not asked again while the session lives.
TEST_F(Streaming, AnInputRecordingTheOutputIsAskedAboutOnce) {
  devices.feedback = true;
  answer = AnswerNo;
  EXPECT_FALSE(session->Start());
  EXPECT_EQ(messages, std::vector<std::string>{StreamFeedbackText});
  EXPECT_TRUE(devices.calls.empty()) << "a device opened before the answer";
  answer = AnswerYes;
  ASSERT_TRUE(session->Start());
  session->Stop();
  ASSERT_TRUE(session->Start());
  EXPECT_EQ(messages.size(), 2u);
  session->Stop();

  // Other devices: no question.
  messages.clear();
  devices.feedback = false;
  StreamSession other(*set, devices);
  EXPECT_TRUE(other.Start());
  EXPECT_TRUE(messages.empty());
}

// The gauges' levels: the taken input blocks' and the played blocks' peaks, held until taken;
// a full-scale peak lights its side's clip mark until cleared or the next start.
TEST_F(Streaming, LevelsAndClipMarksOfTheInputAndTheOutput) {
  session->SetApply3D(false);
  ASSERT_TRUE(session->Start());
  Block quiet(StreamBufferSamples, 0);
  for (size_t f = 0; f < quiet.size(); f += 2) {
    quiet[f] = static_cast<int16_t>(f % 4 ? 3277 : -3277);  // about -20 dBFS, left only
  }
  devices.Fill(*session, 0, quiet);
  StreamLevels levels = session->TakeLevels();
  EXPECT_EQ(levels.input.left, 3277);
  EXPECT_EQ(levels.input.right, 0);
  EXPECT_EQ(levels.output.left, 0) << "nothing of the input has played yet";
  devices.Played(*session, 0);
  levels = session->TakeLevels();
  EXPECT_EQ(levels.input.left, 0);
  EXPECT_EQ(levels.output.left, 3277);
  EXPECT_FALSE(session->InputClip().Any() || session->OutputClip().Any());

  Block loud(StreamBufferSamples, 0);
  loud[101] = -32768;  // right channel
  devices.Fill(*session, 1, loud);
  EXPECT_TRUE(session->InputClip().Right());
  EXPECT_FALSE(session->InputClip().Left());
  devices.Fill(*session, 2, quiet);
  EXPECT_TRUE(session->InputClip().Right()) << "the mark went out by itself";
  devices.Played(*session, 1);
  EXPECT_TRUE(session->OutputClip().Right());
  session->ClearClipMarks();
  EXPECT_FALSE(session->InputClip().Any() || session->OutputClip().Any());

  devices.Fill(*session, 0, loud);
  session->Stop();
  EXPECT_TRUE(session->InputClip().Right()) << "still shown after the stop";
  ASSERT_TRUE(session->Start());
  EXPECT_FALSE(session->InputClip().Any()) << "the next start clears it";
}

}  // namespace
}  // namespace vesk::shell
