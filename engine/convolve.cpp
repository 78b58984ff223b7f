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

// 16 outputs per ear held in registers across all taps (8 accumulators of the 16 ymm).
__attribute__((target("avx2,fma"))) void KernelAvx2(const double* x, int outputs,
                                                     const double* hL, const double* hR, int m,
                                                     double* yL, double* yR) {
  int i = 0;
  for (; i + 16 <= outputs; i += 16) {
    __m256d l0 = _mm256_setzero_pd(), l1 = l0, l2 = l0, l3 = l0;
    __m256d r0 = l0, r1 = l0, r2 = l0, r3 = l0;
    for (int t = 0; t < m; ++t) {
      const double* xs = x + i - t;
      const __m256d bl = _mm256_broadcast_sd(hL + t);
      const __m256d br = _mm256_broadcast_sd(hR + t);
      __m256d v = _mm256_loadu_pd(xs);
      l0 = _mm256_fmadd_pd(bl, v, l0);
      r0 = _mm256_fmadd_pd(br, v, r0);
      v = _mm256_loadu_pd(xs + 4);
      l1 = _mm256_fmadd_pd(bl, v, l1);
      r1 = _mm256_fmadd_pd(br, v, r1);
      v = _mm256_loadu_pd(xs + 8);
      l2 = _mm256_fmadd_pd(bl, v, l2);
      r2 = _mm256_fmadd_pd(br, v, r2);
      v = _mm256_loadu_pd(xs + 12);
      l3 = _mm256_fmadd_pd(bl, v, l3);
      r3 = _mm256_fmadd_pd(br, v, r3);
    }
    _mm256_storeu_pd(yL + i, l0);
    _mm256_storeu_pd(yL + i + 4, l1);
    _mm256_storeu_pd(yL + i + 8, l2);
    _mm256_storeu_pd(yL + i + 12, l3);
    _mm256_storeu_pd(yR + i, r0);
    _mm256_storeu_pd(yR + i + 4, r1);
    _mm256_storeu_pd(yR + i + 8, r2);
    _mm256_storeu_pd(yR + i + 12, r3);
  }
  for (; i < outputs; i += 8) {
    __m256d l0 = _mm256_setzero_pd(), l1 = l0, r0 = l0, r1 = l0;
    for (int t = 0; t < m; ++t) {
      const double* xs = x + i - t;
      const __m256d bl = _mm256_broadcast_sd(hL + t);
      const __m256d br = _mm256_broadcast_sd(hR + t);
      __m256d v = _mm256_loadu_pd(xs);
      l0 = _mm256_fmadd_pd(bl, v, l0);
      r0 = _mm256_fmadd_pd(br, v, r0);
      v = _mm256_loadu_pd(xs + 4);
      l1 = _mm256_fmadd_pd(bl, v, l1);
      r1 = _mm256_fmadd_pd(br, v, r1);
    }
    _mm256_storeu_pd(yL + i, l0);
    _mm256_storeu_pd(yL + i + 4, l1);
    _mm256_storeu_pd(yR + i, r0);
    _mm256_storeu_pd(yR + i + 4, r1);
  }
}

// 64 outputs per ear held in registers across all taps (16 accumulators of the 32 zmm).
__attribute__((target("avx512f"))) void KernelAvx512(const double* x, int outputs,
                                                     const double* hL, const double* hR, int m,
                                                     double* yL, double* yR) {
  constexpr int V = 8;
  int i = 0;
  for (; i + 8 * V <= outputs; i += 8 * V) {
    __m512d l[V], r[V];
    for (int k = 0; k < V; ++k) l[k] = r[k] = _mm512_setzero_pd();
    for (int t = 0; t < m; ++t) {
      const double* xs = x + i - t;
      const __m512d bl = _mm512_set1_pd(hL[t]);
      const __m512d br = _mm512_set1_pd(hR[t]);
      for (int k = 0; k < V; ++k) {
        const __m512d v = _mm512_loadu_pd(xs + 8 * k);
        l[k] = _mm512_fmadd_pd(bl, v, l[k]);
        r[k] = _mm512_fmadd_pd(br, v, r[k]);
      }
    }
    for (int k = 0; k < V; ++k) {
      _mm512_storeu_pd(yL + i + 8 * k, l[k]);
      _mm512_storeu_pd(yR + i + 8 * k, r[k]);
    }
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
