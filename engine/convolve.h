// Direct convolution of one input with a pair of responses (both ears in one sweep, so every
// input load feeds both), vectorised with runtime dispatch: AVX-512, AVX2 + FMA, or a portable
// path. Every path computes each output as the same chain of fused multiply-adds over the taps
// in ascending order, starting from +0, so all paths give bitwise identical results.
#pragma once

#include <cstdint>

namespace vesk::engine {

enum class ConvolutionPath { Portable, Avx2, Avx512 };

// Whether this processor can run path.
bool ConvolutionPathSupported(ConvolutionPath path);
// The path in use: the best supported one unless another was forced.
ConvolutionPath ActiveConvolutionPath();
// Forces a supported path (tests and benchmarks); false when it is not supported.
bool SetConvolutionPath(ConvolutionPath path);
const char* ConvolutionPathName(ConvolutionPath path);

// y[i] = sum_{t=0}^{m-1} h[t] * x[i - t] for i = 0 .. outputs - 1, for both responses.
// x must be readable from x[-PaddingBefore(m)] to x[outputs - 1], with zeros wherever the
// input has no value; outputs must be a multiple of 8; 1 <= m.
inline constexpr int PaddingBefore(int m) { return (m + 7) / 8 * 8; }

void ConvolvePairPadded(const double* x, int outputs, const double* hLeft, const double* hRight,
                        int m, double* yLeft, double* yRight);

}  // namespace vesk::engine
