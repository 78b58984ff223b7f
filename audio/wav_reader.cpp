#include "audio/wav_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "audio/file_image.h"
#include "location/message.h"

namespace vesk::audio {
namespace {

static_assert(std::endian::native == std::endian::little,
              "sample bytes are stored and split as little-endian int16");

uint16_t U16(std::span<const uint8_t> b, size_t off) {
  return static_cast<uint16_t>(b[off] | (b[off + 1] << 8));
}

uint32_t U32(std::span<const uint8_t> b, size_t off) {
  return static_cast<uint32_t>(b[off]) | (static_cast<uint32_t>(b[off + 1]) << 8) |
         (static_cast<uint32_t>(b[off + 2]) << 16) | (static_cast<uint32_t>(b[off + 3]) << 24);
}

int Reject(const char* text) {
  ShowMessage(text, WavErrorCaption, MessageButtons::Ok, MessageIcon::None);
  return -4;
}

// Header check plus the limits of a slot. Returns the sample byte count, or 0 after a
// message; format is written only on success.
int32_t CheckImage(std::span<const uint8_t> image, WaveFormat& format, size_t& dataOffset) {
  size_t size = 0;
  if (CheckWavHeader(image, format, dataOffset, size) != 1) return 0;
  if (size == 0) {
    Reject(WavEmptyText);
    return 0;
  }
  // format now holds 1 or 2 channels.
  if (SlotBytesFor(static_cast<int64_t>(size), format.channels) > MaxSlotBytes) {
    Reject(AudioTooLargeText);
    return 0;
  }
  return static_cast<int32_t>(size);
}

}  // namespace

int64_t SlotBytesFor(int64_t byteCount, int channels) {
  const int64_t rounded = (byteCount + BlockBytes - 1) / BlockBytes * BlockBytes;
  return channels == 1 ? 2 * rounded : rounded;
}

WavChunks FindWavChunks(std::span<const uint8_t> image) {
  WavChunks found;
  // Chunks follow "WAVE" at 12, each an id, a size and its body, padded to an even length. The
  // RIFF size is not trusted (writers that stream leave it 0 or wrong); the image's end is.
  uint64_t at = 12;
  while (at + 8 <= image.size() && !(found.hasFormat && found.hasData)) {
    const size_t pos = static_cast<size_t>(at);
    const uint32_t size = U32(image, pos + 4);
    const size_t body = pos + 8;
    const uint64_t present = image.size() - body;
    if (!found.hasFormat && std::memcmp(image.data() + pos, "fmt ", 4) == 0) {
      found.hasFormat = true;
      found.formatOffset = body;
      found.formatSize = static_cast<size_t>(std::min<uint64_t>(size, present));
    } else if (!found.hasData && std::memcmp(image.data() + pos, "data", 4) == 0) {
      found.hasData = true;
      found.dataOffset = body;
      found.dataDeclared = size;
    }
    at = body + uint64_t{size} + (size & 1u);
  }
  return found;
}

int CheckWavHeader(std::span<const uint8_t> image, WaveFormat& format, size_t& dataOffset,
                   size_t& dataSize) {
  if (image.size() < 12 || std::memcmp(image.data() + 8, "WAVE", 4) != 0)
    return Reject(WavNotWaveText);
  // The chunks are walked by their sizes, so bytes that only look like a "data" tag (in the
  // format chunk's extra bytes, in a LIST chunk's text) are never taken for the samples.
  const WavChunks chunks = FindWavChunks(image);
  if (!chunks.hasFormat || chunks.formatSize < 16 || !chunks.hasData) return Reject(WavDamagedText);
  const size_t fmt = chunks.formatOffset;
  if (U16(image, fmt) != 1) return Reject(WavNotPcmText);

  const uint16_t channels = U16(image, fmt + 2);
  const uint32_t samplesPerSec = U32(image, fmt + 4);
  const uint32_t avgBytesPerSec = U32(image, fmt + 8);
  // Before the rate check: bits per sample are derived per channel, so without channels the
  // file would be told to convert to 16 bit.
  if (channels != 1 && channels != 2) return Reject(WavChannelsText);

  const size_t offset = chunks.dataOffset;
  const size_t size = static_cast<size_t>(
      std::min<uint64_t>(chunks.dataDeclared, image.size() - offset));

  // Bits per sample come from the byte rate, not from the header's own field, so a header
  // that says 8 bits over 16-bit data still loads. Kept to 16 bits like the field.
  uint16_t bits = 0;
  if (samplesPerSec != 0)
    bits = static_cast<uint16_t>(avgBytesPerSec / samplesPerSec / channels * 8u);
  const uint16_t blockAlign = static_cast<uint16_t>(uint32_t{bits} * channels / 8);
  if (samplesPerSec != 44100 || bits != 16) return Reject(WavNot44k16Text);

  format.formatTag = 1;
  format.channels = channels;
  format.samplesPerSec = samplesPerSec;
  format.avgBytesPerSec = avgBytesPerSec;
  format.blockAlign = blockAlign;
  format.bitsPerSample = bits;
  dataOffset = offset;
  dataSize = size;
  return 1;
}

int32_t ReadWavImage(std::span<const uint8_t> image, WaveFormat& format, LoadBuffer& buffer) {
  WaveFormat checked = format;
  size_t offset = 0;
  const int32_t size = CheckImage(image, checked, offset);
  if (size == 0) return 0;
  buffer.data.assign(image.begin() + static_cast<std::ptrdiff_t>(offset),
                     image.begin() + static_cast<std::ptrdiff_t>(offset) + size);
  format = checked;
  return size;
}

int32_t ReadWavFile(const std::string& path, WaveFormat& format, LoadBuffer& buffer,
                    int32_t silenceBytes, bool* cannotOpen) {
  if (cannotOpen) *cannotOpen = false;
  std::vector<uint8_t> image;
  // Room for the largest stereo data plus any header and trailing chunks worth keeping.
  constexpr uint64_t MaxImageBytes = MaxSlotBytes + (1u << 20);
  switch (ReadFileImage(path, image, MaxImageBytes)) {
    case FileImageResult::Ok:
      break;
    case FileImageResult::CannotOpen:
      if (cannotOpen) *cannotOpen = true;
      buffer.data.assign(static_cast<size_t>(std::max(0, silenceBytes)), 0);
      return std::max(0, silenceBytes);
    case FileImageResult::ReadFailed:
      Reject(FileReadFailedText);
      return 0;
    case FileImageResult::TooLarge:
      Reject(AudioTooLargeText);
      return 0;
  }
  WaveFormat checked = format;
  size_t offset = 0;
  const int32_t size = CheckImage(image, checked, offset);
  if (size == 0) return 0;
  // Move the samples to the front instead of copying into a second block: a long file then
  // needs its size in memory once, not twice.
  image.erase(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(offset));
  image.resize(static_cast<size_t>(size));
  buffer.data.swap(image);
  format = checked;
  return size;
}

void ReleaseLoadBuffer(LoadBuffer& buffer) { std::vector<uint8_t>().swap(buffer.data); }

int StoreSamples(AudioFile& file, ViewState& view, LoadBuffer& buffer, const WaveFormat& format,
                 int32_t byteCount, StoreMode mode) {
  if (byteCount <= 0) {
    std::vector<int16_t>().swap(file.left);
    std::vector<int16_t>().swap(file.right);
    return 0;
  }
  const int lengthChannels = mode == StoreMode::Reopen ? file.channels : format.channels;
  const int64_t total = SlotBytesFor(byteCount, lengthChannels);
  if (total > MaxSlotBytes) return 0;
  const int64_t rounded = SlotBytesFor(byteCount, 2);

  const bool stereo = format.channels == 2;
  // A block align below one frame would read samples twice or divide by zero.
  const int64_t blockAlign = std::max<int64_t>(format.blockAlign, stereo ? 4 : 2);
  const int64_t loaded =
      std::min<int64_t>(byteCount, static_cast<int64_t>(buffer.data.size())) / blockAlign;
  // A reopened project may give a length that the loaded channel layout would not: the arrays
  // never hold fewer samples than the frames the slot claims.
  const int64_t samples = std::max(rounded / blockAlign, total / BytesPerFrame);

  std::vector<int16_t> left(static_cast<size_t>(samples), 0);
  std::vector<int16_t> right(static_cast<size_t>(samples), 0);
  const uint8_t* src = buffer.data.data();
  for (int64_t i = 0; i < loaded; ++i) {
    const uint8_t* frame = src + i * blockAlign;
    int16_t l = 0;
    std::memcpy(&l, frame, 2);
    int16_t r = l;
    if (stereo) std::memcpy(&r, frame + 2, 2);
    left[static_cast<size_t>(i)] = l;
    right[static_cast<size_t>(i)] = r;
  }
  file.left.swap(left);
  file.right.swap(right);
  ReleaseLoadBuffer(buffer);

  DescribeStoredFile(file, view, format, total, mode);
  return 1;
}

void DescribeStoredFile(AudioFile& file, ViewState& view, const WaveFormat& format,
                        int64_t slotBytes, StoreMode mode) {
  file.bytes = static_cast<int32_t>(slotBytes);
  file.frames = static_cast<int32_t>(slotBytes / BytesPerFrame);
  if (mode != StoreMode::Reopen) {
    file.channels = format.channels;
    file.sampleRate = static_cast<int32_t>(format.samplesPerSec);
    file.bitsPerSample = format.bitsPerSample;
    // The extra size is the slot's own: a binaural info file stores it as it was read.
    const uint16_t extra = file.format.extraSize;
    file.format = format;
    file.format.extraSize = extra;
    if (mode == StoreMode::Replace) {
      file.format.channels = 2;
      file.format.avgBytesPerSec = 176400;
    }
  }
  file.occupied = 1;
  ShowNewFile(view, file.bytes);
}

void ShowNewFile(ViewState& view, int32_t bytes) {
  view.totalBytes = bytes;
  view.totalFrames = bytes / BytesPerFrame;
  view.viewStart = view.viewStartBytes = 0;
  view.visibleFrames = view.totalFrames;
  view.visibleBytes = view.totalBytes;
  view.cursor = view.cursorBytes = 0;
  // A selection of the file that held the slot before means nothing for this one.
  view.selecting = 0;
  view.anchor = view.anchorBytes = 0;
  view.selectionEnd = view.selectionEndBytes = 0;
  view.dirty = 1;
}

}  // namespace vesk::audio
