#include "engine/convolve.h"

#include <atomic>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VESK_X86 1
#endif

namespace vesk::engine {

namespace {

using Kernel = void (*)(const double*, int, const double*, const double*, int, double*,
                        double*);

// Reference form of the arithmetic: one fused multiply-add per tap, taps ascending, eight
// outputs at a time (the compiler may vectorise it; fusing keeps it exact either way).
template <bool Fused>
inline void PortableBody(const double* x, int outputs, const double* hL, const double* hR,
                         int m, double* yL, double* yR) {
  constexpr int Block = 8;
  for (int i = 0; i < outputs; i += Block) {
    double accL[Block] = {};
    double accR[Block] = {};
    for (int t = 0; t < m; ++t) {
      const double* xs = x + i - t;
      const double l = hL[t];
      const double r = hR[t];
      for (int k = 0; k < Block; ++k) {
        if constexpr (Fused) {
          accL[k] = __builtin_fma(l, xs[k], accL[k]);
          accR[k] = __builtin_fma(r, xs[k], accR[k]);
        } else {
          const double pl = l * xs[k];
          const double pr = r * xs[k];
          accL[k] += pl;
          accR[k] += pr;
        }
      }
    }
    for (int k = 0; k < Block; ++k) {
      yL[i + k] = accL[k];
      yR[i + k] = accR[k];
    }
  }
}

#ifdef VESK_X86
// On x86 the portable path fuses where the processor can; a processor without FMA (only
// machines older than the vector paths) rounds each product, the one case where results may
// differ in the last bit from the other paths.
__attribute__((target("fma"))) void KernelPortableFused(const double* x, int outputs,
                                                         const double* hL, const double* hR,
                                                         int m, double* yL, double* yR) {
  PortableBody<true>(x, outputs, hL, hR, m, yL, yR);
}
void KernelPortablePlain(const double* x, int outputs, const double* hL, const double* hR, int m,
                         double* yL, double* yR) {
  PortableBody<false>(x, outputs, hL, hR, m, yL, yR);
}
#else
void KernelPortableFused(const double* x, int outputs, const double* hL, const double* hR, int m,
                         double* yL, double* yR) {
  PortableBody<true>(x, outputs, hL, hR, m, yL, yR);
}
#endif

#ifdef VESK_X86

// Outputs i .. i + 4 * Vectors - 1 of both ears, held in registers across all taps.
template <int Vectors>
__attribute__((target("avx2,fma"), always_inline)) inline void Avx2Run(
    const double* x, int i, const double* hL, const double* hR, int m, double* yL, double* yR) {
  __m256d l[Vectors], r[Vectors];
  for (int k = 0; k < Vectors; ++k) l[k] = r[k] = _mm256_setzero_pd();
  for (int t = 0; t < m; ++t) {
    const double* xs = x + i - t;
    const __m256d bl = _mm256_broadcast_sd(hL + t);
    const __m256d br = _mm256_broadcast_sd(hR + t);
    for (int k = 0; k < Vectors; ++k) {
      const __m256d v = _mm256_loadu_pd(xs + 4 * k);
      l[k] = _mm256_fmadd_pd(bl, v, l[k]);
      r[k] = _mm256_fmadd_pd(br, v, r[k]);
    }
  }
  for (int k = 0; k < Vectors; ++k) _mm256_storeu_pd(yL + i + 4 * k, l[k]);
  for (int k = 0; k < Vectors; ++k) _mm256_storeu_pd(yR + i + 4 * k, r[k]);
}

// Outputs i .. i + 4 * Vectors - 1 of both ears: the input of four consecutive taps comes from
// Vectors + 1 loads and in-register shifts (one lane-crossing permute and two in-lane
// shuffles per vector) instead of unaligned loads that straddle cache lines; the taps past the
// last group of four as in Avx2Run. Same products in the same order as Avx2Run.
template <int Vectors>
__attribute__((target("avx2,fma"), always_inline)) inline void Avx2ShiftRun(
    const double* x, int i, const double* hL, const double* hR, int m, double* yL, double* yR) {
  __m256d l[Vectors], r[Vectors];
  for (int k = 0; k < Vectors; ++k) l[k] = r[k] = _mm256_setzero_pd();
  const int groups = m / 4;
  for (int g = 0; g < groups; ++g) {
    // Taps 4g .. 4g + 3 read x from i - 4g - 3 on; a[k] holds x from i - 4g - 4 + 4k.
    const double* base = x + i - 4 * g - 4;
    __m256d a[Vectors + 1];
    for (int k = 0; k <= Vectors; ++k) a[k] = _mm256_loadu_pd(base + 4 * k);
    const double* hl = hL + 4 * g;
    const double* hr = hR + 4 * g;
    {
      const __m256d bl = _mm256_broadcast_sd(hl), br = _mm256_broadcast_sd(hr);
      for (int k = 0; k < Vectors; ++k) {
        l[k] = _mm256_fmadd_pd(bl, a[k + 1], l[k]);
        r[k] = _mm256_fmadd_pd(br, a[k + 1], r[k]);
      }
    }
    const __m256d bl1 = _mm256_broadcast_sd(hl + 1), br1 = _mm256_broadcast_sd(hr + 1);
    const __m256d bl2 = _mm256_broadcast_sd(hl + 2), br2 = _mm256_broadcast_sd(hr + 2);
    const __m256d bl3 = _mm256_broadcast_sd(hl + 3), br3 = _mm256_broadcast_sd(hr + 3);
    for (int k = 0; k < Vectors; ++k) {
      const __m256d two = _mm256_permute2f128_pd(a[k], a[k + 1], 0x21);  // a2 a3 b0 b1
      const __m256d one = _mm256_shuffle_pd(two, a[k + 1], 0b0101);      // a3 b0 b1 b2
      const __m256d three = _mm256_shuffle_pd(a[k], two, 0b0101);        // a1 a2 a3 b0
      l[k] = _mm256_fmadd_pd(bl1, one, l[k]);
      r[k] = _mm256_fmadd_pd(br1, one, r[k]);
      l[k] = _mm256_fmadd_pd(bl2, two, l[k]);
      r[k] = _mm256_fmadd_pd(br2, two, r[k]);
      l[k] = _mm256_fmadd_pd(bl3, three, l[k]);
      r[k] = _mm256_fmadd_pd(br3, three, r[k]);
    }
  }
  for (int t = 4 * groups; t < m; ++t) {
    const double* xs = x + i - t;
    const __m256d bl = _mm256_broadcast_sd(hL + t);
    const __m256d br = _mm256_broadcast_sd(hR + t);
    for (int k = 0; k < Vectors; ++k) {
      const __m256d v = _mm256_loadu_pd(xs + 4 * k);
      l[k] = _mm256_fmadd_pd(bl, v, l[k]);
      r[k] = _mm256_fmadd_pd(br, v, r[k]);
    }
  }
  for (int k = 0; k < Vectors; ++k) _mm256_storeu_pd(yL + i + 4 * k, l[k]);
  for (int k = 0; k < Vectors; ++k) _mm256_storeu_pd(yR + i + 4 * k, r[k]);
}

// 20 outputs per ear at a time (10 accumulators), then 8. Five vectors measured best: more
// spill the 16 ymm registers, fewer leave the FMA units waiting.
__attribute__((target("avx2,fma"))) void KernelAvx2(const double* x, int outputs,
                                                     const double* hL, const double* hR, int m,
                                                     double* yL, double* yR) {
  int i = 0;
  for (; i + 20 <= outputs; i += 20) Avx2ShiftRun<5>(x, i, hL, hR, m, yL, yR);
  // Runs of 20 leave 4 of 1,024 outputs: eight at a time would write past the end.
  for (; i + 8 <= outputs; i += 8) Avx2Run<2>(x, i, hL, hR, m, yL, yR);
  for (; i < outputs; i += 4) Avx2Run<1>(x, i, hL, hR, m, yL, yR);
}

// 64 outputs per ear held in registers across all taps (16 accumulators of the 32 zmm). The
// input of eight consecutive taps comes from nine vector loads and in-register shifts
// (valignq) instead of eight loads straddling cache lines per tap. The accumulators are named
// one by one so that they stay in registers.
__attribute__((target("avx512f"))) void KernelAvx512(const double* x, int outputs,
                                                     const double* hL, const double* hR, int m,
                                                     double* yL, double* yR) {
  const int groups = m / 8;
  int i = 0;
  for (; i + 64 <= outputs; i += 64) {
    __m512d l0 = _mm512_setzero_pd(), l1 = l0, l2 = l0, l3 = l0, l4 = l0, l5 = l0, l6 = l0,
            l7 = l0;
    __m512d r0 = l0, r1 = l0, r2 = l0, r3 = l0, r4 = l0, r5 = l0, r6 = l0, r7 = l0;
#define VESK_FMA(k, v)                   \
  l##k = _mm512_fmadd_pd(bl, v, l##k); \
  r##k = _mm512_fmadd_pd(br, v, r##k);
// Elements 8 - s .. 7 of lo followed by elements 0 .. 7 - s of hi. (The masked form with a full
// mask: the plain intrinsic trips a false uninitialised warning in GCC 12.)
#define VESK_SHIFT(hi, lo, s)                                                              \
  _mm512_castsi512_pd(_mm512_mask_alignr_epi64(_mm512_castpd_si512(hi), 0xFF,            \
                                               _mm512_castpd_si512(hi),                    \
                                               _mm512_castpd_si512(lo), s))
#define VESK_TAP(b)                                                                        \
  {                                                                                        \
    const __m512d bl = _mm512_set1_pd(hl[b]);                                              \
    const __m512d br = _mm512_set1_pd(hr[b]);                                              \
    VESK_FMA(0, VESK_SHIFT(a1, a0, 8 - b)) VESK_FMA(1, VESK_SHIFT(a2, a1, 8 - b))          \
    VESK_FMA(2, VESK_SHIFT(a3, a2, 8 - b)) VESK_FMA(3, VESK_SHIFT(a4, a3, 8 - b))          \
    VESK_FMA(4, VESK_SHIFT(a5, a4, 8 - b)) VESK_FMA(5, VESK_SHIFT(a6, a5, 8 - b))          \
    VESK_FMA(6, VESK_SHIFT(a7, a6, 8 - b)) VESK_FMA(7, VESK_SHIFT(a8, a7, 8 - b))          \
  }
    for (int g = 0; g < groups; ++g) {
      // Taps 8g .. 8g + 7 read x from i - 8g - 8 on.
      const double* base = x + i - 8 * g - 8;
      const __m512d a0 = _mm512_loadu_pd(base), a1 = _mm512_loadu_pd(base + 8),
                    a2 = _mm512_loadu_pd(base + 16), a3 = _mm512_loadu_pd(base + 24),
                    a4 = _mm512_loadu_pd(base + 32), a5 = _mm512_loadu_pd(base + 40),
                    a6 = _mm512_loadu_pd(base + 48), a7 = _mm512_loadu_pd(base + 56),
                    a8 = _mm512_loadu_pd(base + 64);
      const double* hl = hL + 8 * g;
      const double* hr = hR + 8 * g;
      {
        const __m512d bl = _mm512_set1_pd(hl[0]);
        const __m512d br = _mm512_set1_pd(hr[0]);
        VESK_FMA(0, a1) VESK_FMA(1, a2) VESK_FMA(2, a3) VESK_FMA(3, a4)
        VESK_FMA(4, a5) VESK_FMA(5, a6) VESK_FMA(6, a7) VESK_FMA(7, a8)
      }
      VESK_TAP(1) VESK_TAP(2) VESK_TAP(3) VESK_TAP(4) VESK_TAP(5) VESK_TAP(6) VESK_TAP(7)
    }
#undef VESK_TAP
#undef VESK_SHIFT
    for (int t = 8 * groups; t < m; ++t) {
      const double* xs = x + i - t;
      const __m512d bl = _mm512_set1_pd(hL[t]);
      const __m512d br = _mm512_set1_pd(hR[t]);
      VESK_FMA(0, _mm512_loadu_pd(xs)) VESK_FMA(1, _mm512_loadu_pd(xs + 8))
      VESK_FMA(2, _mm512_loadu_pd(xs + 16)) VESK_FMA(3, _mm512_loadu_pd(xs + 24))
      VESK_FMA(4, _mm512_loadu_pd(xs + 32)) VESK_FMA(5, _mm512_loadu_pd(xs + 40))
      VESK_FMA(6, _mm512_loadu_pd(xs + 48)) VESK_FMA(7, _mm512_loadu_pd(xs + 56))
    }
#undef VESK_FMA
#define VESK_STORE(k)                     \
  _mm512_storeu_pd(yL + i + 8 * k, l##k); \
  _mm512_storeu_pd(yR + i + 8 * k, r##k);
    VESK_STORE(0) VESK_STORE(1) VESK_STORE(2) VESK_STORE(3)
    VESK_STORE(4) VESK_STORE(5) VESK_STORE(6) VESK_STORE(7)
#undef VESK_STORE
  }
  for (; i < outputs; i += 8) {
    __m512d l0 = _mm512_setzero_pd(), r0 = l0;
    for (int t = 0; t < m; ++t) {
      const __m512d v = _mm512_loadu_pd(x + i - t);
      l0 = _mm512_fmadd_pd(_mm512_set1_pd(hL[t]), v, l0);
      r0 = _mm512_fmadd_pd(_mm512_set1_pd(hR[t]), v, r0);
    }
    _mm512_storeu_pd(yL + i, l0);
    _mm512_storeu_pd(yR + i, r0);
  }
}

#endif

ConvolutionPath BestPath() {
#ifdef VESK_X86
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return ConvolutionPath::Avx512;
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
    return ConvolutionPath::Avx2;
#endif
  return ConvolutionPath::Portable;
}

Kernel KernelFor(ConvolutionPath path) {
  switch (path) {
#ifdef VESK_X86
    case ConvolutionPath::Avx512: return KernelAvx512;
    case ConvolutionPath::Avx2: return KernelAvx2;
#endif
    default:
#ifdef VESK_X86
      __builtin_cpu_init();
      return __builtin_cpu_supports("fma") ? KernelPortableFused : KernelPortablePlain;
#else
      return KernelPortableFused;
#endif
  }
}

struct Dispatch {
  std::atomic<ConvolutionPath> path{BestPath()};
  std::atomic<Kernel> kernel{KernelFor(path.load())};
};

Dispatch& TheDispatch() {
  static Dispatch dispatch;
  return dispatch;
}

}  // namespace

bool ConvolutionPathSupported(ConvolutionPath path) {
  switch (path) {
    case ConvolutionPath::Portable: return true;
#ifdef VESK_X86
    case ConvolutionPath::Avx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case ConvolutionPath::Avx512:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx512f");
#endif
    default: return false;
  }
}

ConvolutionPath ActiveConvolutionPath() { return TheDispatch().path.load(); }

bool SetConvolutionPath(ConvolutionPath path) {
  if (!ConvolutionPathSupported(path)) return false;
  TheDispatch().path.store(path);
  TheDispatch().kernel.store(KernelFor(path));
  return true;
}

const char* ConvolutionPathName(ConvolutionPath path) {
  switch (path) {
    case ConvolutionPath::Avx512: return "avx512";
    case ConvolutionPath::Avx2: return "avx2+fma";
    default: return "portable";
  }
}

void ConvolvePairPadded(const double* x, int outputs, const double* hLeft, const double* hRight,
                        int m, double* yLeft, double* yRight) {
  TheDispatch().kernel.load(std::memory_order_relaxed)(x, outputs, hLeft, hRight, m, yLeft,
                                                       yRight);
}

}  // namespace vesk::engine
