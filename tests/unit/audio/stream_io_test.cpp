// The export's streaming writer and the long-file loader of vesk-render: the same bytes and
// slots as the whole-buffer writer and the general loader, and nothing left under the target
// name when a write does not finish.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <random>

#include "audio/audio_load.h"
#include "audio/lean_load.h"
#include "audio/wav_writer.h"
#include "audio_fixtures.h"

namespace vesk::audio {
namespace {

using testing::MessageRecorder;
using testing::Put16;
using testing::Put32;
using testing::ReadBytes;
using testing::ScratchDir;
using testing::WriteBytes;

// The seed fixes the sequence, so a failing case repeats with the same bytes.
std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> b(n);
  std::mt19937 rng(seed);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// Counts the names directly in the folder; the tests use it to notice a temporary file left beside
// the target.
size_t EntriesIn(const std::string& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

// Pieces of uneven sizes, so that they straddle the writer's buffer.
bool WriteInPieces(WavStreamWriter& w, const std::vector<uint8_t>& data, size_t upTo) {
  // One round of the five sizes is 370,410 bytes, so three megabytes take more than eight rounds
  // at shifting offsets. The min in the loop cuts the last piece, so exactly upTo bytes are
  // written.
  const size_t sizes[] = {4096, 777, 1, 65536, 300000};
  size_t at = 0;
  for (int i = 0; at < upTo; ++i) {
    const size_t n = std::min(sizes[i % 5], upTo - at);
    if (!w.Write(std::span(data).subspan(at, n))) return false;
    at += n;
  }
  return true;
}

TEST(WavStreamWriter, WritesWhatTheWholeBufferWriterWrites) {
  ScratchDir dir;
  const std::vector<uint8_t> data = Noise(3 * (1 << 20) + 4096, 1);
  ASSERT_EQ(WriteWavData(dir / "whole.wav", OutputFormat(), data), WriteOk);
  WavStreamWriter w;
  // Open is told the data length in advance, and Commit refuses a file that received fewer or more
  // bytes, as the next test shows.
  ASSERT_EQ(w.Open(dir / "stream.wav", OutputFormat(), data.size()), WriteOk);
  EXPECT_FALSE(std::filesystem::exists(dir / "stream.wav"));  // not before the commit
  ASSERT_TRUE(WriteInPieces(w, data, data.size()));
  ASSERT_EQ(w.Commit(), WriteOk);
  EXPECT_EQ(ReadBytes(dir / "stream.wav"), ReadBytes(dir / "whole.wav"));
  EXPECT_EQ(EntriesIn(dir.path()), 2u);
}

TEST(WavStreamWriter, UnfinishedWritesLeaveTheTargetAsItWas) {
  ScratchDir dir;
  const std::string target = dir / "keep.wav";
  const std::vector<uint8_t> old = Noise(5000, 2);
  WriteBytes(target, old);
  const std::vector<uint8_t> data = Noise(2 * (1 << 20), 3);
  struct Case {
    const char* name;
    size_t written;  // bytes written before the end
    bool commit;     // committed (else abandoned by destruction)
    int status;      // what the commit returns
  };
  const Case cases[] = {
      {"cancelled halfway", data.size() / 2, false, 0},
      {"everything written, never committed", data.size(), false, 0},
      {"committed short", data.size() - 1, true, WriteBadInput},
  };
  for (const Case& c : cases) {
    {
      // The inner scope destroys the writer before the checks, because an abandoned write is
      // cleaned up by the destructor. The target must hold its old bytes whether the writer was
      // dropped or its commit refused.
      WavStreamWriter w;
      ASSERT_EQ(w.Open(target, OutputFormat(), data.size()), WriteOk);
      ASSERT_TRUE(WriteInPieces(w, data, c.written));
      if (c.commit) {
        EXPECT_EQ(w.Commit(), c.status) << c.name;
      }
    }
    EXPECT_EQ(ReadBytes(target), old) << c.name;
    EXPECT_EQ(EntriesIn(dir.path()), 1u) << c.name << ": no temporary file left";
  }
  // More than announced is refused and spoils the file.
  {
    WavStreamWriter w;
    ASSERT_EQ(w.Open(target, OutputFormat(), 10), WriteOk);
    EXPECT_FALSE(w.Write(std::span(data).first(11)));
    EXPECT_EQ(w.Commit(), WriteBadInput);
  }
  EXPECT_EQ(ReadBytes(target), old);
  // No folder to write into; a folder under the target name.
  WavStreamWriter w;
  EXPECT_EQ(w.Open(dir / "missing/x.wav", OutputFormat(), 4), WriteCreateFailed);
  EXPECT_FALSE(w.Detail().ok());
  // After a failed Open the writer may still be called, but Write and Commit report failure. The
  // same object can then be opened again, as below.
  EXPECT_FALSE(w.Write(std::span(data).first(4)));
  EXPECT_NE(w.Commit(), WriteOk);
  std::filesystem::create_directory(dir / "folder.wav");
  // A folder in the way may be noticed at Open or only at Commit, when the finished file cannot
  // take its name. The test accepts both, and Status must show the failure either way.
  if (w.Open(dir / "folder.wav", OutputFormat(), 4) == WriteOk) {
    ASSERT_TRUE(w.Write(std::span(data).first(4)));
    EXPECT_EQ(w.Commit(), WriteIoFailed);
  }
  EXPECT_NE(w.Status(), WriteOk);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.wav"));
  // These are keep.wav and folder.wav. The writer is still alive here, so the temporary file must
  // already be gone without help from the destructor.
  EXPECT_EQ(EntriesIn(dir.path()), 2u);
}

// A WAV image: header with the given fields, optional chunk of `padding` bytes before "data",
// a data size field (claimed) and `present` data bytes.
std::vector<uint8_t> WavImage(uint16_t channels, uint32_t rate, uint16_t bits, size_t padding,
                              uint32_t claimed, size_t present, uint32_t seed) {
  std::vector<uint8_t> b(44 + padding + (padding ? 8 : 0), 0);
  std::memcpy(b.data(), "RIFF", 4);
  // The RIFF size counts the bytes really present, less the 8 of the tag and the size field
  // itself; only the data chunk's size can differ from the content, through claimed.
  Put32(b, 4, static_cast<uint32_t>(b.size() - 8 + present));
  std::memcpy(b.data() + 8, "WAVEfmt ", 8);
  Put32(b, 16, 16);
  Put16(b, 20, 1);
  Put16(b, 22, channels);
  Put32(b, 24, rate);
  Put32(b, 28, rate * channels * bits / 8);
  Put16(b, 32, static_cast<uint16_t>(channels * bits / 8));
  Put16(b, 34, bits);
  // Without padding the data tag is at 36. With 5,000 bytes of it, LIST sits at 36, its content
  // starts at 44, and the data tag moves to 5,044.
  size_t tag = 36;
  if (padding) {
    std::memcpy(b.data() + 36, "LIST", 4);
    Put32(b, 40, static_cast<uint32_t>(padding));
    tag = 44 + padding;
  }
  std::memcpy(b.data() + tag, "data", 4);
  Put32(b, tag + 4, claimed);
  const std::vector<uint8_t> data = Noise(present, seed);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

void ExpectSameSlot(const AppState& a, const AppState& b, int slot, const std::string& what) {
  const AudioFile& x = a.files[slot];
  const AudioFile& y = b.files[slot];
  EXPECT_EQ(x.occupied, y.occupied) << what;
  EXPECT_TRUE(x.left == y.left) << what;
  EXPECT_TRUE(x.right == y.right) << what;
  EXPECT_EQ(x.frames, y.frames) << what;
  EXPECT_EQ(x.bytes, y.bytes) << what;
  EXPECT_EQ(x.channels, y.channels) << what;
  EXPECT_EQ(x.sampleRate, y.sampleRate) << what;
  EXPECT_EQ(x.bitsPerSample, y.bitsPerSample) << what;
  // Comparing raw bytes also covers fields added later, but it is reliable only while the struct
  // has no padding bytes and owns no memory. The ViewState comparison at the end depends on the
  // same.
  EXPECT_EQ(std::memcmp(&x.format, &y.format, sizeof x.format), 0) << what;
  EXPECT_EQ(x.path, y.path) << what;
  EXPECT_EQ(x.name, y.name) << what;
  EXPECT_EQ(x.minDistance, y.minDistance) << what;
  EXPECT_EQ(x.location.points.count, y.location.points.count) << what;
  EXPECT_TRUE(x.location.blocks.times == y.location.blocks.times) << what;
  EXPECT_TRUE(x.location.blocks.values == y.location.blocks.values) << what;
  EXPECT_EQ(std::memcmp(&a.views[slot], &b.views[slot], sizeof(ViewState)), 0) << what;
}

TEST(LeanLoad, LoadsWhatTheGeneralLoaderLoads) {
  constexpr size_t MB = 1 << 20;
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
  };
  // No outcome is listed, as the general loader's result is the expectation. The sizes reach for
  // edges: 3 * MB + 2 is one mono sample over, 3 * MB + 6 ends in half a stereo frame, and 9 * MB
  // claims about three times what is there.
  const Case cases[] = {
      {"stereo", WavImage(2, 44100, 16, 0, 3 * MB, 3 * MB, 1)},
      {"mono", WavImage(1, 44100, 16, 0, 3 * MB + 2, 3 * MB + 2, 2)},
      {"a chunk before the data", WavImage(2, 44100, 16, 5000, 3 * MB, 3 * MB, 3)},
      {"data size beyond the file", WavImage(2, 44100, 16, 0, 9 * MB, 3 * MB + 6, 4)},
      {"trailing bytes after the data", WavImage(2, 44100, 16, 0, 2 * MB + 4, 3 * MB, 5)},
      {"a part frame at the end", WavImage(2, 44100, 16, 0, 3 * MB + 3, 3 * MB + 3, 6)},
      {"data tag past the first megabyte", WavImage(2, 44100, 16, MB + 10, 2 * MB, 2 * MB, 7)},
      {"48 kHz", WavImage(2, 48000, 16, 0, 3 * MB, 3 * MB, 8)},
      {"8-bit", WavImage(2, 44100, 8, 0, 3 * MB, 3 * MB, 9)},
      {"a data size of 0", WavImage(2, 44100, 16, 0, 0, 3 * MB, 10)},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    // Both loaders read the same path, because the slot's path and name are part of the
    // comparison.
    const std::string path = dir / "long.wav";
    WriteBytes(path, c.image);
    AppState general, lean;
    InitAppState(general);
    InitAppState(lean);
    MessageRecorder generalMessages;
    const int expected = LoadAudioFile(general, 3, path, LoadMode::Open);
    // The second recorder starts after the general load and before the lean one, which keeps their
    // messages apart.
    MessageRecorder leanMessages;
    EXPECT_EQ(LoadAudioFileLean(lean, 3, path), expected) << c.name;
    ExpectSameSlot(general, lean, 3, c.name);
    // This has to be fatal, since the loop below indexes both lists by the length of one.
    ASSERT_EQ(leanMessages.shown.size(), generalMessages.shown.size()) << c.name;
    for (size_t i = 0; i < leanMessages.shown.size(); ++i) {
      EXPECT_EQ(leanMessages.shown[i].text, generalMessages.shown[i].text) << c.name;
      EXPECT_EQ(leanMessages.shown[i].caption, generalMessages.shown[i].caption) << c.name;
    }
  }
}

}  // namespace
}  // namespace vesk::audio
