#include "eq/equalizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace vesk::eq {
namespace {

std::vector<int16_t> Noise(int frames, unsigned seed, int amplitude = 32767) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> dist(-amplitude - (amplitude == 32767 ? 1 : 0), amplitude);
  std::vector<int16_t> x(frames);
  for (auto& v : x) v = static_cast<int16_t>(dist(rng));
  return x;
}

std::vector<int16_t> Sine(int frames, double hz, double amplitude) {
  std::vector<int16_t> x(frames);
  for (int i = 0; i < frames; ++i)
    x[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * i / 44100)));
  return x;
}

std::vector<int16_t> Filter(const std::vector<int16_t>& x, const Kernel& kernel) {
  std::vector<int16_t> y(x.size());
  FilterSegment(x.data(), static_cast<int32_t>(x.size()), 0, static_cast<int32_t>(x.size()),
                kernel, y.data());
  return y;
}

double Rms(const std::vector<int16_t>& x, size_t from, size_t to) {
  double s = 0;
  for (size_t i = from; i < to; ++i) s += double(x[i]) * x[i];
  return std::sqrt(s / double(to - from));
}

BandValues AllAt(double value) {
  BandValues v;
  v.fill(value);
  return v;
}

TEST(BandKernels, RowsFollowTheWindowedFrequencySamplingRule) {
  const BandTable& bands = BandKernels();
  // Worked by hand at the centre tap, where window and cosines are 1: 32767 / 1024 times the
  // bins' weights (band 0: bins 0 and 1 = 1 + 2; band 14: 70 bins twice, bin 512 once).
  EXPECT_EQ(bands[0][KernelCentre], 96);
  EXPECT_EQ(bands[1][KernelCentre], 128);
  EXPECT_EQ(bands[13][KernelCentre], 8960);
  EXPECT_EQ(bands[14][KernelCentre], 4512);
  for (int k = 0; k < BandCount; ++k) {
    EXPECT_EQ(bands[k][0], 0) << "band " << k;  // the window is 0 at m = -257
    for (int m = 1; m <= 254; ++m)
      ASSERT_EQ(bands[k][KernelCentre - m], bands[k][KernelCentre + m]) << k << " " << m;
  }
  // The bin runs cover every bin once, so the rows add up to a unit impulse at the centre,
  // off only by the rounding of each row.
  for (int i = 0; i < KernelTaps; ++i) {
    int sum = 0;
    for (int k = 0; k < BandCount; ++k) sum += bands[k][i];
    if (i == KernelCentre)
      EXPECT_NEAR(sum, UnitGain, 1);
    else
      EXPECT_LE(std::abs(sum), 3) << "tap " << i;
  }
}

TEST(BuildKernel, TruncatesEachBandsTermTowardZeroBeforeSumming) {
  const BandTable& bands = BandKernels();
  BandValues values = AllAt(-400);  // gain 0.01: every band's term but the largest vanishes
  values[5] = -200;                 // gain 0.1
  const Kernel kernel = BuildKernel(values);
  for (int i = 0; i < KernelTaps; ++i) {
    int expected = 0;
    for (int k = 0; k < BandCount; ++k) {
      const double gain = k == 5 ? 0.1 : 0.01;
      expected += static_cast<int>(std::trunc(gain * bands[k][i]));
    }
    ASSERT_EQ(kernel[i], expected) << "tap " << i;
  }
  // Values beyond the sliders' range are held at +-40 dB rather than overflowing the taps.
  EXPECT_EQ(BuildKernel(AllAt(1e9)), BuildKernel(AllAt(400)));
  EXPECT_EQ(BuildKernel(AllAt(std::nan(""))), BuildKernel(AllAt(0)));
}

TEST(FilterFlat, AllBandsAtZeroDbDelayTheInputBy257FramesAfterARampIn) {
  const Kernel unit = BuildKernel(AllAt(0));
  // An impulse comes out 257 frames later at its own level, each tap's product truncated.
  std::vector<int16_t> impulse(2000, 0);
  impulse[700] = 20000;
  const auto y = Filter(impulse, unit);
  for (int i = 0; i < 2000; ++i) {
    const int64_t expected = (i >= 700 && i < 700 + KernelTaps)
                                 ? int64_t{20000} * unit[i - 700] / UnitGain
                                 : 0;
    ASSERT_EQ(y[i], expected) << "frame " << i;
  }
  EXPECT_NEAR(y[700 + KernelCentre], 20000, 8);

  // Steady input: from frame 511 on the output holds the input 257 frames earlier within a few
  // units; before that the filter is still filling from silence.
  const auto x = Noise(20000, 7, 20000);
  const auto z = Filter(x, unit);
  int worst = 0;
  for (int i = KernelTaps - 1; i < 20000; ++i)
    worst = std::max(worst, std::abs(z[i] - x[i - KernelCentre]));
  EXPECT_LE(worst, 40);
  EXPECT_EQ(z[0], 0);  // x[0] only meets tap 0, which is 0

  // Flat within 0.5 dB across the band.
  for (double hz : {30.0, 100.0, 440.0, 1000.0, 3000.0, 8000.0, 15000.0, 20000.0}) {
    const auto s = Sine(44100, hz, 16000);
    const auto r = Filter(s, unit);
    const double db = 20 * std::log10(Rms(r, 4410, 44100) / Rms(s, 4410 - 257, 44100 - 257));
    EXPECT_LT(std::abs(db), 0.5) << hz << " Hz";
  }
}

TEST(FilterLimits, ABoostedBandClampsToPlusMinus32767AndNeverWraps) {
  BandValues values = AllAt(0);
  values[5] = 400;  // about 1 kHz at gain 100
  const Kernel kernel = BuildKernel(values);
  ASSERT_GT(kernel[KernelCentre], 65536);  // the combined tap whose 32-bit product would wrap

  // A loud tone in the band: 32-bit products would wrap into noise; exact ones clamp.
  const auto tone = Sine(20000, 1000, 32767);
  const auto y = Filter(tone, kernel);
  int atLimit = 0;
  for (int i = 0; i < 20000; ++i) {
    ASSERT_NE(y[i], -32768) << i;
    atLimit += std::abs(y[i]) == 32767;
  }
  EXPECT_GT(atLimit, 10000);
  // Clamped half-waves keep the tone's sign: after the ramp-in, the output follows the input's
  // polarity 257 frames earlier wherever the input is well away from zero.
  for (int i = 1000; i < 20000; ++i)
    if (std::abs(tone[i - KernelCentre]) > 16000) {
      ASSERT_EQ(y[i] > 0, tone[i - KernelCentre] > 0) << i;
    }

  // One full-scale negative sample: each output is the exact truncated quotient, limited.
  std::vector<int16_t> impulse(600, 0);
  impulse[0] = -32768;
  const auto r = Filter(impulse, kernel);
  for (int i = 0; i < 512; ++i) {
    const int64_t q = int64_t{-32768} * kernel[i] / UnitGain;
    const int64_t wrapped = static_cast<int32_t>(static_cast<uint32_t>(-32768) *
                                                 static_cast<uint32_t>(kernel[i])) / UnitGain;
    ASSERT_EQ(r[i], std::clamp<int64_t>(q, -32767, 32767)) << i;
    if (i == KernelCentre) {
      EXPECT_EQ(r[i], -32767);
      EXPECT_NE(std::clamp<int64_t>(wrapped, -32767, 32767), -32767);  // what 32 bits gave
    }
  }
}

struct PathCase {
  const char* name;
  FilterPath path;
};

class FilterPaths : public ::testing::TestWithParam<PathCase> {
 protected:
  void SetUp() override {
    if (!SetFilterPath(GetParam().path)) GTEST_SKIP() << "not supported here";
  }
  void TearDown() override { SetFilterPath(FilterPath::Avx512) || SetFilterPath(FilterPath::Avx2); }
};

TEST_P(FilterPaths, EqualTheScalarLoopOnRandomAndExtremeInput) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> db(-400, 400);
  std::vector<std::pair<const char*, Kernel>> kernels = {
      {"flat", BuildKernel(AllAt(0))},
      {"all +40", BuildKernel(AllAt(400))},
      {"all -40", BuildKernel(AllAt(-400))}};
  for (int k = 0; k < BandCount; ++k) {
    BandValues v = AllAt(-100);
    v[k] = 400;
    kernels.push_back({"one band +40", BuildKernel(v)});
  }
  for (int r = 0; r < 4; ++r) {
    BandValues v;
    for (auto& x : v) x = db(rng);
    kernels.push_back({"random", BuildKernel(v)});
  }
  Kernel multiples{};  // taps whose products are exact multiples of 32767
  for (int t = 0; t < KernelTaps; t += 3) multiples[t] = 32767 * ((t % 7) - 3);
  kernels.push_back({"multiples of 32767", multiples});
  Kernel huge{};  // beyond what the vector arithmetic is exact for
  huge[3] = 1 << 28;
  huge[9] = -(1 << 27) - 5;
  kernels.push_back({"huge taps", huge});

  std::vector<std::pair<const char*, std::vector<int16_t>>> inputs;
  inputs.push_back({"noise", Noise(9001, 3)});
  std::vector<int16_t> extremes(5000);
  for (int i = 0; i < 5000; ++i)
    extremes[i] = (i / 3) % 2 ? -32768 : ((i % 5) ? 32767 : 217);  // 217 * 151 = 32767
  inputs.push_back({"extremes", extremes});
  std::vector<int16_t> sparse(3000, 0);
  sparse[0] = -32768;
  sparse[1500] = 32767;
  sparse[2999] = 4681;  // 4681 * 7 = 32767
  inputs.push_back({"sparse", sparse});

  for (const auto& [kname, kernel] : kernels) {
    for (const auto& [iname, x] : inputs) {
      const auto n = static_cast<int32_t>(x.size());
      std::vector<int16_t> expected(n + 100), got(n + 100);
      FilterSegmentReference(x.data(), n, 0, n + 100, kernel, expected.data());
      FilterSegment(x.data(), n, 0, n + 100, kernel, got.data());
      ASSERT_EQ(got, expected) << kname << " on " << iname;
      // A segment that starts mid-range sees the same history.
      std::vector<int16_t> part(n + 100, 0);
      FilterSegment(x.data(), n, 777, 2345, kernel, part.data());
      for (int i = 777; i < 2345; ++i) ASSERT_EQ(part[i], expected[i]) << kname << " " << i;
    }
  }
}

TEST_P(FilterPaths, EveryQuotientOfAOneTapKernelIsExact) {
  std::vector<int16_t> x(65536);
  for (int i = 0; i < 65536; ++i) x[i] = static_cast<int16_t>(i - 32768);
  for (int32_t k : {1, -1, 7, 31, 151, 217, 4681, 1057, 16383, 32766, 32767, -32767, -4681}) {
    Kernel kernel{};
    kernel[0] = k;
    std::vector<int16_t> y(65536);
    FilterSegment(x.data(), 65536, 0, 65536, kernel, y.data());
    for (int i = 0; i < 65536; ++i)
      ASSERT_EQ(y[i], std::clamp<int64_t>(int64_t{x[i]} * k / UnitGain, -32767, 32767))
          << "x " << x[i] << " k " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(, FilterPaths,
                         ::testing::Values(PathCase{"portable", FilterPath::Portable},
                                           PathCase{"avx2", FilterPath::Avx2},
                                           PathCase{"avx512", FilterPath::Avx512}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FilterRange, StartsFromSilenceAtTheFirstFrameAndSplitsAcrossThreadsIdentically) {
  const auto left = Noise(300000, 21);
  const auto right = Noise(300000, 22);
  BandValues values = AllAt(0);
  values[2] = 250;
  values[11] = -330;
  const Kernel kernel = BuildKernel(values);
  const int32_t first = 12345, end = 290001, n = end - first;
  std::vector<int16_t> oneL(n), oneR(n), manyL(n), manyR(n);
  FilterRange(left.data(), right.data(), first, end, kernel, oneL.data(), oneR.data(), 1);
  FilterRange(left.data(), right.data(), first, end, kernel, manyL.data(), manyR.data(), 7);
  EXPECT_EQ(manyL, oneL);
  EXPECT_EQ(manyR, oneR);
  // Only the range is read: the same range cut out on its own filters the same.
  const std::vector<int16_t> cutL(left.begin() + first, left.begin() + end);
  EXPECT_EQ(Filter(cutL, kernel), oneL);
}

TEST(FilterBlock, InterleavesLeftThenRightAndReadsSilencePastTheEnd) {
  const auto left = Noise(30000, 5);
  const auto right = Noise(30000, 6);
  const Kernel kernel = BuildKernel(AllAt(35));
  std::vector<int16_t> out(2 * PreviewFrames);
  FilterBlock(left.data(), right.data(), 30000, 20000, PreviewFrames, kernel, out.data());
  // What lies past frame 30000 is silence: a block over the padded copy gives the same.
  std::vector<int16_t> padL(20000 + PreviewFrames, 0), padR(padL.size(), 0);
  std::copy(left.begin(), left.end(), padL.begin());
  std::copy(right.begin(), right.end(), padR.begin());
  const std::vector<int16_t> segL(padL.begin() + 20000, padL.end());
  const std::vector<int16_t> segR(padR.begin() + 20000, padR.end());
  const auto yl = Filter(segL, kernel);
  const auto yr = Filter(segR, kernel);
  for (int i = 0; i < PreviewFrames; ++i) {
    ASSERT_EQ(out[2 * i], yl[i]) << i;
    ASSERT_EQ(out[2 * i + 1], yr[i]) << i;
  }
  // Entirely past the end: silence.
  FilterBlock(left.data(), right.data(), 30000, 40000, PreviewFrames, kernel, out.data());
  EXPECT_EQ(out, std::vector<int16_t>(2 * PreviewFrames, 0));
}

}  // namespace
}  // namespace vesk::eq
