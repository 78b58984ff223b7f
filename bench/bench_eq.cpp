// Speed of the graphic equalizer's direct convolution: FilterRange over a minute of stereo (one
// thread, each path this processor supports, and all cores), and one 16,384-frame preview
// block. "MAC/s" counts the 512 multiply-divide steps per output sample and channel.
#include <benchmark/benchmark.h>

#include <random>
#include <thread>
#include <vector>

#include "eq/equalizer.h"

namespace {

using namespace vesk::eq;

// The fixed seed gives each path the same samples to filter, so their times can be compared.
std::vector<int16_t> Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> dist(-20000, 20000);
  std::vector<int16_t> v(n);
  for (auto& s : v) s = static_cast<int16_t>(dist(rng));
  return v;
}

Kernel BenchKernel() {
  BandValues values{};
  // The values run -240, -120, 0, 120, 240 and repeat, so the kernel is not that of a flat
  // setting.
  for (int k = 0; k < BandCount; ++k) values[k] = (k % 5 - 2) * 120.0;
  return BuildKernel(values);
}

// Call this after the timing loop, when state.iterations() is the full count. kIsRate divides by
// the elapsed time: a minute of audio filtered in 0.1 s shows as 600 x realtime.
void Macs(benchmark::State& state, int64_t framesPerIteration) {
  state.counters["MAC/s"] = benchmark::Counter(
      double(framesPerIteration) * 2 * KernelTaps * double(state.iterations()),
      benchmark::Counter::kIsRate);
  state.counters["x realtime"] = benchmark::Counter(
      double(framesPerIteration) / 44100.0 * double(state.iterations()),
      benchmark::Counter::kIsRate);
}

void BM_FilterRange(benchmark::State& state) {
  const auto path = static_cast<FilterPath>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  // The path is chosen beforehand because FilterRange takes no path argument; an unsupported one
  // is reported as skipped rather than timed on another path.
  if (!SetFilterPath(path)) {
    state.SkipWithError("path not supported");
    return;
  }
  state.SetLabel(std::string(FilterPathName(path)) + (threads == 1 ? ", 1 thread" : ", all cores"));
  const int32_t frames = 60 * 44100;
  const auto left = Noise(frames, 1), right = Noise(frames, 2);
  std::vector<int16_t> outL(frames), outR(frames);
  const Kernel kernel = BenchKernel();
  for (auto _ : state) {
    FilterRange(left.data(), right.data(), 0, frames, kernel, outL.data(), outR.data(), threads);
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
  }
  Macs(state, frames);
}
// The second argument is the thread count, 0 meaning all cores. Wall time is used because the
// calling thread's CPU time would leave out work done on other threads.
BENCHMARK(BM_FilterRange)
    ->Args({int(FilterPath::Avx512), 1})
    ->Args({int(FilterPath::Avx2), 1})
    ->Args({int(FilterPath::Portable), 1})
    ->Args({int(FilterPath::Avx512), 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FilterBlock(benchmark::State& state) {
  const auto path = static_cast<FilterPath>(state.range(0));
  if (!SetFilterPath(path)) {
    state.SkipWithError("path not supported");
    return;
  }
  state.SetLabel(FilterPathName(path));
  const int32_t frames = 10 * 44100;
  const auto left = Noise(frames, 3), right = Noise(frames, 4);
  std::vector<int16_t> out(2 * PreviewFrames);
  const Kernel kernel = BenchKernel();
  int32_t first = 0;
  for (auto _ : state) {
    FilterBlock(left.data(), right.data(), frames, first, PreviewFrames, kernel, out.data());
    benchmark::DoNotOptimize(out.data());
    // Moves on so that successive calls filter different audio, and wraps so that a whole block
    // still fits. With 441,000 frames and blocks of 16,384 the modulus is 424,616: after 409,600
    // comes 425,984, which wraps to 1,368.
    first = (first + PreviewFrames) % (frames - PreviewFrames);
  }
  Macs(state, PreviewFrames);
}
BENCHMARK(BM_FilterBlock)
    ->Arg(int(FilterPath::Avx512))
    ->Arg(int(FilterPath::Avx2))
    ->Arg(int(FilterPath::Portable))
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
