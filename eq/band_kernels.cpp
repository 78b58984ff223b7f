/*
 * Designs the fixed band-pass kernels by summing windowed cosines over each band's bins, then
 * mixes them into one kernel by band gain. The bands cover bins 0 to 512 without gap or overlap.
 */
#include <cmath>
#include <numbers>

#include "eq/equalizer.h"

namespace vesk::eq {

namespace {

constexpr int BinCount = 1024;
constexpr int HalfWindow = 256;

BandTable GenerateBandKernels() {
  BandTable table{};
  for (int k = 0; k < BandCount; ++k) {
    for (int n = 0; n < KernelTaps; ++n) {
      const int m = n - KernelCentre;
      // m runs from -257 to 254, so only tap 0 is cut here.
      if (std::abs(m) > HalfWindow) {
        table[k][n] = 0;
        continue;
      }
      // Falls from 1 at the centre to 0.08 at m = -256.
      const double window = 0.54 + 0.46 * std::cos(std::numbers::pi * m / HalfWindow);
      double sum = 0;
      for (int b = BandBinRuns[k].first; b <= BandBinRuns[k].last; ++b) {
        // Bins 0 and 512 have no mirror image; every other bin counts twice.
        const double weight = (b == 0 || b == BinCount / 2) ? 1.0 : 2.0;
        sum += weight * std::cos(2 * std::numbers::pi * b * m / BinCount);
      }
      // At the centre tap, band 0 has weights 1 + 2, giving 32767 * 3 / 1024, rounded to 96.
      table[k][n] = static_cast<int16_t>(std::lround(UnitGain * window * (1.0 / BinCount) * sum));
    }
  }
  return table;
}

}  // namespace

const BandTable& BandKernels() {
  static const BandTable table = GenerateBandKernels();
  return table;
}

Kernel BuildKernel(const BandValues& valuesTenthDb) {
  const BandTable& bands = BandKernels();
  Kernel kernel{};
  for (int k = 0; k < BandCount; ++k) {
    // Out-of-range values are clamped (NaN counts as 0 dB) so that no tap can overflow.
    double value = valuesTenthDb[k];
    // Must precede the clamp, where fmax would turn NaN into -400, a cut of 40 dB.
    if (!(value == value)) value = 0;
    value = std::fmin(std::fmax(value, -BandValueLimit), BandValueLimit);
    // A value of 60 is 6 dB, a gain of about 1.995.
    const double gain = std::pow(10.0, value / 200.0);
    for (int i = 0; i < KernelTaps; ++i)
      kernel[i] += static_cast<int32_t>(std::trunc(gain * bands[k][i]));
  }
  return kernel;
}

}  // namespace vesk::eq
