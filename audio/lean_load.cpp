#include "audio/lean_load.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "audio/audio_load.h"
#include "audio/convert_load.h"
#include "audio/wav_reader.h"
#include "location/message.h"

namespace vesk::audio {

namespace {

constexpr size_t HeaderBytes = 1 << 20;  // the part searched for the "data" tag
constexpr size_t PieceBytes = 1 << 20;   // samples read at a time

class File {
 public:
  explicit File(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  int fd() const { return fd_; }

  // Reads up to n bytes at offset; the count read, or -1.
  ssize_t ReadAt(uint8_t* p, size_t n, uint64_t offset) const {
    size_t done = 0;
    while (done < n) {
      const ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return -1;
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(done);
  }

 private:
  int fd_;
};

// n zeros. The pages are faulted in first by several threads at once where the system can
// (in a virtual machine one thread's page faults over a long file cost more than reading it).
std::vector<int16_t> ZeroedSamples(size_t n) {
  std::vector<int16_t> v;
  v.reserve(n);
#ifdef MADV_POPULATE_WRITE
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<uintptr_t>(v.data());
  const uintptr_t begin = (first + page - 1) / page * page;
  const uintptr_t end = (first + n * sizeof(int16_t)) / page * page;
  constexpr uintptr_t Share = uintptr_t{16} << 20;
  if (end > begin + Share) {
    std::vector<std::thread> threads;
    for (uintptr_t at = begin; at < end; at += Share) {
      const uintptr_t stop = std::min(end, at + Share);
      auto populate = [at, stop] {
        ::madvise(reinterpret_cast<void*>(at), stop - at, MADV_POPULATE_WRITE);  // a hint
      };
      try {
        threads.emplace_back(populate);
      } catch (const std::system_error&) {
        populate();
      }
    }
    for (std::thread& t : threads) t.join();
  }
#endif
  v.resize(n);
  return v;
}

}  // namespace

int LoadAudioFileLean(AppState& app, int slot, const std::string& path, LoadState* state) {
  auto general = [&] {
    return state ? LoadAudioFile(app, slot, path, *state, LoadMode::Open)
                 : LoadAudioFile(app, slot, path, LoadMode::Open);
  };
  if (state) state->note.clear();
  if (slot < 0 || slot >= FileSlotCount || IsMp3Path(path)) return general();
  AudioFile& file = app.files[static_cast<size_t>(slot)];
  ViewState& view = app.views[static_cast<size_t>(slot)];
  if (file.occupied != 0 || !file.left.empty()) return general();
  // Files to convert stream into the slot through the conversion.
  if (ChooseReaderForFile(path) != Reader::Wav) return general();

  File in(path);
  struct stat st {};
  if (in.fd() < 0 || ::fstat(in.fd(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) <= 2 * HeaderBytes)
    return general();
  const uint64_t fileSize = static_cast<uint64_t>(st.st_size);

  std::vector<uint8_t> head(HeaderBytes);
  if (in.ReadAt(head.data(), head.size(), 0) != static_cast<ssize_t>(head.size()))
    return general();
  // The chunks the general reader takes ("fmt " and "data") must both start in this part.
  const WavChunks chunks = FindWavChunks(head);
  if (!chunks.hasFormat || chunks.formatSize < 16 || !chunks.hasData) return general();

  // The header checks and their messages are the general reader's; the data size it sees is
  // cut to this part, so it is taken from the chunk header and the file's size instead.
  WaveFormat format = InitialLoadFormat();
  size_t offset = 0, cut = 0;
  if (CheckWavHeader(head, format, offset, cut) != 1) return 0;
  const uint64_t size = std::min<uint64_t>(chunks.dataDeclared, fileSize - offset);
  if (size == 0) {
    ShowMessage(WavEmptyText, WavErrorCaption, MessageButtons::Ok, MessageIcon::None);
    return LoadFailed;
  }
  if (size > INT32_MAX || SlotBytesFor(static_cast<int64_t>(size), format.channels) > MaxSlotBytes) {
    ShowMessage(AudioTooLargeText, WavErrorCaption, MessageButtons::Ok, MessageIcon::None);
    return LoadFailed;
  }
  std::vector<uint8_t>().swap(head);

  // Sized, zeroed and described as StoreSamples does for an opened file (the unit test compares
  // every field with the general loader's), but with arrays whose pages come in as huge pages:
  // in a virtual machine the 4 KB page faults of a long file cost more than reading it.
  const AudioFile emptyFile = file;
  const ViewState emptyView = view;
  const int64_t total = SlotBytesFor(static_cast<int64_t>(size), format.channels);
  const int64_t rounded = SlotBytesFor(static_cast<int64_t>(size), 2);
  const int64_t align = std::max<int64_t>(format.blockAlign, format.channels == 2 ? 4 : 2);
  const auto samples = static_cast<size_t>(std::max(rounded / align, total / BytesPerFrame));
  file.left = ZeroedSamples(samples);
  file.right = ZeroedSamples(samples);
  DescribeStoredFile(file, view, format, total, StoreMode::Open);
  file.sourceFormat.clear();

  const size_t blockAlign = std::max<size_t>(format.blockAlign, format.channels == 2 ? 4 : 2);
  const bool stereo = format.channels == 2;
  const uint64_t frames = size / blockAlign;
  const size_t pieceFrames = PieceBytes / blockAlign;
  const uint64_t pieces = (frames + pieceFrames - 1) / pieceFrames;
  // Several readers, each on its own share of the pieces: reading and splitting a long file
  // is memory-bound work that one core does at a fraction of the machine's bandwidth.
  const unsigned readers = static_cast<unsigned>(
      std::clamp<uint64_t>(std::min<uint64_t>(std::thread::hardware_concurrency(), pieces), 1, 8));
  std::atomic<bool> failed{false};
  auto read = [&](unsigned reader) {
    std::vector<uint8_t> piece(pieceFrames * blockAlign);
    const uint64_t from = pieces * reader / readers, to = pieces * (reader + 1) / readers;
    for (uint64_t p = from; p < to && !failed; ++p) {
      const uint64_t first = p * pieceFrames;
      const size_t n = static_cast<size_t>(std::min<uint64_t>(pieceFrames, frames - first));
      const ssize_t got = in.ReadAt(piece.data(), n * blockAlign, offset + first * blockAlign);
      if (got < 0) {
        failed = true;
        return;
      }
      // A file that shrinks while it is read keeps the frames that were there (zeros after).
      const size_t whole = static_cast<size_t>(got) / blockAlign;
      int16_t* left = file.left.data() + first;
      int16_t* right = file.right.data() + first;
      for (size_t i = 0; i < whole; ++i) {
        const uint8_t* frame = piece.data() + i * blockAlign;
        std::memcpy(&left[i], frame, 2);
        std::memcpy(&right[i], stereo ? frame + 2 : frame, 2);
      }
      if (whole < n) return;
    }
  };
  {
    std::vector<std::thread> others;
    for (unsigned r = 1; r < readers; ++r) others.emplace_back(read, r);
    read(0);
    for (std::thread& t : others) t.join();
  }
  if (failed) {
    // The slot goes back to what it was: empty.
    file = emptyFile;
    view = emptyView;
    ShowMessage(FileReadFailedText, WavErrorCaption, MessageButtons::Ok, MessageIcon::None);
    return LoadFailed;
  }

  SetFilePath(file, path);
  CreateDefaultLocation(view, file.location.points, file.location.blocks, slot);
  file.minDistance = 1.0;
  return LoadOk;
}

}  // namespace vesk::audio
