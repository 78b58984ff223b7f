/*
 * Computes the low-pass and high-pass kernels of the filter bank. Each low-pass is a windowed sinc
 * scaled to a chosen sum, and its high-pass is derived from it by subtraction, so the pair always
 * adds up to a single impulse. BuildFilterBank runs both designs for every cutoff.
 */
#include "tools/vesk-filters/filter_design.h"

#include <cmath>
#include <numbers>

namespace vesk::tools {
namespace {

constexpr int Span = FilterTaps - 1;  // taps 0..126 carry the odd-length design
// Tap 63, with 63 taps on either side.
constexpr int Centre = (Span - 1) / 2;

}  // namespace

void DesignLowpass(int cutoffHz, double scale, double* kernel) {
  const double fc = static_cast<double>(cutoffHz) / FilterRate;  // cycles per sample
  double sum = 0;
  for (int n = 0; n < Span; ++n) {
    const int k = n - Centre;
    // At the centre the formula would be 0/0; its limit there is 2 * fc.
    const double sinc = k == 0 ? 2 * fc : std::sin(2 * std::numbers::pi * fc * k) / (std::numbers::pi * k);
    const double x = 2 * std::numbers::pi * n / (Span - 1);
    // The window is about 0 at both ends and 1 at the centre tap.
    const double window = 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x);
    kernel[n] = sinc * window;
    sum += kernel[n];
  }
  // Dividing by the sum makes the taps add up to scale, which sets the gain at DC.
  for (int n = 0; n < Span; ++n) kernel[n] = kernel[n] / sum * scale;
  kernel[Span] = 0;
}

void DesignHighpass(int cutoffHz, double scale, double* kernel) {
  DesignLowpass(cutoffHz, scale, kernel);
  for (int n = 0; n < FilterTaps; ++n) kernel[n] = -kernel[n];
  // The negated taps sum to -scale, so adding scale at the centre brings the gain at DC to zero.
  kernel[Centre] += scale;
}

void BuildFilterBank(engine::FilterSet& set) {
  set.kernelCount = CutoffCount;
  set.kernelLength = FilterTaps;
  for (int k = 0; k < CutoffCount; ++k) {
    const int cutoff = FirstCutoffHz + k * CutoffStepHz;
    set.cutoff[k] = cutoff;
    // The vectors must have their full length first, because the designs write through a bare
    // pointer.
    set.lowpassKernel[k].assign(FilterTaps, 0.0);
    set.highpassKernel[k].assign(FilterTaps, 0.0);
    DesignLowpass(cutoff, engine::FilterTextScale, set.lowpassKernel[k].data());
    DesignHighpass(cutoff, engine::FilterTextScale, set.highpassKernel[k].data());
  }
}

}  // namespace vesk::tools
