// The LV2 plugin's audio path (what its run() calls) at a host rate, in host blocks of 128
// frames, with the KEMAR set of the run folder resampled to that rate and the default controls
// (30° channel separation: two passes per block). "core %" is the CPU time one instance takes
// per second of audio, in percent of one core. "allocs" must stay 0.
#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "plugin/block_stream.h"
#include "plugin/hrtf_rate.h"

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

using namespace vesk;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

void BM_PluginHostBlocks(benchmark::State& state) {
  const double rate = static_cast<double>(state.range(0));
  const uint32_t block = static_cast<uint32_t>(state.range(1));
  auto set = std::make_unique<engine::HrtfSet>();
  std::string error;
  if (!plugin::LoadHrtfSetForRate(VESK_RUN_DIR "/hrtf/head01.bir", rate, *set, error)) {
    state.SkipWithError(("no usable hrtf/head01.bir in the run folder: " + error).c_str());
    return;
  }
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> noise(-0.4f, 0.4f);
  constexpr uint32_t Frames = 1 << 16;
  std::vector<float> left(Frames), right(Frames), outLeft(block), outRight(block);
  for (uint32_t n = 0; n < Frames; ++n) {
    left[n] = noise(rng);
    right[n] = noise(rng);
  }
  auto stream = std::make_unique<plugin::BlockStream>();
  const plugin::Controls controls;
  const long before = allocations.load();
  const double cpuBefore = ThreadCpuSeconds();
  uint32_t at = 0;
  for (auto _ : state) {
    stream->Process(*set, controls, &left[at], &right[at], outLeft.data(), outRight.data(), block);
    benchmark::DoNotOptimize(outLeft.data());
    at = (at + block) % (Frames - block);
  }
  const double cpu = ThreadCpuSeconds() - cpuBefore;
  const long made = allocations.load() - before;
  state.counters["allocs"] = static_cast<double>(made);
  const double audio = static_cast<double>(state.iterations()) * block / rate;
  state.counters["core %"] = audio > 0 ? 100 * cpu / audio : 0;
  if (made != 0) state.SkipWithError("allocated on the audio path");
}

BENCHMARK(BM_PluginHostBlocks)
    ->ArgNames({"rate", "block"})
    ->Args({44100, 128})
    ->Args({48000, 128})
    ->Args({96000, 128})
    ->Args({44100, 1024});

}  // namespace

BENCHMARK_MAIN();
