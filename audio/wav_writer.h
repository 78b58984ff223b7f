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
#include <span>
#include <string>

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

}  // namespace vesk::audio
