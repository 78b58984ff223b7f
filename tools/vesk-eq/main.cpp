// vesk-eq: the editor's "Graphic equalizer..." OK without a window. Loads the audio the way
// the editor does, equalizes the range with the editor's own code, and writes the slot's
// samples with the editor's writer.
#include <unistd.h>

#include <atomic>
#include <csignal>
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

constexpr int ExitInterrupted = 130;
constexpr int Slot = 0;

std::atomic<bool> interrupted{false};

void OnInterrupt(int) { interrupted = true; }

int PrintMessage(const std::string& text, const std::string& caption, MessageButtons buttons,
                 MessageIcon) {
  std::fprintf(stderr, "vesk-eq: %s: %s\n", caption.c_str(), text.c_str());
  return buttons == MessageButtons::Ok ? AnswerOk : AnswerNo;
}

bool OutputWritable(const std::string& output) {
  std::error_code ec;
  if (fs::is_directory(output, ec)) {
    std::fprintf(stderr, "vesk-eq: cannot write %s: it is a folder\n", output.c_str());
    return false;
  }
  fs::path dir = fs::path(output).parent_path();
  if (dir.empty()) dir = ".";
  if (!fs::is_directory(dir, ec) || access(dir.c_str(), W_OK | X_OK) != 0) {
    std::fprintf(stderr, "vesk-eq: cannot write %s: folder %s is missing or not writable\n",
                 output.c_str(), dir.c_str());
    return false;
  }
  return true;
}

class ProgressBar {
 public:
  explicit ProgressBar(bool shown) : shown_(shown) {}
  void Update(int32_t done, int32_t total) {
    if (!shown_ || total <= 0) return;
    const int percent = static_cast<int>(int64_t{done} * 100 / total);
    if (percent == last_) return;
    last_ = percent;
    constexpr int Width = 40;
    const int filled = percent * Width / 100;
    std::string bar(filled, '#');
    bar.append(Width - filled, '.');
    std::fprintf(stderr, "\r%3d%% [%s] %d / %d frames", percent, bar.c_str(), done, total);
    std::fflush(stderr);
  }
  void Finish() {
    if (shown_ && last_ >= 0) std::fputc('\n', stderr);
  }

 private:
  bool shown_;
  int last_ = -1;
};

int Run(const tools::EqOptions& options) {
  std::error_code ec;
  if (fs::exists(options.output, ec) && fs::equivalent(options.input, options.output, ec)) {
    std::fprintf(stderr, "vesk-eq: the output would replace the input %s\n",
                 options.input.c_str());
    return tools::EqExitUsage;
  }
  auto app = std::make_unique<AppState>();
  InitAppState(*app);
  if (!fs::is_regular_file(options.input, ec)) {
    std::fprintf(stderr, "vesk-eq: cannot open %s\n", options.input.c_str());
    return tools::EqExitBadInput;
  }
  if (audio::LoadAudioFile(*app, Slot, options.input, audio::LoadMode::Open) != audio::LoadOk) {
    std::fprintf(stderr, "vesk-eq: %s is not a WAV file of 44.1 kHz 16-bit PCM nor an MP3 "
                 "file that can be decoded\n", options.input.c_str());
    return tools::EqExitBadInput;
  }
  AudioFile& file = app->files[Slot];
  const int32_t first = options.first.value_or(0);
  const int32_t end = options.end.value_or(file.frames);
  if (end > file.frames) {
    std::fprintf(stderr, "vesk-eq: --range %d:%d reaches past the end of %s (%d frames)\n",
                 first, end, options.input.c_str(), file.frames);
    return tools::EqExitUsage;
  }
  if (!OutputWritable(options.output)) return tools::EqExitCannotWrite;

  shell::WaveformUndo undo;
  ProgressBar progress(!options.quiet && isatty(STDERR_FILENO));
  const int result = shell::EqualizeRange(*app, Slot, first, end,
                                          eq::BuildKernel(options.bands), undo, options.threads,
                                          [&](int32_t done, int32_t total) {
                                            progress.Update(done, total);
                                            return !interrupted.load();
                                          });
  progress.Finish();
  if (interrupted.load()) {
    std::fprintf(stderr, "vesk-eq: interrupted; nothing written\n");
    return ExitInterrupted;
  }
  if (result != 1) {
    std::fprintf(stderr, "vesk-eq: %s holds no audio to equalize\n", options.input.c_str());
    return tools::EqExitBadInput;
  }
  const auto frames = static_cast<size_t>(file.frames);
  const int written = audio::WriteWavFileSplit(options.output,
                                               std::span(file.left.data(), frames),
                                               std::span(file.right.data(), frames));
  if (written != audio::WriteOk) {
    std::fprintf(stderr, "vesk-eq: %s\nvesk-eq: cannot write %s\n",
                 audio::WriteStatusText(written).c_str(), options.output.c_str());
    return tools::EqExitCannotWrite;
  }
  return tools::EqExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  tools::EqOptions options;
  std::string error;
  if (!tools::ParseEqOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "vesk-eq: %s\n(see vesk-eq --help)\n", error.c_str());
    return tools::EqExitUsage;
  }
  if (options.help) {
    std::fputs(tools::EqUsage, stdout);
    return tools::EqExitOk;
  }
  SetMessageFunction(PrintMessage);
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  return Run(options);
}
