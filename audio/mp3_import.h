// MP3 import: an MPEG-1 or MPEG-2 Layer III file is decoded whole to 16-bit PCM when it is
// opened; from then on it is held like a WAV file (same load buffer, load format and
// StoreSamples step). The program reads the file, skips one ID3v2 tag at its start and parses
// the first frame header itself; the decoding is libmpg123's.
//
// The decoded audio keeps the file's own rate and channel count; the loader converts a file
// of another rate than 44.1 kHz (audio/convert_load.h) instead of taking its frames as
// 44.1 kHz frames.
//
// Threads: GUI thread for ImportMp3, ReadMp3File and DecodeMp3 (they may show a message);
// ParseMp3FrameHeader, SkipId3v2 and ParseMp3Image are pure and safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "audio/wav_reader.h"
#include "location/model.h"

namespace vesk::audio {

// Messages: no caption, warning icon, OK button.
inline constexpr base::CatalogText Mp3OpenFailedText{base::TrNoop("Opening the file failed.")};
inline constexpr base::CatalogText Mp3StreamFailedText{
    base::TrNoop("Opening the conversion stream failed.")};
inline constexpr base::CatalogText Mp3NotMp3Text{
    base::TrNoop("This file cannot be opened. It is not an MP3 file.")};

// The compressed format record built from the first frame header (the MPEG Layer-3 wave
// format layout).
struct Mp3Format {
  uint16_t formatTag = 85;
  uint16_t channels = 2;          // 1 for channel mode 3 (single channel)
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;    // bit rate in kbit/s × 1000 / 8
  uint16_t blockAlign = 1;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 12;
  uint16_t id = 1;
  uint32_t flags = 2;             // 1 padding on, 2 padding off
  uint16_t blockSize = 0;         // MPEG-1 frame length (also used for MPEG-2): see the parser
  uint16_t framesPerBlock = 1;
  uint16_t codecDelay = 1393;
  // Taken from the header beside the record.
  int version = 1;                // 1 MPEG-1, 2 MPEG-2
  int bitRateKbps = 0;            // 0 for the free and the invalid index
  int channelMode = 0;            // 0 stereo, 1 joint, 2 dual, 3 single channel
  int padding = 0;
};

// Parses a frame header (4 bytes). Accepts sync 0xFFE, MPEG-1 or MPEG-2, Layer III and a
// sample-rate index 0..2; rejects MPEG-2.5, reserved versions, other layers and sample-rate
// index 3. Returns 1 and fills `out`, or 0 (out unchanged).
int ParseMp3FrameHeader(std::span<const uint8_t, 4> header, Mp3Format& out);

// Bytes taken by an ID3v2 tag at the start of `image` (its synchsafe size + 10), 0 when the
// image does not begin with "ID3". The result may exceed the image size.
size_t SkipId3v2(std::span<const uint8_t> image);

// Skips the tag and parses the header that must follow it directly (no search for a sync
// word). Returns 1 with the offset of the first frame, or 0 (no message).
int ParseMp3Image(std::span<const uint8_t> image, Mp3Format& format, size_t& dataOffset);

// Reads the file at `path` (UTF-8), skips the tag and parses the first header. On success
// returns 1, `data` holds the bytes from the first frame on. Shows Mp3OpenFailedText and
// returns 0 when the file cannot be opened or read; shows Mp3NotMp3Text and returns 0 when the
// first bytes after the tag are not a Layer III frame header.
int ReadMp3File(const std::string& path, Mp3Format& format, std::vector<uint8_t>& data);

// A Xing/Info tag near the start whose frame count the data cannot hold.
bool ImplausibleInfoFrame(std::span<const uint8_t> data);

// Decodes `data` (from the first frame on) whole to signed 16-bit PCM at the file's rate and
// channel count. On success returns 1, `out` holds exactly the decoded bytes (interleaved,
// native little-endian) and `loadFormat` the PCM format produced (tag 1, channels, rate, byte
// rate, block align, 16 bits; extra size untouched). Shows Mp3StreamFailedText and returns 0
// when the decoder cannot be set up or produces nothing; shows AudioTooLargeText and returns 0
// when the result would not fit a slot. On 0, loadFormat and out are unchanged.
int DecodeMp3(const Mp3Format& format, std::span<const uint8_t> data, WaveFormat& loadFormat,
              std::vector<uint8_t>& out);

// ReadMp3File then DecodeMp3 into `buffer`. Returns the decoded byte count, or 0 on any
// failure (buffer and loadFormat unchanged).
int32_t ImportMp3(const std::string& path, WaveFormat& loadFormat, LoadBuffer& buffer);

}  // namespace vesk::audio
