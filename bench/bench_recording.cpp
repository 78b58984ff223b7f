// One hour of recording through the recording file, in the recorder's 8,192-byte buffers, with
// the header brought up to date (and the samples flushed) every second of audio. Counters: the
// process's resident memory before and after (KiB) and its peak, which must not grow with the
// length of the recording; "x_realtime" is seconds of audio written per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/recording.h"

namespace {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
double StatusKiB(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  double value = -1;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') value = std::atof(line + n + 1);
  std::fclose(f);
  return value;
}

void BM_RecordOneHour(benchmark::State& state) {
  const std::string dir = "/tmp/vesk-bench-recording-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  constexpr size_t Buffer = 8192;
  constexpr uint64_t Bytes = 3600ull * vesk::audio::RecordingBytesPerSecond;
  std::vector<uint8_t> buffer(Buffer);
  for (size_t i = 0; i < Buffer; ++i) buffer[i] = static_cast<uint8_t>(i * 7);
  double before = 0, after = 0;
  for (auto _ : state) {
    before = StatusKiB("VmRSS");
    vesk::audio::RecordingFile file;
    if (file.Create(dir) != vesk::audio::RecordOk) {
      state.SkipWithError("no file");
      break;
    }
    for (uint64_t done = 0; done < Bytes; done += Buffer) file.Append(buffer);
    file.Finish();
    after = StatusKiB("VmRSS");
    std::filesystem::remove(file.TempPath());
  }
  std::filesystem::remove_all(dir);
  state.counters["rss_before_KiB"] = before;
  state.counters["rss_after_KiB"] = after;
  state.counters["rss_peak_KiB"] = StatusKiB("VmHWM");
  state.counters["x_realtime"] =
      benchmark::Counter(3600.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecordOneHour)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
