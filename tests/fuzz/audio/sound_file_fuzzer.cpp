// libFuzzer harness of the converting reader: libsndfile's virtual I/O over the fuzzer's bytes,
// then the downmix, the rate conversion and the dither into the editor's arrays.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "audio/convert_load.h"
#include "audio/sound_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vesk::audio::SoundSource source;
  std::string error;
  if (!source.OpenMemory(std::span<const uint8_t>(data, size), error)) {
    if (error.empty()) std::abort();  // a refusal always has a reason
    return 0;
  }
  // A header may claim any length; the fuzzer's memory holds a minute of stereo.
  constexpr int64_t MaxSamples = int64_t{60} * 44100;
  vesk::audio::ConvertedAudio out;
  const int result = vesk::audio::ConvertToEditorFormat(
      source.Info(),
      [&](float* frames, int64_t n, std::string& e) { return source.Read(frames, n, e); },
      [](int64_t frames) { return frames > MaxSamples ? int64_t{-1} : frames; }, out, error);
  if (result == 1) {
    if (out.channels != 1 && out.channels != 2) std::abort();
    if (out.left.size() != out.right.size()) std::abort();
    if (static_cast<int64_t>(out.left.size()) > MaxSamples) std::abort();
  }
  return 0;
}
