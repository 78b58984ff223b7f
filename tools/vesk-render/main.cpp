// vesk-render: the editor's "Export to wav file..." without a window. Parses the command line,
// loads the HRTF set, the audio and the location curves the way the editor does, runs the
// engine's export loop on every core and writes each block to the WAV file as it comes out
// (through a temporary file, as the editor's writer does).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "audio/audio_load.h"
#include "audio/lean_load.h"
#include "audio/rendered_output.h"
#include "audio/wav_writer.h"
#include "base/text.h"
#include "engine/hrtf_set.h"
#include "engine/sofa_import.h"
#include "engine/render_loop.h"
#include "location/message.h"
#include "location/model.h"
#include "tools/vesk-render/location_input.h"
#include "tools/vesk-render/manifest_run.h"
#include "tools/vesk-render/render_options.h"

namespace {

using namespace vesk;
namespace fs = std::filesystem;

constexpr int Slot = 0;
constexpr char Tool[] = "vesk-render";

fs::path ExecutableDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

// The given set (a .bir, or a .sofa converted in memory as the editor's import converts it),
// else ./hrtf/head01.bir, else the one beside the executable; a set that does not read as a
// valid one counts as missing. The diffused versions are built only when the render uses them
// (building them takes longer than rendering a minute of audio on every core). `used` gets the
// path of the set that was loaded.
bool LoadHrtf(const tools::RenderOptions& options, engine::HrtfSet& set, std::string& used) {
  std::vector<fs::path> candidates;
  if (!options.hrtf.empty()) {
    candidates.push_back(options.hrtf);
  } else {
    candidates.push_back(engine::BinaryHrtfPath);
    const fs::path dir = ExecutableDir();
    if (!dir.empty()) candidates.push_back(dir / "hrtf" / "head01.bir");
  }
  for (const fs::path& p : candidates) {
    std::error_code ec;
    if (!fs::exists(p, ec)) continue;
    std::string error;
    if (engine::LoadHrtfSetFile(p, set, error, options.diffusionIndex > 0)) {
      used = p.string();
      return true;
    }
    std::fprintf(stderr, "vesk-render: %s: %s\n", p.c_str(), error.c_str());
  }
  // The editor's start-up message for a missing set.
  ShowMessage(engine::HrtfMissingText, engine::HrtfOpenErrorCaption);
  std::string looked;
  for (const fs::path& p : candidates) looked += (looked.empty() ? "" : ", ") + p.string();
  std::fprintf(stderr, base::Tr("vesk-render: no usable HRTF set (looked for %s)\n"), looked.c_str());
  return false;
}

// Sets already loaded in this process, with the file each came from: a manifest's lines
// mostly share one, and reading it again would take longer than rendering a short line.
struct LoadedHrtf {
  std::unique_ptr<engine::HrtfSet> set;
  std::string used;
};
const LoadedHrtf* CachedHrtf(const tools::RenderOptions& options) {
  static std::map<std::pair<std::string, bool>, LoadedHrtf> sets;
  const std::pair<std::string, bool> key(options.hrtf, options.diffusionIndex > 0);
  if (auto found = sets.find(key); found != sets.end()) return &found->second;
  LoadedHrtf loaded{std::make_unique<engine::HrtfSet>(), {}};
  if (!LoadHrtf(options, *loaded.set, loaded.used)) return nullptr;
  return &sets.emplace(key, std::move(loaded)).first->second;
}

std::string Clock(double seconds) {
  const int s = static_cast<int>(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
  return text;
}

// Seconds of audio as the progress bar shows them.
std::string AudioTime(int64_t bytes) {
  return Clock(static_cast<double>(bytes) / BytesPerFrame / SampleRate);
}

// Wall time of each step, for --times.
class StepClock {
 public:
  explicit StepClock(bool shown) : shown_(shown) {}
  void Step(const char* name) {
    const auto now = std::chrono::steady_clock::now();
    if (shown_)
      std::fprintf(stderr, "vesk-render: %-28s %.3f s\n", name,
                   std::chrono::duration<double>(now - last_).count());
    last_ = now;
  }

 private:
  bool shown_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

int Run(const tools::RenderOptions& options) {
  StepClock clock(options.times);
  std::error_code ec;
  if (tools::OutputReplacesInput(Tool,
                                 {{base::TrNoop("input"), options.input},
                                  {base::TrNoop("location file"), options.location},
                                  {base::TrNoop("HRTF set"), options.hrtf}},
                                 options.output))
    return tools::ExitUsage;

  const LoadedHrtf* loaded = CachedHrtf(options);
  if (!loaded) return tools::ExitBadInput;
  // The set found without --hrtf (./hrtf/head01.bir or the one beside the program) is an input
  // too.
  if (tools::OutputReplacesInput(Tool, {{base::TrNoop("HRTF set"), loaded->used}}, options.output))
    return tools::ExitUsage;
  const engine::HrtfSet* set = loaded->set.get();

  auto app = std::make_unique<AppState>();
  InitAppState(*app);
  if (!fs::is_regular_file(options.input, ec)) {
    std::fprintf(stderr, base::Tr("vesk-render: cannot open %s\n"), options.input.c_str());
    return tools::ExitBadInput;
  }
  clock.Step("HRTF set loaded in");
  if (audio::LoadAudioFileLean(*app, Slot, options.input) != audio::LoadOk) {
    // The reader has said why (its message is the line above); this line only names the file.
    std::fprintf(stderr, base::Tr("vesk-render: %s not loaded; nothing written\n"), options.input.c_str());
    return tools::ExitBadInput;
  }
  AudioFile& file = app->files[Slot];
  clock.Step("audio loaded in");

  if (!options.location.empty()) {
    std::string error;
    if (!tools::ApplyLocationFile(*app, Slot, options.location, error)) {
      std::fprintf(stderr, "vesk-render: %s: %s\n", options.location.c_str(), error.c_str());
      return tools::ExitBadInput;
    }
  }
  // The edit box's value, which export stores into every slot; a binaural info file put its
  // own value there when it was read.
  if (options.minDistance) file.minDistance = *options.minDistance;
  app->volume[SingleModeSettings] = options.volume;
  app->pan[SingleModeSettings] = options.pan;
  engine::EngineSettings settings;
  settings.diffusionIndex = options.diffusionIndex;
  settings.separationIndex = options.separationIndex;

  // Checked before rendering so a long render is not wasted on an output that cannot be written.
  if (!tools::OutputWritable(Tool, options.output)) return tools::ExitCannotWrite;

  file.format = audio::OutputFormat();
  audio::RenderedOutput writer;
  const audio::OutputChoice choice{audio::OutputKindForPath(options.output), options.rate};
  if (writer.Open(options.output, choice, static_cast<uint64_t>(file.bytes) / BytesPerFrame) !=
      audio::WriteOk) {
    std::fprintf(stderr, base::Tr("vesk-render: %s\nvesk-render: cannot write %s\n"),
                 writer.StatusText().c_str(), options.output.c_str());
    return tools::ExitCannotWrite;
  }
  engine::OverlapTail tail;
  tools::ProgressBar progress(!options.quiet);
  engine::LoopOptions loop;
  loop.threads = options.threads;
  const engine::LoopResult result = engine::RenderExport(
      *set, settings, *app, Slot, tail, {},
      [&](const engine::LoopBlock& block) {
        const size_t bytes =
            std::min<size_t>(BlockBytes, static_cast<size_t>(block.totalBytes - block.positionBytes));
        if (!writer.Write(std::span(block.frames, bytes / 2))) return false;
        progress.Update(block.blocksDone, block.blockCount, AudioTime(block.nextBytes),
                        AudioTime(block.totalBytes));
        return !tools::Interrupted();
      },
      loop);
  progress.Finish();
  clock.Step("location applied, rendered in");
  if (writer.Status() != audio::WriteOk) {
    std::fprintf(stderr, base::Tr("vesk-render: %s\nvesk-render: cannot write %s\n"),
                 writer.StatusText().c_str(),
                 options.output.c_str());
    return tools::ExitCannotWrite;
  }
  if (result.status == engine::LoopStatus::Cancelled) {
    std::fprintf(stderr, base::Tr("vesk-render: interrupted; nothing written\n"));
    return tools::ExitInterrupted;
  }
  if (result.status != engine::LoopStatus::Done) {
    std::fprintf(stderr, base::Tr("vesk-render: %s holds no audio to render\n"), options.input.c_str());
    return tools::ExitBadInput;
  }
  const int written = writer.Commit();
  clock.Step("file completed in");
  if (written != audio::WriteOk) {
    std::fprintf(stderr, base::Tr("vesk-render: %s\nvesk-render: cannot write %s\n"),
                 writer.StatusText().c_str(),
                 options.output.c_str());
    return tools::ExitCannotWrite;
  }
  return tools::ExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  return tools::ToolMain<tools::RenderOptions>(
      Tool, tools::RenderUsage, argc, argv, tools::ParseRenderOptions,
      [&](const tools::RenderOptions& options) {
        return options.batch.manifest.empty() ? Run(options)
                                              : tools::RunManifest(options, argc, argv, Run);
      });
}
