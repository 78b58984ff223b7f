/*
 * Writes loaded audio slots as WAV files and checks the result byte by byte, through sox and
 * through the program's own reader. The fixture makes a tone with sox and loads it into slot 0;
 * the tests then export it with WriteWavFile, which takes interleaved samples, or
 * WriteWavFileSplit, which takes one buffer per channel. The later tests overwrite an export or
 * provoke failures, and compare file contents and the number of files left in the folder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "audio/audio_load.h"
#include "audio/wav_reader.h"
#include "audio/wav_writer.h"
#include "audio_fixtures.h"

namespace vesk::audio {
namespace {

using testing::Capture;
using testing::MessageRecorder;
using testing::ReadBytes;
using testing::RunQuiet;
using testing::ScratchDir;

// Gives 2 * frames samples in the order left, right, which is how stereo WAV data is stored. Both
// channel buffers must hold at least frames samples.
std::vector<int16_t> Interleave(const AudioFile& f) {
  std::vector<int16_t> out;
  for (size_t i = 0; i < static_cast<size_t>(f.frames); ++i) {
    out.push_back(f.left[i]);
    out.push_back(f.right[i]);
  }
  return out;
}

// Folders are not counted, so the failure test can create folder.wav and still expect two files.
size_t FilesIn(const std::string& dir) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.is_regular_file() ? 1 : 0;
  return n;
}

// Each test gets its own folder, application state and message recorder, so file counts and slots
// do not carry over.
class WavWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::HaveTool("sox")) GTEST_SKIP() << "sox is not installed";
    InitAppState(app_);
  }
  // Loads a sox-made tone of `seconds` with `channels` into slot 0.
  void LoadTone(int channels, const std::string& seconds) {
    // This file stays in the folder, so it is one of the two files that the counts below expect.
    const std::string src = dir_ / "source.wav";
    ASSERT_TRUE(RunQuiet("sox -r 44100 -n -r 44100 -b 16 -c " + std::to_string(channels) + " " +
                         src + " synth " + seconds + " sine 300 sine 500"));
    ASSERT_EQ(LoadAudioFile(app_, 0, src), LoadOk);
  }

  ScratchDir dir_;
  AppState app_;
  MessageRecorder messages_;
};

TEST_F(WavWriter, ExportOfATwoSecondFileHasTheCanonicalLayout) {
  LoadTone(2, "2");
  AudioFile& slot = app_.files[0];
  // That is 356352 / 4 = 89088 frames, of which the last 888 are padding after the 88200 of the
  // tone.
  ASSERT_EQ(slot.bytes, 356352);  // 352,800 bytes rounded up to whole blocks
  slot.format = OutputFormat();
  const std::vector<int16_t> exported = Interleave(slot);
  const std::string out = dir_ / "export.wav";
  ASSERT_EQ(WriteWavFile(out, slot, exported), WriteOk);

  const std::vector<uint8_t> bytes = ReadBytes(out);
  // 44 header bytes + 356352 bytes of samples.
  ASSERT_EQ(bytes.size(), 356396u);
  // The RIFF size leaves out its own first 8 bytes: 36 + 356352 = 356388, or 0x57024, stored low
  // byte first. The data size is 0x57000 and the byte rate 0x2B110 = 176400.
  const uint8_t header[44] = {'R', 'I', 'F', 'F', 0x24, 0x70, 0x05, 0x00,  // 356388
                              'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                              1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 0x02, 0,
                              4, 0, 16, 0, 'd', 'a', 't', 'a', 0x00, 0x70, 0x05, 0x00};
  EXPECT_EQ(std::memcmp(bytes.data(), header, 44), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 44, exported.data(), 356352), 0);

  // Another tool and our own reader read it back.
  EXPECT_EQ(Capture("sox --i -c " + out), "2");
  EXPECT_EQ(Capture("sox --i -r " + out), "44100");
  EXPECT_EQ(Capture("sox --i -b " + out), "16");
  // sox counts samples per channel here, so this is the frame count.
  EXPECT_EQ(Capture("sox --i -s " + out), "89088");
  WaveFormat format = InitialLoadFormat();
  LoadBuffer buffer;
  // The length of 0 would be the result if the file could not be opened, so that case cannot pass
  // as a success.
  ASSERT_EQ(ReadWavFile(out, format, buffer, 0), 356352);
  EXPECT_EQ(std::memcmp(buffer.data.data(), exported.data(), 356352), 0);
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(WavWriter, MonoSourceWritesAsStereo) {
  LoadTone(1, "0.5");
  const AudioFile& slot = app_.files[0];
  const std::string out = dir_ / "mono-export.wav";
  ASSERT_EQ(WriteWavFileSplit(out, slot.left, slot.right), WriteOk);
  EXPECT_EQ(Capture("sox --i -c " + out), "2");
  AppState back;
  InitAppState(back);
  ASSERT_EQ(LoadAudioFile(back, 1, out), LoadOk);
  EXPECT_EQ(back.files[1].channels, 2);
  EXPECT_EQ(back.files[1].format.blockAlign, 4);
  // The mono slot and its stereo reload report the same length, so a mono slot's bytes already
  // count both output channels.
  EXPECT_EQ(back.files[1].bytes, slot.bytes);
  EXPECT_EQ(back.files[1].left, slot.left);
  // Compared with the left channel of the source on purpose: a mono tone must come back the same
  // on both sides.
  EXPECT_EQ(back.files[1].right, slot.left);
}

TEST_F(WavWriter, ReplacesAnExistingFileWhole) {
  LoadTone(2, "1");
  AudioFile& slot = app_.files[0];
  const std::string out = dir_ / "over.wav";
  const std::vector<int16_t> exported = Interleave(slot);
  ASSERT_EQ(WriteWavFile(out, slot, exported), WriteOk);
  // The slot's length decides how much is written, not the size of the vector, which still holds
  // the whole second. The second file must therefore shrink to 4140 bytes, with no tail of the
  // first.
  slot.bytes = 4096;
  ASSERT_EQ(WriteWavFile(out, slot, exported), WriteOk);
  EXPECT_EQ(ReadBytes(out).size(), 44u + 4096u);
  EXPECT_EQ(FilesIn(dir_.path()), 2u) << "source and export only, no temporary left";
}

TEST_F(WavWriter, FailuresAreReportedAndKeepTheOldFile) {
  LoadTone(2, "0.1");
  AudioFile& slot = app_.files[0];
  const std::vector<int16_t> exported = Interleave(slot);
  const std::string out = dir_ / "keep.wav";
  ASSERT_EQ(WriteWavFile(out, slot, exported), WriteOk);
  const std::vector<uint8_t> before = ReadBytes(out);

  // No folder to write into.
  EXPECT_EQ(WriteWavFile(dir_ / "missing/x.wav", slot, exported), WriteCreateFailed);
  // The target is a folder: refused before anything is written, nothing is left behind.
  std::filesystem::create_directory(dir_ / "folder.wav");
  EXPECT_EQ(WriteWavFile(dir_ / "folder.wav", slot, exported), WriteCreateFailed);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "folder.wav"));
  // An export buffer shorter than the slot's length is not read past.
  const std::vector<int16_t> shorter(exported.begin(), exported.end() - 2);
  EXPECT_EQ(WriteWavFile(out, slot, shorter), WriteBadInput);
  // Both channels must cover the slot's length; here the right one has only 10 samples.
  EXPECT_EQ(WriteWavFileSplit(out, slot.left, std::span(slot.right).first(10)), WriteBadInput);

  // Checked after all the failed writes, so none of them may have touched the earlier export.
  EXPECT_EQ(ReadBytes(out), before);
  EXPECT_EQ(FilesIn(dir_.path()), 2u);
  // Each failure status needs a text to show, while success must have none.
  for (int status : {WriteCreateFailed, WriteIoFailed, WriteBadInput})
    EXPECT_FALSE(WriteStatusText(status).empty());
  EXPECT_TRUE(WriteStatusText(WriteOk).empty());
}

}  // namespace
}  // namespace vesk::audio
