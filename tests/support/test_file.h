// A file made in memory for the unit tests: known samples in a slot, laid out as an opened file.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "location/model.h"

namespace vesk::test_support {

// A stereo file of frames frames in slot, sample(frame, channel) its samples, the whole file in
// view and the default curves. The file list and openCount are the caller's.
template <typename F>
AudioFile& PutTestFile(AppState& app, int slot, int frames, F sample) {
  AudioFile& f = app.files[slot];
  f.occupied = 1;
  f.frames = frames;
  f.bytes = frames * BytesPerFrame;
  f.left.resize(frames);
  f.right.resize(frames);
  for (int n = 0; n < frames; ++n) {
    f.left[n] = static_cast<int16_t>(sample(n, 0));
    f.right[n] = static_cast<int16_t>(sample(n, 1));
  }
  ViewState& v = app.views[slot];
  v.totalFrames = v.visibleFrames = frames;
  v.totalBytes = v.visibleBytes = f.bytes;
  CreateDefaultLocation(v, f.location.points, f.location.blocks, slot);
  return f;
}

// A file's bytes, and a file written with exactly these bytes.
inline std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Lowers this process's file-size limit while it lives (the writer ignores the limit's signal
// and reports the failed write).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

}  // namespace vesk::test_support
