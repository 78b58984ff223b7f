// Speed of live streaming: one input block of 1024 frames (two StreamBlock windows, each a
// pair of 1024 x 128 direct convolutions) with the KEMAR set of the run folder, on each
// convolution path this processor supports. "allocs" counts the heap allocations made while
// the loop runs (none are allowed: the block is handled on the GUI thread between messages).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "engine/convolve.h"
#include "engine/hrtf_set.h"
#include "engine/stream.h"

// The replaced operators pair malloc with free by design.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace vesk::engine;

const HrtfSet* Kemar() {
  static std::unique_ptr<HrtfSet> set = [] {
    auto s = std::make_unique<HrtfSet>();
    if (ReadHrtfSet(VESK_RUN_DIR "/hrtf/head01.bir", *s) != 0) s.reset();
    return s;
  }();
  return set.get();
}

void BM_StreamInputBlock(benchmark::State& state, ConvolutionPath path) {
  const HrtfSet* set = Kemar();
  if (!set) {
    state.SkipWithError("no hrtf/head01.bir in the run folder");
    return;
  }
  if (!SetConvolutionPath(path)) {
    state.SkipWithError("path not supported on this processor");
    return;
  }
  state.SetLabel(ConvolutionPathName(path));
  std::mt19937 rng(4);
  std::uniform_int_distribution<int> dist(-12000, 12000);
  constexpr int Blocks = 16;
  std::vector<int16_t> input(Blocks * 2 * StreamFrames);
  for (auto& s : input) s = static_cast<int16_t>(dist(rng));
  std::vector<int16_t> slot(2 * StreamFrames);
  auto stream = std::make_unique<StreamState>();
  const StreamLocation at{90, 10, 4.0};
  // Warm up (the renderer's scratch is made on the first call of a thread).
  ProcessStreamInput(*set, *stream, input.data(), slot.data(), at, true);
  const long before = allocations.load();
  int k = 0;
  for (auto _ : state) {
    ProcessStreamInput(*set, *stream, input.data() + k * 2 * StreamFrames, slot.data(), at, true);
    benchmark::DoNotOptimize(slot.data());
    k = (k + 1) % Blocks;
  }
  const long made = allocations.load() - before;
  state.counters["allocs"] = static_cast<double>(made);
  state.counters["MAC/s"] = benchmark::Counter(2.0 * 2 * StreamFrames * StreamTaps * state.iterations(),
                                               benchmark::Counter::kIsRate);
  if (made != 0) state.SkipWithError("allocated while streaming");
}

BENCHMARK_CAPTURE(BM_StreamInputBlock, avx512, ConvolutionPath::Avx512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StreamInputBlock, avx2, ConvolutionPath::Avx2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StreamInputBlock, portable, ConvolutionPath::Portable)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
