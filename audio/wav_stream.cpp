/*
 * Streams a 16-bit WAV file as separate left and right frames without loading it whole. Open
 * checks the header, finds the samples and stores their offset, the frame size and the frame
 * counts. Read turns a frame range into a file position from those values, so it needs an Open
 * that returned 1. The descriptor stays open until the destructor.
 */
#include "audio/wav_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "audio/audio_load.h"
#include "audio/convert_load.h"
#include "audio/wav_reader.h"
#include "location/message.h"

namespace vesk::audio {

namespace {

constexpr size_t HeaderBytes = 1 << 20;  // the part searched for the "data" tag, as on open

// Repeats pread until n bytes have arrived or the file ends, so a result below n means end of
// file, and -1 an error.
ssize_t ReadAt(int fd, void* p, size_t n, uint64_t offset) {
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd, static_cast<uint8_t*>(p) + done, n - done,
                              static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(done);
}

uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

WavFrameStream::~WavFrameStream() {
  if (fd_ >= 0) ::close(fd_);
}

int WavFrameStream::Open(const std::string& path) {
  if (IsMp3Path(path) || ChooseReaderForFile(path) != Reader::Wav) return -1;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const auto fileSize = static_cast<uint64_t>(st.st_size);
  std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(fileSize, HeaderBytes)));
  if (ReadAt(fd_, head.data(), head.size(), 0) != static_cast<ssize_t>(head.size())) return -1;
  // In the plain 44-byte header the tag sits at byte 36 and its length at byte 40; extra chunks
  // push both further, hence the bytewise search.
  size_t tag = 36;
  while (tag + 8 <= head.size() && std::memcmp(head.data() + tag, "data", 4) != 0) ++tag;
  // Short, damaged or with its samples far in: the general reader says what it says.
  if (tag + 8 > head.size() && fileSize > head.size()) return -1;

  WaveFormat format = InitialLoadFormat();
  size_t offset = 0, cut = 0;
  if (CheckWavHeader(head, format, offset, cut) != 1) return 0;
  // A length beyond the end of the file is cut: 1000 claimed in a 544-byte file with samples at 44
  // gives 500.
  const uint64_t size = std::min<uint64_t>(U32(head.data() + tag + 4), fileSize - offset);
  if (size == 0) {
    ShowMessage(WavEmptyText, WavErrorCaption, MessageButtons::Ok, MessageIcon::None);
    return 0;
  }
  const int64_t total = SlotBytesFor(static_cast<int64_t>(size), format.channels);
  if (size > INT32_MAX || total > MaxSlotBytes) {
    ShowMessage(AudioTooLargeText, WavErrorCaption, MessageButtons::Ok, MessageIcon::None);
    return 0;
  }
  channels_ = format.channels;
  // At least one full 16-bit frame, so the division below never meets zero and the copies in Read
  // stay inside their frame.
  blockAlign_ = std::max<size_t>(format.blockAlign, channels_ == 2 ? 4 : 2);
  dataOffset_ = offset;
  dataFrames_ = size / blockAlign_;
  frames_ = static_cast<int32_t>(total / BytesPerFrame);
  return 1;
}

bool WavFrameStream::Read(int32_t first, int32_t count, int16_t* left, int16_t* right) {
  std::fill(left, left + count, int16_t{0});
  std::fill(right, right + count, int16_t{0});
  if (first < 0 || static_cast<uint64_t>(first) >= dataFrames_) return true;
  // Only frames backed by data are read; the rest keep the zeros from above. With 1000 data
  // frames, first 900 and count 256, n is 100 and 156 frames stay silent.
  const auto n = static_cast<size_t>(std::min<uint64_t>(count, dataFrames_ - first));
  piece_.resize(n * blockAlign_);
  const ssize_t got = ReadAt(fd_, piece_.data(), piece_.size(), dataOffset_ + first * blockAlign_);
  if (got < 0) return false;
  // A file that shrinks while it is read keeps the frames that were there (zeros after).
  const size_t whole = static_cast<size_t>(got) / blockAlign_;
  for (size_t i = 0; i < whole; ++i) {
    const char* frame = piece_.data() + i * blockAlign_;
    std::memcpy(&left[i], frame, 2);
    std::memcpy(&right[i], channels_ == 2 ? frame + 2 : frame, 2);
  }
  return true;
}

}  // namespace vesk::audio
