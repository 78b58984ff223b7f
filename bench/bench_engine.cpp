// Speed of the binaural engine: the block renderer (one and two passes, 128 taps) on each
// convolution path this processor supports, the convolution kernel alone, and the whole
// offline loop on 1, 2, 4 and all threads. "MAC/s" counts the multiply-adds of the direct
// convolutions; "of peak" is that rate over the core's peak for the same instruction set,
// measured by a register-only FMA loop just before (these machines' peak moves from day to
// day, so only a peak measured beside the kernel says how close it comes).
#include <benchmark/benchmark.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <random>
#include <vector>

#include "engine/convolve.h"
#include "engine/render_loop.h"
#include "engine/renderer.h"

namespace {

using namespace vesk;
using namespace vesk::engine;

// A KEMAR-shaped grid (14 rows, 72 azimuths, zenith) of random 128-tap responses.
const HrtfSet& BenchSet() {
  static std::unique_ptr<HrtfSet> set = [] {
    auto s = std::make_unique<HrtfSet>();
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> dist(-20000.0, 20000.0);
    s->rowCount = 14;
    s->directionCount.assign(14, 72);
    s->directionCount[13] = 1;
    for (int r = 0; r < 14; ++r)
      for (int i = 0; i < s->directionCount[r]; ++i) {
        s->elevationDeg[r][i] = r == 13 ? 90 : -40 + 10 * r;
        s->azimuthDeg[r][i] = 5 * i;
        s->tapCount[r][i] = 128;
        s->irLeft[0][r][i].resize(128);
        s->irRight[0][r][i].resize(128);
        for (auto& t : s->irLeft[0][r][i]) t = dist(rng);
        for (auto& t : s->irRight[0][r][i]) t = dist(rng);
      }
    BuildDiffusedVersions(*s);
    return s;
  }();
  return *set;
}

std::vector<int16_t> Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> dist(-12000, 12000);
  std::vector<int16_t> v(n);
  for (auto& s : v) s = static_cast<int16_t>(dist(rng));
  return v;
}

CurveSet Blocks(int count) {
  CurveSet b;
  const double values[4] = {60, 10, 1.5, 80};
  for (int p = 0; p < ParamCount; ++p) {
    b.times[p].resize(count);
    b.values[p].assign(count, values[p]);
    for (int k = 0; k < count; ++k) b.times[p][k] = k * BlockBytes;
    b.count[p] = count;
  }
  return b;
}

bool UsePath(benchmark::State& state, ConvolutionPath path) {
  if (!SetConvolutionPath(path)) {
    state.SkipWithError("path not supported on this processor");
    return false;
  }
  state.SetLabel(ConvolutionPathName(path));
  return true;
}

// The core's peak rate of double multiply-adds: independent chains of FMAs on registers only
// (16 of 8 lanes with AVX-512, 12 of 4 lanes with AVX2: more than the FMA units' latency times
// their count, so the units never wait).
#if defined(__x86_64__)
constexpr int PeakRounds = 4096;

__attribute__((target("avx512f"))) double FmaLoopAvx512(int repeats) {
  __m512d a[16];
  for (int k = 0; k < 16; ++k) a[k] = _mm512_set1_pd(k);
  const __m512d b = _mm512_set1_pd(0.999999), c = _mm512_set1_pd(1e-9);
  for (int r = 0; r < repeats; ++r) {
    for (int i = 0; i < PeakRounds; ++i) {
#pragma GCC unroll 16
      for (int k = 0; k < 16; ++k) a[k] = _mm512_fmadd_pd(a[k], b, c);
    }
    for (int k = 0; k < 16; ++k) benchmark::DoNotOptimize(a[k]);
  }
  return 16.0 * 8 * PeakRounds * repeats;
}

__attribute__((target("avx2,fma"))) double FmaLoopAvx2(int repeats) {
  __m256d a[12];
  for (int k = 0; k < 12; ++k) a[k] = _mm256_set1_pd(k);
  const __m256d b = _mm256_set1_pd(0.999999), c = _mm256_set1_pd(1e-9);
  for (int r = 0; r < repeats; ++r) {
    for (int i = 0; i < PeakRounds; ++i) {
#pragma GCC unroll 12
      for (int k = 0; k < 12; ++k) a[k] = _mm256_fmadd_pd(a[k], b, c);
    }
    for (int k = 0; k < 12; ++k) benchmark::DoNotOptimize(a[k]);
  }
  return 12.0 * 4 * PeakRounds * repeats;
}
#endif

// Multiply-adds per loop of the FMA loop of path's instruction set (0 for the portable path).
double FmaLoop(ConvolutionPath path, int repeats) {
#if defined(__x86_64__)
  if (path == ConvolutionPath::Avx512) return FmaLoopAvx512(repeats);
  if (path == ConvolutionPath::Avx2) return FmaLoopAvx2(repeats);
#endif
  (void)path;
  (void)repeats;
  return 0;
}

// The peak of path's instruction set on this core now: the best of a few 10 ms runs.
double MeasuredPeak(ConvolutionPath path) {
  double best = 0;
  for (int run = 0; run < 5; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    double macs = 0;
    while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(10))
      macs += FmaLoop(path, 4);
    if (macs == 0) return 0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::max(best, macs / seconds);
  }
  return best;
}

// The peak of `threads` cores together (each running the FMA loop), measured now: on a shared
// machine the cores a parallel loop can have differ from run to run.
double MeasuredParallelPeak(ConvolutionPath path, int threads) {
  std::vector<double> macs(static_cast<size_t>(threads), 0.0);
  std::atomic<bool> go{false};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      const auto t0 = std::chrono::steady_clock::now();
      while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(50))
        macs[static_cast<size_t>(t)] += FmaLoop(path, 4);
    });
  const auto t0 = std::chrono::steady_clock::now();
  go = true;
  for (std::thread& t : pool) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  double total = 0;
  for (double m : macs) total += m;
  return total / seconds;
}

void BM_FmaPeak(benchmark::State& state, ConvolutionPath path) {
  if (!UsePath(state, path) || path == ConvolutionPath::Portable) return;
  double macs = 0;
  for (auto _ : state) macs += FmaLoop(path, 1);
  state.counters["MAC/s"] = benchmark::Counter(macs, benchmark::Counter::kIsRate);
}

// Reports macsPerIteration as MAC/s and, with the loop's own wall time, as a fraction of the
// peak measured before it.
void ReportRate(benchmark::State& state, double macsPerIteration, double peak, double seconds) {
  state.counters["MAC/s"] =
      benchmark::Counter(macsPerIteration, benchmark::Counter::kIsIterationInvariantRate);
  if (peak > 0 && seconds > 0)
    state.counters["of peak"] =
        macsPerIteration * static_cast<double>(state.iterations()) / seconds / peak;
}

double SecondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Renders block after block of stereo noise through set, with state.range(0) passes.
void RenderBlocks(benchmark::State& state, const HrtfSet& set) {
  const int passes = static_cast<int>(state.range(0));
  const auto left = Noise(64 * 1024, 2), right = Noise(64 * 1024, 3);
  const CurveSet blocks = Blocks(64);
  OverlapTail tail;
  std::array<int16_t, 1024> outL{}, outR{};
  const EngineSettings settings{0, passes == 1 ? 0 : 2};
  int32_t frame = 1024;
  for (auto _ : state) {
    RenderBlock(set, settings, frame, left, right, outL.data(), outR.data(), blocks, tail, 1.0);
    benchmark::DoNotOptimize(outL.data());
    frame = frame >= 60 * 1024 ? 1024 : frame + 1024;
  }
}

void BM_RenderBlock(benchmark::State& state, ConvolutionPath path) {
  if (!UsePath(state, path)) return;
  const double peak = MeasuredPeak(path);
  const auto t0 = std::chrono::steady_clock::now();
  RenderBlocks(state, BenchSet());
  const double seconds = SecondsSince(t0);
  const int passes = static_cast<int>(state.range(0));
  ReportRate(state, 2.0 * passes * WindowFrames * 128, peak, seconds);
}

// Everything of a block but the convolution: an 8-tap set.
void BM_RenderOverhead(benchmark::State& state, ConvolutionPath path) {
  if (!UsePath(state, path)) return;
  static std::unique_ptr<HrtfSet> set = [] {
    auto s = std::make_unique<HrtfSet>();
    s->rowCount = 2;
    s->directionCount = {72, 1};
    for (int r = 0; r < 2; ++r)
      for (int i = 0; i < s->directionCount[r]; ++i) {
        s->elevationDeg[r][i] = r == 1 ? 90 : 0;
        s->azimuthDeg[r][i] = 5 * i;
        s->tapCount[r][i] = 8;
        s->irLeft[0][r][i].assign(8, 1000.0);
        s->irRight[0][r][i].assign(8, -1000.0);
      }
    return s;
  }();
  RenderBlocks(state, *set);
}

void BM_ConvolvePair(benchmark::State& state, ConvolutionPath path) {
  if (!UsePath(state, path)) return;
  const double peak = MeasuredPeak(path);
  const int taps = static_cast<int>(state.range(0));
  std::vector<double> buffer(512 + 2048, 0.0), hL(taps, 0.25), hR(taps, -0.5), yL(2048), yR(2048);
  for (int i = 0; i < 2048; ++i) buffer[512 + i] = (i % 97) - 48;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ConvolvePairPadded(buffer.data() + 512, 2048, hL.data(), hR.data(), taps, yL.data(),
                       yR.data());
    benchmark::DoNotOptimize(yL.data());
    benchmark::ClobberMemory();
  }
  ReportRate(state, 2.0 * 2048 * taps, peak, SecondsSince(t0));
}

// Export of a one-minute stereo file, two passes (the default 30 degree separation), on
// state.range(0) threads (0: one per core). Wall time: the work is on the loop's threads.
void BM_ExportLoop(benchmark::State& state, ConvolutionPath path) {
  if (!UsePath(state, path)) return;
  const LoopOptions options{static_cast<int>(state.range(0)), 0};
  const int blocks = 60 * 44100 / 1024;
  static auto app = std::make_unique<AppState>();
  InitAppState(*app);
  AudioFile& f = app->files[0];
  f.occupied = 1;
  f.frames = blocks * 1024;
  f.bytes = f.frames * 4;
  f.left = Noise(f.frames, 4);
  f.right = Noise(f.frames, 5);
  f.location.blocks = Blocks(blocks);
  std::vector<int16_t> out(f.bytes / 2);
  OverlapTail tail;
  const double peak = MeasuredParallelPeak(path, RenderThreadCount(options.threads));
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    RenderExport(BenchSet(), {0, 2}, *app, 0, tail, out, {}, options);
    benchmark::DoNotOptimize(out.data());
  }
  const double seconds = SecondsSince(t0);
  state.counters["audio s/s"] = benchmark::Counter(
      static_cast<double>(f.frames) / 44100, benchmark::Counter::kIsIterationInvariantRate);
  // The convolutions' multiply-adds over the peak of as many cores as the loop uses.
  ReportRate(state, 2.0 * 2 * WindowFrames * 128 * blocks, peak, seconds);
}

BENCHMARK_CAPTURE(BM_FmaPeak, avx512, ConvolutionPath::Avx512);
BENCHMARK_CAPTURE(BM_FmaPeak, avx2, ConvolutionPath::Avx2);
BENCHMARK_CAPTURE(BM_RenderBlock, avx512, ConvolutionPath::Avx512)->Arg(1)->Arg(2);
BENCHMARK_CAPTURE(BM_RenderBlock, avx2, ConvolutionPath::Avx2)->Arg(1)->Arg(2);
BENCHMARK_CAPTURE(BM_RenderBlock, portable, ConvolutionPath::Portable)->Arg(2);
BENCHMARK_CAPTURE(BM_RenderOverhead, avx512, ConvolutionPath::Avx512)->Arg(1)->Arg(2);
BENCHMARK_CAPTURE(BM_ConvolvePair, avx512, ConvolutionPath::Avx512)->Arg(128);
BENCHMARK_CAPTURE(BM_ConvolvePair, avx2, ConvolutionPath::Avx2)->Arg(128);
BENCHMARK_CAPTURE(BM_ExportLoop, avx512, ConvolutionPath::Avx512)
    ->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(0)
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportLoop, avx2, ConvolutionPath::Avx2)
    ->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(0)
    ->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
