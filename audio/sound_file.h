// Reading and writing the audio formats beyond the program's own WAV through libsndfile: WAV of
// any depth (extensible, RF64), AIFF/AIFC, FLAC, Ogg Vorbis, Opus and CAF at any rate. All I/O
// goes through libsndfile's virtual I/O, over a file read piece by piece or over bytes in
// memory (the fuzzer's), and the encoder writes through the atomic writer. libsndfile's codes
// and words stay in sound_file.cpp; callers see the program's types and a reason string.
//
// Threads: any thread; one object belongs to the thread that uses it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/atomic_file.h"

namespace vesk::audio {

// What a source holds, in the program's terms.
struct SourceInfo {
  int64_t frames = 0;   // frames per channel as the file states them
  int sampleRate = 0;
  int channels = 0;
  int bits = 0;         // 8, 16, 24, 32 or 64 for PCM and float; 0 for lossy codecs
  bool floating = false;
  const char* codec = "";  // "" for PCM and float; "Vorbis", "Opus", "FLAC" is PCM
  // Where the surround channels of a 5.1 layout lie (-1: not a 5.1 layout). The LFE channel,
  // when present, is left out of the downmix.
  int left = 0, right = 1, center = -1, surroundLeft = -1, surroundRight = -1;
  bool fiveOne() const { return center >= 0 && surroundLeft >= 0 && surroundRight >= 0; }
};

// A decoder reading interleaved float frames (full scale ±1.0).
class SoundSource {
 public:
  SoundSource();
  ~SoundSource();
  SoundSource(const SoundSource&) = delete;
  SoundSource& operator=(const SoundSource&) = delete;

  // Opens the file at `path` (UTF-8). false with libsndfile's reason in `error`.
  bool OpenFile(const std::string& path, std::string& error);
  // Opens `bytes`, which must outlive the source.
  bool OpenMemory(std::span<const uint8_t> bytes, std::string& error);
  const SourceInfo& Info() const;
  // Reads up to `frames` frames into `out` (frames × channels floats). Returns the frames
  // read, 0 at the end; -1 after a read error (reason in `error`).
  int64_t Read(float* out, int64_t frames, std::string& error);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Encoded output formats of the export and the tools.
enum class OutputKind { Wav, Flac };

// A FLAC file of 16-bit stereo written as the data arrive, through the atomic writer: nothing
// appears under the target name unless Commit succeeds.
class FlacWriter {
 public:
  FlacWriter();
  ~FlacWriter();
  FlacWriter(const FlacWriter&) = delete;
  FlacWriter& operator=(const FlacWriter&) = delete;

  // Creates the temporary file beside `path` and starts the stream. false with the failed
  // step in Detail() (a file system failure) or a reason in Error() (the encoder's).
  bool Open(const std::string& path, int sampleRate);
  // Appends interleaved stereo frames (left first). false once anything failed.
  bool Write(std::span<const int16_t> interleaved);
  // Finishes the stream and renames it over the target.
  bool Commit();
  void Abandon();
  const base::WriteResult& Detail() const;
  const std::string& Error() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vesk::audio
