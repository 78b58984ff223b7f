#include "audio/wav_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vesk::audio {
namespace {

static_assert(std::endian::native == std::endian::little,
              "16-bit samples are written as they lie in memory");

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// A temporary file in the target's folder (rename is only atomic within one file system),
// created exclusively so that no other file is ever overwritten by it.
int CreateTemporary(const std::string& path, std::string& tmpPath) {
  static std::atomic<unsigned> counter{0};
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp", static_cast<long>(::getpid()),
                  counter.fetch_add(1));
    tmpPath = folder + "." + base + suffix;
    const int fd = ::open(tmpPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
  }
  return -1;
}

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

// The data must be on disk before the name points at it, or a crash could leave an empty
// file where the old one was. Closes fd; removes the temporary file unless it was renamed.
int FinishReplacing(int fd, bool ok, const std::string& tmpPath, const std::string& path) {
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(tmpPath.c_str(), path.c_str()) == 0) return WriteOk;
  ::unlink(tmpPath.c_str());
  return WriteIoFailed;
}

// Writes the header, then whatever `body` writes, into a temporary file and renames it over
// `path`.
template <typename Body>
int WriteReplacing(const std::string& path, const WaveFormat& format, uint64_t dataBytes,
                   Body body) {
  uint8_t header[44];
  if (path.empty() || !MakeHeader(header, format, dataBytes)) return WriteBadInput;
  std::string tmpPath;
  const int fd = CreateTemporary(path, tmpPath);
  if (fd < 0) return WriteCreateFailed;
  const bool ok = WriteAll(fd, header, sizeof header) && body(fd);
  return FinishReplacing(fd, ok, tmpPath, path);
}

constexpr size_t StreamBufferBytes = 1 << 20;

}  // namespace

std::string WriteStatusText(int status) {
  switch (status) {
    case WriteOk:
      return {};
    case WriteCreateFailed:
      return "ファイルを作成できませんでした。";
    case WriteBadInput:
      return "書き出すデータが正しくありません。";
    default:
      return "ファイルの書き込みに失敗しました。";
  }
}

int WriteWavData(const std::string& path, const WaveFormat& format,
                 std::span<const uint8_t> data) {
  return WriteReplacing(path, format, data.size(),
                        [&](int fd) { return WriteAll(fd, data.data(), data.size()); });
}

int WriteWavFile(const std::string& path, const AudioFile& slot,
                 std::span<const int16_t> exportBuffer) {
  if (slot.bytes < 0 || exportBuffer.size() * 2 < static_cast<size_t>(slot.bytes))
    return WriteBadInput;
  return WriteWavData(path, slot.format,
                      std::span(reinterpret_cast<const uint8_t*>(exportBuffer.data()),
                                static_cast<size_t>(slot.bytes)));
}

int WriteWavFileSplit(const std::string& path, std::span<const int16_t> left,
                      std::span<const int16_t> right) {
  if (left.size() != right.size()) return WriteBadInput;
  const uint64_t frames = left.size();
  return WriteReplacing(path, OutputFormat(), frames * 4, [&](int fd) {
    // Interleave in chunks so a long file needs no second copy of itself.
    constexpr size_t ChunkFrames = 16384;
    std::vector<int16_t> chunk(ChunkFrames * 2);
    for (size_t start = 0; start < frames; start += ChunkFrames) {
      const size_t n = std::min<size_t>(ChunkFrames, frames - start);
      for (size_t i = 0; i < n; ++i) {
        chunk[2 * i] = left[start + i];
        chunk[2 * i + 1] = right[start + i];
      }
      if (!WriteAll(fd, reinterpret_cast<const uint8_t*>(chunk.data()), n * 4)) return false;
    }
    return true;
  });
}

WavStreamWriter::~WavStreamWriter() { Abandon(); }

int WavStreamWriter::Open(const std::string& path, const WaveFormat& format,
                          uint64_t dataBytes) {
  Abandon();
  uint8_t header[44];
  if (path.empty() || !MakeHeader(header, format, dataBytes)) return status_ = WriteBadInput;
  fd_ = CreateTemporary(path, tmpPath_);
  if (fd_ < 0) return status_ = WriteCreateFailed;
  path_ = path;
  expected_ = dataBytes;
  received_ = 0;
  buffer_.resize(StreamBufferBytes);
  std::memcpy(buffer_.data(), header, sizeof header);
  buffered_ = sizeof header;
  return status_ = WriteOk;
}

bool WavStreamWriter::Flush() {
  if (buffered_ > 0 && !WriteAll(fd_, buffer_.data(), buffered_)) status_ = WriteIoFailed;
  buffered_ = 0;
  return status_ == WriteOk;
}

bool WavStreamWriter::Write(std::span<const uint8_t> data) {
  if (fd_ < 0 || status_ != WriteOk) return false;
  if (data.size() > expected_ - received_) {
    status_ = WriteBadInput;
    return false;
  }
  received_ += data.size();
  while (!data.empty()) {
    const size_t n = std::min(data.size(), buffer_.size() - buffered_);
    std::memcpy(buffer_.data() + buffered_, data.data(), n);
    buffered_ += n;
    data = data.subspan(n);
    if (buffered_ == buffer_.size() && !Flush()) return false;
  }
  return true;
}

int WavStreamWriter::Commit() {
  if (fd_ < 0) return status_ == WriteOk ? WriteCreateFailed : status_;
  if (status_ == WriteOk && received_ != expected_) status_ = WriteBadInput;
  const bool ok = status_ == WriteOk && Flush();
  const int result = FinishReplacing(fd_, ok, tmpPath_, path_);
  fd_ = -1;
  if (status_ == WriteOk) status_ = result;
  std::vector<uint8_t>().swap(buffer_);
  return status_;
}

void WavStreamWriter::Abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(tmpPath_.c_str());
    fd_ = -1;
  }
  std::vector<uint8_t>().swap(buffer_);
  buffered_ = 0;
}

}  // namespace vesk::audio
