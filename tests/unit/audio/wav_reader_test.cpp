/*
 * Feeds the WAV reader tool-made and deliberately altered files and checks the byte count, the
 * format, the samples and the message shown. The suite setup builds the files once in a shared
 * scratch folder, and SetUp lets a test run only when that worked. Table cases go through
 * ReadWavFile and are compared with sox's raw decode. Other tests call ReadWavImage or
 * CheckWavHeader on bytes in memory, where single fields can be changed at known offsets. A
 * MessageRecorder is created before the reads so that the messages can be counted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "audio_fixtures.h"
#include "audio/wav_reader.h"

namespace vesk::audio {
namespace {

using testing::AsSamples;
using testing::MessageRecorder;
using testing::ReadBytes;
using testing::RunQuiet;
using testing::ScratchDir;
using testing::WriteBytes;

// WAV files written by sox and ffmpeg, some with bytes patched the way other tools or broken
// copies leave them. Made once for the suite.
class WavFiles : public ::testing::Test {
 protected:
  // Leaves one of three states for SetUp: dir_ null when a tool is absent, dir_ set with ok_ false
  // when a command failed, or both set when every fixture was made.
  static void SetUpTestSuite() {
    if (!testing::HaveTool("sox") || !testing::HaveTool("ffmpeg")) return;
    dir_ = std::make_unique<ScratchDir>();
    const ScratchDir& d = *dir_;
    // Rate before -n too: sox synthesises at 48 kHz otherwise and resamples.
    const std::string sox = "sox -r 44100 -n -r 44100 -b 16 ";
    // The lengths give the expected counts: 2048 mono samples of 2 bytes are 4096 bytes, 2500
    // stereo frames of 4 bytes are 10000. The operator / binds tighter than +, so each path is
    // complete before it joins the command. The && chain stops at the first command that fails.
    ok_ = RunQuiet(sox + "-c 1 " + d / "mono16.wav" + " synth 2048s sine 440") &&
          RunQuiet(sox + "-c 2 " + d / "stereo16.wav" + " synth 2500s sine 440 sine 660") &&
          RunQuiet(sox + "-c 2 " + d / "stereo1s.wav" + " synth 1 sine 300 sine 500") &&
          RunQuiet(sox + "-c 3 " + d / "three16.wav" + " synth 0.1 sine 440") &&
          RunQuiet("sox -n -r 48000 -b 16 -c 2 " + d / "rate48k.wav" + " synth 0.1 sine 440") &&
          RunQuiet("sox -n -r 44100 -e floating-point -b 32 -c 2 " + d / "float32.wav" +
              " synth 0.1 sine 440") &&
          RunQuiet("sox -n -r 44100 -b 8 -c 1 " + d / "pcm8.wav" + " synth 0.1 sine 440") &&
          RunQuiet("ffmpeg -v error -y -f lavfi -i sine=f=440:d=0.1:r=44100 -ac 2 -metadata title=x "
              "-c:a pcm_s16le " + d / "list.wav") &&
          RunQuiet("ffmpeg -v error -y -f lavfi -i sine=f=440:d=0.1:r=44100 -c:a pcm_s24le " +
              d / "ext24.wav");
    // Headerless 16-bit decodes serve as the reference samples. stereo16.raw also covers the
    // patched copies, since their samples come from stereo16.wav.
    for (const char* name : {"mono16", "stereo16", "stereo1s", "list"})
      ok_ = ok_ && RunQuiet("sox " + d / (std::string(name) + ".wav") + " -t raw -e signed -b 16 " +
                       d / (std::string(name) + ".raw"));
    if (!ok_) return;

    // Patched copies of the sox stereo file (fmt at 12, data tag at 36).
    const std::vector<uint8_t> st = ReadBytes(d / "stereo16.wav");
    // Each call starts from a fresh copy of st, so patches do not add up and the offsets of the
    // plain 44-byte header hold in every lambda.
    auto patched = [&](const std::string& name, auto patch) {
      std::vector<uint8_t> b = st;
      patch(b);
      WriteBytes(d / name, b);
    };
    patched("fmt18.wav", [](std::vector<uint8_t>& b) {  // an 18-byte fmt with extra size 0
      // The 16 format bytes occupy 20 to 35, so the extra-size field goes in at 36 and moves the
      // data tag to 38. Both the chunk size at 16 and the RIFF size at 4 grow by 2.
      b.insert(b.begin() + 36, {0, 0});
      testing::Put32(b, 16, 18);
      testing::Put32(b, 4, testing::Get32(b, 4) + 2);
    });
    patched("claims8.wav", [](std::vector<uint8_t>& b) {  // header says 8 bits, rate says 16
      // The byte rate at 28 stays 176400, which is 44100 * 2 channels * 2 bytes. The test expects
      // the reader to report 16 bits and a block of 4 despite these two fields.
      testing::Put16(b, 32, 2);
      testing::Put16(b, 34, 8);
    });
    patched("not_riff.wav", [](std::vector<uint8_t>& b) { std::memcpy(b.data(), "JUNK", 4); });
    patched("not_wave.wav", [](std::vector<uint8_t>& b) { std::memcpy(b.data() + 8, "AVI ", 4); });
    patched("three_pcm.wav", [](std::vector<uint8_t>& b) {  // plain PCM with 3 channels
      // Byte rate and block size are changed along with the count (3 * 2 = 6 bytes a frame), so
      // the header agrees with itself and only the channel count is left to reject.
      testing::Put16(b, 22, 3);
      testing::Put32(b, 28, 44100 * 6);
      testing::Put16(b, 32, 6);
    });
    patched("fmt_second.wav", [](std::vector<uint8_t>& b) {  // a chunk before "fmt "
      // Eight header bytes with a little-endian size of 16, then 16 zero bytes. "fmt " moves from
      // 12 to 36, so a reader using fixed offsets would miss it.
      const uint8_t junk[24] = {'J', 'U', 'N', 'K', 16};
      b.insert(b.begin() + 12, junk, junk + 24);
    });
    // Chunk names are case-sensitive, so this file has no data chunk at all.
    patched("no_data.wav", [](std::vector<uint8_t>& b) { std::memcpy(b.data() + 36, "DATA", 4); });
    // "data" in the format chunk's extra bytes: an 18-byte chunk that is not one.
    patched("data_in_fmt.wav", [](std::vector<uint8_t>& b) {
      // An extra size of 4, then "data" with a size of 4, then two more bytes. A plain search for
      // the tag would stop here and find 4 bytes instead of the 10000 after the real tag, now at
      // 48.
      const uint8_t extra[12] = {4, 0, 'd', 'a', 't', 'a', 4, 0, 0, 0, 1, 2};
      b.insert(b.begin() + 36, extra, extra + 12);
      testing::Put32(b, 16, 16 + 12);
    });
    // An odd-sized chunk (padded to even) before the data.
    patched("odd_chunk.wav", [](std::vector<uint8_t>& b) {
      // The size field says 3, but the chunk takes 8 + 4 bytes with its pad. Stepping by 11
      // instead of 12 would land one byte before the "data" tag.
      const uint8_t junk[8 + 4] = {'a', 'b', 'c', ' ', 3, 0, 0, 0, 'd', 'a', 't', 0};
      b.insert(b.begin() + 36, junk, junk + 12);
    });
    // The format chunk after the data chunk.
    patched("fmt_after_data.wav", [](std::vector<uint8_t>& b) {
      // The 24 bytes of the format chunk are copied out first because the erase destroys them. The
      // data tag then sits at 12, and the format is known only after the samples have been passed.
      const std::vector<uint8_t> fmt(b.begin() + 12, b.begin() + 36);
      b.erase(b.begin() + 12, b.begin() + 36);
      b.insert(b.end(), fmt.begin(), fmt.end());
    });
    patched("no_fmt.wav", [](std::vector<uint8_t>& b) { std::memcpy(b.data() + 12, "FMT ", 4); });
    patched("zero_channels.wav", [](std::vector<uint8_t>& b) { testing::Put16(b, 22, 0); });
    patched("empty_data.wav", [](std::vector<uint8_t>& b) {
      // The data chunk exists but holds nothing, which has a message of its own, apart from the
      // one for a missing chunk.
      testing::Put32(b, 40, 0);
      b.resize(44);
    });
    // The data size field still says 10000 here; only the 1000 bytes present are to be returned.
    patched("cut_data.wav", [](std::vector<uint8_t>& b) { b.resize(44 + 1000); });
    // An odd count is returned as it is, not rounded down to a whole sample or frame.
    patched("cut_odd.wav", [](std::vector<uint8_t>& b) { b.resize(44 + 1001); });
    // One byte short of the complete data chunk header, which ends at 44.
    patched("cut43.wav", [](std::vector<uint8_t>& b) { b.resize(43); });
    // The cut falls inside the format bytes, 20 to 35.
    patched("cut30.wav", [](std::vector<uint8_t>& b) { b.resize(30); });
    // The cut falls inside the "WAVE" tag at 8, so this counts as no WAV file rather than a
    // damaged one.
    patched("cut10.wav", [](std::vector<uint8_t>& b) { b.resize(10); });
    patched("empty.wav", [](std::vector<uint8_t>& b) { b.clear(); });
  }
  // dir_ is static, so without this the folder object would live until the program ends.
  static void TearDownTestSuite() { dir_.reset(); }

  // A missing tool skips the test, while a tool that is present but failed is an error. The order
  // matters, because ok_ is false in both cases.
  void SetUp() override {
    if (!dir_) GTEST_SKIP() << "sox or ffmpeg is not installed";
    ASSERT_TRUE(ok_) << "making the fixtures failed";
  }

  // Dereferences dir_, so it may be used only once SetUp has let the test through.
  static std::string File(const std::string& name) { return *dir_ / name; }

  // Null means that a tool was not found.
  static inline std::unique_ptr<ScratchDir> dir_;
  static inline bool ok_ = false;
};

// One row of the table: an accepted file names a raw reference, a rejected one names a message
// instead.
struct ReadCase {
  const char* file;
  // Counted in bytes, not in frames.
  int32_t count;        // expected result
  const char* message;  // expected message, nullptr for none
  const char* raw;      // for accepted files: sox's decode of the source, compared with the bytes
  // 0 for rejected files, where it is not compared.
  uint16_t channels;
};

TEST_F(WavFiles, AcceptsAndRejectsWithTheRightMessage) {
  const ReadCase cases[] = {
      {"mono16.wav", 4096, nullptr, "mono16.raw", 1},
      {"stereo16.wav", 10000, nullptr, "stereo16.raw", 2},
      {"stereo1s.wav", 176400, nullptr, "stereo1s.raw", 2},
      {"list.wav", 17640, nullptr, "list.raw", 2},
      {"fmt18.wav", 10000, nullptr, "stereo16.raw", 2},
      {"claims8.wav", 10000, nullptr, "stereo16.raw", 2},
      {"not_riff.wav", 10000, nullptr, "stereo16.raw", 2},
      {"cut_data.wav", 1000, nullptr, "stereo16.raw", 2},
      {"cut_odd.wav", 1001, nullptr, "stereo16.raw", 2},
      {"fmt_second.wav", 10000, nullptr, "stereo16.raw", 2},
      {"data_in_fmt.wav", 10000, nullptr, "stereo16.raw", 2},
      {"odd_chunk.wav", 10000, nullptr, "stereo16.raw", 2},
      {"fmt_after_data.wav", 10000, nullptr, "stereo16.raw", 2},
      {"not_wave.wav", 0, WavNotWaveText, nullptr, 0},
      {"empty.wav", 0, WavNotWaveText, nullptr, 0},
      {"cut10.wav", 0, WavNotWaveText, nullptr, 0},
      {"float32.wav", 0, WavNotPcmText, nullptr, 0},
      {"three16.wav", 0, WavNotPcmText, nullptr, 0},  // sox writes the extensible format
      {"ext24.wav", 0, WavNotPcmText, nullptr, 0},
      {"rate48k.wav", 0, WavNot44k16Text, nullptr, 0},
      {"pcm8.wav", 0, WavNot44k16Text, nullptr, 0},
      {"three_pcm.wav", 0, WavChannelsText, nullptr, 0},
      {"zero_channels.wav", 0, WavChannelsText, nullptr, 0},
      {"no_fmt.wav", 0, WavDamagedText, nullptr, 0},
      {"no_data.wav", 0, WavDamagedText, nullptr, 0},
      {"cut43.wav", 0, WavDamagedText, nullptr, 0},
      {"cut30.wav", 0, WavDamagedText, nullptr, 0},
      {"empty_data.wav", 0, WavEmptyText, nullptr, 0},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.file);
    MessageRecorder messages;
    // Seven channels and a rate of 1 match no accepted file, so a format written before a
    // rejection would show.
    const WaveFormat before{1, 7, 1, 2, 3, 4, 99};
    WaveFormat format = before;
    LoadBuffer buffer;
    buffer.data = {1, 2, 3};
    // 8192 is the length of silence to give if the file cannot be opened. No row expects that
    // count, so a file that failed to open cannot pass.
    const int32_t count = ReadWavFile(File(c.file), format, buffer, 8192);
    EXPECT_EQ(count, c.count);
    if (c.message) {
      // Fatal, because the next lines index the first message.
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, c.message);
      EXPECT_EQ(messages.shown[0].caption, "ファイルオープンエラー");
      EXPECT_EQ(messages.shown[0].icon, MessageIcon::None);
      // A rejected file changes neither the format nor the buffer.
      EXPECT_EQ(format.channels, before.channels);
      EXPECT_EQ(format.samplesPerSec, before.samplesPerSec);
      EXPECT_EQ(buffer.data, (std::vector<uint8_t>{1, 2, 3}));
      // Rejected rows have no raw file; building a path from the null pointer below would be
      // undefined behaviour.
      continue;
    }
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(format.formatTag, 1);
    EXPECT_EQ(format.channels, c.channels);
    EXPECT_EQ(format.samplesPerSec, 44100u);
    EXPECT_EQ(format.avgBytesPerSec, 44100u * 2 * c.channels);
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_EQ(format.blockAlign, 2 * c.channels);
    EXPECT_EQ(format.extraSize, 99) << "extra size is not the reader's";
    std::vector<uint8_t> raw = ReadBytes(File(c.raw));
    // Trims the reference to what the cut files still hold, such as 1001 of 10000 bytes for
    // cut_odd.wav.
    raw.resize(static_cast<size_t>(c.count));
    EXPECT_EQ(buffer.data, raw);
  }
}

// The same image in memory gives the same answer: the file reader is only a wrapper.
TEST_F(WavFiles, ImageReaderMatchesFileReader) {
  // Two plain cases, an odd length and a rejected file, so both outcomes are compared.
  for (const char* name : {"mono16.wav", "list.wav", "cut_odd.wav", "rate48k.wav"}) {
    SCOPED_TRACE(name);
    MessageRecorder messages;
    WaveFormat a = InitialLoadFormat(), b = InitialLoadFormat();
    LoadBuffer fromFile, fromImage;
    const std::vector<uint8_t> image = ReadBytes(File(name));
    EXPECT_EQ(ReadWavFile(File(name), a, fromFile, 0), ReadWavImage(image, b, fromImage));
    EXPECT_EQ(fromFile.data, fromImage.data);
    EXPECT_EQ(a.channels, b.channels);
  }
}

// Bytes that read "data" inside another chunk are that chunk's, not the samples.
TEST_F(WavFiles, DataInsideAnotherChunkIsNotTheSamples) {
  std::vector<uint8_t> image = ReadBytes(File("list.wav"));
  // In this ffmpeg file the LIST chunk follows a 16-byte format chunk: 12 + 8 + 16 = 36. The next
  // line confirms it before anything is overwritten.
  const size_t list = 36;
  ASSERT_EQ(std::memcmp(image.data() + list, "LIST", 4), 0);
  // Replaces the start of the chunk's body with a false data header of size 4. The length is
  // explicit because the literal holds zero bytes.
  std::memcpy(image.data() + list + 8, "data\x04\x00\x00\x00", 8);
  MessageRecorder messages;
  WaveFormat format = InitialLoadFormat();
  size_t offset = 0, size = 0;
  ASSERT_EQ(CheckWavHeader(image, format, offset, size), 1);
  EXPECT_EQ(size, 17640u);
  // offset points at the first sample, so the chunk's 8-byte header lies just before it.
  EXPECT_EQ(std::memcmp(image.data() + offset - 8, "data", 4), 0);
  // The samples must begin beyond the end of the LIST body, which rules out the false header
  // inside it.
  EXPECT_GT(offset, list + 8 + testing::Get32(image, list + 4));
}

TEST(WavReader, MissingFileGivesSilenceOfTheSlotLength) {
  MessageRecorder messages;
  WaveFormat format{1, 1, 22050, 44100, 2, 16, 0};
  LoadBuffer buffer;
  bool cannotOpen = false;
  // A file that cannot be opened is no error here: the reader fills the buffer with zeros of the
  // requested length and reports the cause through the flag, without a message.
  EXPECT_EQ(ReadWavFile("/nonexistent/vesk/none.wav", format, buffer, 12288, &cannotOpen), 12288);
  EXPECT_TRUE(cannotOpen);
  EXPECT_EQ(buffer.data, std::vector<uint8_t>(12288, 0));
  EXPECT_EQ(format.samplesPerSec, 22050u) << "the format stays as it was";
  EXPECT_TRUE(messages.shown.empty());

  // A folder cannot be opened as a file either.
  EXPECT_EQ(ReadWavFile("/tmp", format, buffer, 0, &cannotOpen), 0);
  EXPECT_TRUE(cannotOpen);
  EXPECT_TRUE(buffer.data.empty());
}

// Every cut of a valid header is rejected with a message or accepted, never read past.
TEST(WavReader, EveryTruncationOfAHeaderIsHandled) {
  // A 44-byte header and 8 bytes of samples.
  std::vector<uint8_t> image(44 + 8, 0);
  std::memcpy(image.data(), "RIFF", 4);
  std::memcpy(image.data() + 8, "WAVEfmt ", 8);
  testing::Put32(image, 16, 16);
  testing::Put16(image, 20, 1);
  testing::Put16(image, 22, 2);
  testing::Put32(image, 24, 44100);
  // 44100 * 2 channels * 2 bytes. Block size and bits per sample stay zero, yet the longer cuts
  // must be accepted.
  testing::Put32(image, 28, 176400);
  std::memcpy(image.data() + 36, "data", 4);
  // Added to the sample offset 44 in 32 bits, this size would wrap to 28 and seem to fit the file.
  testing::Put32(image, 40, 0xFFFFFFF0u);  // lies about its size
  for (size_t n = 0; n <= image.size(); ++n) {
    MessageRecorder messages;
    WaveFormat format = InitialLoadFormat();
    LoadBuffer buffer;
    // Holds exactly n bytes, so a read past the cut falls outside the vector instead of finding
    // the rest of the header.
    const std::vector<uint8_t> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n));
    const int32_t count = ReadWavImage(cut, format, buffer);
    // At n = 44 the header is whole but there are no samples, so it is still rejected. From 45 to
    // 52 the count runs from 1 to 8.
    EXPECT_EQ(count, n > 44 ? static_cast<int32_t>(n - 44) : 0) << n;
    EXPECT_EQ(messages.shown.size(), n > 44 ? 0u : 1u) << n;
  }
}

// Header fields at their limits are rejected without arithmetic overflow (found by fuzzing:
// tests/fuzz/audio/crash-wav-blockalign-overflow.bin).
TEST(WavReader, ExtremeFieldsAreRejected) {
  const std::vector<uint8_t> image = ReadBytes(std::string(VESK_SOURCE_DIR) +
                                               "/tests/fuzz/audio/crash-wav-blockalign-overflow.bin");
  ASSERT_EQ(image.size(), 44u);
  // The first row has a wrong rate as well, so it also fixes the order: the channel count is
  // reported before the rate. In the last row the byte rate matches 5000 channels, so only the
  // count itself can be refused.
  const struct {
    uint16_t channels;
    uint32_t rate, avg;
    const char* message;
  } cases[] = {
      {0xFFFF, 1, 0xFFFFFFFFu, WavChannelsText},
      {0, 44100, 176400, WavChannelsText},
      {2, 0, 176400, WavNot44k16Text},
      {5000, 44100, 44100u * 2 * 5000, WavChannelsText},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> b = image;
    testing::Put16(b, 22, c.channels);
    testing::Put32(b, 24, c.rate);
    testing::Put32(b, 28, c.avg);
    MessageRecorder messages;
    WaveFormat format = InitialLoadFormat();
    LoadBuffer buffer;
    EXPECT_EQ(ReadWavImage(b, format, buffer), 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, c.message) << c.channels << " " << c.rate;
  }
  MessageRecorder messages;
  WaveFormat format = InitialLoadFormat();
  LoadBuffer buffer;
  // The unpatched file has to be rejected too; which message it gives is left open.
  EXPECT_EQ(ReadWavImage(image, format, buffer), 0);
}

}  // namespace
}  // namespace vesk::audio
