/*
 * Turns rendered 44.1 kHz frames into a WAV or FLAC file, resampling them when another rate was
 * chosen. Write hands frames straight to Emit, or to Convert, which resamples and dithers in
 * chunks and then calls Emit, the one place that feeds either writer. Open works out the final
 * frame count, and Emit holds the total to it. The first failure stays in status_ and stops later
 * writes and Commit, so the order is Open, Write as often as needed, then Commit.
 */
#include "audio/rendered_output.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "audio/convert_load.h"
#include "audio/rate_convert.h"

namespace vesk::audio {

struct RenderedOutput::Converter {
  RateConverter rate;
  TpdfDither dither;
  std::vector<float> in, out;
  std::vector<int16_t> frames;
};

namespace {
constexpr size_t ChunkFrames = 4096;
}

OutputKind OutputKindForPath(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  // A dot followed by a slash belongs to a directory: "/a.b/take" has no extension and gives WAV.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return OutputKind::Wav;
  std::string ext = path.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".flac" ? OutputKind::Flac : OutputKind::Wav;
}

RenderedOutput::RenderedOutput() = default;
RenderedOutput::~RenderedOutput() { Abandon(); }

int RenderedOutput::Fail(int status) {
  // The first status is kept, so a follow-on failure cannot hide its cause.
  if (status_ == WriteOk) status_ = status;
  return status_;
}

int RenderedOutput::Open(const std::string& path, OutputChoice choice, uint64_t frames) {
  choice_ = choice;
  status_ = WriteOk;
  emitted_ = 0;
  expected_ = static_cast<uint64_t>(
      ConvertedFrames(static_cast<int64_t>(frames), SampleRate, choice.sampleRate));
  if (choice.sampleRate != SampleRate) {
    converter_ = std::make_unique<Converter>();
    if (!converter_->rate.Open(SampleRate, choice.sampleRate, 2, reason_))
      return Fail(WriteBadInput);
    converter_->in.resize(ChunkFrames * 2);
    // Room for 8,320 stereo frames: a chunk of 4,096 becomes about 4,459 at 48 kHz, which leaves
    // space that Convert reads as a sign that nothing is waiting.
    converter_->out.resize((ChunkFrames + 64) * 2 * 2);
    converter_->frames.resize((ChunkFrames + 64) * 2 * 2);
  }
  if (choice.kind == OutputKind::Flac) {
    if (!flac_.Open(path, choice.sampleRate)) {
      reason_ = flac_.Error();
      // A file result that is still good means the encoder refused to start; otherwise the file
      // could not be created.
      return Fail(flac_.Detail().ok() ? WriteIoFailed : WriteCreateFailed);
    }
    return WriteOk;
  }
  const auto rate = static_cast<uint32_t>(choice.sampleRate);
  const WaveFormat format = choice.sampleRate == SampleRate
                                ? OutputFormat()
                                : WaveFormat{1, 2, rate, rate * 4, 4, 16, 0};
  const int opened = wav_.Open(path, format, expected_ * BytesPerFrame);
  return opened == WriteOk ? WriteOk : Fail(opened);
}

bool RenderedOutput::Emit(const int16_t* frames, size_t count) {
  // Drops what lies beyond the expected length: with 48,000 expected and 47,990 emitted, a count
  // of 25 becomes 10.
  count = static_cast<size_t>(std::min<uint64_t>(count, expected_ - emitted_));
  if (count == 0) return status_ == WriteOk;
  emitted_ += count;
  if (choice_.kind == OutputKind::Flac) {
    if (!flac_.Write(std::span(frames, count * 2))) {
      reason_ = flac_.Error();
      Fail(WriteIoFailed);
      return false;
    }
    return true;
  }
  if (!wav_.Write(std::span(reinterpret_cast<const uint8_t*>(frames), count * BytesPerFrame))) {
    Fail(wav_.Status());
    return false;
  }
  return true;
}

bool RenderedOutput::Convert(const int16_t* in, size_t frames, bool flush) {
  Converter& c = *converter_;
  size_t offset = 0;
  for (;;) {
    const size_t n = std::min(ChunkFrames, frames - offset);
    for (size_t i = 0; i < n * 2; ++i) c.in[i] = in[offset * 2 + i] * (1.0f / 32768.0f);
    size_t used = 0, done = 0;
    if (!c.rate.Process(flush ? nullptr : c.in.data(), n, &used, c.out.data(),
                        c.out.size() / 2, &done, reason_)) {
      Fail(WriteBadInput);
      return false;
    }
    for (size_t i = 0; i < done * 2; ++i) c.frames[i] = c.dither.Quantize(c.out[i]);
    if (!Emit(c.frames.data(), done)) return false;
    // The resampler may take fewer than n frames; the rest is offered again on the next pass.
    offset += used;
    // A full output buffer may mean that more is waiting, so the loop goes on even with all input
    // used. A flush ends only when a pass yields nothing.
    if (flush ? done == 0 : offset >= frames && done < c.out.size() / 2) return true;
  }
}

bool RenderedOutput::Write(std::span<const int16_t> interleaved) {
  if (status_ != WriteOk) return false;
  if (!converter_) return Emit(interleaved.data(), interleaved.size() / 2);
  return Convert(interleaved.data(), interleaved.size() / 2, false);
}

int RenderedOutput::Commit() {
  if (status_ != WriteOk) return status_;
  // The resampler still holds the last frames; they must go out before any padding.
  if (converter_ && !Convert(nullptr, 0, true)) return status_;
  // The converted length is fixed in advance: a short tail is padded with silence.
  const std::vector<int16_t> zeros(ChunkFrames * 2, 0);
  while (emitted_ < expected_)
    if (!Emit(zeros.data(), ChunkFrames)) return status_;
  if (choice_.kind == OutputKind::Flac) {
    if (!flac_.Commit()) {
      reason_ = flac_.Error();
      return Fail(WriteIoFailed);
    }
    return WriteOk;
  }
  const int committed = wav_.Commit();
  return committed == WriteOk ? WriteOk : Fail(committed);
}

void RenderedOutput::Abandon() {
  flac_.Abandon();
  wav_.Abandon();
}

std::string RenderedOutput::StatusText() const {
  if (status_ == WriteOk) return "";
  if (choice_.kind == OutputKind::Flac) {
    const base::WriteResult& detail = flac_.Detail();
    if (!detail.ok()) return WriteStatusText(status_, &detail);
    return WriteStatusText(status_) + (reason_.empty() ? "" : "\n" + reason_);
  }
  // The WAV writer knows nothing of a converter failure, so the stored reason goes before its
  // detail.
  if (!reason_.empty()) return WriteStatusText(status_) + "\n" + reason_;
  return WriteStatusText(status_, &wav_.Detail());
}

}  // namespace vesk::audio
