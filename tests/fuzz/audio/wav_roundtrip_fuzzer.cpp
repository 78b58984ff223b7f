// libFuzzer harness of a WAV file written and read back: through the recorder (stereo, in
// chunks of any size, the header brought up to date as it goes), through the atomic writer
// with the samples streamed and the header's sizes patched in at the end, or whole as an
// export; then the file is read back as the editor opens it. The samples read must be exactly
// the samples written.
//
// The first byte picks the writer, mono or stereo, and the chunk size; the rest are the sample
// bytes.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "audio/recording.h"
#include "audio/wav_reader.h"
#include "audio/wav_writer.h"
#include "base/atomic_file.h"
#include "location/message.h"

namespace {

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// What a recorder does: a header with zero sizes, the samples as they come, then the sizes.
bool WriteStreamed(const std::string& path, const vesk::WaveFormat& format,
                   std::span<const uint8_t> samples, size_t chunk) {
  uint8_t header[44] = {};
  std::memcpy(header, "RIFF", 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  Put32(header + 16, 16);
  header[20] = 1;
  header[22] = static_cast<uint8_t>(format.channels);
  Put32(header + 24, format.samplesPerSec);
  Put32(header + 28, format.avgBytesPerSec);
  header[32] = static_cast<uint8_t>(format.blockAlign);
  header[34] = 16;
  std::memcpy(header + 36, "data", 4);
  vesk::base::AtomicFile file(path);
  if (!file.Write(header, sizeof header)) return false;
  for (size_t at = 0; at < samples.size(); at += chunk)
    if (!file.Write(samples.data() + at, std::min(chunk, samples.size() - at))) return false;
  uint8_t sizes[4];
  Put32(sizes, static_cast<uint32_t>(samples.size() + 36));
  if (!file.WriteAt(4, sizes, 4)) return false;
  Put32(sizes, static_cast<uint32_t>(samples.size()));
  if (!file.WriteAt(40, sizes, 4)) return false;
  return file.Commit().ok();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // tmpfs when there is one: every write is synced, and a disk would make that slow.
  static const std::string folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  static const std::string path = [] {
    vesk::SetMessageFunction([](const std::string&, const std::string&, vesk::MessageButtons,
                                vesk::MessageIcon) { return vesk::AnswerOk; });
    return folder + "/vesk-fuzz-" + std::to_string(::getpid()) + ".wav";
  }();
  if (size == 0) return 0;
  const uint8_t control = data[0];
  const int writer = control % 3;  // 0 whole, 1 streamed, 2 the recorder
  const uint16_t channels = writer == 2 || (control & 4) ? 2 : 1;
  const vesk::WaveFormat format{1, channels, 44100, 44100u * 2 * channels,
                                static_cast<uint16_t>(2 * channels), 16, 0};
  // Whole sample frames only: a recording never holds half a frame.
  std::span<const uint8_t> samples(data + 1, size - 1);
  samples = samples.first(samples.size() / format.blockAlign * format.blockAlign);

  const size_t chunk = 1 + (control >> 3);  // 1 ... 32 bytes, across frame boundaries
  std::string written = path;
  if (writer == 2) {
    vesk::audio::RecordingFile file;
    if (file.Create(folder) != vesk::audio::RecordOk) std::abort();
    written = file.TempPath();
    // The recorder takes whole frames only: the chunks are whole frames here.
    const size_t frameChunk = (chunk + 3) / 4 * 4;
    for (size_t at = 0; at < samples.size(); at += frameChunk)
      if (file.Append(samples.subspan(at, std::min(frameChunk, samples.size() - at))) !=
          vesk::audio::RecordOk)
        std::abort();
    if (file.Finish() != vesk::audio::RecordOk) std::abort();
  } else if (!(writer == 1 ? WriteStreamed(path, format, samples, chunk)
                           : vesk::audio::WriteWavData(path, format, samples) ==
                                 vesk::audio::WriteOk)) {
    std::abort();
  }

  vesk::WaveFormat loaded = vesk::audio::InitialLoadFormat();
  vesk::audio::LoadBuffer buffer;
  const int32_t count = vesk::audio::ReadWavFile(written, loaded, buffer, 0);
  ::unlink(written.c_str());
  if (samples.empty()) {
    if (count > 0) std::abort();  // an empty recording is refused, not opened as silence
    return 0;
  }
  if (count != static_cast<int32_t>(samples.size()) || loaded.channels != channels ||
      buffer.data.size() != samples.size() ||
      !std::equal(samples.begin(), samples.end(), buffer.data.begin()))
    std::abort();
  return 0;
}
