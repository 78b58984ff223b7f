/*
 * Builds a 44-byte WAV header and sends it with the sample bytes through base::AtomicFile, whose
 * Commit renames the temporary file to the target. The one-shot writers share WriteReplacing,
 * which runs the whole sequence in one call. WavStreamWriter spreads it over Open, Write and
 * Commit, gathering bytes in a buffer and holding the caller to the data length given to Open,
 * because the header already states it. Both routes turn the file's WriteResult into a status
 * code.
 */
#include "audio/wav_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "base/text.h"

namespace vesk::audio {
namespace {

// WriteWavFile and the chunks of WriteWavFileSplit pass int16_t memory straight to the file, while
// WAV samples are little-endian.
static_assert(std::endian::native == std::endian::little,
              "16-bit samples are written as they lie in memory");

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The RIFF size leaves out its own first 8 bytes, so it is the data plus the other 36 header
// bytes: 176400 bytes of data give 176436. That sum must fit the 32-bit field.
bool MakeHeader(uint8_t (&header)[44], const WaveFormat& format, uint64_t dataBytes) {
  if (dataBytes + 36 > 0xFFFFFFFFull) return false;
  std::memcpy(header, "RIFF", 4);
  Put32(header + 4, static_cast<uint32_t>(dataBytes + 36));
  std::memcpy(header + 8, "WAVE", 4);
  std::memcpy(header + 12, "fmt ", 4);
  Put32(header + 16, 16);
  Put16(header + 20, format.formatTag);
  Put16(header + 22, format.channels);
  Put32(header + 24, format.samplesPerSec);
  Put32(header + 28, format.avgBytesPerSec);
  Put16(header + 32, format.blockAlign);
  Put16(header + 34, format.bitsPerSample);
  std::memcpy(header + 36, "data", 4);
  Put32(header + 40, static_cast<uint32_t>(dataBytes));
  return true;
}

int StatusOf(const base::WriteResult& result) {
  if (result.ok()) return WriteOk;
  return result.failed == base::WriteStep::Create ? WriteCreateFailed : WriteIoFailed;
}

// Writes the header, then whatever `body` writes, through the atomic writer, so the target is
// either the old file or the whole new one.
template <typename Body>
int WriteReplacing(const std::string& path, const WaveFormat& format, uint64_t dataBytes,
                   base::WriteResult* detail, Body body) {
  if (detail) *detail = {};
  uint8_t header[44];
  if (path.empty() || !MakeHeader(header, format, dataBytes)) return WriteBadInput;

  base::AtomicFile file(path);
  // The result of `body` can be ignored: the file keeps its first failure, and Commit then returns
  // it instead of renaming.
  if (file.Open() && file.Write(header, sizeof header)) body(file);
  const base::WriteResult result = file.Commit();
  if (detail) *detail = result;
  return StatusOf(result);
}

constexpr size_t StreamBufferBytes = 1 << 20;

}  // namespace

std::string WriteStatusText(int status, const base::WriteResult* detail) {
  if (status != WriteOk && status != WriteBadInput && detail && !detail->ok())
    return detail->Reason();
  switch (status) {
    case WriteOk:
      return {};
    case WriteCreateFailed:
      return base::Tr("The file could not be created.");
    case WriteBadInput:
      return base::Tr("The data to write is not valid.");
    default:
      return base::Tr("Writing the file failed.");
  }
}

int WriteWavData(const std::string& path, const WaveFormat& format,
                 std::span<const uint8_t> data, base::WriteResult* detail) {
  return WriteReplacing(path, format, data.size(), detail,
                        [&](base::AtomicFile& file) { return file.Write(data); });
}

int WriteWavFile(const std::string& path, const AudioFile& slot,
                 std::span<const int16_t> exportBuffer, base::WriteResult* detail) {
  if (detail) *detail = {};
  // The buffer may be longer than needed, not shorter: 400 bytes take 200 samples, and only those
  // are written.
  if (slot.bytes < 0 || exportBuffer.size() * 2 < static_cast<size_t>(slot.bytes))
    return WriteBadInput;
  return WriteWavData(path, slot.format,
                      std::span(reinterpret_cast<const uint8_t*>(exportBuffer.data()),
                                static_cast<size_t>(slot.bytes)),
                      detail);
}

int WriteWavFileSplit(const std::string& path, std::span<const int16_t> left,
                      std::span<const int16_t> right, base::WriteResult* detail) {
  if (detail) *detail = {};
  if (left.size() != right.size()) return WriteBadInput;
  const uint64_t frames = left.size();
  return WriteReplacing(path, OutputFormat(), frames * 4, detail, [&](base::AtomicFile& file) {
    // Interleave in chunks so a long file needs no second copy of itself.
    constexpr size_t ChunkFrames = 16384;
    std::vector<int16_t> chunk(ChunkFrames * 2);
    // 40000 frames go out as 16384, 16384 and 7232.
    for (size_t start = 0; start < frames; start += ChunkFrames) {
      const size_t n = std::min<size_t>(ChunkFrames, frames - start);
      for (size_t i = 0; i < n; ++i) {
        chunk[2 * i] = left[start + i];
        chunk[2 * i + 1] = right[start + i];
      }
      if (!file.Write(chunk.data(), n * 4)) return false;
    }
    return true;
  });
}

WavStreamWriter::~WavStreamWriter() { Abandon(); }

// Status and detail are taken before the reset, since `result` may belong to the file being
// destroyed.
int WavStreamWriter::Fail(const base::WriteResult& result) {
  detail_ = result;
  status_ = StatusOf(result);
  file_.reset();  // an uncommitted file removes its temporary file
  return status_;
}

int WavStreamWriter::Open(const std::string& path, const WaveFormat& format,
                          uint64_t dataBytes) {
  Abandon();
  detail_ = {};
  uint8_t header[44];
  if (path.empty() || !MakeHeader(header, format, dataBytes)) return status_ = WriteBadInput;
  file_ = std::make_unique<base::AtomicFile>(path);
  if (!file_->Open()) return Fail(file_->result());
  expected_ = dataBytes;
  received_ = 0;
  buffer_.resize(StreamBufferBytes);
  std::memcpy(buffer_.data(), header, sizeof header);
  // The header waits in the buffer with the first data, but expected_ and received_ count data
  // bytes only.
  buffered_ = sizeof header;
  return status_ = WriteOk;
}

// On failure Fail has already dropped file_, so callers must return without touching it.
bool WavStreamWriter::Flush() {
  const bool ok = buffered_ == 0 || file_->Write(buffer_.data(), buffered_);
  buffered_ = 0;
  if (!ok) Fail(file_->result());
  return ok;
}

bool WavStreamWriter::Write(std::span<const uint8_t> data) {
  if (!file_ || status_ != WriteOk) return false;
  // received_ never exceeds expected_, so the subtraction cannot wrap. With 900 of 1000 bytes
  // received, a piece of 101 is refused whole and ends the file.
  if (data.size() > expected_ - received_) {
    Abandon();
    status_ = WriteBadInput;
    return false;
  }
  received_ += data.size();
  while (!data.empty()) {
    // A full buffer is flushed at once below, so there is room on each pass and n is never zero.
    const size_t n = std::min(data.size(), buffer_.size() - buffered_);
    std::memcpy(buffer_.data() + buffered_, data.data(), n);
    buffered_ += n;
    data = data.subspan(n);
    if (buffered_ == buffer_.size() && !Flush()) return false;
  }
  return true;
}

int WavStreamWriter::Commit() {
  // An earlier failure is reported again; WriteOk without a file means none is open.
  if (!file_) return status_ == WriteOk ? WriteCreateFailed : status_;
  if (received_ != expected_) {
    Abandon();
    return status_ = WriteBadInput;
  }
  if (!Flush()) return status_;
  const base::WriteResult result = file_->Commit();
  std::vector<uint8_t>().swap(buffer_);
  if (!result.ok()) return Fail(result);
  file_.reset();
  return status_ = WriteOk;
}

// Leaves status_ alone, so callers set it afterwards. The swap releases the buffer's memory, which
// clear() would keep.
void WavStreamWriter::Abandon() {
  if (file_) file_->Abandon();
  file_.reset();
  std::vector<uint8_t>().swap(buffer_);
  buffered_ = 0;
}

}  // namespace vesk::audio
