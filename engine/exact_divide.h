// Division of a 16-bit integer by the renderer's output divisors without a divide instruction:
// one product and two fused multiply-add corrections give the correctly rounded quotient.
// A unit test checks every numerator -32768 .. 32767 against the division for both divisors,
// so the vector paths that use it give exactly what q / D gives.
#pragma once

#include <cmath>

namespace vesk::engine {

// q / divisor, with reciprocal = 1 / divisor (rounded to double). q must be an integer of
// magnitude at most 32768.
inline __attribute__((always_inline)) double DivideFused(double q, double divisor,
                                                         double reciprocal) {
  const double estimate = q * reciprocal;
  const double residual = std::fma(-estimate, divisor, q);
  return std::fma(residual, reciprocal, estimate);
}

}  // namespace vesk::engine
