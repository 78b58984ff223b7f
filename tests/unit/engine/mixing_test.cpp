/*
 * Checks the path of a voice from source samples to limited output. VolPan is tested alone for
 * gain, pan and rounding; MixVoice is then run on constant sources, so the expected mix can be
 * worked out by hand, and LimitMix turns the 32-bit sums into 16-bit samples. MixVoice adds to the
 * mix block it is given and carries an overlap tail between calls, so tests that reuse either one
 * clear it first.
 */
#include "engine/mixing.h"

#include <gtest/gtest.h>

#include "synthetic_set.h"

namespace vesk::engine {
namespace {

using testing::ConstantBlocks;
using testing::MakeImpulseSet;

TEST(VolPan, VolumeAndPanFactors) {
  struct Case {
    int16_t s;
    double volume, pan;
    int16_t left, right;
  };
  // Volume 200 is a gain of 10 and -200 a gain of 0.1, so 1234 becomes 123. Fractions are cut
  // towards zero, as in -500.5 to -500, and both signs are limited to 32767, which turns -32768
  // into -32767.
  const Case cases[] = {
      {1000, 0, 0, 1000, 1000},      {1000, 0, -50, 1000, 500},   {1000, 0, 100, 0, 1000},
      {1000, 0, -100, 1000, 0},      {-1001, 0, 50, -500, -1001}, {5000, 200, 0, 32767, 32767},
      {-5000, 200, 0, -32767, -32767}, {1234, -200, 0, 123, 123},  {0, 200, 0, 0, 0},
      {-32768, 0, 0, -32767, -32767},
  };
  for (const auto& c : cases) {
    const double g = VolumeGain(c.volume);
    // Pan lowers the far side and leaves the near side at 100: for pan -50 the left factor is
    // min(150, 100) = 100 and the right is 50.
    EXPECT_EQ(VolPan(c.s, g, std::min(100 - c.pan, 100.0)), c.left) << c.s << " " << c.pan;
    EXPECT_EQ(VolPan(c.s, g, std::min(100 + c.pan, 100.0)), c.right) << c.s << " " << c.pan;
  }
  EXPECT_EQ(VolumeGain(200), 10.0);
}

// An impulse set of unity gain: the wet block of a constant source is 1.1 x the source.
struct MixFixture : ::testing::Test {
  void SetUp() override {
    set = MakeImpulseSet({0, 90}, 90, 4);
    for (int i = 0; i < set->directionCount[0]; ++i) {
      set->irLeft[0][0][i].assign(4, 0.0);
      set->irRight[0][0][i].assign(4, 0.0);
      // With tap 0 the only one that is not zero, the response scales the source without delaying
      // or smearing it.
      set->irLeft[0][0][i][0] = 65538;
      set->irRight[0][0][i][0] = 65538;
    }
    left.assign(8192, 1000);
    right.assign(8192, -2000);
  }
  Voice MakeVoice(double rate, bool rendered) {
    // The voice points to this shared member, so making another voice changes the curves of an
    // earlier one.
    blocks = ConstantBlocks(8, 0, 0, 0.3, rate);
    Voice v;
    v.frame = 0;
    v.left = left;
    v.right = right;
    v.blocks = &blocks;
    v.tail = &tail;
    v.rendered = rendered;
    return v;
  }
  std::unique_ptr<HrtfSet> set;
  std::vector<int16_t> left, right;
  CurveSet blocks;
  OverlapTail tail;
  MixBlocks mix;
};

TEST_F(MixFixture, CrossfadesByTheThreeDRate) {
  // frame 0, one pass: wet = trunc(trunc((1000 - 2000) / 2) / D) = -550 on both ears.
  struct Case {
    double rate;
    bool rendered;
    int32_t left, right;
  };
  const Case cases[] = {
      {100, true, -550, -550},
      {0, true, 1000, -2000},
      {30, true, 700 + -165, -1400 + -165},
      {30.9, true, 700 + -165, -1400 + -165},  // the rate is truncated to a percentage
      {100, false, 1000, -2000},               // not rendered: all dry whatever the curve
  };
  for (const auto& c : cases) {
    // Both carry state from the previous case: the tail would leak into the wet signal and the mix
    // would add up.
    tail.Clear();
    mix.ClearMix();
    MixVoice(*set, {0, 0}, MakeVoice(c.rate, c.rendered), mix);
    EXPECT_EQ(mix.mix[0], c.left) << c.rate;
    EXPECT_EQ(mix.mix[1], c.right) << c.rate;
    EXPECT_EQ(mix.mix[2 * 500], c.left) << c.rate;
    if (!c.rendered) {
      EXPECT_EQ(mix.outLeft[0], 0);
      EXPECT_EQ(tail.left[0], 0);  // the tail is untouched
    }
  }
}

TEST_F(MixFixture, DryAttenuationAndPeaks) {
  Voice v = MakeVoice(0, false);
  v.attenuateDry = true;
  v.pan = 50;  // left factor 50
  VoicePeaks peaks;
  mix.ClearMix();
  MixVoice(*set, {0, 0}, v, mix, &peaks);
  EXPECT_EQ(mix.mix[0], 150);    // 1000 x 0.5 x 0.3
  EXPECT_EQ(mix.mix[1], -600);   // -2000 x 0.3
  EXPECT_EQ(peaks.left, 150);
  // Peaks are magnitudes, so the -600 on the right counts as 600.
  EXPECT_EQ(peaks.right, 600);
}

TEST_F(MixFixture, DryReadsPastTheEndAsSilence) {
  Voice v = MakeVoice(0, false);
  // Ten source frames remain, so frame 9 of the block is the last with sound.
  v.frame = 8192 - 10;
  mix.ClearMix();
  MixVoice(*set, {0, 0}, v, mix);
  EXPECT_EQ(mix.mix[2 * 9], 1000);
  EXPECT_EQ(mix.mix[2 * 10], 0);
}

TEST(LimitMix, SumsLimitWithTheirSignNeverWrap) {
  std::array<int32_t, MixSamples> mix{};
  // The sum 3 * 32767 = 98301 would become 32765 if merely cut to 16 bits. The values at and just
  // past the limits show where limiting begins.
  const int32_t values[] = {3 * 32767, -3 * 32767, -32768, 32767, -32767, 0, 12, -5, 40000};
  const int16_t limited[] = {32767, -32767, -32767, 32767, -32767, 0, 12, -5, 32767};
  for (size_t i = 0; i < std::size(values); ++i) mix[i] = values[i];
  std::array<int16_t, MixSamples> out{};
  LimitMix(mix.data(), out.data());
  for (size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(out[i], limited[i]) << values[i];
}

TEST(LimitMix, ThreeFullScaleVoices) {
  std::vector<int16_t> loud(4096, 32767), quiet(4096, -32768);
  CurveSet blocks = ConstantBlocks(4, 0, 0, 0.3, 0);
  auto set = MakeImpulseSet({0, 90}, 90, 4);
  MixBlocks mix;
  for (int v = 0; v < 3; ++v) {
    Voice voice;
    voice.left = loud;
    voice.right = quiet;
    voice.blocks = &blocks;
    // The mix is not cleared between voices, so the sums pile up in 32 bits and are limited once,
    // after the last voice.
    MixVoice(*set, {0, 0}, voice, mix);
  }
  std::array<int16_t, MixSamples> out{};
  LimitMix(mix.mix.data(), out.data());
  EXPECT_EQ(mix.mix[0], 3 * 32767);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -32767);
}

}  // namespace
}  // namespace vesk::engine
