// The steps the block renderer and the streaming processor share around the convolution: the
// analysis window, the wrap of a pass's azimuth onto 0..359, and the quantisation and 16-bit
// limits of the convolution's outputs. Written without branches so that the renderer's
// instruction-set variants vectorise them; every step is exact, so all variants agree.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace vesk::engine {

#define VESK_ALWAYS_INLINE inline __attribute__((always_inline))

constexpr int32_t QuantisationDivisor = 65538;

// w[n] = sin^2(pi (n + 1) / N): a periodic Hann window shifted by one sample, so windows that
// overlap by half sum to one (w[N / 2 - 1] = 1).
template <int N>
std::array<double, N> SineSquaredWindow() {
  std::array<double, N> w{};
  for (int n = 0; n < N; ++n) {
    const double s = std::sin(std::numbers::pi * (n + 1) / N);
    w[n] = s * s;
  }
  return w;
}

// An azimuth in whole degrees, at most one turn outside 0..359, brought onto 0..359.
VESK_ALWAYS_INLINE int WrapAzimuth(int azimuth) {
  if (azimuth < 0) return azimuth + 360;
  if (azimuth >= 360) return azimuth - 360;
  return azimuth;
}

// 1 / 65538 rounded up. For every 32-bit integer t, trunc(t x this) is exactly t / 65538 in
// integer arithmetic (checked for all of them once; the unit test checks the neighbours of every
// multiple), and it costs one multiply where the integer division costs a long vector sequence.
constexpr double QuantisationReciprocal = 0x1.fffc0007fff01p-17;

// Truncation to 32 bits, saturating (a plain conversion would wrap a loud sum into noise),
// then the integer division by 65538. The result always fits 16 bits (|INT32_MIN| / 65538 <
// 32768). Written as the max and min instructions behave, so that they are used: NaN (never
// produced by a valid set) goes to the lower limit.
VESK_ALWAYS_INLINE int32_t Quantise(double y) {
  double c = y > -2147483648.0 ? y : -2147483648.0;
  c = c < 2147483647.0 ? c : 2147483647.0;
  const double t = static_cast<int32_t>(c);
  return static_cast<int32_t>(t * QuantisationReciprocal);
}

// Limit to 16 bits, compared before truncation; for outputs and, so that a loud block does not
// wrap, for new tails too.
VESK_ALWAYS_INLINE int16_t Limit16(double v) {
  double c = v > 32767.0 ? 32767.0 : v;
  c = c < -32768.0 ? -32768.0 : c;
  return static_cast<int16_t>(static_cast<int32_t>(c));
}

}  // namespace vesk::engine
