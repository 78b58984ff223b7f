// The fifteen-band graphic equalizer's arithmetic: the fixed band-pass kernels, the combined
// 512-tap kernel for a set of band values, and the direct integer-exact convolution that OK
// (FilterRange) and the preview (FilterBlock) run. No wx, no allocation that outlives a call.
// Any thread; FilterRange may start worker threads of its own.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace vesk::eq {

constexpr int BandCount = 15;
constexpr int KernelTaps = 512;
constexpr int KernelCentre = 257;  // every band kernel is symmetric about this tap: the delay
constexpr int32_t UnitGain = 32767;
constexpr int32_t SampleLimit = 32767;  // outputs are limited to +-32767, never -32768
constexpr int BandValueLimit = 400;     // band values in tenths of a dB, -400..400
constexpr int PreviewFrames = 16384;    // frames per preview buffer
constexpr int PreviewBuffers = 5;

// First and last frequency bin (of 1024 over 44.1 kHz) of each band, band 0 lowest.
struct BandBins {
  int first, last;
};
constexpr std::array<BandBins, BandCount> BandBinRuns = {{{0, 1},
                                                          {2, 3},
                                                          {4, 8},
                                                          {9, 13},
                                                          {14, 17},
                                                          {18, 27},
                                                          {28, 36},
                                                          {37, 54},
                                                          {55, 73},
                                                          {74, 110},
                                                          {111, 148},
                                                          {149, 222},
                                                          {223, 301},
                                                          {302, 441},
                                                          {442, 512}}};

using BandRow = std::array<int16_t, KernelTaps>;
using BandTable = std::array<BandRow, BandCount>;
using Kernel = std::array<int32_t, KernelTaps>;
using BandValues = std::array<double, BandCount>;  // tenths of a dB

// The band kernels (15 x 512 taps, unit gain 32767), generated once on first use: a
// frequency-sampling design over the band's bins, Hamming-windowed over 513 points centred on
// tap 257, each tap rounded to the nearest integer.
const BandTable& BandKernels();

// gain_k = 10^(value_k / 200); kernel[i] = sum over k of trunc(gain_k * band_k[i]).
Kernel BuildKernel(const BandValues& valuesTenthDb);

// y[i] = sum_{j = max(0, i - 511)}^{i} trunc(x[j] * kernel[i - j] / 32767) for i = 0 .. n - 1,
// limited to +-32767. Every product is formed exactly (it does not fit 32 bits once a band is
// boosted beyond about +6 dB). x holds the n input frames; nothing before x[0] or from x[n] on is
// read (both count as silence), so the filter starts from silence. Outputs [begin, end) only
// are written, to y[begin .. end - 1], so a range can be split among threads with the same
// result as one pass; end may exceed n.
void FilterSegment(const int16_t* x, int32_t n, int32_t begin, int32_t end, const Kernel& kernel,
                   int16_t* y);

// The same arithmetic as a plain scalar loop: the reference the vector paths are tested against.
void FilterSegmentReference(const int16_t* x, int32_t n, int32_t begin, int32_t end,
                            const Kernel& kernel, int16_t* y);

// Told between pieces of a long range, on the calling thread: frames filtered so far and in
// all. false cancels.
using FilterProgress = std::function<bool(int32_t done, int32_t total)>;

// OK's convolution: frames [first, end) of left and right, each channel from silence at first,
// into outLeft/outRight (end - first frames each). threads <= 0 uses every core; the result
// does not depend on the number of threads. false when progress cancelled (the outputs are
// then incomplete).
bool FilterRange(const int16_t* left, const int16_t* right, int32_t first, int32_t end,
                 const Kernel& kernel, int16_t* outLeft, int16_t* outRight, int threads = 1,
                 const FilterProgress& progress = {});

// The preview's convolution: count frames from first, from silence at first; frames at or past
// totalFrames read as silence. Writes count interleaved stereo frames (left, right) to out.
void FilterBlock(const int16_t* left, const int16_t* right, int32_t totalFrames, int32_t first,
                 int32_t count, const Kernel& kernel, int16_t* out);

// Runtime dispatch of the convolution, as in the engine: the best path the processor has,
// unless tests or benchmarks force another. Every path gives identical results.
enum class FilterPath { Portable, Avx2, Avx512 };
bool FilterPathSupported(FilterPath path);
FilterPath ActiveFilterPath();
bool SetFilterPath(FilterPath path);
const char* FilterPathName(FilterPath path);

}  // namespace vesk::eq
