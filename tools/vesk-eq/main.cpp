// vesk-eq: the editor's "Graphic equalizer..." OK without a window. Reads the audio as the
// editor opens it, equalizes the range with the editor's own filter and writes the result,
// block by block in constant memory (a file the editor must convert is opened first).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "audio/audio_load.h"
#include "audio/rendered_output.h"
#include "audio/wav_stream.h"
#include "audio/wav_writer.h"
#include "base/text.h"
#include "location/message.h"
#include "location/model.h"
#include "tools/vesk-eq/eq_options.h"
#include "tools/vesk-eq/eq_stream.h"

namespace {

using namespace vesk;
namespace fs = std::filesystem;

constexpr int Slot = 0;
constexpr char Tool[] = "vesk-eq";

// The input's frames as the editor's slot would hold them: streamed from a WAV file of the
// program's own kind, or, for every other file, from the slot after opening it.
class Input {
 public:
  // true when it can be read; false after the reader's message.
  bool Open(const std::string& path) {
    const int streamed = stream_.Open(path);
    if (streamed == 0) return false;
    streamed_ = streamed == 1;
    if (streamed_) return true;
    app_ = std::make_unique<AppState>();
    InitAppState(*app_);
    return audio::LoadAudioFile(*app_, Slot, path, audio::LoadMode::Open) == audio::LoadOk;
  }
  int32_t Frames() const { return streamed_ ? stream_.Frames() : app_->files[Slot].frames; }
  bool Read(int32_t first, int32_t count, int16_t* left, int16_t* right) {
    if (streamed_) return stream_.Read(first, count, left, right);
    const AudioFile& f = app_->files[Slot];
    std::copy_n(f.left.begin() + first, count, left);
    std::copy_n(f.right.begin() + first, count, right);
    return true;
  }

 private:
  audio::WavFrameStream stream_;
  bool streamed_ = false;
  std::unique_ptr<AppState> app_;
};

int Run(const tools::EqOptions& options) {
  std::error_code ec;
  if (tools::OutputReplacesInput(Tool, {{base::TrNoop("input"), options.input}}, options.output))
    return tools::ExitUsage;
  if (!fs::is_regular_file(options.input, ec)) {
    std::fprintf(stderr, base::Tr("vesk-eq: cannot open %s\n"), options.input.c_str());
    return tools::ExitBadInput;
  }
  Input input;
  if (!input.Open(options.input)) {
    // The reader has said why (its message is the line above); this line only names the file.
    std::fprintf(stderr, base::Tr("vesk-eq: %s not loaded; nothing written\n"), options.input.c_str());
    return tools::ExitBadInput;
  }
  const int32_t frames = input.Frames();
  const int32_t first = options.first.value_or(0);
  const int32_t end = options.end.value_or(frames);
  if (end > frames) {
    std::fprintf(stderr, base::Tr("vesk-eq: --range %d:%d reaches past the end of %s (%d frames)\n"),
                 first, end, options.input.c_str(), frames);
    return tools::ExitUsage;
  }
  if (first >= end) {
    std::fprintf(stderr, base::Tr("vesk-eq: %s holds no audio to equalize\n"), options.input.c_str());
    return tools::ExitBadInput;
  }
  if (!tools::OutputWritable(Tool, options.output)) return tools::ExitCannotWrite;

  audio::RenderedOutput writer;
  const audio::OutputChoice choice{audio::OutputKindForPath(options.output), options.rate};
  bool ok = writer.Open(options.output, choice, static_cast<uint64_t>(frames)) == audio::WriteOk;
  // Read, filtered and written a block at a time: the file is never held whole.
  constexpr int32_t Block = 1 << 16;
  std::vector<int16_t> left(Block), right(Block), outLeft(Block), outRight(Block), interleaved(2 * Block);
  tools::RangeFilterStream filter(eq::BuildKernel(options.bands), options.threads);
  tools::ProgressBar progress(!options.quiet);
  for (int32_t at = 0; ok && at < frames; at += Block) {
    const int32_t n = std::min(Block, frames - at);
    if (!input.Read(at, n, left.data(), right.data())) {
      std::fprintf(stderr, base::Tr("vesk-eq: %s could not be read\n"), options.input.c_str());
      return tools::ExitBadInput;
    }
    const int32_t from = std::max(at, first), to = std::min(at + n, end);
    if (from < to) {
      filter.Filter(left.data() + (from - at), right.data() + (from - at), to - from,
                    outLeft.data(), outRight.data());
      std::copy_n(outLeft.begin(), to - from, left.begin() + (from - at));
      std::copy_n(outRight.begin(), to - from, right.begin() + (from - at));
    }
    for (int32_t i = 0; i < n; ++i) {
      interleaved[2 * static_cast<size_t>(i)] = left[static_cast<size_t>(i)];
      interleaved[2 * static_cast<size_t>(i) + 1] = right[static_cast<size_t>(i)];
    }
    ok = writer.Write(std::span(interleaved.data(), 2 * static_cast<size_t>(n)));
    progress.Update(at + n, frames, std::to_string(at + n), std::to_string(frames) + base::Tr(" frames"));
    if (tools::Interrupted()) {
      progress.Finish();
      writer.Abandon();
      std::fprintf(stderr, base::Tr("vesk-eq: interrupted; nothing written\n"));
      return tools::ExitInterrupted;
    }
  }
  progress.Finish();
  if (!ok || writer.Commit() != audio::WriteOk) {
    std::fprintf(stderr, base::Tr("vesk-eq: %s\nvesk-eq: cannot write %s\n"), writer.StatusText().c_str(),
                 options.output.c_str());
    return tools::ExitCannotWrite;
  }
  return tools::ExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  return tools::ToolMain<tools::EqOptions>(Tool, tools::EqUsage, argc, argv, tools::ParseEqOptions,
                                           Run);
}
