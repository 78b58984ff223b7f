// Opening a binaural info file whose audio has gone, as "Open location info..." does: the
// curves over silence of the stored length. The counters give the memory the open added at
// its peak beyond the slot's two sample arrays ("over_arrays_MB", to stay under 64), measured
// in a child process per open (its high-water mark less what it held before).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "audio/audio_load.h"
#include "location/binary_info.h"
#include "location/message.h"
#include "location/model.h"
#include "shell/location_commands.h"

namespace {

using namespace vesk;

int64_t StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string key = std::string(field) + ":";
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size()));
  return -1;
}

std::string WriteProject(int32_t frames) {
  const std::string path = "/tmp/vesk-bench-open-" + std::to_string(frames) + ".bbi";
  auto app = std::make_unique<AppState>();
  InitAppState(*app);
  AudioFile& f = app->files[0];
  f.path = "/nowhere/gone.wav";
  f.frames = frames;
  f.bytes = frames * BytesPerFrame;
  ViewState view;
  view.totalFrames = view.visibleFrames = frames;
  view.totalBytes = view.visibleBytes = f.bytes;
  CreateDefaultLocation(view, f.location.points, f.location.blocks, 0);
  const std::vector<uint8_t> image = EncodeBinaryInfo(f, 1);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return path;
}

void BM_OpenProjectOverSilence(benchmark::State& state) {
  SetMessageFunction([](const std::string&, const std::string&, MessageButtons, MessageIcon) {
    return AnswerOk;
  });
  const auto frames = static_cast<int32_t>(state.range(0));
  const std::string path = WriteProject(frames);
  const double arraysMb = 2.0 * frames * sizeof(int16_t) / (1 << 20);
  double overMb = 0;
  for (auto _ : state) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipeFds[0]);
      auto app = std::make_unique<AppState>();
      InitAppState(*app);
      audio::LoadState load;
      const int64_t before = StatusKb("VmRSS");
      const int result = ReadBinaryInfo(path, *app, 0, BinaryTarget::WholeSlot,
                                        [&load](AudioFile& file, ViewState& view) {
                                          return shell::ReloadAudio(file, view, load);
                                        });
      const int64_t added = result == 1 ? StatusKb("VmHWM") - before : -1;
      (void)!::write(pipeFds[1], &added, sizeof added);
      ::_exit(0);
    }
    ::close(pipeFds[1]);
    int64_t addedKb = -1;
    (void)!::read(pipeFds[0], &addedKb, sizeof addedKb);
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    if (addedKb < 0) {
      state.SkipWithError("the open failed");
      return;
    }
    overMb = addedKb / 1024.0 - arraysMb;
  }
  state.counters["arrays_MB"] = arraysMb;
  state.counters["over_arrays_MB"] = overMb;
  std::remove(path.c_str());
}
// Twenty minutes, and the longest length a slot holds (3 h 22 min 53 s).
BENCHMARK(BM_OpenProjectOverSilence)
    ->Arg(20 * 60 * SampleRate / 1024 * 1024)
    ->Arg(0x7FFFF000 / BytesPerFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
