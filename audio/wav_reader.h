// Reading and checking WAV files, and storing loaded samples into a slot.
//
// Every audio file reaches a slot through the load buffer and the load format: a reader (this
// one, or the MP3 importer) fills them, StoreSamples splits the interleaved frames into the
// slot's left and right arrays and records the lengths and the source format, and
// ReleaseLoadBuffer empties the buffer again.
//
// The editor works on 44.1 kHz 16-bit linear PCM, mono or stereo. The check walks the RIFF
// chunks after "WAVE" by their sizes (odd sizes padded) and takes the first "fmt " and the
// first "data" chunk, in either order; the RIFF id and size are not looked at.
//
// Threads: GUI thread only for everything that may show a message (ReadWavFile,
// CheckWavHeader, ReadWavImage); StoreSamples and ReleaseLoadBuffer touch only their arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/text.h"
#include "location/model.h"

namespace vesk::audio {

// Sample bytes of the last load: interleaved 16-bit little-endian frames, left sample first
// (or one sample per frame for mono). An empty vector is an empty buffer.
struct LoadBuffer {
  std::vector<uint8_t> data;
};

// The load format as the shell keeps it before anything is loaded.
constexpr WaveFormat InitialLoadFormat() { return WaveFormat{1, 2, 44100, 176400, 4, 16, 0}; }

// Rejection messages, shown with caption WavErrorCaption, OK button, no icon.
inline constexpr base::CatalogText WavErrorCaption{base::TrNoop("File open error")};
inline constexpr base::CatalogText WavNotWaveText{
    base::TrNoop("This file cannot be opened. It is not a WAV file.")};
inline constexpr base::CatalogText WavNotPcmText{
    base::TrNoop("This file cannot be opened. It is not linear PCM.")};
inline constexpr base::CatalogText WavNot44k16Text{
    base::TrNoop("This file cannot be opened. Please convert it to 44.1 kHz, 16 bits.")};
// Files whose chunks cannot be read: no complete "fmt " chunk, or no "data" chunk.
inline constexpr base::CatalogText WavDamagedText{
    base::TrNoop("This file cannot be opened. The file is damaged.")};
// Neither mono nor stereo.
inline constexpr base::CatalogText WavChannelsText{
    base::TrNoop("This file cannot be opened. Please convert it to mono or stereo.")};
// A "data" chunk with no sample bytes.
inline constexpr base::CatalogText WavEmptyText{
    base::TrNoop("This file cannot be opened. It holds no audio data.")};
// Longer than a slot can hold: MaxSlotBytes of 44.1 kHz stereo, 3 h 22 min 53 s (a mono file
// is held as stereo, so the same length).
inline constexpr base::CatalogText AudioTooLargeText{base::TrNoop(
    "This file cannot be opened. It is too long: files of up to 3 h 22 min 53 s can be opened.")};
// The file exists but reading it failed.
inline constexpr base::CatalogText FileReadFailedText{base::TrNoop("Reading the file failed.")};

// Largest stereo-equivalent byte length a slot holds: lengths are int32 frames × 4.
constexpr int64_t MaxSlotBytes = 0x7FFFF000;
static_assert(MaxSlotBytes / 176400 == 3 * 3600 + 22 * 60 + 53, "AudioTooLargeText names it");

// The stereo-equivalent length of byteCount loaded bytes of a file with `channels` channels,
// after rounding to whole 4,096-byte blocks: (2 / channels) × S' (1 counts as mono, anything
// else as stereo).
int64_t SlotBytesFor(int64_t byteCount, int channels);

// Where the first "fmt " and "data" chunks of a WAV image lie (offsets of their bodies). The
// walk stops at the end of the image or at a chunk that reaches past it.
struct WavChunks {
  bool hasFormat = false;
  size_t formatOffset = 0;
  size_t formatSize = 0;  // cut to the bytes present
  bool hasData = false;
  size_t dataOffset = 0;
  uint64_t dataDeclared = 0;  // as its header says; the bytes present may be fewer
};
WavChunks FindWavChunks(std::span<const uint8_t> image);

// Validates a WAV file image. On acceptance returns 1, writes the derived format (format tag,
// channels, samples per second, average bytes per second, block align, bits per sample; extra
// size untouched) into `format`, the offset of the first sample byte into `dataOffset` and the
// sample byte count, cut to the bytes present in the image, into `dataSize`. On rejection shows
// its message (caption WavErrorCaption) and returns -4; `format` and the outputs are unchanged.
int CheckWavHeader(std::span<const uint8_t> image, WaveFormat& format, size_t& dataOffset,
                   size_t& dataSize);

// The reader over an image already in memory: CheckWavHeader, then the sample bytes into
// `buffer` (replacing what it held). Returns the sample byte count (> 0), or 0 after a
// rejection message; on 0 neither `format` nor `buffer` changed.
int32_t ReadWavImage(std::span<const uint8_t> image, WaveFormat& format, LoadBuffer& buffer);

// Reads the file at `path` (UTF-8) whole and runs ReadWavImage on it. When the file cannot be
// opened at all (missing, not a regular file, no permission) no message is shown: the buffer
// becomes `silenceBytes` zero bytes, the format stays as it was, and silenceBytes is returned
// (pass the current slot's `bytes`; this lets a project whose audio has gone open with
// silence of the stored length); *cannotOpen, when given, then becomes true. Returns 0 after
// a rejection.
int32_t ReadWavFile(const std::string& path, WaveFormat& format, LoadBuffer& buffer,
                    int32_t silenceBytes, bool* cannotOpen = nullptr);

// Frees the buffer's data.
void ReleaseLoadBuffer(LoadBuffer& buffer);

// How StoreSamples records the source format.
enum class StoreMode {
  Open,     // format fields from the load format
  Replace,  // as Open, but `format` is stored with 2 channels and 176,400 bytes per second
  Reopen,   // a project's audio loaded again: channels, sampleRate, bitsPerSample and format
            // stay as the project gave them, and the stored channels decide the length
};

// Stores byteCount bytes of `buffer` (interleaved as `format` says) into `file` and `view`:
// left and right (S' / block align samples each, S' = byteCount rounded up to 4,096, zero
// past the loaded frames), bytes, frames, the source format fields (see StoreMode), and the
// view of a newly loaded file (whole file visible, cursor 0, dirty). Sets occupied = 1 and
// releases the buffer. Path, name and curves are the caller's (SetFilePath, CreateDefaultLocation
// or FitLocationToLength); so is resetting the output device before the arrays change.
// byteCount 0 releases left and right and changes nothing else. Returns 1 when stored, 0 for
// byteCount 0 or a length beyond MaxSlotBytes (then nothing is changed).
int StoreSamples(AudioFile& file, ViewState& view, LoadBuffer& buffer, const WaveFormat& format,
                 int32_t byteCount, StoreMode mode = StoreMode::Open);

// The stored-file fields of a slot whose arrays now hold slotBytes (a multiple of 4,096): bytes,
// frames, the source format fields as `mode` says, occupied = 1, and the view of a newly loaded
// file. What every WAV loader does once the samples are in place.
void DescribeStoredFile(AudioFile& file, ViewState& view, const WaveFormat& format,
                        int64_t slotBytes, StoreMode mode);

// The view of a newly loaded file of `bytes`: all of it visible, cursor at 0, no selection,
// dirty.
void ShowNewFile(ViewState& view, int32_t bytes);

}  // namespace vesk::audio
