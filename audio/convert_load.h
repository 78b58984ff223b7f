// Files of other rates, depths, channel counts and formats, converted on the way in to the
// editor's 44.1 kHz 16-bit mono or stereo: read through libsndfile (or decoded by the MP3
// importer), more than two channels mixed to stereo, other rates converted by libsoxr, deeper
// or float samples reduced to 16 bits with TPDF dither of a fixed seed (the same file always
// gives the same samples). Everything streams block by block straight into the slot's arrays.
//
// The program's own kind of file, a 44.1 kHz 16-bit PCM WAV, never comes here: ChooseReader
// sends it to the WAV reader, whose loads and messages stay as they are.
//
// Threads: GUI thread or a tool's main thread (messages may be shown).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "audio/sound_file.h"
#include "base/text.h"
#include "location/model.h"

namespace vesk::audio {

// Caption WavErrorCaption, OK, no icon.
inline constexpr base::CatalogText M4aRefusedText{
    base::TrNoop("This file cannot be opened. The M4A (AAC) format is not supported.")};
// What libsndfile cannot read: the file and libsndfile's reason follow.
inline constexpr base::CatalogLabel SoundFileRefusedText{
    base::TrNoop("This file cannot be opened.")};

// Dither of ±1 LSB triangular noise before the reduction to 16 bits.
class TpdfDither {
 public:
  static constexpr uint64_t Seed = 0x5645534B44495448ull;
  explicit TpdfDither(uint64_t seed = Seed) : state_(seed) {}
  // Full scale ±1.0 to 16 bits (clipped to -32768..32767).
  int16_t Quantize(float sample);

 private:
  float Uniform();
  uint64_t state_;
};

// Rounds to 16 bits without dither (sources that are 16 bits or fewer already).
int16_t RoundTo16(float sample);

// Output channels of a source: 1 for mono, else 2.
int EditorChannels(const SourceInfo& info);
// Mixes `frames` frames of info.channels floats into EditorChannels floats each: mono and
// stereo as they are; 5.1 as L + 0.707 C + 0.707 Ls, R + 0.707 C + 0.707 Rs (LFE dropped);
// any other layout keeps its first two channels.
void DownmixFrames(const SourceInfo& info, const float* in, size_t frames, float* out);

// Which reader a file goes to.
enum class Reader {
  Wav,      // the program's WAV reader (44.1 kHz 16-bit PCM, and what it refuses with its
            // own messages: not a WAV file, damaged, empty, a file that cannot be opened)
  Convert,  // libsndfile and the conversion
  M4a,      // refused with M4aRefusedText
};
// Decides by the first bytes of the file (not its name; MP3 is chosen by name before this).
Reader ChooseReader(std::span<const uint8_t> head);
Reader ChooseReaderForFile(const std::string& path);

// The converted samples and what they were.
struct ConvertedAudio {
  std::vector<int16_t> left, right;  // frames samples each, zero beyond the loaded frames
  int64_t frames = 0;                // frames produced (44.1 kHz)
  int channels = 2;                  // 1 or 2
  bool converted = false;            // rate, depth or channels changed
  std::string sourceFormat;          // "48000Hz,24bit" (the file info's left side), or ""
  std::string note;                  // the status bar's "converted from 48 kHz 24-bit", or ""
};

// Pulls up to n frames of info.channels floats; frames read, 0 at the end, -1 on failure.
using FramePull = std::function<int64_t(float* out, int64_t n, std::string& error)>;

// Converts the frames `pull` gives into `out`. `samplesFor` maps the produced frame count to
// the size of the arrays (at least that count); -1 refuses the length (too long). Returns 1,
// 0 with a reason in `error`, or -1 when samplesFor refused.
int ConvertToEditorFormat(const SourceInfo& info, const FramePull& pull,
                          const std::function<int64_t(int64_t frames)>& samplesFor,
                          ConvertedAudio& out, std::string& error);

// "48000Hz,24bit", "44100Hz,32bit float", "48000Hz,Opus".
std::string SourceFormatText(const SourceInfo& info);
// "converted from 48 kHz 24-bit" (with the channel change when there is one), or "".
std::string ConversionNote(const SourceInfo& info);

// How StoreConverted records the source (see StoreMode in wav_reader.h).
enum class ConvertStore { Open, Replace, Reopen };

// Reads `path` through libsndfile and converts it into file/view as StoreSamples would store
// the same data read from a 44.1 kHz 16-bit WAV file (lengths, format fields, view). Shows a
// message naming the file and libsndfile's reason, or AudioTooLargeText, and returns 0 with
// file and view unchanged on failure; 1 on success, with *note set (may be empty).
int LoadConvertedFile(AudioFile& file, ViewState& view, const std::string& path,
                      ConvertStore mode, std::string* note);

// The same for 16-bit PCM already decoded from `path` (an MP3 at another rate): `pcm`
// interleaved, at `rate` with `channels` channels; released once it is converted.
int LoadConvertedPcm(AudioFile& file, ViewState& view, std::vector<uint8_t>& pcm, int rate,
                     int channels, ConvertStore mode, const std::string& path, std::string* note);

}  // namespace vesk::audio
