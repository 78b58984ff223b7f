// Writing WAV files: the canonical 44-byte header (RIFF, "fmt " of 16 bytes, "data") and the
// sample bytes, the form the reader accepts, so the program can open its own exports.
//
// The file goes through the atomic writer (base/atomic_file.h), so a failed or killed export
// never leaves a half-written file under the target name and an existing file is either
// replaced whole or kept. Each writer can hand back the failed step and the system's reason.
//
// Threads: any thread; the writers touch only their arguments and the file system.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "location/model.h"

namespace vesk::audio {

// Results of the writers.
constexpr int WriteOk = 1;
constexpr int WriteCreateFailed = -1;  // no temporary file could be made beside the target
constexpr int WriteIoFailed = -2;      // writing, flushing or renaming into place failed
constexpr int WriteBadInput = -3;      // buffer shorter than the length, or the length is too
                                       // large for a WAV file

// A message for a failed write (UTF-8, Japanese like the program's other messages), empty
// for WriteOk. With the writer's detail it names the failed step and the system's reason
// (a full disk says so).
std::string WriteStatusText(int status, const base::WriteResult* detail = nullptr);

// The program's output format: PCM, 2 channels, 44,100 Hz, 176,400 bytes/s, block align 4,
// 16 bits.
constexpr WaveFormat OutputFormat() { return WaveFormat{1, 2, 44100, 176400, 4, 16, 0}; }

// Writes the header with `format` (its first 16 bytes) and the bytes of `data` (L =
// data.size(), RIFF size L + 36) to `path` (UTF-8), replacing any existing file.
int WriteWavData(const std::string& path, const WaveFormat& format,
                 std::span<const uint8_t> data, base::WriteResult* detail = nullptr);

// The export: the slot's `format` and its `bytes` as the data length, taken from the
// interleaved 16-bit stereo export buffer (at least bytes / 2 samples, left first).
int WriteWavFile(const std::string& path, const AudioFile& slot,
                 std::span<const int16_t> exportBuffer, base::WriteResult* detail = nullptr);

// Split stereo: interleaves left and right (equal lengths, frames = left.size()) into a file
// of OutputFormat() with data length frames × 4.
int WriteWavFileSplit(const std::string& path, std::span<const int16_t> left,
                      std::span<const int16_t> right, base::WriteResult* detail = nullptr);

// A WAV file written as its data arrives (the export writes each block as it is rendered,
// instead of holding the whole output): the header first, for a data length known in
// advance, then the bytes, through the atomic writer like the writers above. Nothing appears
// under the target name unless Commit succeeds; an unfinished writer removes its temporary
// file when destroyed or abandoned. One thread at a time.
class WavStreamWriter {
 public:
  WavStreamWriter() = default;
  WavStreamWriter(const WavStreamWriter&) = delete;
  WavStreamWriter& operator=(const WavStreamWriter&) = delete;
  ~WavStreamWriter();

  // Creates the temporary file beside `path` (UTF-8) and writes the header of a file of
  // `format` with dataBytes of data. Returns WriteOk or a failure (nothing is left behind).
  int Open(const std::string& path, const WaveFormat& format, uint64_t dataBytes);
  // Appends data; false once anything failed (Status() says what). Buffered: the file is
  // written in pieces of a megabyte.
  bool Write(std::span<const uint8_t> data);
  // After exactly dataBytes: flushes, syncs and renames the file over the target. Returns
  // WriteOk, or a failure after which the target is as it was.
  int Commit();
  // Removes the temporary file; the target is as it was.
  void Abandon();
  int Status() const { return status_; }
  // The atomic writer's failed step and reason, for WriteStatusText.
  const base::WriteResult& Detail() const { return detail_; }

 private:
  bool Flush();
  int Fail(const base::WriteResult& result);

  std::unique_ptr<base::AtomicFile> file_;
  base::WriteResult detail_;
  uint64_t expected_ = 0, received_ = 0;
  std::vector<uint8_t> buffer_;
  size_t buffered_ = 0;
  int status_ = WriteOk;
};

}  // namespace vesk::audio
