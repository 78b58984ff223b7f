/*
 * Checks the bank of low-pass and high-pass kernels that the build tool designs, first in memory
 * and then as the file in the run folder. BuildFilterBank fills a set, and Gain measures its
 * kernels at chosen frequencies. The file test builds a second bank and compares, so it needs the
 * data target to have run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "engine/filter_set.h"
#include "tools/vesk-filters/filter_design.h"

namespace vesk::tools {
namespace {

// Magnitude of a kernel's response at frequency hz.
double Gain(const std::vector<double>& kernel, double hz) {
  // Sums the Fourier transform at this one frequency; the division makes a gain of 1.0 mean
  // unchanged.
  double re = 0, im = 0;
  for (size_t n = 0; n < kernel.size(); ++n) {
    const double phase = 2 * std::numbers::pi * hz / FilterRate * static_cast<double>(n);
    re += kernel[n] * std::cos(phase);
    im -= kernel[n] * std::sin(phase);
  }
  return std::hypot(re, im) / engine::FilterTextScale;
}

TEST(FilterDesign, BankIsComplementaryLowAndHighPass) {
  auto set = std::make_unique<engine::FilterSet>();
  BuildFilterBank(*set);
  ASSERT_EQ(set->kernelCount, 200);
  ASSERT_EQ(set->kernelLength, 128);
  EXPECT_EQ(set->cutoff[0], 100);
  EXPECT_EQ(set->cutoff[199], 20000);
  // Cutoffs rise by 100 Hz from 100, so index k is 100 * (k + 1).
  for (int k : {9, 49, 99}) {  // 1, 5 and 10 kHz
    const double fc = set->cutoff[k];
    const std::vector<double>& lp = set->lowpassKernel[k];
    const std::vector<double>& hp = set->highpassKernel[k];
    ASSERT_EQ(lp.size(), 128u);
    EXPECT_NEAR(Gain(lp, 0), 1.0, 1e-9) << fc;
    EXPECT_NEAR(Gain(hp, 0), 0.0, 1e-9) << fc;
    EXPECT_NEAR(Gain(lp, fc), 0.5, 0.05) << fc;
    EXPECT_LT(Gain(lp, fc * 2), 0.01) << fc;
    EXPECT_NEAR(Gain(hp, fc * 2), 1.0, 0.01) << fc;
    // The 127 taps mirror around index 63; the last of the 128 is padding.
    for (int n = 0; n < 127; ++n) EXPECT_NEAR(lp[n], lp[126 - n], 1e-9);  // linear phase
    EXPECT_EQ(lp[127], 0.0);
    // The pair sums to a unit impulse in 16-bit scale.
    for (int n = 0; n < 128; ++n) EXPECT_NEAR(lp[n] + hp[n], n == 63 ? 32767.0 : 0.0, 1e-6);
  }
  // What the build writes is what the editor's loader reads.
  auto back = std::make_unique<engine::FilterSet>();
  ASSERT_TRUE(engine::ParseFilterSet(engine::SerializeFilterSet(*set), *back));
  EXPECT_EQ(back->kernelCount, 200);
  // Exact equality: no digit may be lost in writing and reading.
  EXPECT_EQ(back->lowpassKernel[42], set->lowpassKernel[42]);
}

TEST(FilterDesign, TheRunFolderHoldsTheBank) {
  auto set = std::make_unique<engine::FilterSet>();
  ASSERT_EQ(engine::LoadFilterSet(*set, VESK_RUN_DIR), 0)
      << "the build makes " VESK_RUN_DIR "/filter/filter.bir (target vesk_filter_data)";
  auto expected = std::make_unique<engine::FilterSet>();
  BuildFilterBank(*expected);
  EXPECT_EQ(set->kernelCount, expected->kernelCount);
  EXPECT_EQ(set->cutoff, expected->cutoff);
  // The last kernel also shows that the file was read to its end.
  EXPECT_EQ(set->highpassKernel[199], expected->highpassKernel[199]);
}

}  // namespace
}  // namespace vesk::tools
