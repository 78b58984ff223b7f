// libFuzzer harness of the WAV check and reader over a byte image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "audio/wav_reader.h"
#include "location/message.h"

// Takes the bytes through the read and then the store into an editor file, so a count that
// disagrees with its buffer is caught before StoreSamples relies on it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    vesk::SetMessageFunction([](const std::string&, const std::string&, vesk::MessageButtons,
                                vesk::MessageIcon) { return vesk::AnswerOk; });
    return true;
  }();
  (void)quiet;
  const std::span<const uint8_t> image(data, size);
  vesk::WaveFormat format = vesk::audio::InitialLoadFormat();
  vesk::audio::LoadBuffer buffer;
  const int32_t count = vesk::audio::ReadWavImage(image, format, buffer);
  // The sign is tested first, since a negative count cast to size_t would turn huge.
  if (count < 0 || static_cast<size_t>(count) != buffer.data.size() ||
      static_cast<size_t>(count) > size)
    std::abort();
  // Zero is a valid outcome, with an empty buffer and nothing to store.
  if (count > 0) {
    vesk::AudioFile file;
    vesk::ViewState view;
    vesk::audio::StoreSamples(file, view, buffer, format, count);
    if (file.left.size() < static_cast<size_t>(file.frames)) std::abort();
  }
  return 0;
}
