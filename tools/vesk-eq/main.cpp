// vesk-eq: the editor's "Graphic equalizer..." OK without a window. Loads the audio the way
// the editor does, equalizes the range with the editor's own code, and writes the slot's
// samples with the editor's writer.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>

#include "audio/audio_load.h"
#include "audio/wav_writer.h"
#include "location/message.h"
#include "location/model.h"
#include "shell/equalizer.h"
#include "tools/vesk-eq/eq_options.h"

namespace {

using namespace vesk;
namespace fs = std::filesystem;

constexpr int Slot = 0;
constexpr char Tool[] = "vesk-eq";

int Run(const tools::EqOptions& options) {
  std::error_code ec;
  if (tools::OutputReplacesInput(Tool, {{"input", options.input}}, options.output)) return tools::ExitUsage;
  auto app = std::make_unique<AppState>();
  InitAppState(*app);
  if (!fs::is_regular_file(options.input, ec)) {
    std::fprintf(stderr, "vesk-eq: cannot open %s\n", options.input.c_str());
    return tools::ExitBadInput;
  }
  if (audio::LoadAudioFile(*app, Slot, options.input, audio::LoadMode::Open) != audio::LoadOk) {
    // The reader has said why (its message is the line above); this line only names the file.
    std::fprintf(stderr, "vesk-eq: %s not loaded; nothing written\n", options.input.c_str());
    return tools::ExitBadInput;
  }
  AudioFile& file = app->files[Slot];
  const int32_t first = options.first.value_or(0);
  const int32_t end = options.end.value_or(file.frames);
  if (end > file.frames) {
    std::fprintf(stderr, "vesk-eq: --range %d:%d reaches past the end of %s (%d frames)\n",
                 first, end, options.input.c_str(), file.frames);
    return tools::ExitUsage;
  }
  if (!tools::OutputWritable(Tool, options.output)) return tools::ExitCannotWrite;

  shell::WaveformUndo undo;
  tools::ProgressBar progress(!options.quiet);
  const int result = shell::EqualizeRange(*app, Slot, first, end,
                                          eq::BuildKernel(options.bands), undo, options.threads,
                                          [&](int32_t done, int32_t total) {
                                            progress.Update(done, total, std::to_string(done),
                                                            std::to_string(total) + " frames");
                                            return !tools::Interrupted();
                                          });
  progress.Finish();
  if (tools::Interrupted()) {
    std::fprintf(stderr, "vesk-eq: interrupted; nothing written\n");
    return tools::ExitInterrupted;
  }
  if (result != 1) {
    std::fprintf(stderr, "vesk-eq: %s holds no audio to equalize\n", options.input.c_str());
    return tools::ExitBadInput;
  }
  const auto frames = static_cast<size_t>(file.frames);
  base::WriteResult detail;
  const int written = audio::WriteWavFileSplit(options.output,
                                               std::span(file.left.data(), frames),
                                               std::span(file.right.data(), frames), &detail);
  if (written != audio::WriteOk) {
    std::fprintf(stderr, "vesk-eq: %s\nvesk-eq: cannot write %s\n",
                 audio::WriteStatusText(written, &detail).c_str(), options.output.c_str());
    return tools::ExitCannotWrite;
  }
  return tools::ExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  return tools::ToolMain<tools::EqOptions>(Tool, tools::EqUsage, argc, argv, tools::ParseEqOptions,
                                           Run);
}
