// The rendered output written as it is rendered, in the format the user chose: WAV or FLAC, at
// 44.1 kHz (the render itself) or 48 kHz (the render converted by libsoxr and dithered back to
// 16 bits). WAV at 44.1 kHz is exactly the program's own WAV export. Everything goes through
// the atomic writer: nothing appears under the target name unless Commit succeeds.
//
// Threads: any thread; one object belongs to the thread that uses it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "audio/sound_file.h"
#include "audio/wav_writer.h"

namespace vesk::audio {

struct OutputChoice {
  OutputKind kind = OutputKind::Wav;
  int sampleRate = 44100;  // 44100 or 48000
};

// The choice a tool's output name implies: ".flac" (any case) is FLAC, anything else WAV.
OutputKind OutputKindForPath(const std::string& path);

class RenderedOutput {
 public:
  RenderedOutput();
  ~RenderedOutput();
  RenderedOutput(const RenderedOutput&) = delete;
  RenderedOutput& operator=(const RenderedOutput&) = delete;

  // Starts a file of `frames` 44.1 kHz stereo frames (converted: the same length in time,
  // rounded to a whole frame). WriteOk or a writer's failure.
  int Open(const std::string& path, OutputChoice choice, uint64_t frames);
  // Appends interleaved 44.1 kHz stereo frames (left first). false once anything failed.
  bool Write(std::span<const int16_t> interleaved);
  // After all frames: the converter's tail, then the file renamed over the target.
  int Commit();
  void Abandon();
  int Status() const { return status_; }
  // A message for the failure, as WriteStatusText gives one; "" when none.
  std::string StatusText() const;

 private:
  bool Emit(const int16_t* frames, size_t count);
  bool Convert(const int16_t* in, size_t frames, bool flush);
  int Fail(int status);

  OutputChoice choice_;
  WavStreamWriter wav_;
  FlacWriter flac_;
  struct Converter;
  std::unique_ptr<Converter> converter_;
  uint64_t expected_ = 0, emitted_ = 0;
  int status_ = WriteOk;
  std::string reason_;
};

}  // namespace vesk::audio
