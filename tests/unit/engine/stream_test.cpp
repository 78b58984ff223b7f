#include "engine/stream.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/renderer.h"
#include "synthetic_set.h"

namespace vesk::engine {
namespace {

using testing::MakeImpulseSet;

// Unity impulses at delay 0 on every direction, a distinct gain per direction on the left ear.
std::unique_ptr<HrtfSet> UnitySet() {
  auto set = MakeImpulseSet({-40, 0, 40, 90}, 30, 128);
  for (int r = 0; r < set->rowCount; ++r)
    for (int i = 0; i < set->directionCount[r]; ++i) {
      set->irLeft[0][r][i].assign(128, 0.0);
      set->irRight[0][r][i].assign(128, 0.0);
      set->irLeft[0][r][i][0] = 65538.0 * (1 + r * 12 + i);
      set->irRight[0][r][i][0] = 65538.0;
    }
  return set;
}

std::vector<int16_t> Interleaved(int frames, int16_t l, int16_t r) {
  std::vector<int16_t> v(2 * frames);
  for (int n = 0; n < frames; ++n) {
    v[2 * n] = l;
    v[2 * n + 1] = r;
  }
  return v;
}

TEST(StreamWindow, HannOf1024) {
  const auto& w = StreamWindow();
  EXPECT_EQ(w[511], 1.0);
  EXPECT_LT(std::fabs(w[1023]), 1e-30);
  for (int n = 0; n < 512; ++n) EXPECT_NEAR(w[n] + w[n + 512], 1.0, 1e-15);
}

// A constant source of 100 (left 150, right 50): the head of a window is
// trunc(trunc(100 w[m] g) / 0.909...) with g the direction's gain and the distance gain.
TEST(StreamBlock, DirectionAndDistance) {
  auto set = UnitySet();
  const auto input = Interleaved(1024, 150, 50);
  struct Case {
    const char* name;
    StreamLocation location;
    double directionGain;
    double distanceGain;
  };
  const float r = static_cast<float>(10.0 / 3.0);
  const Case cases[] = {
      {"front", {0, 0, 0.3}, 13, 1},
      {"azimuth 360 looks up 0", {360, 0, 3.0}, 13, 1},
      {"azimuth 359.5 rounds up past the row", {359.5, 0, 1.0}, 24, 1},
      {"left 90", {90, 0, 1.0}, 16, 1},
      {"elevation -45 selects row 0", {0, -45, 1.0}, 1, 1},
      {"zenith", {200, 90, 1.0}, 37, 1},
      {"10 m is 0.09", {0, 0, 10.0}, 13, static_cast<double>(1 / (r * r))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StreamTail tail;
    std::vector<int16_t> out(1024);
    StreamBlock(*set, input.data(), out.data(), c.location, tail);
    const auto& w = StreamWindow();
    auto expected = [&](int n) {
      const double y = (65538.0 * c.directionGain) * (100.0 * w[n]) * c.distanceGain;
      return static_cast<int16_t>((static_cast<int32_t>(y) / 65538) / 0.9090909090909091);
    };
    for (int m = 0; m < 512; ++m) {
      ASSERT_EQ(out[2 * m], expected(m)) << m;
      ASSERT_EQ(tail.left[m], expected(512 + m)) << m;
    }
  }
}

TEST(StreamBlock, ShortResponsesUseTheTapsTheyHave) {
  auto set = MakeImpulseSet({0, 90}, 90, 8);
  const auto input = Interleaved(1024, 1000, 1000);
  StreamTail tail;
  std::vector<int16_t> out(1024);
  StreamBlock(*set, input.data(), out.data(), {0, 0, 0.3}, tail);
  // Direction (0, 0): left impulse of gain 0.25 at delay 0.
  const auto& w = StreamWindow();
  const double y = (0.25 * 65538) * (1000.0 * w[300]);
  EXPECT_EQ(out[600], static_cast<int16_t>((static_cast<int32_t>(y) / 65538) / 0.9090909090909091));
}

TEST(StreamInput, PassThroughAndTwoWindows) {
  auto set = UnitySet();
  std::mt19937 rng(2);
  std::uniform_int_distribution<int> dist(-8000, 8000);
  std::vector<int16_t> a(2048), b(2048);
  for (auto& v : a) v = static_cast<int16_t>(dist(rng));
  for (auto& v : b) v = static_cast<int16_t>(dist(rng));
  const StreamLocation front{30, 0, 0.3};

  // Apply 3D off (or the first block): the slot is the input unchanged, and nothing is kept.
  StreamState state;
  std::vector<int16_t> slot(2048);
  ProcessStreamInput(*set, state, a.data(), slot.data(), front, false);
  EXPECT_EQ(slot, a);
  EXPECT_EQ(state.previousBlock, (std::array<int16_t, 2048>{}));

  ProcessStreamInput(*set, state, a.data(), slot.data(), front, true);
  ProcessStreamInput(*set, state, b.data(), slot.data(), front, true);

  // The same windows by hand: [zeros | a first half], a, [a second half | b first half], b.
  StreamTail tail;
  std::vector<int16_t> window(2048, 0), scratch(1024), expect(2048);
  std::copy(a.begin(), a.begin() + 1024, window.begin() + 1024);
  StreamBlock(*set, window.data(), scratch.data(), front, tail);
  StreamBlock(*set, a.data(), scratch.data(), front, tail);
  std::copy(a.begin() + 1024, a.end(), window.begin());
  std::copy(b.begin(), b.begin() + 1024, window.begin() + 1024);
  StreamBlock(*set, window.data(), expect.data(), front, tail);
  StreamBlock(*set, b.data(), expect.data() + 1024, front, tail);
  EXPECT_EQ(slot, expect);
  EXPECT_TRUE(std::equal(state.previousBlock.begin(), state.previousBlock.end(), b.begin()));

  // In place: the slot may be the input buffer itself.
  StreamState one, two;
  std::vector<int16_t> inPlace = a;
  ProcessStreamInput(*set, one, a.data(), slot.data(), front, true);
  ProcessStreamInput(*set, two, inPlace.data(), inPlace.data(), front, true);
  EXPECT_EQ(inPlace, slot);
}

TEST(StreamInput, SteadySourceKeepsItsLevel) {
  auto set = UnitySet();
  const auto block = Interleaved(1024, 1000, 1000);
  StreamState state;
  std::vector<int16_t> slot(2048);
  const StreamLocation front{0, 0, 0.3};  // right ear: unity
  for (int k = 0; k < 3; ++k) ProcessStreamInput(*set, state, block.data(), slot.data(), front, true);
  for (int m = 0; m < 1024; ++m) ASSERT_NEAR(slot[2 * m + 1], 1100, 3) << m;
}

}  // namespace
}  // namespace vesk::engine
