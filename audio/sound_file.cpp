// The one place that talks to libsndfile: its handles, format codes and error numbers stay in
// this file and become SourceInfo, a reason string and the program's write results.
#include "audio/sound_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace vesk::audio {

namespace {

// Bytes the virtual I/O callbacks read from: a file by descriptor, or memory.
struct ByteInput {
  // Selects the source: below 0 the bytes come from memory, otherwise from this descriptor, which
  // Impl closes.
  int fd = -1;
  std::span<const uint8_t> memory;
  int64_t size = 0;
  // The read position is kept here for both sources; the descriptor's own offset is not used.
  int64_t position = 0;
};

sf_count_t InputLength(void* user) { return static_cast<ByteInput*>(user)->size; }

sf_count_t InputSeek(sf_count_t offset, int whence, void* user) {
  auto* in = static_cast<ByteInput*>(user);
  int64_t to = offset;
  if (whence == SEEK_CUR) to += in->position;
  if (whence == SEEK_END) to += in->size;
  // A refused seek leaves the position where it was.
  if (to < 0) return -1;
  in->position = to;  // past the end is allowed, as with a file; reads there return 0
  return to;
}

sf_count_t InputRead(void* out, sf_count_t count, void* user) {
  auto* in = static_cast<ByteInput*>(user);
  if (count <= 0 || in->position >= in->size) return 0;
  // Cuts the request at the end: with size 100 and position 90, a count of 32 becomes 10. The
  // memory copy below relies on this to stay inside the span.
  const int64_t n = std::min<int64_t>(count, in->size - in->position);
  if (in->fd < 0) {
    std::memcpy(out, in->memory.data() + in->position, static_cast<size_t>(n));
    in->position += n;
    return n;
  }
  int64_t done = 0;
  // pread may deliver less than asked, so the loop goes on until n bytes are there.
  while (done < n) {
    const ssize_t r = ::pread(in->fd, static_cast<uint8_t*>(out) + done,
                              static_cast<size_t>(n - done), static_cast<off_t>(in->position + done));
    if (r < 0 && errno == EINTR) continue;
    // An error and an early end of the file look the same to the caller: a short count of the
    // bytes read so far.
    if (r <= 0) break;
    done += r;
  }
  in->position += done;
  return done;
}

sf_count_t NoWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t InputTell(void* user) { return static_cast<ByteInput*>(user)->position; }

// Only the subtype is looked at, not the container, so FLAC is reported as PCM with its bit depth.
// For compressed codecs bits keeps its initial 0.
void Describe(int format, SourceInfo& info) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      info.bits = 8;
      break;
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ALAC_16:
      info.bits = 16;
      break;
    case SF_FORMAT_ALAC_20:
      info.bits = 20;
      break;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_ALAC_24:
      info.bits = 24;
      break;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32:
      info.bits = 32;
      break;
    case SF_FORMAT_FLOAT:
      info.bits = 32;
      info.floating = true;
      break;
    case SF_FORMAT_DOUBLE:
      info.bits = 64;
      info.floating = true;
      break;
    case SF_FORMAT_VORBIS:
      info.codec = "Vorbis";
      break;
    case SF_FORMAT_OPUS:
      info.codec = "Opus";
      break;
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III:
      info.codec = "MPEG";
      break;
    case SF_FORMAT_ULAW:
      info.codec = "u-law";
      break;
    case SF_FORMAT_ALAW:
      info.codec = "A-law";
      break;
    default:
      info.codec = "ADPCM";  // the remaining codecs are all compressed forms of PCM
      break;
  }
}

// The 5.1 positions from the file's channel map, or the WAV order (L R C LFE Ls Rs) for a
// six-channel file that has none.
void FindLayout(SNDFILE* sf, SourceInfo& info) {
  // One or two channels need no search: the default indexes 0 and 1 stand.
  if (info.channels < 3) return;
  std::vector<int> map(static_cast<size_t>(info.channels), 0);
  const bool mapped =
      sf_command(sf, SFC_GET_CHANNEL_MAP_INFO, map.data(),
                 static_cast<int>(map.size() * sizeof(int))) == SF_TRUE;
  if (!mapped) {
    // Left and right already default to 0 and 1, and index 3, the LFE, is passed over.
    if (info.channels == 6) {
      info.center = 2;
      info.surroundLeft = 4;
      info.surroundRight = 5;
    }
    return;
  }
  int l = -1, r = -1, c = -1, ls = -1, rs = -1;
  for (int i = 0; i < info.channels; ++i) {
    switch (map[static_cast<size_t>(i)]) {
      case SF_CHANNEL_MAP_LEFT: case SF_CHANNEL_MAP_FRONT_LEFT: l = i; break;
      case SF_CHANNEL_MAP_RIGHT: case SF_CHANNEL_MAP_FRONT_RIGHT: r = i; break;
      case SF_CHANNEL_MAP_CENTER: case SF_CHANNEL_MAP_FRONT_CENTER: c = i; break;
      // The first rear or side channel found is the surround one; a later one of the same side
      // does not replace it.
      case SF_CHANNEL_MAP_REAR_LEFT: case SF_CHANNEL_MAP_SIDE_LEFT: if (ls < 0) ls = i; break;
      case SF_CHANNEL_MAP_REAR_RIGHT: case SF_CHANNEL_MAP_SIDE_RIGHT: if (rs < 0) rs = i; break;
      default: break;
    }
  }
  // Left and right are taken only as a pair, in any layout of three or more channels. A map of
  // left, centre, right, rear left, rear right, LFE gives left 0 and right 2 here, then centre 1
  // and surrounds 3 and 4 below.
  if (l >= 0 && r >= 0) {
    info.left = l;
    info.right = r;
  }
  // All five positions and exactly six channels are required; otherwise center and the surrounds
  // stay -1 and fiveOne() is false.
  if (l >= 0 && r >= 0 && c >= 0 && ls >= 0 && rs >= 0 && info.channels == 6) {
    info.center = c;
    info.surroundLeft = ls;
    info.surroundRight = rs;
  }
}

// With a null handle libsndfile gives the reason for the last failed open, which is how both Open
// methods use it.
std::string Reason(SNDFILE* sf) {
  const char* text = sf_strerror(sf);
  return text && *text ? text : "unknown error";
}

}  // namespace

struct SoundSource::Impl {
  ByteInput input;
  SNDFILE* sf = nullptr;
  SourceInfo info;

  ~Impl() {
    // The decoder goes first because its callbacks read through input; only then is the descriptor
    // closed.
    if (sf) sf_close(sf);
    if (input.fd >= 0) ::close(input.fd);
  }

  bool Open(std::string& error) {
    SF_VIRTUAL_IO io{InputLength, InputSeek, InputRead, NoWrite, InputTell};
    SF_INFO sfinfo{};
    // The handle keeps the address of input, so the Impl must not move while it is open. Holding
    // it by unique_ptr ensures that.
    sf = sf_open_virtual(&io, SFM_READ, &sfinfo, &input);
    if (!sf) {
      error = Reason(nullptr);
      return false;
    }
    if (sfinfo.channels <= 0 || sfinfo.samplerate <= 0) {
      error = "no audio channels";
      return false;
    }
    info = SourceInfo{};
    info.frames = sfinfo.frames;
    info.sampleRate = sfinfo.samplerate;
    info.channels = sfinfo.channels;
    Describe(sfinfo.format, info);
    FindLayout(sf, info);
    // Float files beyond full scale are kept as they are (clipped later, not wrapped).
    sf_command(sf, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    return true;
  }
};

SoundSource::SoundSource() : impl_(std::make_unique<Impl>()) {}
SoundSource::~SoundSource() = default;

bool SoundSource::OpenFile(const std::string& path, std::string& error) {
  // A fresh Impl closes the previous source and clears its info, so a failed open leaves nothing
  // of the old file. References from an earlier Info() end here.
  impl_ = std::make_unique<Impl>();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  // From here the Impl owns the descriptor, so the failure returns below need no close of their
  // own.
  impl_->input.fd = fd;
  // The seek serves only to learn the size, and fails on input that cannot seek, such as a pipe.
  // Leaving the offset at the end does no harm, as pread is given its own.
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) {
    error = std::strerror(errno);
    return false;
  }
  impl_->input.size = end;
  return impl_->Open(error);
}

bool SoundSource::OpenMemory(std::span<const uint8_t> bytes, std::string& error) {
  impl_ = std::make_unique<Impl>();
  impl_->input.memory = bytes;
  impl_->input.size = static_cast<int64_t>(bytes.size());
  return impl_->Open(error);
}

const SourceInfo& SoundSource::Info() const { return impl_->info; }

int64_t SoundSource::Read(float* out, int64_t frames, std::string& error) {
  if (!impl_->sf || frames <= 0) return 0;
  const sf_count_t got = sf_readf_float(impl_->sf, out, frames);
  // Zero frames can be the end or a failure; the handle's error state tells them apart.
  if (got < 0 || (got == 0 && sf_error(impl_->sf) != SF_ERR_NO_ERROR)) {
    error = Reason(impl_->sf);
    return -1;
  }
  return got;
}

// ---------------------------------------------------------------------------------------------

struct FlacWriter::Impl {
  std::unique_ptr<base::AtomicFile> file;
  SNDFILE* sf = nullptr;
  // Where the encoder's next write lands, which may be before or past the end of the file.
  int64_t position = 0;
  std::string error;
  base::WriteResult none;

  ~Impl() {
    // Closing still writes through file, and the members are destroyed only after this body.
    if (sf) sf_close(sf);
  }
};

namespace {

sf_count_t OutputLength(void* user) {
  return static_cast<sf_count_t>(static_cast<FlacWriter::Impl*>(user)->file->bytesWritten());
}

sf_count_t OutputSeek(sf_count_t offset, int whence, void* user) {
  auto* w = static_cast<FlacWriter::Impl*>(user);
  int64_t to = offset;
  if (whence == SEEK_CUR) to += w->position;
  if (whence == SEEK_END) to += static_cast<int64_t>(w->file->bytesWritten());
  if (to < 0) return -1;
  // Only the number changes; the file is touched at the next write.
  w->position = to;
  return to;
}

sf_count_t OutputRead(void*, sf_count_t, void*) { return 0; }

// Writes at the position: over what is there, then appended (a gap is filled with zeros).
sf_count_t OutputWrite(const void* data, sf_count_t count, void* user) {
  auto* w = static_cast<FlacWriter::Impl*>(user);
  base::AtomicFile& f = *w->file;
  const auto* p = static_cast<const uint8_t*>(data);
  int64_t left = count;
  const auto end = static_cast<int64_t>(f.bytesWritten());
  // A write may straddle the end: with 100 bytes in the file and position 90, 30 bytes become 10
  // written over and 20 appended.
  if (w->position < end) {
    const int64_t over = std::min(left, end - w->position);
    if (!f.WriteAt(static_cast<uint64_t>(w->position), p, static_cast<size_t>(over))) return 0;
    p += over;
    left -= over;
    w->position += over;
  }
  if (left > 0) {
    static const uint8_t zeros[4096] = {};
    // With 1,000 bytes in the file and position 10,000, this appends 4,096, 4,096 and 808 zeros,
    // so the data begin exactly at the position.
    while (static_cast<int64_t>(f.bytesWritten()) < w->position)
      if (!f.Write(zeros, static_cast<size_t>(std::min<int64_t>(
                              sizeof zeros, w->position - static_cast<int64_t>(f.bytesWritten())))))
        return 0;
    if (!f.Write(p, static_cast<size_t>(left))) return 0;
    w->position += left;
  }
  return count;
}

sf_count_t OutputTell(void* user) { return static_cast<FlacWriter::Impl*>(user)->position; }

}  // namespace

FlacWriter::FlacWriter() : impl_(std::make_unique<Impl>()) {}
FlacWriter::~FlacWriter() { Abandon(); }

bool FlacWriter::Open(const std::string& path, int sampleRate) {
  impl_ = std::make_unique<Impl>();
  impl_->file = std::make_unique<base::AtomicFile>(path);
  // The file object stays in place on failure, so Detail() can still name the failed step.
  if (!impl_->file->Open()) return false;
  SF_VIRTUAL_IO io{OutputLength, OutputSeek, OutputRead, OutputWrite, OutputTell};
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 2;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  impl_->sf = sf_open_virtual(&io, SFM_WRITE, &info, impl_.get());
  if (!impl_->sf) {
    impl_->error = Reason(nullptr);
    impl_->file->Abandon();
    return false;
  }
  return true;
}

bool FlacWriter::Write(std::span<const int16_t> interleaved) {
  if (!impl_->sf || !impl_->file->result().ok()) return false;
  const auto frames = static_cast<sf_count_t>(interleaved.size() / 2);
  if (sf_writef_short(impl_->sf, interleaved.data(), frames) != frames) {
    // A file system failure is left to Detail(); Error() is filled only when the encoder itself
    // failed.
    if (impl_->file->result().ok()) impl_->error = Reason(impl_->sf);
    return false;
  }
  return true;
}

bool FlacWriter::Commit() {
  if (!impl_->sf) return false;
  // Closing finishes the stream and writes the sample count and checksum into its header.
  const int closed = sf_close(impl_->sf);
  // The handle is gone whatever sf_close returned; clearing it keeps Abandon and the destructor
  // from closing it twice.
  impl_->sf = nullptr;
  // Closing writes the last data, so the file's result has to be checked after it as well.
  if (closed != 0 || !impl_->file->result().ok()) {
    if (impl_->error.empty() && impl_->file->result().ok()) impl_->error = sf_error_number(closed);
    impl_->file->Abandon();
    return false;
  }
  return impl_->file->Commit().ok();
}

void FlacWriter::Abandon() {
  if (!impl_) return;
  if (impl_->sf) {
    // Closing may still write to the temporary file, so it comes before the file is abandoned.
    sf_close(impl_->sf);
    impl_->sf = nullptr;
  }
  if (impl_->file) impl_->file->Abandon();
}

const base::WriteResult& FlacWriter::Detail() const {
  // Before the first Open there is no file, and the empty result stands in for it.
  return impl_->file ? impl_->file->result() : impl_->none;
}

const std::string& FlacWriter::Error() const { return impl_->error; }

}  // namespace vesk::audio
