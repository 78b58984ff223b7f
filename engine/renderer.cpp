#include "engine/renderer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "engine/convolve.h"

namespace vesk::engine {

namespace {

constexpr int FrontPad = 512;  // zeros before the window: at least MaxTaps - 1

struct alignas(64) Scratch {
  // Zeros, the windowed input, zeros: the convolution reads up to MaxTaps - 1 values before it.
  double input[FrontPad + WindowFrames] = {};
  double yLeft[2][WindowFrames] = {};
  double yRight[2][WindowFrames] = {};
};

Scratch& ThreadScratch() {
  thread_local std::unique_ptr<Scratch> scratch = std::make_unique<Scratch>();
  return *scratch;
}

inline int16_t SampleAt(std::span<const int16_t> samples, int64_t index) {
  return (index >= 0 && index < static_cast<int64_t>(samples.size())) ? samples[index] : 0;
}

inline double CurveValue(const CurveSet& blocks, int param, int entry, double fallback) {
  const int p = ParamIndex(param);
  const int count = std::min<int64_t>(blocks.count[p], blocks.values[p].size());
  if (count <= 0) return fallback;
  return blocks.values[p][std::clamp(entry, 0, count - 1)];
}

inline int32_t Quantise(double y) { return SaturateToInt32(y) / QuantisationDivisor; }

// Final output sample: the comparison with the limits is made before truncation.
inline int16_t LimitOutput(double v) {
  if (v > 32767.0) return 32767;
  if (v < -32768.0) return -32768;
  if (std::isnan(v)) return 0;
  return static_cast<int16_t>(v);
}

}  // namespace

int32_t SaturateToInt32(double v) {
  if (!(v > -2147483649.0)) return std::isnan(v) ? 0 : INT32_MIN;
  if (!(v < 2147483648.0)) return INT32_MAX;
  return static_cast<int32_t>(v);
}

const std::array<double, WindowFrames>& BlockWindow() {
  static const std::array<double, WindowFrames> window = [] {
    std::array<double, WindowFrames> w{};
    for (int n = 0; n < WindowFrames; ++n) {
      const double s = std::sin(std::numbers::pi * (n + 1) / WindowFrames);
      w[n] = s * s;
    }
    return w;
  }();
  return window;
}

double DistanceGainFactor(double distance, double minDistance) {
  const float r = static_cast<float>(distance / minDistance);
  const float q = r * r;
  const float inverse = 1 / q;
  return inverse < 1 ? inverse : 1.0;  // also 1 for NaN
}

void DistanceGain(double distance, double minDistance, double* values, int count) {
  const double g = DistanceGainFactor(distance, minDistance);
  if (g == 1.0) return;
  for (int i = 0; i < count; ++i) values[i] *= g;
}

void Convolve(const double* input, int n, const double* response, int m, double* output) {
  if (n < 1 || m < 1) return;
  const int outputs = n + m - 1;
  const int padded = (outputs + 7) / 8 * 8;
  // Zeros before and after the input, so that every output runs over all taps.
  thread_local std::vector<double> x, yL, yR;
  x.assign(static_cast<size_t>(m - 1) + padded, 0.0);
  std::copy(input, input + n, x.begin() + (m - 1));
  yL.resize(padded);
  yR.resize(padded);
  ConvolvePairPadded(x.data() + (m - 1), padded, response, response, m, yL.data(), yR.data());
  std::copy(yL.begin(), yL.begin() + outputs, output);
}

int BlockEntry(const CurveSet& blocks, int param, int32_t frame) {
  const int p = ParamIndex(param);
  const int count = static_cast<int>(std::min<int64_t>(
      {blocks.count[p], static_cast<int64_t>(blocks.times[p].size())}));
  if (count <= 0) return -1;
  const int64_t b = int64_t{4} * frame;
  const int k0 = std::max(frame / 1024 - 1, 0);
  for (int k = k0; k < count; ++k)
    if (blocks.times[p][k] > b) return k;
  return count - 1;
}

int RenderBlock(const HrtfSet& set, const EngineSettings& settings, int32_t frame,
                std::span<const int16_t> sourceLeft, std::span<const int16_t> sourceRight,
                int16_t* outLeft, int16_t* outRight, const CurveSet& blocks, OverlapTail& tail,
                double minDistance) {
  Scratch& s = ThreadScratch();
  const auto& w = BlockWindow();
  const int separation = std::clamp(settings.separationIndex, 0, SeparationAngleCount - 1);
  const int passes = separation == 0 ? 1 : 2;
  const int halfAngle = SeparationAngleDeg[separation] / 2;

  const int entry = BlockEntry(blocks, Azimuth, frame);
  const double azimuthValue = CurveValue(blocks, Azimuth, entry, 0.0);
  const double elevationValue = CurveValue(blocks, Elevation, entry, 0.0);
  const double distanceValue = CurveValue(blocks, Distance, entry, 0.0);

  double* x = s.input + FrontPad;
  for (int p = 0; p < passes; ++p) {
    int offset = 0;
    if (passes == 1) {
      for (int n = 0; n < WindowFrames; ++n) {
        const int mono = (SampleAt(sourceLeft, int64_t{frame} + n) +
                          SampleAt(sourceRight, int64_t{frame} + n)) / 2;
        x[n] = mono;
      }
    } else {
      const auto source = p == 0 ? sourceLeft : sourceRight;
      offset = p == 0 ? halfAngle : -halfAngle;
      for (int n = 0; n < WindowFrames; ++n) x[n] = SampleAt(source, int64_t{frame} + n);
    }
    // A render that starts at the beginning of the file starts at full level.
    const int weightedFrom = frame == 0 ? RenderFrames : 0;
    for (int n = weightedFrom; n < WindowFrames; ++n) x[n] *= w[n];

    double* yL = s.yLeft[p];
    double* yR = s.yRight[p];
    if (set.rowCount < 1) {
      std::fill(yL, yL + WindowFrames, 0.0);
      std::fill(yR, yR + WindowFrames, 0.0);
      continue;
    }
    const int elevation = SaturateToInt32(elevationValue);
    int azimuth = SaturateToInt32(offset + azimuthValue);
    if (azimuth < 0) {
      azimuth += 360;
    } else if (azimuth >= 360) {
      azimuth -= 360;
    }
    const Direction dir = FindDirection(set, elevation, azimuth);
    int version = std::clamp(settings.diffusionIndex, 0, DiffusedVersions);
    if (IsZenithRow(set, dir.row)) version = 0;
    const int taps = set.tapCount[dir.row][dir.index];
    const std::vector<double>* hL = &set.irLeft[version][dir.row][dir.index];
    const std::vector<double>* hR = &set.irRight[version][dir.row][dir.index];
    if (hL->size() != static_cast<size_t>(taps) || hR->size() != static_cast<size_t>(taps)) {
      hL = &set.irLeft[0][dir.row][dir.index];  // diffused versions not built
      hR = &set.irRight[0][dir.row][dir.index];
    }
    // Only the first 2048 outputs are kept; the last taps - 1 are dropped.
    ConvolvePairPadded(x, WindowFrames, hL->data(), hR->data(), taps, yL, yR);
    DistanceGain(distanceValue, minDistance, yL, WindowFrames);
    DistanceGain(distanceValue, minDistance, yR, WindowFrames);
  }

  // Quantisation saturates where a plain conversion would wrap a loud block into noise.
  if (passes == 1) {
    const double D = OnePassDivisor;
    const double* yL = s.yLeft[0];
    const double* yR = s.yRight[0];
    for (int m = 0; m < RenderFrames; ++m) {
      const int16_t headL = SaturateToInt16(Quantise(yL[m]));
      const int16_t headR = SaturateToInt16(Quantise(yR[m]));
      outLeft[m] = LimitOutput(headL / D + tail.left[m]);
      outRight[m] = LimitOutput(headR / D + tail.right[m]);
      const int16_t newL = SaturateToInt16(Quantise(yL[RenderFrames + m]));
      const int16_t newR = SaturateToInt16(Quantise(yR[RenderFrames + m]));
      tail.left[m] = SaturateToInt16(SaturateToInt32(newL / D));
      tail.right[m] = SaturateToInt16(SaturateToInt32(newR / D));
    }
  } else {
    const double D = TwoPassDivisor;
    for (int m = 0; m < RenderFrames; ++m) {
      const int16_t headL0 = SaturateToInt16(Quantise(s.yLeft[0][m]));
      const int16_t headL1 = SaturateToInt16(Quantise(s.yLeft[1][m]));
      const int16_t headR0 = SaturateToInt16(Quantise(s.yRight[0][m]));
      const int16_t headR1 = SaturateToInt16(Quantise(s.yRight[1][m]));
      outLeft[m] = LimitOutput((headL1 / D + headL0 / D) + tail.left[m]);
      outRight[m] = LimitOutput((headR1 / D + headR0 / D) + tail.right[m]);
      const int16_t newL0 = SaturateToInt16(Quantise(s.yLeft[0][RenderFrames + m]));
      const int16_t newL1 = SaturateToInt16(Quantise(s.yLeft[1][RenderFrames + m]));
      const int16_t newR0 = SaturateToInt16(Quantise(s.yRight[0][RenderFrames + m]));
      const int16_t newR1 = SaturateToInt16(Quantise(s.yRight[1][RenderFrames + m]));
      tail.left[m] = SaturateToInt16(SaturateToInt32(newL1 / D + newL0 / D));
      tail.right[m] = SaturateToInt16(SaturateToInt32(newR1 / D + newR0 / D));
    }
  }
  return 0;
}

}  // namespace vesk::engine
