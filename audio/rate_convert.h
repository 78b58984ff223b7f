// Sample-rate conversion with libsoxr's very-high-quality recipe, streamed block by block: the
// open path converts every file of another rate to 44.1 kHz, the export converts its 44.1 kHz
// render to 48 kHz. libsoxr's handle and error strings stay in rate_convert.cpp.
//
// Threads: any thread; one converter belongs to the thread that uses it. It runs on that one
// thread (libsoxr's own threads are not used).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vesk::audio {

class RateConverter {
 public:
  RateConverter();
  ~RateConverter();
  RateConverter(const RateConverter&) = delete;
  RateConverter& operator=(const RateConverter&) = delete;

  // Sets up a conversion of `channels` interleaved float channels. false with libsoxr's reason.
  bool Open(double inRate, double outRate, int channels, std::string& error);
  // Takes up to inFrames frames of `in` (nullptr: the input has ended, flush what is held) and
  // writes up to outCapacity frames to `out`. *inUsed and *outDone say how many; false with a
  // reason after a failure.
  bool Process(const float* in, size_t inFrames, size_t* inUsed, float* out, size_t outCapacity,
               size_t* outDone, std::string& error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The number of frames a conversion of `frames` from inRate to outRate yields: rounded to the
// nearest frame, so that the length in time is kept within half a frame.
int64_t ConvertedFrames(int64_t frames, int64_t inRate, int64_t outRate);

}  // namespace vesk::audio
