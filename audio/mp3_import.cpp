// The one place that talks to libmpg123: its handles and codes stay in this file and become
// the program's own status and messages.
#include "audio/mp3_import.h"

#include <mpg123.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "audio/file_image.h"
#include "location/message.h"

namespace vesk::audio {
namespace {

// Layer III bit rates in kbit/s by index; 0 for the free-format and the invalid index.
constexpr int BitRatesMpeg1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
constexpr int BitRatesMpeg2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
constexpr uint32_t RatesMpeg1[3] = {44100, 48000, 32000};
constexpr uint32_t RatesMpeg2[3] = {22050, 24000, 16000};

void Warn(const char* text) {
  ShowMessage(text, "", MessageButtons::Ok, MessageIcon::Warning);
}

struct HandleCloser {
  void operator()(mpg123_handle* h) const {
    mpg123_close(h);
    mpg123_delete(h);
  }
};

}  // namespace

int ParseMp3FrameHeader(std::span<const uint8_t, 4> header, Mp3Format& out) {
  if (header[0] != 0xFF || (header[1] & 0xE0) != 0xE0) return 0;
  const int versionBits = (header[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5, 1 reserved
  if (versionBits != 3 && versionBits != 2) return 0;
  if (((header[1] >> 1) & 3) != 1) return 0;  // 01 is Layer III
  const int bitRateIndex = header[2] >> 4;
  const int rateIndex = (header[2] >> 2) & 3;
  if (rateIndex == 3) return 0;  // reserved: no rate to decode at
  const int padding = (header[2] >> 1) & 1;
  const int mode = header[3] >> 6;
  const bool mpeg1 = versionBits == 3;

  Mp3Format f;
  f.version = mpeg1 ? 1 : 2;
  f.bitRateKbps = mpeg1 ? BitRatesMpeg1[bitRateIndex] : BitRatesMpeg2[bitRateIndex];
  f.channelMode = mode;
  f.padding = padding;
  f.channels = mode == 3 ? 1 : 2;
  f.samplesPerSec = mpeg1 ? RatesMpeg1[rateIndex] : RatesMpeg2[rateIndex];
  f.avgBytesPerSec = static_cast<uint32_t>(f.bitRateKbps) * 1000 / 8;
  f.flags = padding ? 1 : 2;
  // The MPEG-1 frame length for both versions (an MPEG-2 Layer III frame is half as long):
  // the record only sizes the codec's input blocks.
  f.blockSize = static_cast<uint16_t>(static_cast<uint64_t>(f.bitRateKbps) * 1152000 /
                                          f.samplesPerSec / 8 + padding);
  out = f;
  return 1;
}

size_t SkipId3v2(std::span<const uint8_t> image) {
  if (image.size() < 10 || image[0] != 'I' || image[1] != 'D' || image[2] != '3') return 0;
  // Four 7-bit groups, most significant first; the top bits are ignored as the format wants
  // them clear anyway.
  size_t size = 0;
  for (int i = 6; i < 10; ++i) size = size * 128 + (image[i] & 0x7F);
  return size + 10;
}

int ParseMp3Image(std::span<const uint8_t> image, Mp3Format& format, size_t& dataOffset) {
  const size_t offset = SkipId3v2(image);
  if (offset > image.size() || image.size() - offset < 4) return 0;
  if (!ParseMp3FrameHeader(image.subspan(offset).first<4>(), format)) return 0;
  dataOffset = offset;
  return 1;
}

int ReadMp3File(const std::string& path, Mp3Format& format, std::vector<uint8_t>& data) {
  std::vector<uint8_t> image;
  // Compressed data decode to about eleven times their size; nothing larger fits a slot.
  switch (ReadFileImage(path, image, static_cast<uint64_t>(MaxSlotBytes))) {
    case FileImageResult::Ok:
      break;
    case FileImageResult::TooLarge:
      Warn(AudioTooLargeText);
      return 0;
    case FileImageResult::CannotOpen:
    case FileImageResult::ReadFailed:
      Warn(Mp3OpenFailedText);
      return 0;
  }
  Mp3Format parsed;
  size_t offset = 0;
  if (!ParseMp3Image(image, parsed, offset)) {
    // The user chose this file: saying nothing would look as if the command did not run.
    Warn(Mp3NotMp3Text);
    return 0;
  }
  image.erase(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(offset));
  data.swap(image);
  format = parsed;
  return 1;
}

bool ImplausibleInfoFrame(std::span<const uint8_t> data) {
  // The decoder takes the tag from whichever early frame it syncs on, which need not be the
  // frame the header parse chose: every "Xing" or "Info" near the start counts.
  auto be32 = [&](size_t i) {
    return uint32_t{data[i]} << 24 | uint32_t{data[i + 1]} << 16 | uint32_t{data[i + 2]} << 8 |
           uint32_t{data[i + 3]};
  };
  const size_t scan = std::min<size_t>(data.size(), 8192);
  for (size_t at = 0; at + 12 <= scan; ++at) {
    const auto tag = data.subspan(at, 4);
    if (!std::equal(tag.begin(), tag.end(), "Xing") && !std::equal(tag.begin(), tag.end(), "Info"))
      continue;
    // Flag 1: a frame count follows. No frame is shorter than 24 bytes, so a count beyond
    // that is a lie.
    if ((be32(at + 4) & 1) != 0 && uint64_t{be32(at + 8)} > data.size() / 24 + 1) return true;
  }
  return false;
}

int DecodeMp3(const Mp3Format& format, std::span<const uint8_t> data, WaveFormat& loadFormat,
              std::vector<uint8_t>& out) {
  // A no-op since libmpg123 1.27, needed by older ones; once per process.
  static std::once_flag initOnce;
  std::call_once(initOnce, [] { mpg123_init(); });

  int err = MPG123_OK;
  std::unique_ptr<mpg123_handle, HandleCloser> mh(mpg123_new(nullptr, &err));
  if (!mh) {
    Warn(Mp3StreamFailedText);
    return 0;
  }
  // Output fixed to the first frame's rate and channel count in signed 16 bits; a later frame
  // of another layout is converted by the decoder rather than changing the format mid-file.
  const long rate = static_cast<long>(format.samplesPerSec);
  const int channels = format.channels == 1 ? MPG123_MONO : MPG123_STEREO;
  // libmpg123 spends minutes trimming a stream whose tag claims billions of frames: such a tag
  // is left out, and the frames decode as they are.
  const long flags = MPG123_QUIET | (ImplausibleInfoFrame(data) ? MPG123_IGNORE_INFOFRAME : 0);
  if (mpg123_param(mh.get(), MPG123_ADD_FLAGS, flags, 0) != MPG123_OK ||
      mpg123_format_none(mh.get()) != MPG123_OK ||
      mpg123_format(mh.get(), rate, channels, MPG123_ENC_SIGNED_16) != MPG123_OK ||
      mpg123_open_feed(mh.get()) != MPG123_OK ||
      (!data.empty() && mpg123_feed(mh.get(), data.data(), data.size()) != MPG123_OK)) {
    Warn(Mp3StreamFailedText);
    return 0;
  }

  // Start from an estimate of the decoded size (frames × samples per frame) and grow if the
  // stream holds more.
  const size_t frameBytes = std::max<size_t>(format.blockSize / (format.version == 1 ? 1 : 2), 24);
  const size_t samplesPerFrame = format.version == 1 ? 1152 : 576;
  const size_t bytesPerSample = format.channels == 1 ? 2 : 4;
  std::vector<uint8_t> pcm;
  // Capped for free-format headers, whose frame length says nothing.
  pcm.resize(std::min({(data.size() / frameBytes + 2) * samplesPerFrame * bytesPerSample,
                       data.size() * 16 + 65536, static_cast<size_t>(MaxSlotBytes)}));
  size_t used = 0;
  long outRate = rate;
  int outChannels = format.channels == 1 ? 1 : 2;
  for (;;) {
    if (used == pcm.size()) {
      if (pcm.size() >= static_cast<size_t>(MaxSlotBytes)) {
        Warn(AudioTooLargeText);
        return 0;
      }
      pcm.resize(std::min<size_t>(pcm.size() + pcm.size() / 2 + 65536,
                                  static_cast<size_t>(MaxSlotBytes) + 1));
    }
    size_t done = 0;
    const int rc = mpg123_read(mh.get(), pcm.data() + used, pcm.size() - used, &done);
    used += done;
    if (rc == MPG123_NEW_FORMAT) {
      int encoding = 0;
      if (mpg123_getformat(mh.get(), &outRate, &outChannels, &encoding) != MPG123_OK ||
          encoding != MPG123_ENC_SIGNED_16) {
        Warn(Mp3StreamFailedText);
        return 0;
      }
      continue;
    }
    if (rc == MPG123_OK) {
      if (done == 0 && used < pcm.size()) break;  // no progress: nothing more to decode
      continue;
    }
    if (rc == MPG123_NEED_MORE || rc == MPG123_DONE) break;  // the whole file is decoded
    // A broken stream: keep what decoded before it, as a player would.
    break;
  }
  const size_t frameSize = static_cast<size_t>(outChannels) * 2;
  used -= used % frameSize;
  if (used == 0) {
    Warn(Mp3StreamFailedText);
    return 0;
  }
  if (SlotBytesFor(static_cast<int64_t>(used), outChannels) > MaxSlotBytes) {
    Warn(AudioTooLargeText);
    return 0;
  }
  pcm.resize(used);
  out.swap(pcm);
  loadFormat.formatTag = 1;
  loadFormat.channels = static_cast<uint16_t>(outChannels);
  loadFormat.samplesPerSec = static_cast<uint32_t>(outRate);
  loadFormat.avgBytesPerSec = static_cast<uint32_t>(outRate) * static_cast<uint32_t>(frameSize);
  loadFormat.blockAlign = static_cast<uint16_t>(frameSize);
  loadFormat.bitsPerSample = 16;
  return 1;
}

int32_t ImportMp3(const std::string& path, WaveFormat& loadFormat, LoadBuffer& buffer) {
  Mp3Format format;
  std::vector<uint8_t> data;
  if (!ReadMp3File(path, format, data)) return 0;
  std::vector<uint8_t> pcm;
  if (!DecodeMp3(format, data, loadFormat, pcm)) return 0;
  const auto count = static_cast<int32_t>(pcm.size());
  buffer.data.swap(pcm);
  return count;
}

}  // namespace vesk::audio
