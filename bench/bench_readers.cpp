// Loading a 10-minute stereo WAV file into a slot and decoding a 10-minute 128 kbit/s MP3
// file. The "x_realtime" counter is seconds of audio handled per second of one core; the MP3
// decode has to stay above 100.
//
// Converting a 10-minute 48 kHz 24-bit stereo WAV file on open, beside sox converting the same
// file (`sox in.wav -r 44100 -b 16 out.wav`, its own resampler and dither) in the same run: the
// ratio of the two times must stay at most 1.5 (run under `taskset -c 0` for one core).
// Opening a 1-hour 44.1 kHz stereo WAV file as the editor opens it: "peak_MB" is the most
// memory the open added (measured in a child process), "samples_MB" the decoded samples it
// holds; the peak may exceed the samples by at most 64 MB.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "audio/convert_load.h"
#include "audio/lean_load.h"

#include "audio/mp3_import.h"
#include "audio/wav_reader.h"
#include "location/message.h"

namespace {

constexpr double AudioSeconds = 600;
const std::string Dir = "/tmp/vesk-bench-readers";

bool Make(const std::string& path, const std::string& command) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec) && std::filesystem::file_size(path, ec) > 0) return true;
  std::filesystem::create_directories(Dir, ec);
  const std::string tmp = path + ".part";
  const bool ok = std::system((command + " " + tmp + " >/dev/null 2>&1").c_str()) == 0;
  return ok && !std::rename(tmp.c_str(), path.c_str());
}

// Two tones with some noise on each side, so the encoder works on real stereo content.
const char* Signal() {
  return "aevalsrc='0.3*sin(440*2*PI*t)+0.05*(random(0)-0.5)|0.3*sin(660*2*PI*t)+0.05*(random(1)-0.5)'"
         ":s=44100:d=600";
}

const std::string& WavPath() {
  static const std::string path = Dir + "/ten-minutes.wav";
  static const bool made = Make(path, std::string("ffmpeg -v error -y -f lavfi -i ") + Signal() +
                                          " -c:a pcm_s16le -f wav");
  static const std::string result = made ? path : std::string();
  return result;
}

const std::string& Mp3Path() {
  static const std::string path = Dir + "/ten-minutes.mp3";
  static const bool made = Make(path, std::string("ffmpeg -v error -y -f lavfi -i ") + Signal() +
                                          " -c:a libmp3lame -b:a 128k -f mp3");
  static const std::string result = made ? path : std::string();
  return result;
}

void Quiet() {
  vesk::SetMessageFunction([](const std::string&, const std::string&, vesk::MessageButtons,
                              vesk::MessageIcon) { return vesk::AnswerOk; });
}

void BM_LoadWavTenMinutes(benchmark::State& state) {
  Quiet();
  const std::string& path = WavPath();
  if (path.empty()) {
    state.SkipWithError("ffmpeg could not make the WAV file");
    return;
  }
  for (auto _ : state) {
    vesk::WaveFormat format = vesk::audio::InitialLoadFormat();
    vesk::audio::LoadBuffer buffer;
    vesk::AudioFile file;
    vesk::ViewState view;
    const int32_t count = vesk::audio::ReadWavFile(path, format, buffer, 0);
    if (count <= 0 || !vesk::audio::StoreSamples(file, view, buffer, format, count)) {
      state.SkipWithError("the WAV file did not load");
      return;
    }
    benchmark::DoNotOptimize(file.left.data());
  }
  state.counters["x_realtime"] = benchmark::Counter(
      AudioSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LoadWavTenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole import: reading the file, the tag and header, and decoding.
void BM_ImportMp3TenMinutes(benchmark::State& state) {
  Quiet();
  const std::string& path = Mp3Path();
  if (path.empty()) {
    state.SkipWithError("ffmpeg could not make the MP3 file");
    return;
  }
  for (auto _ : state) {
    vesk::WaveFormat format = vesk::audio::InitialLoadFormat();
    vesk::audio::LoadBuffer buffer;
    if (vesk::audio::ImportMp3(path, format, buffer) <= 0) {
      state.SkipWithError("the MP3 file did not decode");
      return;
    }
    benchmark::DoNotOptimize(buffer.data.data());
  }
  state.counters["x_realtime"] = benchmark::Counter(
      AudioSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ImportMp3TenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::string& Wav48k24Path() {
  static const std::string path = Dir + "/ten-minutes-48k24.wav";
  static const bool made =
      Make(path, "sox -R -n -r 48000 -b 24 -c 2 -t wav - synth 600 sine 440 sine 660 gain -6 "
                 "2>/dev/null | sox -R - -t wav");
  static const std::string result = made ? path : std::string();
  return result;
}

void BM_ConvertOnOpen48k24TenMinutes(benchmark::State& state) {
  Quiet();
  const std::string& path = Wav48k24Path();
  if (path.empty()) {
    state.SkipWithError("sox could not make the 48 kHz file");
    return;
  }
  for (auto _ : state) {
    vesk::AudioFile file;
    vesk::ViewState view;
    if (vesk::audio::LoadConvertedFile(file, view, path, vesk::audio::ConvertStore::Open,
                                       nullptr) != 1) {
      state.SkipWithError("the 48 kHz file did not convert");
      return;
    }
    benchmark::DoNotOptimize(file.left.data());
  }
  state.counters["x_realtime"] = benchmark::Counter(
      AudioSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ConvertOnOpen48k24TenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sox48k24TenMinutes(benchmark::State& state) {
  const std::string& path = Wav48k24Path();
  if (path.empty()) {
    state.SkipWithError("sox could not make the 48 kHz file");
    return;
  }
  const std::string out = Dir + "/sox-out.wav";
  for (auto _ : state) {
    if (std::system(("sox '" + path + "' -r 44100 -b 16 '" + out + "'").c_str()) != 0) {
      state.SkipWithError("sox failed");
      return;
    }
  }
  std::remove(out.c_str());
  state.counters["x_realtime"] = benchmark::Counter(
      AudioSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Sox48k24TenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::string& HourWavPath() {
  static const std::string path = Dir + "/one-hour.wav";
  static const bool made = Make(path, "sox -R -n -r 44100 -b 16 -c 2 -t wav - synth 3600 "
                                      "sine 440 sine 660 gain -6 2>/dev/null | sox -R - -t wav");
  static const std::string result = made ? path : std::string();
  return result;
}

long ResidentKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The open of the editor's "Open audio file..." into an empty slot, in a child process whose
// peak resident size is its own. Returns the peak added by the open in kB, or -1.
long OpenPeakKb(const std::string& path, double* seconds) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    auto app = std::make_unique<vesk::AppState>();
    vesk::InitAppState(*app);
    const long before = ResidentKb();
    const auto start = std::chrono::steady_clock::now();
    const int ok = vesk::audio::LoadAudioFileLean(*app, 0, path);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const long result[2] = {ok == vesk::audio::LoadOk ? usage.ru_maxrss - before : -1,
                            static_cast<long>(took * 1e6)};
    if (::write(fds[1], result, sizeof result) != sizeof result) ::_exit(1);
    ::_exit(0);
  }
  ::close(fds[1]);
  long result[2] = {-1, 0};
  if (pid < 0 || ::read(fds[0], result, sizeof result) != sizeof result) result[0] = -1;
  ::close(fds[0]);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  *seconds = static_cast<double>(result[1]) / 1e6;
  return result[0];
}

void BM_OpenWavOneHourPeakMemory(benchmark::State& state) {
  Quiet();
  const std::string& path = HourWavPath();
  if (path.empty()) {
    state.SkipWithError("sox could not make the 1-hour file");
    return;
  }
  long peak = 0;
  double open = 0;
  for (auto _ : state) {
    peak = OpenPeakKb(path, &open);
    if (peak < 0) {
      state.SkipWithError("the 1-hour file did not open");
      return;
    }
  }
  const double samplesMb = 3600.0 * 44100 * 4 / (1024 * 1024);
  state.counters["peak_MB"] = static_cast<double>(peak) / 1024;
  state.counters["samples_MB"] = samplesMb;
  state.counters["open_s"] = open;
}
BENCHMARK(BM_OpenWavOneHourPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
