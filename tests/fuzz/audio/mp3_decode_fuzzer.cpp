// libFuzzer harness of the MP3 import after the header: the ID3v2 skip, the first-frame parse
// and the decode through libmpg123 of whatever follows, as ImportMp3 runs them on a file's
// bytes. Any input must decode to whole 16-bit frames of the header's channel count or be
// refused with the format and the output untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "audio/mp3_import.h"
#include "location/message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    vesk::SetMessageFunction([](const std::string&, const std::string&, vesk::MessageButtons,
                                vesk::MessageIcon) { return vesk::AnswerOk; });
    return true;
  }();
  (void)quiet;
  const std::span<const uint8_t> image(data, size);
  vesk::audio::Mp3Format format;
  size_t offset = 0;
  if (!vesk::audio::ParseMp3Image(image, format, offset)) return 0;
  if (offset > size) std::abort();
  const vesk::WaveFormat before{7, 7, 7, 7, 7, 7, 7};
  vesk::WaveFormat loaded = before;
  std::vector<uint8_t> out = {1, 2, 3};
  if (vesk::audio::DecodeMp3(format, image.subspan(offset), loaded, out) == 1) {
    const size_t block = 2u * format.channels;
    if (out.empty() || out.size() % block != 0) std::abort();
    if (loaded.formatTag != 1 || loaded.channels != format.channels ||
        loaded.samplesPerSec != format.samplesPerSec || loaded.bitsPerSample != 16 ||
        loaded.blockAlign != block)
      std::abort();
  } else if (out != std::vector<uint8_t>{1, 2, 3} || loaded.formatTag != 7) {
    std::abort();  // a refused decode changed its outputs
  }
  return 0;
}
