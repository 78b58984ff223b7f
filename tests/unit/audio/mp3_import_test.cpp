/*
 * Checks the MP3 import from a single frame header up to a filled audio slot. The fixture encodes
 * short tones once and keeps what two outside decoders make of them; the tests built on it compare
 * ImportMp3 and LoadAudioFile with those results, and are skipped when a tool is missing. The
 * header and decode tests work on byte arrays written here or on one stored file, so they need
 * neither tool. Calls that fail are also checked for the message shown or for output arguments
 * left untouched.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "audio/audio_load.h"
#include "audio/mp3_import.h"
#include "audio_fixtures.h"

namespace vesk::audio {
namespace {

using testing::MessageRecorder;
using testing::ReadBytes;
using testing::RunQuiet;
using testing::ScratchDir;
using testing::WriteBytes;

// MP3 files encoded by ffmpeg with libmp3lame, decoded for reference by the mpg123 program and
// by ffmpeg. Made once for the suite.
class Mp3Files : public ::testing::Test {
 protected:
  // gtest runs this once, before the suite's first test, and a problem is only noted here: dir_
  // stays null when a tool is missing, ok_ ends up false when a command fails, and SetUp turns the
  // two into a skip or a failure.
  static void SetUpTestSuite() {
    if (!testing::HaveTool("ffmpeg") || !testing::HaveTool("mpg123")) return;
    dir_ = std::make_unique<ScratchDir>();
    const ScratchDir& d = *dir_;
    // Different tones left and right, so a swapped or mixed channel shows.
    auto encode = [&](const std::string& name, const std::string& channels, int rate,
                      const std::string& kbps, const std::string& extra) {
      // aevalsrc takes one expression per channel, split by "|", so the channel count follows from
      // the expression alone.
      const std::string expr = channels == "2" ? "sin(440*2*PI*t)*0.5|sin(660*2*PI*t)*0.3"
                                               : "sin(440*2*PI*t)*0.5";
      return RunQuiet("ffmpeg -v error -y -f lavfi -i 'aevalsrc=" + expr + ":s=" +
                      std::to_string(rate) + ":d=2.5' -c:a libmp3lame -b:a " + kbps + " " +
                      extra + " " + d / name);
    };
    ok_ = encode("stereo128.mp3", "2", 44100, "128k", "") &&
          encode("mono.mp3", "1", 44100, "96k", "") &&
          encode("mpeg2.mp3", "2", 22050, "64k", "") &&
          encode("notag.mp3", "2", 44100, "128k", "-id3v2_version 0");
    if (!ok_) return;
    const std::vector<uint8_t> notag = ReadBytes(d / "notag.mp3");
    // A tag of exactly 4,096 bytes after its 10-byte header (size bytes 0, 0, 32, 0).
    std::vector<uint8_t> tagged = {'I', 'D', '3', 4, 0, 0, 0, 0, 32, 0};
    // The size bytes are 7-bit groups: 32 in the second lowest is 32 * 128 = 4096. Growing the
    // vector to 4,106 puts the first frame exactly where the tag says it ends.
    tagged.resize(10 + 4096, 0);
    tagged.insert(tagged.end(), notag.begin(), notag.end());
    WriteBytes(d / "id3_4096.mp3", tagged);
    std::vector<uint8_t> junk(100, 'j');
    junk.insert(junk.end(), notag.begin(), notag.end());
    WriteBytes(d / "junk.mp3", junk);
    // The bytes are those of notag.mp3 and only the extension differs, so the rejection test turns
    // on the name and not on the content.
    WriteBytes(d / "upper.MP3", notag);
    for (const char* name : {"stereo128", "mono", "mpeg2", "id3_4096"}) {
      const std::string mp3 = d / (std::string(name) + ".mp3");
      // Both commands write bare 16-bit samples without a WAV header, so the results can be
      // compared byte for byte with a LoadBuffer. Once ok_ is false, the && runs no further
      // command.
      ok_ = ok_ && RunQuiet("mpg123 -q -O " + d / (std::string(name) + ".mpg123") + " " + mp3) &&
            RunQuiet("ffmpeg -v error -y -i " + mp3 + " -f s16le -c:a pcm_s16le " +
                     d / (std::string(name) + ".ffmpeg"));
    }
  }
  static void TearDownTestSuite() { dir_.reset(); }

  // A skip or a fatal failure here keeps the test body from running, so the bodies may call
  // File(), which dereferences dir_, without a check.
  void SetUp() override {
    if (!dir_) GTEST_SKIP() << "ffmpeg or mpg123 is not installed";
    ASSERT_TRUE(ok_) << "making the fixtures failed";
  }

  static std::string File(const std::string& name) { return *dir_ / name; }

  static inline std::unique_ptr<ScratchDir> dir_;
  static inline bool ok_ = false;
};

// Expected header fields of one fixture file. The byte rate is the bit rate / 8, so 128 kbit/s
// gives 16,000. The block size is 144 * bit rate / sample rate, cut to a whole number, for both
// versions: 144 * 128000 / 44100 = 417.96 gives 417, and so does 144 * 64000 / 22050.
struct Mp3Case {
  const char* name;
  int version;
  uint16_t channels;
  uint32_t rate;
  uint32_t avgBytesPerSec;
  uint16_t blockSize;  // unpadded; one more when the first frame is padded
  size_t tagBytes;
};

TEST_F(Mp3Files, FirstHeaderGivesTheCompressedFormat) {
  const Mp3Case cases[] = {
      {"stereo128", 1, 2, 44100, 16000, 417, 0},
      {"mono", 1, 1, 44100, 12000, 313, 0},
      {"mpeg2", 2, 2, 22050, 8000, 417, 0},
      {"id3_4096", 1, 2, 44100, 16000, 417, 4106},
  };
  for (const Mp3Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = File(std::string(c.name) + ".mp3");
    const std::vector<uint8_t> image = ReadBytes(path);
    // A 0 in the table means the tag length is not checked, since for those files ffmpeg decides
    // it.
    if (c.tagBytes) {
      EXPECT_EQ(SkipId3v2(image), c.tagBytes);
    }
    MessageRecorder messages;
    Mp3Format f;
    std::vector<uint8_t> data;
    ASSERT_EQ(ReadMp3File(path, f, data), 1);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(data.size(), image.size() - SkipId3v2(image));
    EXPECT_EQ(data[0], 0xFF);
    EXPECT_EQ(f.formatTag, 85);
    EXPECT_EQ(f.version, c.version);
    EXPECT_EQ(f.channels, c.channels);
    EXPECT_EQ(f.samplesPerSec, c.rate);
    EXPECT_EQ(f.avgBytesPerSec, c.avgBytesPerSec);
    // The encoder decides whether the first frame is padded, so the expectation is read from bit 1
    // of the third header byte: 0x92 is padded, 0x90 is not. Padding turns 417 into 418 and flags
    // from 2 into 1.
    const bool padded = (data[2] >> 1) & 1;
    EXPECT_EQ(f.blockSize, c.blockSize + (padded ? 1 : 0));
    EXPECT_EQ(f.flags, padded ? 1u : 2u);
    EXPECT_EQ(f.blockAlign, 1);
    EXPECT_EQ(f.extraSize, 12);
    EXPECT_EQ(f.codecDelay, 1393);
  }
}

// The decoded samples are the reference decoder's, sample for sample, and as long as ffmpeg's.
TEST_F(Mp3Files, DecodesLikeTheReferenceDecoders) {
  const struct {
    const char* name;
    uint16_t channels;
    uint32_t rate;
  } cases[] = {
      {"stereo128", 2, 44100}, {"mono", 1, 44100}, {"mpeg2", 2, 22050}, {"id3_4096", 2, 44100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageRecorder messages;
    // Start values that fit no fixture: 7 channels and a rate of 1 must be replaced by the import,
    // while extraSize must still be 42 at the end.
    WaveFormat format{1, 7, 1, 1, 1, 1, 42};
    LoadBuffer buffer;
    const int32_t count = ImportMp3(File(std::string(c.name) + ".mp3"), format, buffer);
    const std::vector<uint8_t> reference = ReadBytes(File(std::string(c.name) + ".mpg123"));
    ASSERT_GT(count, 0);
    {
      // A real encoder's tag is kept: it is what makes the decode gapless.
      Mp3Format f;
      std::vector<uint8_t> data;
      ASSERT_EQ(ReadMp3File(File(std::string(c.name) + ".mp3"), f, data), 1);
      EXPECT_FALSE(ImplausibleInfoFrame(data));
    }
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(static_cast<size_t>(count), buffer.data.size());
    EXPECT_TRUE(buffer.data == reference)
        << "decoded " << buffer.data.size() << " bytes, mpg123 " << reference.size();
    EXPECT_EQ(buffer.data.size(), ReadBytes(File(std::string(c.name) + ".ffmpeg")).size());
    EXPECT_EQ(format.formatTag, 1);
    EXPECT_EQ(format.channels, c.channels);
    EXPECT_EQ(format.samplesPerSec, c.rate);
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_EQ(format.blockAlign, 2 * c.channels);
    EXPECT_EQ(format.avgBytesPerSec, c.rate * 2 * c.channels);
    EXPECT_EQ(format.extraSize, 42);
  }
}

TEST_F(Mp3Files, RejectionsAndTheirMessages) {
  {
    SCOPED_TRACE("junk before the first frame: rejected, and the user told so");
    MessageRecorder messages;
    WaveFormat format = InitialLoadFormat();
    LoadBuffer buffer;
    EXPECT_EQ(ImportMp3(File("junk.mp3"), format, buffer), 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, Mp3NotMp3Text);
    EXPECT_TRUE(buffer.data.empty());
    EXPECT_EQ(format.samplesPerSec, 44100u);
  }
  {
    SCOPED_TRACE("a missing file");
    MessageRecorder messages;
    WaveFormat format = InitialLoadFormat();
    LoadBuffer buffer;
    EXPECT_EQ(ImportMp3(File("none.mp3"), format, buffer), 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "ファイルのオープンに失敗しました。");
    EXPECT_EQ(messages.shown[0].caption, "");
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Warning);
  }
  {
    SCOPED_TRACE("upper-case extension: the WAV reader rejects it");
    MessageRecorder messages;
    AppState app;
    InitAppState(app);
    // The extension test is case-sensitive, so LoadAudioFile hands this file to the WAV reader,
    // whose message and caption are the ones expected below.
    EXPECT_FALSE(IsMp3Path(File("upper.MP3")));
    EXPECT_EQ(LoadAudioFile(app, 0, File("upper.MP3")), LoadFailed);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "このファイルは開けません。wavファイルではありません。");
    EXPECT_EQ(messages.shown[0].caption, "ファイルオープンエラー");
    EXPECT_EQ(app.files[0].occupied, 0);
  }
}

TEST_F(Mp3Files, MonoFileFillsBothChannels) {
  MessageRecorder messages;
  AppState app;
  InitAppState(app);
  ASSERT_EQ(LoadAudioFile(app, 2, File("mono.mp3")), LoadOk);
  const AudioFile& f = app.files[2];
  EXPECT_EQ(f.channels, 1);
  EXPECT_EQ(f.name, "mono");
  EXPECT_EQ(f.left, f.right);
  const std::vector<int16_t> reference = testing::AsSamples(ReadBytes(File("mono.mpg123")));
  // The slot is rounded up to whole blocks, so left may run on past the decoded samples. This
  // check has to come first, or std::equal could read beyond a shorter array.
  ASSERT_GE(f.left.size(), reference.size());
  EXPECT_TRUE(std::equal(reference.begin(), reference.end(), f.left.begin()));
  EXPECT_EQ(f.bytes, SlotBytesFor(static_cast<int64_t>(reference.size() * 2), 1));
}

struct HeaderCase {
  std::array<uint8_t, 4> bytes;
  int ok;
  int version;
  int bitRateKbps;
  uint32_t rate;
  uint16_t channels;
  uint16_t blockSize;
};

// Block sizes follow 144 * bit rate / sample rate here as well: 320 kbit/s at 48,000 gives 960, 8
// kbit/s at 16,000 gives 72. A bit rate of 0 is accepted and leaves the byte rate and the block
// size at 0. In rejected rows the fields after ok are fillers and are not compared.
TEST(Mp3Header, ParsesTheTablesAndRejectsTheRest) {
  const HeaderCase cases[] = {
      {{0xFF, 0xFB, 0x90, 0x00}, 1, 1, 128, 44100, 2, 417},
      {{0xFF, 0xFB, 0x92, 0x00}, 1, 1, 128, 44100, 2, 418},  // padded
      {{0xFF, 0xFB, 0x90, 0xC0}, 1, 1, 128, 44100, 1, 417},  // single channel
      {{0xFF, 0xFA, 0xE4, 0x40}, 1, 1, 320, 48000, 2, 960},  // no CRC bit, joint stereo
      {{0xFF, 0xFB, 0x18, 0x80}, 1, 1, 32, 32000, 2, 144},
      {{0xFF, 0xF3, 0x80, 0x00}, 1, 2, 64, 22050, 2, 417},   // MPEG-2
      {{0xFF, 0xF3, 0xE4, 0xC0}, 1, 2, 160, 24000, 1, 960},
      {{0xFF, 0xF3, 0x18, 0x00}, 1, 2, 8, 16000, 2, 72},
      {{0xFF, 0xFB, 0x00, 0x00}, 1, 1, 0, 44100, 2, 0},      // free format
      {{0xFF, 0xFB, 0xF0, 0x00}, 1, 1, 0, 44100, 2, 0},      // invalid index reads as 0
      {{0xFF, 0xFB, 0x9C, 0x00}, 0, 0, 0, 0, 0, 0},          // sample-rate index 3
      {{0xFF, 0xE3, 0x90, 0x00}, 0, 0, 0, 0, 0, 0},          // MPEG-2.5
      {{0xFF, 0xEB, 0x90, 0x00}, 0, 0, 0, 0, 0, 0},          // reserved version
      {{0xFF, 0xFD, 0x90, 0x00}, 0, 0, 0, 0, 0, 0},          // Layer II
      {{0xFF, 0xFF, 0x90, 0x00}, 0, 0, 0, 0, 0, 0},          // Layer I
      {{0xFF, 0xF9, 0x90, 0x00}, 0, 0, 0, 0, 0, 0},          // reserved layer
      {{0xFE, 0xFB, 0x90, 0x00}, 0, 0, 0, 0, 0, 0},          // no sync
      {{0xFF, 0xDB, 0x90, 0x00}, 0, 0, 0, 0, 0, 0},
      {{'I', 'D', '3', 0x04}, 0, 0, 0, 0, 0, 0},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << int(c.bytes[1]) << " " << int(c.bytes[2])
                                      << " " << int(c.bytes[3]));
    Mp3Format f;
    // A rate that no row of the table gives, so a parser that writes before it rejects is noticed.
    f.samplesPerSec = 12345;
    ASSERT_EQ(ParseMp3FrameHeader(c.bytes, f), c.ok);
    if (!c.ok) {
      EXPECT_EQ(f.samplesPerSec, 12345u) << "a rejected header leaves the record";
      continue;
    }
    EXPECT_EQ(f.version, c.version);
    EXPECT_EQ(f.bitRateKbps, c.bitRateKbps);
    EXPECT_EQ(f.samplesPerSec, c.rate);
    EXPECT_EQ(f.channels, c.channels);
    EXPECT_EQ(f.avgBytesPerSec, static_cast<uint32_t>(c.bitRateKbps) * 125);
    EXPECT_EQ(f.blockSize, c.blockSize);
  }
}

TEST(Mp3Header, TagsAndShortImages) {
  // The tag size is four 7-bit groups plus the header; a tag longer than the file is no frame.
  EXPECT_EQ(SkipId3v2(std::vector<uint8_t>{'I', 'D', '3', 4, 0, 0, 0, 0, 32, 0}), 4106u);
  // This comes to 2,130,308 + 10, far more than the 10 bytes given: SkipId3v2 reports what the tag
  // claims, and its caller has to compare that with the image size.
  EXPECT_EQ(SkipId3v2(std::vector<uint8_t>{'I', 'D', '3', 4, 0, 0, 1, 2, 3, 4}),
            ((1u * 128 + 2) * 128 + 3) * 128 + 4 + 10);
  EXPECT_EQ(SkipId3v2(std::vector<uint8_t>{'I', 'D', '3'}), 0u);
  EXPECT_EQ(SkipId3v2(std::vector<uint8_t>{0xFF, 0xFB, 0x90, 0, 0, 0, 0, 0, 0, 0}), 0u);
  Mp3Format f;
  size_t offset = 0;
  // The tag ends at 10 + 2 = 12, which leaves two bytes, half a frame header. The next image has
  // all four and parses with offset 12.
  const std::vector<uint8_t> tagOnly = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 2, 0, 0, 0xFF, 0xFB};
  EXPECT_EQ(ParseMp3Image(tagOnly, f, offset), 0);
  const std::vector<uint8_t> ok = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 2, 0, 0, 0xFF, 0xFB, 0x90, 0};
  EXPECT_EQ(ParseMp3Image(ok, f, offset), 1);
  EXPECT_EQ(offset, 12u);
  EXPECT_EQ(ParseMp3Image(std::vector<uint8_t>{0xFF, 0xFB, 0x90}, f, offset), 0);
}

// Eight bytes hold a valid header but not the 417-byte frame it describes, so parsing succeeds and
// the decoding is what fails. The rate of 1 and the 9 in out are markers that must survive the
// failure.
TEST(Mp3Decode, NothingDecodableShowsTheStreamMessage) {
  MessageRecorder messages;
  const std::vector<uint8_t> data = {0xFF, 0xFB, 0x90, 0x00, 0, 0, 0, 0};
  Mp3Format f;
  ASSERT_EQ(ParseMp3FrameHeader(std::span<const uint8_t, 4>(data.data(), 4), f), 1);
  WaveFormat format = InitialLoadFormat();
  format.samplesPerSec = 1;
  std::vector<uint8_t> out = {9};
  EXPECT_EQ(DecodeMp3(f, data, format, out), 0);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "変換ストリームのオープンに失敗しました。");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Warning);
  EXPECT_EQ(format.samplesPerSec, 1u);
  EXPECT_EQ(out, std::vector<uint8_t>{9});
}

// A tag that claims billions of frames in a file of a few hundred bytes kept the decoder
// trimming for most of a minute (found by fuzzing: tests/fuzz/audio/
// timeout-mp3-info-frame-count.bin); the tag is left out and the frames decode as they are.
TEST(Mp3Decode, AnInfoTagWithAnImpossibleFrameCountIsLeftOut) {
  MessageRecorder messages;
  const std::vector<uint8_t> image = ReadBytes(std::string(VESK_SOURCE_DIR) +
                                               "/tests/fuzz/audio/timeout-mp3-info-frame-count.bin");
  Mp3Format f;
  size_t offset = 0;
  ASSERT_TRUE(ParseMp3Image(image, f, offset));
  // This is a view into image, which must outlive it. The successful parse above means offset lies
  // within the image, as subspan requires.
  const auto data = std::span<const uint8_t>(image).subspan(offset);
  EXPECT_TRUE(ImplausibleInfoFrame(data));
  WaveFormat format = InitialLoadFormat();
  std::vector<uint8_t> out;
  ASSERT_EQ(DecodeMp3(f, data, format, out), 1);
  EXPECT_EQ(out.size() % 4, 0u);
  // 1,152 sample frames of 4 bytes, 4,608 bytes in all, are what one MPEG-1 Layer III frame
  // decodes to in 16-bit stereo.
  EXPECT_GE(out.size(), 1152u * 4) << "the frames present are decoded";
}

}  // namespace
}  // namespace vesk::audio
