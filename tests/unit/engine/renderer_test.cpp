/*
 * Checks how 2048 source frames and one location entry become 1024 output frames and an overlap
 * tail. Window, distance gain, entry choice, convolution, quantisation and output division are
 * tested on their own first. RenderBlock is then compared with a plain model of the same
 * arithmetic, and with sources simple enough to work out by hand. Where a comparison is exact, the
 * model has to repeat the order of operations and the points of truncation, not just the formula.
 */
#include "engine/renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "engine/convolve.h"
#include "engine/exact_divide.h"
#include "synthetic_set.h"

namespace vesk::engine {
namespace {

using testing::ConstantBlocks;
using testing::MakeImpulseSet;

// A fixed seed repeats the same source on each run, with values up to the amplitude on both sides
// of zero.
std::vector<int16_t> RandomSamples(size_t n, uint32_t seed, int amplitude = 20000) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> dist(-amplitude, amplitude);
  std::vector<int16_t> s(n);
  for (auto& v : s) v = static_cast<int16_t>(dist(rng));
  return s;
}

// The renderer's arithmetic written out plainly, with the directions given explicitly.
struct Expected {
  std::array<int16_t, 1024> left{}, right{};
  OverlapTail tail;
};

// Models one block. dirs[0] serves the left or averaged channel; dirs[1] serves the right one and
// is read only with two passes. L and R must reach to frame + 2048. The incoming tail is only
// read, so the caller can hand the same one to RenderBlock afterwards.
Expected Reference(const HrtfSet& set, int32_t frame, const std::vector<int16_t>& L,
                   const std::vector<int16_t>& R, const OverlapTail& tailIn, int passes,
                   const Direction dirs[2], int version, double gain) {
  std::vector<double> yL[2], yR[2];
  for (int p = 0; p < passes; ++p) {
    std::vector<double> x(2048);
    for (int n = 0; n < 2048; ++n) {
      // Integer division cuts the average toward zero: 3 and -6 give -1, not -1.5.
      const int x0 = passes == 1 ? (L[frame + n] + R[frame + n]) / 2
                                 : (p == 0 ? L[frame + n] : R[frame + n]);
      // The n + 1 puts the peak of 1 at n = 1023, so that the overlapping halves of neighbouring
      // windows add up to 1.
      const double s = std::sin(M_PI * (n + 1) / 2048);
      // The first half of block 0 has no earlier window to overlap with. Weighting it would fade
      // in the start of the file.
      x[n] = (frame == 0 && n < 1024) ? x0 : x0 * (s * s);
    }
    const auto& hl = set.irLeft[version][dirs[p].row][dirs[p].index];
    const auto& hr = set.irRight[version][dirs[p].row][dirs[p].index];
    yL[p].assign(2048, 0.0);
    yR[p].assign(2048, 0.0);
    for (int i = 0; i < 2048; ++i)
      for (size_t t = 0; t < hl.size(); ++t) {
        // Samples before the window count as zero, since the previous window's share arrives
        // through the tail.
        const double xv = i - static_cast<int>(t) >= 0 ? x[i - t] : 0.0;
        // One rounding per tap, in ascending order; a separate multiply and add, or another order,
        // could change the last bits.
        yL[p][i] = std::fma(hl[t], xv, yL[p][i]);
        yR[p][i] = std::fma(hr[t], xv, yR[p][i]);
      }
    for (int i = 0; i < 2048; ++i) {
      yL[p][i] *= gain;
      yR[p][i] *= gain;
    }
  }
  // Cuts toward zero twice, first to an integer and then by 65538: 655379.9 becomes 655379 and
  // then 9. The value must fit in 32 bits.
  auto q = [](double y) { return static_cast<int16_t>(static_cast<int32_t>(y) / 65538); };
  Expected e;
  // Dividing by 0.909... multiplies by 1.1. With two passes each is scaled by 0.55, so equal
  // channels again add up to 1.1.
  const double D = passes == 1 ? 0.9090909090909091 : 1.8181818181818181;
  auto limit = [](double v) {
    return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
  };
  for (int m = 0; m < 1024; ++m) {
    if (passes == 1) {
      // The tail is added before the fraction is cut: 1 / D = 1.1 with a tail of -2 gives -0.9 and
      // so 0, where cutting first would give -1.
      e.left[m] = limit(q(yL[0][m]) / D + tailIn.left[m]);
      e.right[m] = limit(q(yR[0][m]) / D + tailIn.right[m]);
      // The tail is kept in whole samples, so its fraction is dropped here and does not reach the
      // next block.
      e.tail.left[m] = static_cast<int16_t>(q(yL[0][1024 + m]) / D);
      e.tail.right[m] = static_cast<int16_t>(q(yR[0][1024 + m]) / D);
    } else {
      // The passes are summed before the tail joins; another grouping could round differently.
      e.left[m] = limit((q(yL[1][m]) / D + q(yL[0][m]) / D) + tailIn.left[m]);
      e.right[m] = limit((q(yR[1][m]) / D + q(yR[0][m]) / D) + tailIn.right[m]);
      e.tail.left[m] = static_cast<int16_t>(q(yL[1][1024 + m]) / D + q(yL[0][1024 + m]) / D);
      e.tail.right[m] = static_cast<int16_t>(q(yR[1][1024 + m]) / D + q(yR[0][1024 + m]) / D);
    }
  }
  return e;
}

TEST(BlockWindow, ShiftedPeriodicHann) {
  const auto& w = BlockWindow();
  EXPECT_EQ(w[1023], 1.0);
  // In double precision sin(M_PI) is about 1.2e-16 rather than 0, so its square is only required
  // to be tiny.
  EXPECT_LT(std::fabs(w[2047]), 1e-30);
  EXPECT_DOUBLE_EQ(w[0], std::pow(std::sin(M_PI / 2048), 2));
  for (int n = 0; n < 1024; ++n) EXPECT_NEAR(w[n] + w[n + 1024], 1.0, 1e-15) << n;
}

TEST(DistanceGain, SquareLawBeyondTheMinimumInSinglePrecision) {
  struct Case {
    double distance, minDistance, gain;
  };
  // The gain is formed as 1 / (r * r) in float and widened afterwards. The same formula in double
  // would miss the exact comparison, which is why 0.09 is checked with a tolerance below.
  const float r = static_cast<float>(10.0 / 3.0);
  // Up to the minimum distance the gain is 1, so 0.3 against 1.0 is not boosted. Beyond it the
  // ratio counts: 4 against 2 gives 1 / (2 x 2) = 0.25.
  const Case cases[] = {
      {1.0, 1.0, 1.0},  {0.3, 1.0, 1.0},  {2.0, 1.0, 0.25}, {4.0, 2.0, 0.25},
      {3.0, 3.0, 1.0},  {10.0, 3.0, static_cast<double>(1 / (r * r))},
      {33.06, 1.0, static_cast<double>(1 / (static_cast<float>(33.06) * static_cast<float>(33.06)))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DistanceGainFactor(c.distance, c.minDistance), c.gain) << c.distance;
    double values[2] = {100.0, -8.0};
    DistanceGain(c.distance, c.minDistance, values, 2);
    EXPECT_EQ(values[0], 100.0 * c.gain);
    EXPECT_EQ(values[1], -8.0 * c.gain);
  }
  EXPECT_NEAR(DistanceGainFactor(10.0, 3.0), 0.09, 1e-7);
}

TEST(BlockEntry, MiddleOfTheWindow) {
  const CurveSet blocks = ConstantBlocks(10, 0, 0, 0.3, 100);
  struct Case {
    int32_t frame;
    int entry;
  };
  // The middle lies 1024 frames on, so frame 1500 gives 2524 / 1024 = 2. Frame 9 x 1024 would give
  // 10, past the ten entries, and is held at the last, 9.
  const Case cases[] = {{0, 1}, {1024, 2}, {1500, 2}, {2048, 3}, {8 * 1024, 9}, {9 * 1024, 9},
                        {50 * 1024, 9}};
  for (const auto& c : cases) EXPECT_EQ(BlockEntry(blocks, Azimuth, c.frame), c.entry) << c.frame;
  // An empty curve set has no last entry to hold on to, which is reported as -1.
  EXPECT_EQ(BlockEntry(CurveSet{}, Azimuth, 0), -1);
}

// The vector paths divide by the output divisors with fused corrections: equal to the division,
// bit for bit, for every 16-bit numerator.
TEST(OutputDivision, FusedQuotientIsTheCorrectlyRoundedOne) {
  for (double D : {OnePassDivisor, TwoPassDivisor}) {
    const double reciprocal = 1 / D;
    int mismatches = 0;
    for (int q = -32768; q <= 32767; ++q) {
      const double fused = DivideFused(q, D, reciprocal);
      const double divided = q / D;
      // Comparing the bytes also tells 0.0 from -0.0, which == would not.
      if (std::memcmp(&fused, &divided, sizeof fused) != 0) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0) << D;
  }
  // Exactly 11 matters because the output is truncated: a quotient a hair below would come out as
  // 10.
  EXPECT_EQ(10 / OnePassDivisor, 11.0);
  EXPECT_EQ(10 / TwoPassDivisor + 10 / TwoPassDivisor, 11.0);
}

TEST(Convolve, FullLinearConvolution) {
  const double x[3] = {1, 2, 3};
  const double h[2] = {1, -1};
  double y[4] = {};
  // The full length is 3 + 2 - 1 = 4; the last value, 3 x -1, lies past the end of x.
  Convolve(x, 3, h, 2, y);
  EXPECT_EQ(y[0], 1);
  EXPECT_EQ(y[1], 1);
  EXPECT_EQ(y[2], 1);
  EXPECT_EQ(y[3], -3);
}

// Every supported path gives the same bits as a plain chain of fused multiply-adds, for output
// counts that end a run of vectors early (1024 and 24 leave four after the runs of 20); the
// outputs are exactly as long as asked, so a store past them is caught by the sanitizers.
TEST(Convolve, PathsAgreeBitForBit) {
  const ConvolutionPath before = ActiveConvolutionPath();
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> dist(-1e4, 1e4);
  for (int outputs : {8, 24, 1024, 2048})
  for (int m : {1, 7, 37, 128, 512}) {
    // For the first outputs the taps reach up to m - 1 samples before x. The zeros in front make
    // those reads valid.
    const int pad = PaddingBefore(m);
    std::vector<double> buffer(pad + outputs, 0.0), hL(m), hR(m);
    for (int i = 0; i < outputs; ++i) buffer[pad + i] = dist(rng);
    for (auto& t : hL) t = dist(rng);
    for (auto& t : hR) t = dist(rng);
    const double* x = buffer.data() + pad;
    std::vector<double> refL(outputs, 0.0), refR(outputs, 0.0);
    for (int i = 0; i < outputs; ++i)
      for (int t = 0; t < m; ++t) {
        // Sets the order a path has to keep for each output, ascending taps with one fused step
        // each, however many outputs it computes at once.
        refL[i] = std::fma(hL[t], x[i - t], refL[i]);
        refR[i] = std::fma(hR[t], x[i - t], refR[i]);
      }
    for (auto path : {ConvolutionPath::Portable, ConvolutionPath::Avx2, ConvolutionPath::Avx512}) {
      if (!SetConvolutionPath(path)) continue;
      std::vector<double> yL(outputs), yR(outputs);
      ConvolvePairPadded(x, outputs, hL.data(), hR.data(), m, yL.data(), yR.data());
      EXPECT_EQ(0, std::memcmp(yL.data(), refL.data(), outputs * 8))
          << ConvolutionPathName(path) << " taps " << m;
      EXPECT_EQ(0, std::memcmp(yR.data(), refR.data(), outputs * 8))
          << ConvolutionPathName(path) << " taps " << m;
    }
  }
  // Restored so that later tests run on the path they would have had.
  SetConvolutionPath(before);
}

// The quantisation's multiply by the rounded-up reciprocal is the integer division: at both
// sides of every multiple of 65538 (where a reciprocal rounded the other way truncates one too
// low), at the clamps, and for values that are no integers or not finite.
TEST(Quantise, EqualsTheIntegerDivision) {
  // The product needs 64 bits, as 65538 x 32768 = 2147549184 no longer fits in 32; the range check
  // drops such values. The highest one tested is 65538 x 32767 + 1 = 2147483647, INT32_MAX itself.
  for (int64_t k = -32768; k <= 32768; ++k)
    for (int64_t d : {-1, 0, 1}) {
      const int64_t t = 65538 * k + d;
      if (t < INT32_MIN || t > INT32_MAX) continue;
      ASSERT_EQ(Quantise(static_cast<double>(t)), static_cast<int32_t>(t) / 65538) << t;
    }
  struct Case {
    double y;
    int32_t q;
  };
  // Out of range values stop at the 32-bit limits before the division, and -2147483648 / 65538
  // truncates to -32767, so -32768 does not occur. NaN ends at the low limit as well. 65537.999 is
  // cut to 65537 first and so gives 0.
  const Case cases[] = {
      {2147483647.0, 32767},  {1e300, 32767},          {HUGE_VAL, 32767},
      {-2147483648.0, -32767}, {-1e300, -32767},        {-HUGE_VAL, -32767},
      {std::nan(""), -32767},  {65537.999, 0},          {-65537.999, 0},
      {65538.5, 1},            {-131076.25, -2},        {0.0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Quantise(c.y), c.q) << c.y;
}

// One tap at delay 0 of value T, a constant source of 1 and frame 0 (first half unweighted):
// the first 1024 outputs are trunc(T) / 65538 through the output gain.
TEST(RenderBlock, QuantisationAndOutputGain) {
  struct Case {
    int separationIndex;
    double tap;
    int16_t out;
  };
  // 10 x 65538 + 65537 still quantises to 10 and leaves as 11, while one below 10 x 65538 gives 9,
  // then 9.9, cut to 9. With two passes each adds 5.5, so the halves must survive until the sum to
  // reach 11.
  const Case cases[] = {
      {0, 10.0 * 65538, 11},       {0, 10.0 * 65538 + 65537, 11}, {0, 10.0 * 65538 - 1, 9},
      {1, 10.0 * 65538, 11},       {2, 10.0 * 65538 + 65537, 11}, {0, -10.0 * 65538, -11},
      {0, 65537, 0},               {0, 100.0 * 65538, 110},
  };
  for (const auto& c : cases) {
    auto set = MakeImpulseSet({0, 90}, 90, 16);
    // The source lies at elevation 0, which selects row 0, so the other row needs no change.
    for (int i = 0; i < set->directionCount[0]; ++i) {
      set->irLeft[0][0][i].assign(16, 0.0);
      set->irRight[0][0][i].assign(16, 0.0);
      set->irLeft[0][0][i][0] = c.tap;
      set->irRight[0][0][i][0] = c.tap;
    }
    std::vector<int16_t> one(4096, 1);
    const CurveSet blocks = ConstantBlocks(4, 0, 0, 0.3, 100);
    OverlapTail tail;
    std::array<int16_t, 1024> outL{}, outR{};
    RenderBlock(*set, {0, c.separationIndex}, 0, one, one, outL.data(), outR.data(), blocks, tail,
                1.0);
    for (int m = 0; m < 1024; ++m) {
      ASSERT_EQ(outL[m], c.out) << "separation " << c.separationIndex << " tap " << c.tap;
      ASSERT_EQ(outR[m], c.out);
    }
  }
}

TEST(RenderBlock, SyntheticSetGivesThePredictedOutput) {
  auto set = MakeImpulseSet({-40, 0, 40, 90}, 5);
  BuildDiffusedVersions(*set);
  const auto L = RandomSamples(16 * 1024, 1);
  const auto R = RandomSamples(16 * 1024, 2);
  // Azimuth 10 k degrees at entry k, so the entry in use shows in the direction.
  CurveSet varying = ConstantBlocks(16, 0, 0, 0.3, 100);
  // Directions are 5 degrees apart, so entry k lands on index 2k: frame 1500 uses entry 2, 20
  // degrees, index 4.
  for (int k = 0; k < 16; ++k) varying.values[0][k] = 10.0 * k;

  struct Case {
    const char* name;
    int32_t frame;
    EngineSettings settings;
    CurveSet blocks;
    double minDistance;
    Direction dirs[2];
    int version;
    double gain;
  };
  // An ordinary row has 72 directions. 359.9 degrees would round to index 72 and is held at 71.
  // Thirty degrees round 350 gives 365, wrapped to 5, index 1, and 335, index 67. Elevation 10
  // expects row 2, the one at 40 degrees, so the row is not simply the nearest.
  const Case cases[] = {
      {"averaged channels, 359.9 degrees to the row's last direction", 1024, {0, 0},
       ConstantBlocks(16, 359.9, 0, 0.3, 100), 1.0, {{1, 71}, {1, 71}}, 0, 1.0},
      {"30 degrees apart round 350: left at 5, right at 335", 2048, {0, 2},
       ConstantBlocks(16, 350, 0, 0.3, 100), 1.0, {{1, 1}, {1, 67}}, 0, 1.0},
      {"180 degrees apart round 0: left at 90, right at 270", 3072, {0, 6},
       ConstantBlocks(16, 0, 10, 0.3, 100), 1.0, {{2, 18}, {2, 54}}, 0, 1.0},
      {"zenith keeps version 0 whatever the diffusion", 1024, {4, 0},
       ConstantBlocks(16, 123, 88, 0.3, 100), 1.0, {{3, 0}, {3, 0}}, 0, 1.0},
      {"diffused version on an ordinary row", 4096, {2, 1},
       ConstantBlocks(16, 40.5, -40.2, 0.3, 100), 1.0, {{0, 9}, {0, 7}}, 2, 1.0},
      {"twice the minimum distance", 1024, {0, 0}, ConstantBlocks(16, 90, 0, 2.0, 100), 1.0,
       {{1, 18}, {1, 18}}, 0, 0.25},
      {"frame 0 starts unweighted; entry 1", 0, {0, 0}, varying, 1.0, {{1, 2}, {1, 2}}, 0, 1.0},
      {"frame 1500 reads entry 2", 1500, {0, 0}, varying, 1.0, {{1, 4}, {1, 4}}, 0, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OverlapTail tail;
    // The ears get different ramps, so swapped channels or a shifted index would show.
    for (int m = 0; m < 1024; ++m) {
      tail.left[m] = static_cast<int16_t>(m - 500);
      tail.right[m] = static_cast<int16_t>(300 - m);
    }
    // The model has to run first, because RenderBlock replaces the tail in place.
    const Expected e = Reference(*set, c.frame, L, R, tail,
                                 c.settings.separationIndex == 0 ? 1 : 2, c.dirs, c.version,
                                 c.gain);
    std::array<int16_t, 1024> outL{}, outR{};
    EXPECT_EQ(RenderBlock(*set, c.settings, c.frame, L, R, outL.data(), outR.data(), c.blocks,
                          tail, c.minDistance),
              0);
    EXPECT_EQ(outL, e.left);
    EXPECT_EQ(outR, e.right);
    EXPECT_EQ(tail.left, e.tail.left);
    EXPECT_EQ(tail.right, e.tail.right);
  }
}

// An impulse at delay 3 of gain 0.5: every output sample can be worked out by hand.
TEST(RenderBlock, ImpulseDelaysAndScales) {
  auto set = MakeImpulseSet({0, 90}, 90, 8);
  for (int i = 0; i < set->directionCount[0]; ++i) {
    set->irLeft[0][0][i].assign(8, 0.0);
    set->irRight[0][0][i].assign(8, 0.0);
    set->irLeft[0][0][i][3] = 0.5 * 65538;
    set->irRight[0][0][i][0] = 2.0 * 65538;
  }
  std::vector<int16_t> src(4096, 0);
  src[100] = 1000;
  // An odd value, to show the truncation: halved it is -1500.5, cut to -1500 and scaled to -1650
  // on the left. Doubled it is -6002, scaled to -6602.2 and cut to -6602 on the right.
  src[200] = -3001;
  const CurveSet blocks = ConstantBlocks(4, 0, 0, 0.3, 100);
  OverlapTail tail;
  std::array<int16_t, 1024> outL{}, outR{};
  RenderBlock(*set, {0, 0}, 0, src, src, outL.data(), outR.data(), blocks, tail, 1.0);
  for (int m = 0; m < 1024; ++m) {
    // Left: 500 at 103, -750 at 203 (the average of the channels is the sample itself).
    const int16_t l = m == 103 ? 550 : (m == 203 ? -1650 : 0);
    const int16_t r = m == 100 ? 2200 : (m == 200 ? -6602 : 0);
    ASSERT_EQ(outL[m], l) << m;
    ASSERT_EQ(outR[m], r) << m;
  }
}

TEST(RenderBlock, FullScaleSaturatesInsteadOfWrapping) {
  auto set = MakeImpulseSet({0, 90}, 90, 4);
  for (int i = 0; i < set->directionCount[0]; ++i) {
    set->irLeft[0][0][i].assign(4, 0.0);
    set->irRight[0][0][i].assign(4, 0.0);
    set->irLeft[0][0][i][0] = 3.0 * 65538;   // sums past the 32-bit range
    set->irRight[0][0][i][0] = -3.0 * 65538;
  }
  std::vector<int16_t> loud(4096);
  // Runs of 256 samples at full scale, negative first. The only tap is at delay 0, so an output
  // sample depends on a single source frame and its sign can be checked right up to the edges.
  for (size_t n = 0; n < loud.size(); ++n) loud[n] = (n / 256) % 2 ? 32767 : -32768;
  const CurveSet blocks = ConstantBlocks(4, 0, 0, 0.3, 100);
  OverlapTail tail;
  std::array<int16_t, 1024> outL{}, outR{};
  RenderBlock(*set, {0, 1}, 0, loud, loud, outL.data(), outR.data(), blocks, tail, 1.0);
  for (int m = 0; m < 1024; ++m) {
    const bool positive = loud[m] > 0;
    EXPECT_EQ(outL[m], positive ? 32767 : -32768) << m;  // 2 x 32767 / 1.818... = 36043
    EXPECT_EQ(outR[m], positive ? -32768 : 32767) << m;
  }
  // The carry-over of the loud second half saturates too.
  for (int m = 0; m < 1024; ++m) {
    const double w = BlockWindow()[1024 + m];
    // Saturation is asked for only near the window's peak; towards its end the weighted sums fall
    // back into range.
    if (w > 0.999) {
      const bool positive = loud[1024 + m] > 0;
      EXPECT_EQ(tail.left[m], positive ? 32767 : -32768) << m;
    }
  }
}

TEST(RenderBlock, ConstantDirectionBlocksJoinWithoutAStep) {
  auto set = MakeImpulseSet({0, 90}, 90, 4);
  for (int i = 0; i < set->directionCount[0]; ++i) {
    set->irLeft[0][0][i].assign(4, 0.0);
    set->irRight[0][0][i].assign(4, 0.0);
    set->irLeft[0][0][i][0] = 65538;
    set->irRight[0][0][i][0] = 65538;
  }
  // An amplitude of 10000 leaves room for the gain of 1.1, so limiting cannot hide a step.
  const auto L = RandomSamples(8 * 1024, 9, 10000);
  const CurveSet blocks = ConstantBlocks(8, 0, 0, 0.3, 100);
  for (int separation : {0, 3}) {
    OverlapTail tail;
    std::array<int16_t, 1024> outL{}, outR{};
    // This call serves to leave its tail; its output is overwritten by the next.
    RenderBlock(*set, {0, separation}, 1024, L, L, outL.data(), outR.data(), blocks, tail, 1.0);
    RenderBlock(*set, {0, separation}, 2048, L, L, outL.data(), outR.data(), blocks, tail, 1.0);
    // Head of the second window plus tail of the first: 1.1 x the source, within the steps of
    // the quantisation and truncation.
    for (int m = 0; m < 1024; ++m) {
      ASSERT_NEAR(outL[m], 1.1 * L[2048 + m], 3.0) << m;
      ASSERT_NEAR(outR[m], 1.1 * L[2048 + m], 3.0) << m;
    }
  }
}

TEST(RenderBlock, SamePathIndependentResults) {
  auto set = MakeImpulseSet({-40, 0, 40, 90}, 5);
  testing::FillRandomTaps(*set, 21);
  BuildDiffusedVersions(*set);
  const auto L = RandomSamples(8 * 1024, 4, 32767);
  const auto R = RandomSamples(8 * 1024, 5, 32767);
  // A distance of 1.7 exceeds the minimum of 1.0 passed below, so the distance gain takes part
  // too.
  const CurveSet blocks = ConstantBlocks(8, 77, 12, 1.7, 100);
  const ConvolutionPath before = ActiveConvolutionPath();
  std::vector<std::array<int16_t, 1024>> results;
  for (auto path : {ConvolutionPath::Portable, ConvolutionPath::Avx2, ConvolutionPath::Avx512}) {
    if (!SetConvolutionPath(path)) continue;
    OverlapTail tail;
    std::array<int16_t, 1024> outL{}, outR{};
    RenderBlock(*set, {3, 2}, 2048, L, R, outL.data(), outR.data(), blocks, tail, 1.0);
    results.push_back(outL);
    results.push_back(outR);
    results.push_back(tail.left);
  }
  SetConvolutionPath(before);
  // Three results are stored per path, so i % 3 is the same result from the first path that ran.
  for (size_t i = 3; i < results.size(); ++i) EXPECT_EQ(results[i], results[i % 3]);
}

}  // namespace
}  // namespace vesk::engine
