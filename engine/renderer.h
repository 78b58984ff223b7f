// The block renderer: one block of 1024 binaural output frames per call from 2048 source frames
// of one AudioFile, windowed, convolved with the HRTF direction of the block's location,
// attenuated by distance and overlap-added with the voice's carry-over. Pure kernel: fixed
// sizes, no allocation per call (scratch is per thread and sized once), no I/O, no messages.
// GUI thread (or any one thread per scratch).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/block_steps.h"
#include "engine/hrtf_set.h"
#include "location/model.h"

namespace vesk::engine {

constexpr int RenderFrames = 1024;         // output frames per call
constexpr int WindowFrames = 2048;         // source frames read per call
constexpr int ConvolutionCapacity = WindowFrames + MaxTaps - 1;
constexpr double OnePassDivisor = 0.9090909090909091;   // nearest double to 10/11
constexpr double TwoPassDivisor = 1.8181818181818181;   // nearest double to 20/11
constexpr int SeparationAngleCount = 7;
constexpr int DiffusionChoiceCount = 6;
constexpr std::array<int, SeparationAngleCount> SeparationAngleDeg = {0, 10, 30, 60, 90, 120, 180};
constexpr std::array<int, DiffusionChoiceCount> DiffusionAngleDeg = {0, 10, 30, 60, 90, 120};

// Engine settings the callers write before rendering: the selected positions of the source
// diffusion list (0..5, the HRTF version) and of the channel separation list (0..6, an index
// into SeparationAngleDeg; 0 renders one averaged pass, anything else two passes).
struct EngineSettings {
  int diffusionIndex = 0;   // DiffusionIndex
  int separationIndex = 0;  // SeparationIndex
};

// A voice's carry-over between consecutive blocks: 1024 samples per ear.
struct OverlapTail {
  std::array<int16_t, RenderFrames> left{};
  std::array<int16_t, RenderFrames> right{};
  void Clear() {
    left.fill(0);
    right.fill(0);
  }
};

// w[n] = sin^2(pi (n + 1) / 2048): a periodic Hann window shifted by one sample, so
// half-overlapped windows sum to one (w[1023] = 1).
const std::array<double, WindowFrames>& BlockWindow();

// min(1, 1 / q) with r = distance / minDistance and q = r * r, both rounded to float, and 1 / q
// taken in float.
double DistanceGainFactor(double distance, double minDistance);
// Multiplies values[0 .. count-1] by DistanceGainFactor(distance, minDistance).
void DistanceGain(double distance, double minDistance, double* values, int count);

// Full linear convolution: output[i] = sum_j input[j] * response[i - j], i = 0 .. n + m - 2,
// summed directly. output holds n + m - 1 values. Any n >= 1, m >= 1.
void Convolve(const double* input, int n, const double* response, int m, double* output);

// Working memory of one RenderBlock call (about 60 kB). A caller on a thread that must never
// allocate (a plugin's audio thread, which the host may change from call to call) owns one;
// the others leave it out and use their thread's own, made on its first call.
struct RenderScratch;
struct RenderScratchDeleter {
  void operator()(RenderScratch* scratch) const;
};
using RenderScratchPtr = std::unique_ptr<RenderScratch, RenderScratchDeleter>;
RenderScratchPtr MakeRenderScratch();

// Double to int32, truncating toward zero and saturating at the ends of the range (NaN -> 0).
int32_t SaturateToInt32(double v);
// int32 to int16, saturating.
inline int16_t SaturateToInt16(int32_t v) {
  return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

// The entry of curve param (a LocationParam) used for the block starting at frame: from
// frame / 1024 - 1 (at least 0) on, the first entry whose time is after 4 * frame; the last
// valid entry when none is; -1 when the curve is empty.
int BlockEntry(const CurveSet& blocks, int param, int32_t frame);

// Renders the block of 1024 frames starting at frame (see the comment at the top). Reads
// frames frame .. frame + 2047 of both source arrays (frames past their end read as zeros),
// writes outLeft and outRight (1024 each) completely, and replaces tail with the carry-over for
// the next block. blocks: the file's block curves (Azimuth, Elevation, Distance are read).
// Returns 0. An empty set renders silence through the tail. scratch: see RenderScratch.
int RenderBlock(const HrtfSet& set, const EngineSettings& settings, int32_t frame,
                std::span<const int16_t> sourceLeft, std::span<const int16_t> sourceRight,
                int16_t* outLeft, int16_t* outRight, const CurveSet& blocks, OverlapTail& tail,
                double minDistance, RenderScratch* scratch = nullptr);

}  // namespace vesk::engine
