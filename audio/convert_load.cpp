/*
 * Picks the reader for a file from its first bytes and turns what the WAV reader does not take
 * into 16-bit left and right arrays at 44.1 kHz. LoadConvertedFile and LoadConvertedPcm each wrap
 * their source in a pull function and hand it to Convert. ConvertToEditorFormat then pulls blocks,
 * mixes them down, changes the rate and quantizes into a separate ConvertedAudio. Store swaps the
 * finished arrays into the slot as the last step, so a failure before that leaves the old audio in
 * place.
 */
#include "audio/convert_load.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/rate_convert.h"
#include "audio/wav_reader.h"
#include "location/message.h"

namespace vesk::audio {

namespace {

constexpr int64_t BlockFrames = 8192;  // source frames read at a time
constexpr float CenterGain = 0.70710678f;

// Little-endian, as WAV fields are; the bounds are not checked here, so off + 1 must lie inside b.
uint16_t U16(std::span<const uint8_t> b, size_t off) {
  return static_cast<uint16_t>(b[off] | (b[off + 1] << 8));
}

uint32_t U32(std::span<const uint8_t> b, size_t off) {
  return static_cast<uint32_t>(b[off]) | (static_cast<uint32_t>(b[off + 1]) << 8) |
         (static_cast<uint32_t>(b[off + 2]) << 16) | (static_cast<uint32_t>(b[off + 3]) << 24);
}

// A head too short to hold the tag counts as no match, so callers can probe any offset without
// checking the size first.
bool Starts(std::span<const uint8_t> head, size_t at, const char* magic) {
  const size_t n = std::strlen(magic);
  return head.size() >= at + n && std::memcmp(head.data() + at, magic, n) == 0;
}

// The samples need dither when they carry more than 16 bits or were computed (a rate change
// or a surround mix); 8- and 16-bit PCM copied as it is comes out exact.
bool NeedsDither(const SourceInfo& info) {
  // Layouts above two channels that are not 5.1 merely have two channels picked out, which
  // computes nothing, so their 16-bit samples stay exact without noise.
  return info.sampleRate != SampleRate || info.floating || *info.codec != '\0' ||
         info.bits > 16 || info.bits == 0 || (info.channels > 2 && info.fiveOne());
}

std::string RateKhz(int rate) {
  char text[32];
  // %g drops trailing zeros: 48000 gives "48", 44100 gives "44.1" and 22050 gives "22.05".
  std::snprintf(text, sizeof text, "%g", rate / 1000.0);
  return text;
}

void Refuse(const std::string& text) {
  ShowMessage(text, WavErrorCaption, MessageButtons::Ok, MessageIcon::None);
}

// The lengths StoreSamples gives `frames` frames of `channels`-channel 16-bit data: the slot's
// stereo-equivalent bytes and the samples per array. -1 when the slot cannot hold them.
struct SlotSize {
  int64_t bytes = 0, samples = 0;
};
// lengthChannels can differ from channels when a project is reopened: the slot's byte length
// follows the project's channel count, the data size the file's own.
SlotSize SizeFor(int64_t frames, int channels, int lengthChannels) {
  const int64_t data = frames * 2 * channels;
  SlotSize s;
  s.bytes = SlotBytesFor(data, lengthChannels);
  if (s.bytes > MaxSlotBytes || frames > MaxSlotBytes) return {-1, -1};
  // The larger of the two lengths, so the arrays cover both the data itself and the length that
  // bytes claims.
  s.samples = std::max(SlotBytesFor(data, 2) / (2 * channels), s.bytes / BytesPerFrame);
  return s;
}

int Store(AudioFile& file, ViewState& view, ConvertedAudio& audio, ConvertStore mode) {
  const int lengthChannels = mode == ConvertStore::Reopen ? file.channels : audio.channels;
  const SlotSize size = SizeFor(audio.frames, audio.channels, lengthChannels);
  if (size.bytes < 0) {
    Refuse(AudioTooLargeText);
    return 0;
  }
  // Fills with silence from the last converted frame up to the slot's length.
  audio.left.resize(static_cast<size_t>(size.samples), 0);
  audio.right.resize(static_cast<size_t>(size.samples), 0);
  file.left.swap(audio.left);
  file.right.swap(audio.right);
  // After the swaps audio holds the slot's previous samples; swapping with an empty temporary
  // gives their memory back now, which clear() need not do.
  std::vector<int16_t>().swap(audio.left);
  std::vector<int16_t>().swap(audio.right);
  // The editor's data as a 44.1 kHz 16-bit WAV of the same channels would describe them:
  // what a binaural info file stores, so that older readers are not misled.
  const auto ch = static_cast<uint16_t>(audio.channels);
  // For stereo this is 176400 bytes per second and 4 bytes per frame, for mono 88200 and 2.
  const WaveFormat editorFormat{1, ch, 44100, 44100u * 2 * ch, static_cast<uint16_t>(2 * ch), 16, 0};
  DescribeStoredFile(file, view, editorFormat, size.bytes,
                     mode == ConvertStore::Reopen    ? StoreMode::Reopen
                     : mode == ConvertStore::Replace ? StoreMode::Replace
                                                     : StoreMode::Open);
  file.sourceFormat = audio.sourceFormat;
  return 1;
}

// Shows a message for each way it can fail and returns 0; *note is written only after the slot has
// been filled.
int Convert(AudioFile& file, ViewState& view, const SourceInfo& info, const FramePull& pull,
            ConvertStore mode, const std::string& path, std::string* note) {
  const int lengthChannels = mode == ConvertStore::Reopen ? file.channels : EditorChannels(info);
  ConvertedAudio audio;
  std::string error;
  const int done = ConvertToEditorFormat(
      info, pull,
      [&](int64_t frames) { return SizeFor(frames, EditorChannels(info), lengthChannels).samples; },
      audio, error);
  if (done < 0) {
    Refuse(AudioTooLargeText);
    return 0;
  }
  if (done == 0) {
    Refuse(std::string(SoundFileRefusedText) + "\n" + path + "\n" + error);
    return 0;
  }
  if (audio.frames == 0) {
    Refuse(WavEmptyText);
    return 0;
  }
  if (!Store(file, view, audio, mode)) return 0;
  if (note) *note = audio.note;
  return 1;
}

}  // namespace

// Steps the generator once and returns a value from 0 up to but not including 1. A state of zero
// would stay zero and give no noise, so the seed must not be 0.
float TpdfDither::Uniform() {
  // xorshift64*: fast, and the same sequence on every machine.
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  // The shift keeps the top 24 bits, as many as a float holds exactly, and the factor is 1/2^24.
  return static_cast<float>((state_ * 0x2545F4914F6CDD1Dull) >> 40) * (1.0f / 16777216.0f);
}

int16_t TpdfDither::Quantize(float sample) {
  // The difference of two uniform values has a triangular spread between -1 and 1: a sample of 0.5
  // scales to 16384 and comes out as 16383, 16384 or 16385.
  const float noise = Uniform() - Uniform();
  const float v = std::floor(sample * 32768.0f + noise + 0.5f);
  if (std::isnan(v)) return 0;  // a float file may hold anything
  // Full scale 1.0 scales to 32768, one more than int16_t holds, so clamping must precede the
  // cast. The NaN test comes earlier because clamp would let a NaN through.
  return static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
}

// Samples that began as 16-bit integers return unchanged: -3/32768 scales to -3, adding 0.5 gives
// -2.5, and floor gives -3 again.
int16_t RoundTo16(float sample) {
  const float v = std::floor(sample * 32768.0f + 0.5f);
  if (std::isnan(v)) return 0;
  return static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
}

int EditorChannels(const SourceInfo& info) { return info.channels == 1 ? 1 : 2; }

void DownmixFrames(const SourceInfo& info, const float* in, size_t frames, float* out) {
  const size_t ch = static_cast<size_t>(info.channels);
  if (ch <= 2) {
    std::copy(in, in + frames * ch, out);
    return;
  }
  const auto l = static_cast<size_t>(info.left), r = static_cast<size_t>(info.right);
  if (info.fiveOne()) {
    const auto c = static_cast<size_t>(info.center);
    const auto ls = static_cast<size_t>(info.surroundLeft);
    const auto rs = static_cast<size_t>(info.surroundRight);
    for (size_t i = 0; i < frames; ++i) {
      const float* f = in + i * ch;
      // The sum can reach about 2.41 when all three channels are at full scale; it is not limited
      // here but clipped when quantized.
      out[2 * i] = f[l] + CenterGain * f[c] + CenterGain * f[ls];
      out[2 * i + 1] = f[r] + CenterGain * f[c] + CenterGain * f[rs];
    }
    return;
  }
  for (size_t i = 0; i < frames; ++i) {
    out[2 * i] = in[i * ch + l];
    out[2 * i + 1] = in[i * ch + r];
  }
}

Reader ChooseReader(std::span<const uint8_t> head) {
  if (Starts(head, 8, "WAVE")) {
    // The format chunk's fields, found by walking the chunks as the WAV reader does; a format
    // the head does not reach (behind the data) or too short a file is the WAV reader's to
    // judge.
    const WavChunks chunks = FindWavChunks(head);
    if (!chunks.hasFormat || chunks.formatSize < 16) return Reader::Wav;
    const size_t f = chunks.formatOffset;
    const uint16_t tag = U16(head, f), channels = U16(head, f + 2);
    const uint32_t rate = U32(head, f + 4), byteRate = U32(head, f + 8);
    // No channels is no file of any kind: the WAV reader's mono-or-stereo message says so.
    if (channels == 0) return Reader::Wav;
    // The depth comes from the byte rate, not from the header's own bits field: 176400 / 44100 / 2
    // * 8 is 16, and 264600 at the same rate and channels gives 24.
    const uint32_t bits = rate != 0 && channels != 0 ? byteRate / rate / channels * 8 : 0;
    // Only format tag 1 passes, so a WAV with the extensible tag is converted even if it holds
    // 44.1 kHz 16-bit samples.
    if (tag == 1 && rate == 44100 && (bits & 0xFFFF) == 16 && channels <= 2) return Reader::Wav;
    return Reader::Convert;
  }
  if (Starts(head, 0, "fLaC") || Starts(head, 0, "OggS") || Starts(head, 0, "caff") ||
      (Starts(head, 0, "FORM") && (Starts(head, 8, "AIFF") || Starts(head, 8, "AIFC"))))
    return Reader::Convert;
  if (Starts(head, 4, "ftyp")) return Reader::M4a;
  return Reader::Wav;
}

Reader ChooseReaderForFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Reader::Wav;  // the WAV reader says what is wrong (or gives silence)
  uint8_t head[4096];
  ssize_t got = 0;
  do {
    // Fewer than 4096 bytes is fine, since ChooseReader gets the count actually read.
    got = ::pread(fd, head, sizeof head, 0);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got <= 0) return Reader::Wav;
  return ChooseReader(std::span<const uint8_t>(head, static_cast<size_t>(got)));
}

int ConvertToEditorFormat(const SourceInfo& info, const FramePull& pull,
                          const std::function<int64_t(int64_t frames)>& samplesFor,
                          ConvertedAudio& out, std::string& error) {
  if (info.channels <= 0 || info.sampleRate <= 0) {
    error = "no audio channels";
    return 0;
  }
  const int ch = EditorChannels(info);
  const bool resample = info.sampleRate != SampleRate;
  const bool dither = NeedsDither(info);
  // The length the file states, converted: the arrays are sized once, and the output is cut
  // or padded to it so that the duration is kept.
  const bool known = info.frames > 0 && info.frames < (int64_t{1} << 40);
  const int64_t expected = known ? ConvertedFrames(info.frames, info.sampleRate, SampleRate) : -1;
  if (known) {
    // Asking before the first pull refuses a file that is too long without decoding any of it.
    const int64_t samples = samplesFor(expected);
    if (samples < 0) return -1;
    out.left.reserve(static_cast<size_t>(samples));
    out.right.reserve(static_cast<size_t>(samples));
  }

  RateConverter converter;
  if (resample && !converter.Open(info.sampleRate, SampleRate, ch, error)) return 0;
  std::vector<float> in(static_cast<size_t>(BlockFrames * info.channels));
  std::vector<float> mixed(static_cast<size_t>(BlockFrames * ch));
  const size_t outCapacity = static_cast<size_t>(BlockFrames) * 2 + 64;  // 8 kHz → 44.1 is 5.5×
  std::vector<float> converted(outCapacity * static_cast<size_t>(ch));
  TpdfDither ditherer;
  int64_t produced = 0;
  auto emit = [&](const float* frames, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (expected >= 0 && produced >= expected) return;
      // Without a stated length no size was checked beforehand, so this bounds how far the arrays
      // can grow.
      if (!known && produced >= MaxSlotBytes / BytesPerFrame) return;
      const float* f = frames + i * static_cast<size_t>(ch);
      int16_t l = 0, r = 0;
      if (dither) {
        l = ditherer.Quantize(f[0]);
        // Mono copies the left value; a second Quantize call would draw other noise and make the
        // two sides differ.
        r = ch == 2 ? ditherer.Quantize(f[1]) : l;
      } else {
        l = RoundTo16(f[0]);
        r = ch == 2 ? RoundTo16(f[1]) : l;
      }
      out.left.push_back(l);
      out.right.push_back(r);
      ++produced;
    }
  };
  auto drain = [&](const float* src, size_t n) {
    // Feeds n mixed frames (nullptr: the end) through the converter until it has taken them.
    size_t offset = 0;
    // One block can need several passes: 8192 frames at 8 kHz become about 45158, while converted
    // holds 16448.
    for (;;) {
      size_t used = 0, done = 0;
      if (!converter.Process(src ? src + offset * static_cast<size_t>(ch) : nullptr, n - offset,
                             &used, converted.data(), outCapacity, &done, error))
        return false;
      emit(converted.data(), done);
      offset += used;
      // A completely filled output may mean more is waiting, so input is finished only when all is
      // taken and room was left over. At the end of the stream it goes on until nothing more comes
      // out.
      if (src ? offset >= n && done < outCapacity : done == 0) return true;
    }
  };

  for (;;) {
    const int64_t got = pull(in.data(), BlockFrames, error);
    if (got < 0) return 0;
    if (got == 0) break;
    // Not-a-number and infinite samples of a float file would spread through the rate
    // converter's filter: they count as silence.
    if (info.floating)
      for (size_t i = 0; i < static_cast<size_t>(got * info.channels); ++i)
        if (!std::isfinite(in[i])) in[i] = 0.0f;
    DownmixFrames(info, in.data(), static_cast<size_t>(got), mixed.data());
    if (resample) {
      if (!drain(mixed.data(), static_cast<size_t>(got))) return 0;
    } else {
      emit(mixed.data(), static_cast<size_t>(got));
    }
    if (expected >= 0 && produced >= expected) break;
  }
  // The converter's filter holds back the last frames until it is told the input has ended; emit
  // drops what goes past the expected length.
  if (resample && !drain(nullptr, 0)) return 0;
  if (!known && samplesFor(produced) < 0) return -1;

  // A source that ends early still reports the full expected length, which Store pads with
  // silence. One that gave nothing stays at 0, so that Convert can call it empty.
  out.frames = expected >= 0 && produced > 0 ? expected : produced;
  out.channels = ch;
  out.converted = resample || dither || info.channels > 2 || info.bits < 16;
  out.sourceFormat = out.converted ? SourceFormatText(info) : std::string();
  out.note = ConversionNote(info);
  return 1;
}

std::string SourceFormatText(const SourceInfo& info) {
  std::string text = std::to_string(info.sampleRate) + "Hz,";
  if (*info.codec != '\0') return text + info.codec;
  text += std::to_string(info.bits) + "bit";
  if (info.floating) text += " float";
  return text;
}

// Joins up to two parts: 48 kHz 24-bit 5.1 gives "converted from 48 kHz 24-bit; 5.1 mixed down to
// stereo", while a 44.1 kHz 16-bit PCM file with four channels gives only the channel part.
std::string ConversionNote(const SourceInfo& info) {
  std::string note;
  if (info.sampleRate != SampleRate || NeedsDither(info) || info.bits < 16) {
    note = "converted from " + RateKhz(info.sampleRate) + " kHz ";
    if (*info.codec != '\0')
      note += info.codec;
    else
      note += std::to_string(info.bits) + "-bit" + (info.floating ? " float" : "");
  }
  if (info.channels > 2) {
    if (!note.empty()) note += "; ";
    note += info.fiveOne() ? "5.1 mixed down to stereo"
                           : "the first two of " + std::to_string(info.channels) + " channels";
  }
  return note;
}

int LoadConvertedFile(AudioFile& file, ViewState& view, const std::string& path,
                      ConvertStore mode, std::string* note) {
  SoundSource source;
  std::string error;
  if (!source.OpenFile(path, error)) {
    Refuse(std::string(SoundFileRefusedText) + "\n" + path + "\n" + error);
    return 0;
  }
  return Convert(file, view, source.Info(),
                 [&](float* out, int64_t n, std::string& e) { return source.Read(out, n, e); },
                 mode, path, note);
}

int LoadConvertedPcm(AudioFile& file, ViewState& view, std::vector<uint8_t>& pcm, int rate,
                     int channels, ConvertStore mode, const std::string& path,
                     std::string* note) {
  SourceInfo info;
  info.sampleRate = rate;
  info.channels = channels;
  info.bits = 16;
  // An incomplete last frame is dropped by the division. The max avoids dividing by zero; a
  // channel count of 0 is then refused by ConvertToEditorFormat.
  info.frames = static_cast<int64_t>(pcm.size()) / (2 * std::max(channels, 1));
  int64_t at = 0;
  const int result = Convert(
      file, view, info,
      [&](float* out, int64_t n, std::string&) {
        // Once at reaches info.frames this is 0, which tells the conversion that the source has
        // ended.
        const int64_t count = std::min(n, info.frames - at);
        const size_t values = static_cast<size_t>(count * channels);
        const uint8_t* src = pcm.data() + at * 2 * channels;
        for (size_t i = 0; i < values; ++i) {
          int16_t s = 0;
          std::memcpy(&s, src + 2 * i, 2);
          // Inverse of the 32768 scale used when quantizing, so unresampled mono or stereo samples
          // survive the round trip.
          out[i] = static_cast<float>(s) * (1.0f / 32768.0f);
        }
        at += count;
        return count;
      },
      mode, path, note);
  // The memory is freed whether the conversion succeeded or not, so the caller cannot use pcm
  // again.
  std::vector<uint8_t>().swap(pcm);
  return result;
}

}  // namespace vesk::audio
