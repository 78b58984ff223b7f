#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "eq/equalizer.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VESK_X86 1
#endif

namespace vesk::eq {

namespace {

// The vector paths filter in chunks of converted input: History zero-or-earlier frames, then the
// chunk's own frames.
constexpr int History = KernelTaps;
constexpr int ChunkOutputs = 4096;  // a multiple of 64, the widest run of outputs

// The vector paths form trunc(x * k / 32767) as trunc(x * (k * c)) in double precision, with c
// slightly above 1/32767. The relative error of the three roundings is below 2^-51, so the bias
// of 2^-44 keeps an exact multiple of 32767 from falling just short of its quotient, and while
// |k| <= 2^26 it moves any other quotient by less than 2^-17, far less than its distance
// 1/32767 from the next integer. Larger taps (no band values give them) use the scalar loop.
constexpr double BiasedReciprocal = (1.0 / 32767.0) * (1.0 + 0x1p-44);
constexpr int64_t VectorTapLimit = int64_t{1} << 26;

int16_t Limit(int64_t y) {
  if (y > SampleLimit) return SampleLimit;
  if (y < -SampleLimit) return -SampleLimit;
  return static_cast<int16_t>(y);
}

// Each path sums, for each output o of a chunk and over the non-zero taps u,
// trunc(input[o - tap[u]] * scaled[u]).

#ifdef VESK_X86

// The AVX-512 path works on a transposed chunk: lane l of row p holds input frame
// l * LaneOutputs + p - History of the chunk, so the eight lanes filter eight consecutive pieces
// of the chunk side by side and every load is one aligned row. Loads straddling cache lines at
// every tap (the plain layout) cost more than the arithmetic here.
constexpr int LaneOutputs = ChunkOutputs / 8;

__attribute__((target("avx512f,avx512dq"))) void ChunkAvx512(const double* rows, const int* tap,
                                                              const double* scaled, int taps,
                                                              double* sums) {
  for (int o = 0; o < LaneOutputs; o += 8) {
    __m512i a0 = _mm512_setzero_si512(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0,
            a7 = a0;
    for (int u = 0; u < taps; ++u) {
      const double* r = rows + 8 * (History + o - tap[u]);
      const __m512d c = _mm512_set1_pd(scaled[u]);
#define VESK_TERM(k) \
  a##k = _mm512_add_epi64(a##k, _mm512_cvttpd_epi64(_mm512_mul_pd(c, _mm512_load_pd(r + 8 * k))));
      VESK_TERM(0) VESK_TERM(1) VESK_TERM(2) VESK_TERM(3)
      VESK_TERM(4) VESK_TERM(5) VESK_TERM(6) VESK_TERM(7)
#undef VESK_TERM
    }
#define VESK_STORE(k) _mm512_store_pd(sums + 8 * (o + k), _mm512_cvtepi64_pd(a##k));
    VESK_STORE(0) VESK_STORE(1) VESK_STORE(2) VESK_STORE(3)
    VESK_STORE(4) VESK_STORE(5) VESK_STORE(6) VESK_STORE(7)
#undef VESK_STORE
  }
}

// The truncated quotients are integers below 2^27 in magnitude and a sum holds at most 512 of
// them, so summing in double is exact.
__attribute__((target("avx2"))) void ChunkAvx2(const double* xd, const int* tap,
                                                const double* scaled, int taps, int outputs,
                                                double* sums) {
  constexpr int Trunc = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
  int o = 0;
  for (; o + 32 <= outputs; o += 32) {
    __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0,
            a7 = a0;
    for (int u = 0; u < taps; ++u) {
      const double* xs = xd + History + o - tap[u];
      const __m256d c = _mm256_broadcast_sd(scaled + u);
#define VESK_TERM(k) \
  a##k = _mm256_add_pd(a##k, _mm256_round_pd(_mm256_mul_pd(c, _mm256_loadu_pd(xs + 4 * k)), Trunc));
      VESK_TERM(0) VESK_TERM(1) VESK_TERM(2) VESK_TERM(3)
      VESK_TERM(4) VESK_TERM(5) VESK_TERM(6) VESK_TERM(7)
#undef VESK_TERM
    }
#define VESK_STORE(k) _mm256_storeu_pd(sums + o + 4 * k, a##k);
    VESK_STORE(0) VESK_STORE(1) VESK_STORE(2) VESK_STORE(3)
    VESK_STORE(4) VESK_STORE(5) VESK_STORE(6) VESK_STORE(7)
#undef VESK_STORE
  }
  for (; o < outputs; o += 4) {
    __m256d a = _mm256_setzero_pd();
    for (int u = 0; u < taps; ++u) {
      const __m256d v = _mm256_loadu_pd(xd + History + o - tap[u]);
      a = _mm256_add_pd(a, _mm256_round_pd(_mm256_mul_pd(_mm256_set1_pd(scaled[u]), v), Trunc));
    }
    _mm256_storeu_pd(sums + o, a);
  }
}

#endif

FilterPath BestPath() {
#ifdef VESK_X86
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq"))
    return FilterPath::Avx512;
  if (__builtin_cpu_supports("avx2")) return FilterPath::Avx2;
#endif
  return FilterPath::Portable;
}

struct Dispatch {
  std::atomic<FilterPath> path{BestPath()};
};

Dispatch& TheDispatch() {
  static Dispatch dispatch;
  return dispatch;
}

// Per-thread working arrays, sized once; rows and sums aligned to 64 bytes.
struct Scratch {
  static constexpr size_t RowCount = History + ChunkOutputs;
  std::vector<double> storage = std::vector<double>(8 * (History + LaneOutputs) + ChunkOutputs +
                                                    RowCount + 64 + 8);
  double* Aligned() {
    auto p = reinterpret_cast<uintptr_t>(storage.data());
    return reinterpret_cast<double*>((p + 63) & ~uintptr_t{63});
  }
  double* rows() { return Aligned(); }  // transposed input (AVX-512) or plain input (AVX2)
  double* sums() { return Aligned() + 8 * (History + LaneOutputs) + 8; }
  std::vector<int16_t> left, right;
};

Scratch& ThreadScratch() {
  thread_local Scratch scratch;
  return scratch;
}

}  // namespace

void FilterSegmentReference(const int16_t* x, int32_t n, int32_t begin, int32_t end,
                            const Kernel& kernel, int16_t* y) {
  for (int32_t i = begin; i < end; ++i) {
    int64_t sum = 0;
    const int32_t last = std::min(i, n - 1);
    for (int32_t j = std::max(0, i - (KernelTaps - 1)); j <= last; ++j)
      sum += int64_t{x[j]} * kernel[i - j] / UnitGain;  // division truncates toward zero
    y[i] = Limit(sum);
  }
}

void FilterSegment(const int16_t* x, int32_t n, int32_t begin, int32_t end, const Kernel& kernel,
                   int16_t* y) {
  if (begin >= end) return;
  const FilterPath path = TheDispatch().path.load(std::memory_order_relaxed);
  int64_t largest = 0;
  for (int32_t k : kernel) largest = std::max<int64_t>(largest, std::llabs(k));
  if (path == FilterPath::Portable || largest > VectorTapLimit) {
    FilterSegmentReference(x, n, begin, end, kernel, y);
    return;
  }
#ifdef VESK_X86
  // A zero tap adds nothing (tap 0 always is one), so only the others are visited.
  int tap[KernelTaps];
  double scaled[KernelTaps];
  int taps = 0;
  for (int t = 0; t < KernelTaps; ++t) {
    if (kernel[t] == 0) continue;
    tap[taps] = t;
    scaled[taps] = kernel[t] * BiasedReciprocal;
    ++taps;
  }
  Scratch& scratch = ThreadScratch();
  double* rows = scratch.rows();
  double* sums = scratch.sums();
  auto input = [&](int64_t j) { return (j >= 0 && j < n) ? double(x[j]) : 0.0; };
  for (int32_t start = begin; start < end; start += ChunkOutputs) {
    const int count = static_cast<int>(std::min<int32_t>(ChunkOutputs, end - start));
    if (path == FilterPath::Avx512) {
      for (int p = 0; p < History + LaneOutputs; ++p)
        for (int l = 0; l < 8; ++l)
          rows[8 * p + l] = input(int64_t{start} + int64_t{l} * LaneOutputs + p - History);
      ChunkAvx512(rows, tap, scaled, taps, sums);
      for (int o = 0; o < count; ++o)
        y[start + o] = Limit(static_cast<int64_t>(sums[8 * (o % LaneOutputs) + o / LaneOutputs]));
    } else {
      const int padded = (count + 31) / 32 * 32;
      for (int p = 0; p < History + padded; ++p) rows[p] = input(int64_t{start} - History + p);
      ChunkAvx2(rows, tap, scaled, taps, padded, sums);
      for (int o = 0; o < count; ++o) y[start + o] = Limit(static_cast<int64_t>(sums[o]));
    }
  }
#endif
}

bool FilterRange(const int16_t* left, const int16_t* right, int32_t first, int32_t end,
                 const Kernel& kernel, int16_t* outLeft, int16_t* outRight, int threads,
                 const FilterProgress& progress) {
  const int32_t n = end - first;
  if (n <= 0) return true;
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Pieces of about 24 s per round: progress often enough, and each thread's share of a round
  // is still far larger than the 511 frames of history it reads twice.
  constexpr int32_t RoundFrames = 1 << 20;
  std::vector<std::thread> workers;
  for (int32_t round = 0; round < n; round += RoundFrames) {
    const int32_t roundEnd = std::min(n, round + RoundFrames);
    const int32_t frames = roundEnd - round;
    // Shares below about a second are not worth a thread.
    const int parts = static_cast<int>(std::clamp<int64_t>(frames / 44100, 1, threads));
    auto run = [&](int32_t b, int32_t e) {
      FilterSegment(left + first, n, b, e, kernel, outLeft);
      FilterSegment(right + first, n, b, e, kernel, outRight);
    };
    const int64_t share = (int64_t{frames} + parts - 1) / parts;
    auto bound = [&](int part) {
      return static_cast<int32_t>(round + std::min<int64_t>(frames, share * part));
    };
    workers.clear();
    for (int part = 1; part < parts; ++part) workers.emplace_back(run, bound(part), bound(part + 1));
    run(round, bound(1));
    for (auto& w : workers) w.join();
    if (progress && !progress(roundEnd, n)) return false;
  }
  return true;
}

void FilterBlock(const int16_t* left, const int16_t* right, int32_t totalFrames, int32_t first,
                 int32_t count, const Kernel& kernel, int16_t* out) {
  if (count <= 0) return;
  Scratch& scratch = ThreadScratch();
  scratch.left.resize(count);
  scratch.right.resize(count);
  const int32_t start = std::max(first, 0);
  const int32_t available = std::clamp(totalFrames - start, 0, count);
  // Past the file's end there is nothing to point at; the segment then reads only silence.
  const int16_t* l = available > 0 ? left + start : left;
  const int16_t* r = available > 0 ? right + start : right;
  FilterSegment(l, available, 0, count, kernel, scratch.left.data());
  FilterSegment(r, available, 0, count, kernel, scratch.right.data());
  for (int32_t i = 0; i < count; ++i) {
    out[2 * i] = scratch.left[i];
    out[2 * i + 1] = scratch.right[i];
  }
}

bool FilterPathSupported(FilterPath path) {
  switch (path) {
    case FilterPath::Portable: return true;
#ifdef VESK_X86
    case FilterPath::Avx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
    case FilterPath::Avx512:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
#endif
    default: return false;
  }
}

FilterPath ActiveFilterPath() { return TheDispatch().path.load(); }

bool SetFilterPath(FilterPath path) {
  if (!FilterPathSupported(path)) return false;
  TheDispatch().path.store(path);
  return true;
}

const char* FilterPathName(FilterPath path) {
  switch (path) {
    case FilterPath::Avx512: return "avx512";
    case FilterPath::Avx2: return "avx2";
    default: return "portable";
  }
}

}  // namespace vesk::eq
