/*
 * Renders one block of 1024 stereo output frames from 2048 source frames: RenderBlock looks up the
 * source location for the block, and RenderBody windows the input, convolves it with the left and
 * right ear responses and quantises the result. The first half of that result is added to the tail
 * kept from the preceding block and goes out; the second half becomes the new tail. Blocks of one
 * voice therefore have to be rendered in order with the same OverlapTail. The body is compiled
 * once per instruction set, and RenderBlock picks the variant at run time. Working buffers come
 * from the caller or from a scratch owned by the thread.
 */
#include "engine/renderer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/block_steps.h"
#include "engine/convolve.h"
#include "engine/exact_divide.h"

namespace vesk::engine {

namespace {
// RenderBody writes only from this offset on, so the zeros set at construction stay valid for
// every later block.
constexpr int FrontPad = 512;  // zeros before the window, as the kernels read them
static_assert(FrontPad >= PaddingBefore(MaxTaps));
}  // namespace

struct alignas(64) RenderScratch {
  // Zeros, then the windowed input: the convolution reads up to MaxTaps values before it.
  double input[FrontPad + WindowFrames] = {};
  double yLeft[WindowFrames] = {};
  double yRight[WindowFrames] = {};
  // Quantised outputs of each pass: heads 0..1023, new tails 1024..2047.
  int16_t qLeft[2][WindowFrames] = {};
  int16_t qRight[2][WindowFrames] = {};
};

void RenderScratchDeleter::operator()(RenderScratch* scratch) const { delete scratch; }

RenderScratchPtr MakeRenderScratch() { return RenderScratchPtr(new RenderScratch()); }

namespace {

// Created on a thread's first render and kept until the thread ends, so renders on different
// threads never share buffers.
RenderScratch& ThreadScratch() {
  thread_local RenderScratchPtr scratch = MakeRenderScratch();
  return *scratch;
}

// Frames before the start or past the end of the source read as silence, so a block may hang over
// either end.
inline int16_t SampleAt(std::span<const int16_t> samples, int64_t index) {
  return (index >= 0 && index < static_cast<int64_t>(samples.size())) ? samples[index] : 0;
}

// Usable entries are limited by both the stored count and the vector's size. The index is clamped:
// with 5 entries, entry 7 reads entry 4, and the -1 that BlockEntry gives for an empty curve reads
// entry 0 if this curve has values.
inline double CurveValue(const CurveSet& blocks, int param, int entry, double fallback) {
  const int p = ParamIndex(param);
  const int count = std::min<int64_t>(blocks.count[p], blocks.values[p].size());
  if (count <= 0) return fallback;
  return blocks.values[p][std::clamp(entry, 0, count - 1)];
}

// The steps after the convolution are written without branches so that each instruction-set
// variant below vectorises them; divisions and conversions are exact in every width, so all
// variants give the same results.

// Distance gain and quantisation of one pass's convolution outputs.
VESK_ALWAYS_INLINE void QuantiseOutputs(const double* __restrict y, double gain,
                                        int16_t* __restrict q) {
  for (int n = 0; n < WindowFrames; ++n) q[n] = static_cast<int16_t>(Quantise(y[n] * gain));
}

// q / D; where fused multiply-adds exist, without the slow divide (same result, see
// exact_divide.h).
template <bool Fused>
VESK_ALWAYS_INLINE double DivideOutput(double q, double D) {
  if constexpr (Fused) {
    return DivideFused(q, D, 1 / D);
  } else {
    return q / D;
  }
}

// One ear of the output and the new tail from the quantised outputs of pass 0 (and pass 1).
template <bool Fused, int Passes>
VESK_ALWAYS_INLINE void FinishEar(const int16_t* __restrict q0, const int16_t* __restrict q1,
                                  int16_t* __restrict out, int16_t* __restrict tail) {
  // With one pass q1 is null and is never read. With two passes each quotient is taken separately
  // and then summed.
  constexpr double D = Passes == 1 ? OnePassDivisor : TwoPassDivisor;
  for (int m = 0; m < RenderFrames; ++m) {
    double head = DivideOutput<Fused>(q0[m], D);
    double next = DivideOutput<Fused>(q0[RenderFrames + m], D);
    if constexpr (Passes == 2) {
      head = DivideOutput<Fused>(q1[m], D) + head;
      next = DivideOutput<Fused>(q1[RenderFrames + m], D) + next;
    }
    // The old tail must be read before the next line overwrites it. The new tail takes nothing
    // from the old one, so re-rendering just the preceding block is enough to resume a voice.
    out[m] = Limit16(head + tail[m]);
    tail[m] = Limit16(next);
  }
}

// The window of a block rendered at frame 0: 1 over the first half, then BlockWindow.
const std::array<double, WindowFrames>& FirstBlockWindow() {
  static const std::array<double, WindowFrames> window = [] {
    std::array<double, WindowFrames> w = BlockWindow();
    std::fill(w.begin(), w.begin() + RenderFrames, 1.0);
    return w;
  }();
  return window;
}

struct BlockLocation {
  double azimuth = 0, elevation = 0, distance = 0;
};

// Forced inline into each wrapper below, so that its loops are compiled with that wrapper's
// instruction set.
template <bool Fused>
VESK_ALWAYS_INLINE void RenderBody(const HrtfSet& set, const EngineSettings& settings,
                                   int32_t frame, std::span<const int16_t> sourceLeft,
                                   std::span<const int16_t> sourceRight, int16_t* outLeft,
                                   int16_t* outRight, const BlockLocation& location,
                                   OverlapTail& tail, double minDistance, RenderScratch* scratch) {
  RenderScratch& s = scratch != nullptr ? *scratch : ThreadScratch();
  const int separation = std::clamp(settings.separationIndex, 0, SeparationAngleCount - 1);
  // Separation index 0 renders the average of both channels as one source. Any other index renders
  // two sources: left at plus half the angle, right at minus half, so 60 degrees would give +30
  // and -30.
  const int passes = separation == 0 ? 1 : 2;
  const int halfAngle = SeparationAngleDeg[separation] / 2;
  const double gain = DistanceGainFactor(location.distance, minDistance);
  // True when all 2048 frames exist in both channels, which allows plain pointer reads. With 10000
  // frames per channel, the last such start is 7952. The sum is 64-bit so that a large frame
  // cannot overflow.
  const bool inside = frame >= 0 &&
                      int64_t{frame} + WindowFrames <= static_cast<int64_t>(sourceLeft.size()) &&
                      int64_t{frame} + WindowFrames <= static_cast<int64_t>(sourceRight.size());
  const int16_t* left = inside ? sourceLeft.data() + frame : nullptr;
  const int16_t* right = inside ? sourceRight.data() + frame : nullptr;

  // A render that starts at the beginning of the file starts at full level: its window is
  // flat over the first half (a product with 1 is exact).
  const double* w = frame == 0 ? FirstBlockWindow().data() : BlockWindow().data();
  double* x = s.input + FrontPad;
  for (int p = 0; p < passes; ++p) {
    int offset = 0;
    // The source converted and windowed in one sweep.
    if (passes == 1) {
      if (inside) {
        // The halving is an integer division that truncates toward zero: 3 and -6 give -1, not
        // -1.5. The branch for blocks over the edge must use the same arithmetic.
        for (int n = 0; n < WindowFrames; ++n) x[n] = ((left[n] + right[n]) / 2) * w[n];
      } else {
        for (int n = 0; n < WindowFrames; ++n)
          x[n] = ((SampleAt(sourceLeft, int64_t{frame} + n) +
                   SampleAt(sourceRight, int64_t{frame} + n)) / 2) * w[n];
      }
    } else {
      offset = p == 0 ? halfAngle : -halfAngle;
      const int16_t* src = p == 0 ? left : right;
      if (inside) {
        for (int n = 0; n < WindowFrames; ++n) x[n] = src[n] * w[n];
      } else {
        const auto source = p == 0 ? sourceLeft : sourceRight;
        for (int n = 0; n < WindowFrames; ++n) x[n] = SampleAt(source, int64_t{frame} + n) * w[n];
      }
    }

    // Without responses the pass counts as silence. The zeros must be written because the scratch
    // still holds an earlier block; the old tail still plays out and a silent one replaces it.
    if (set.rowCount < 1) {
      std::fill(s.qLeft[p], s.qLeft[p] + WindowFrames, int16_t{0});
      std::fill(s.qRight[p], s.qRight[p] + WindowFrames, int16_t{0});
      continue;
    }
    const int elevation = SaturateToInt32(location.elevation);
    // The offset is added before truncation: azimuth -0.5 with offset 30 gives 29.5 and so 29,
    // where truncating first would give 30.
    const int azimuth = WrapAzimuth(SaturateToInt32(offset + location.azimuth));
    const Direction dir = FindDirection(set, elevation, azimuth);
    int version = std::clamp(settings.diffusionIndex, 0, DiffusedVersions);
    if (IsZenithRow(set, dir.row)) version = 0;
    const int taps = set.tapCount[dir.row][dir.index];
    const std::vector<double>* hL = &set.irLeft[version][dir.row][dir.index];
    const std::vector<double>* hR = &set.irRight[version][dir.row][dir.index];
    // A mismatch in either ear switches both to version 0, so the two ears never mix versions.
    if (hL->size() != static_cast<size_t>(taps) || hR->size() != static_cast<size_t>(taps)) {
      hL = &set.irLeft[0][dir.row][dir.index];  // diffused versions not built
      hR = &set.irRight[0][dir.row][dir.index];
    }
    // Only the first 2048 outputs are kept; the last taps - 1 are dropped.
    ConvolvePairPadded(x, WindowFrames, hL->data(), hR->data(), taps, s.yLeft, s.yRight);
    // Both ears are quantised inside the loop because the next pass overwrites yLeft and yRight.
    QuantiseOutputs(s.yLeft, gain, s.qLeft[p]);
    QuantiseOutputs(s.yRight, gain, s.qRight[p]);
  }

  if (passes == 1) {
    FinishEar<Fused, 1>(s.qLeft[0], nullptr, outLeft, tail.left.data());
    FinishEar<Fused, 1>(s.qRight[0], nullptr, outRight, tail.right.data());
  } else {
    FinishEar<Fused, 2>(s.qLeft[0], s.qLeft[1], outLeft, tail.left.data());
    FinishEar<Fused, 2>(s.qRight[0], s.qRight[1], outRight, tail.right.data());
  }
}

#define VESK_RENDER_ARGS                                                                 \
  const HrtfSet &set, const EngineSettings &settings, int32_t frame,                     \
      std::span<const int16_t> sourceLeft, std::span<const int16_t> sourceRight,         \
      int16_t *outLeft, int16_t *outRight, const BlockLocation &location, OverlapTail &tail, \
      double minDistance, RenderScratch *scratch
#define VESK_RENDER_CALL(fused) \
  RenderBody<fused>(set, settings, frame, sourceLeft, sourceRight, outLeft, outRight, location, tail, \
             minDistance, scratch)

void RenderPortable(VESK_RENDER_ARGS) { VESK_RENDER_CALL(false); }
#if defined(__x86_64__) || defined(__i386__)
// May run only on a processor with these instructions; RenderBlock selects it through
// ActiveConvolutionPath.
__attribute__((target("avx2,fma"))) void RenderAvx2(VESK_RENDER_ARGS) { VESK_RENDER_CALL(true); }
__attribute__((target("avx512f,avx512dq,avx512bw,avx512vl"))) void RenderAvx512(
    VESK_RENDER_ARGS) {
  VESK_RENDER_CALL(true);
}
#endif

}  // namespace

// Truncates toward zero and clamps out-of-range values. The comparisons are negated so that NaN,
// which fails every comparison, lands in the first branch and becomes 0.
int32_t SaturateToInt32(double v) {
  if (!(v > -2147483649.0)) return std::isnan(v) ? 0 : INT32_MIN;
  if (!(v < 2147483648.0)) return INT32_MAX;
  return static_cast<int32_t>(v);
}

const std::array<double, WindowFrames>& BlockWindow() {
  static const std::array<double, WindowFrames> window = SineSquaredWindow<WindowFrames>();
  return window;
}

// Inverse square law capped at 1, computed in float: distance 4 with minDistance 2 gives r = 2, q
// = 4 and gain 0.25. Anything nearer than minDistance stays at 1, as does distance 0, where the
// inverse is infinite.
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

// Full convolution: output needs room for n + m - 1 values, and nothing is written if either
// length is below 1. The work length is rounded up to a multiple of 8, so n = 100 and m = 30 give
// 129 outputs computed as 136. The response is passed for both ears and the second result is
// dropped.
void Convolve(const double* input, int n, const double* response, int m, double* output) {
  if (n < 1 || m < 1) return;
  const int outputs = n + m - 1;
  const int padded = (outputs + 7) / 8 * 8;
  // Zeros before and after the input, so that every output runs over all taps.
  thread_local std::vector<double> x, yL, yR;
  const int before = PaddingBefore(m);
  // Refilled with zeros on each call, since the buffer still holds the previous input.
  x.assign(static_cast<size_t>(before) + padded, 0.0);
  std::copy(input, input + n, x.begin() + before);
  yL.resize(padded);
  yR.resize(padded);
  ConvolvePairPadded(x.data() + before, padded, response, response, m, yL.data(), yR.data());
  std::copy(yL.begin(), yL.begin() + outputs, output);
}

// Returns the first entry, from k0 on, whose time lies after the frame's byte position; the last
// entry if none does; -1 if there are none. With times 0, 4096, 8192 and 12288, frame 2048 gives b
// = 8192 and k0 = 1, and the result is 3, because an equal time does not count.
int BlockEntry(const CurveSet& blocks, int param, int32_t frame) {
  const int p = ParamIndex(param);
  const int count = static_cast<int>(std::min<int64_t>(
      {blocks.count[p], static_cast<int64_t>(blocks.times[p].size())}));
  if (count <= 0) return -1;
  const int64_t b = int64_t{4} * frame;
  // Skips entries assumed to be past, which relies on the curve having about one entry per 1024
  // frames.
  const int k0 = std::max(frame / 1024 - 1, 0);
  for (int k = k0; k < count; ++k)
    if (blocks.times[p][k] > b) return k;
  return count - 1;
}

int RenderBlock(const HrtfSet& set, const EngineSettings& settings, int32_t frame,
                std::span<const int16_t> sourceLeft, std::span<const int16_t> sourceRight,
                int16_t* outLeft, int16_t* outRight, const CurveSet& blocks, OverlapTail& tail,
                double minDistance, RenderScratch* scratch) {
  // The entry found in the azimuth times also indexes elevation and distance, so the three curves
  // are expected to run in step. Empty curves give 0, and distance 0 means full gain.
  const int entry = BlockEntry(blocks, Azimuth, frame);
  BlockLocation location;
  location.azimuth = CurveValue(blocks, Azimuth, entry, 0.0);
  location.elevation = CurveValue(blocks, Elevation, entry, 0.0);
  location.distance = CurveValue(blocks, Distance, entry, 0.0);
  switch (ActiveConvolutionPath()) {
#if defined(__x86_64__) || defined(__i386__)
    case ConvolutionPath::Avx512:
      RenderAvx512(set, settings, frame, sourceLeft, sourceRight, outLeft, outRight, location,
                   tail, minDistance, scratch);
      break;
    case ConvolutionPath::Avx2:
      RenderAvx2(set, settings, frame, sourceLeft, sourceRight, outLeft, outRight, location,
                 tail, minDistance, scratch);
      break;
#endif
    default:
      RenderPortable(set, settings, frame, sourceLeft, sourceRight, outLeft, outRight, location,
                     tail, minDistance, scratch);
  }
  return 0;
}

}  // namespace vesk::engine
