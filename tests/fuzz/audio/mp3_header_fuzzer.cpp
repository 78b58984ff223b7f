// libFuzzer harness of the ID3v2 skip and the first-frame header parse over a byte image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "audio/mp3_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> image(data, size);
  vesk::audio::Mp3Format format;
  size_t offset = 0;
  if (vesk::audio::ParseMp3Image(image, format, offset)) {
    if (offset + 4 > size || data[offset] != 0xFF) std::abort();
    if (format.samplesPerSec == 0 || (format.channels != 1 && format.channels != 2)) std::abort();
  }
  return 0;
}
