// Reading a 44.1 kHz 16-bit WAV file piece by piece, as the frames a slot would hold after
// opening it (mono read into both channels, zeros up to the whole blocks of its length), for
// tools that stream a file through instead of loading it. The checks and messages are those
// of opening it in the editor.
//
// Threads: the thread that opened it (Open may show a message).
#pragma once

#include <cstdint>
#include <string>

#include "location/model.h"

namespace vesk::audio {

class WavFrameStream {
 public:
  WavFrameStream() = default;
  ~WavFrameStream();
  WavFrameStream(const WavFrameStream&) = delete;
  WavFrameStream& operator=(const WavFrameStream&) = delete;

  // 1 when the file is a WAV file of the program's own kind whose "data" tag lies in its first
  // megabyte; 0 after the WAV reader's message (a file it refuses); -1, without a message,
  // when it is another kind of file or the tag lies further in (open it the general way).
  int Open(const std::string& path);
  // Frames as the slot would hold them (a whole number of blocks).
  int32_t Frames() const { return frames_; }
  // Frames [first, first + count) into left and right (count each). false on a read error.
  bool Read(int32_t first, int32_t count, int16_t* left, int16_t* right);

 private:
  int fd_ = -1;
  uint64_t dataOffset_ = 0, dataFrames_ = 0;
  int channels_ = 2;
  size_t blockAlign_ = 4;
  int32_t frames_ = 0;
  std::string piece_;
};

}  // namespace vesk::audio
