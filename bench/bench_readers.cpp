// Loading a 10-minute stereo WAV file into a slot and decoding a 10-minute 128 kbit/s MP3
// file. The "x_realtime" counter is seconds of audio handled per second of one core; the MP3
// decode has to stay above 100.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace

BENCHMARK_MAIN();
