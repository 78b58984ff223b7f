/*
 * Checks how paths are split into extension and stem, and what a load does to a slot of the
 * application state. The fixture makes small WAV files with sox in a scratch folder, plus a
 * damaged FLAC, and records the messages shown, so each slot test can compare both the slot and
 * what the user was told. The tests cover a plain open, failed opens, a reopen whose file is gone
 * and a replace that keeps the curves. Without sox the slot tests are skipped, while the path test
 * still runs.
 */
#include <gtest/gtest.h>

#include "audio/audio_load.h"
#include "audio/mp3_import.h"
#include "audio_fixtures.h"

namespace vesk::audio {
namespace {

using testing::MessageRecorder;
using testing::RunQuiet;
using testing::ScratchDir;

TEST(FileNames, ExtensionStemAndReaderChoice) {
  // The rows pin the edge cases: only the last dot counts, a dot in a folder name does not, a name
  // that merely starts with a dot is all stem, and only lower-case ".mp3" is taken as MP3.
  const struct {
    const char* path;
    const char* extension;
    const char* stem;
    bool mp3;
  } cases[] = {
      {"/music/take 1.mp3", ".mp3", "take 1", true}, {"/music/take.MP3", ".MP3", "take", false},
      {"/music/take.Mp3", ".Mp3", "take", false},    {"/music/a.b.wav", ".wav", "a.b", false},
      {"/music.mp3/take", "", "take", false},        {"take.mp3.wav", ".wav", "take.mp3", false},
      {"/music/.mp3", "", ".mp3", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileExtension(c.path), c.extension) << c.path;
    EXPECT_EQ(FileStem(c.path), c.stem) << c.path;
    EXPECT_EQ(IsMp3Path(c.path), c.mp3) << c.path;
  }
}

class SlotLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::HaveTool("sox")) GTEST_SKIP() << "sox is not installed";
    InitAppState(app_);
    const std::string sox = "sox -r 44100 -n -r 44100 -b 16 ";
    // The "/" of ScratchDir binds tighter than "+", so the full path is built before it is joined
    // into the command.
    ASSERT_TRUE(RunQuiet(sox + "-c 2 " + dir_ / "one.wav" + " synth 1 sine 300 sine 500"));
    ASSERT_TRUE(RunQuiet(sox + "-c 1 " + dir_ / "mono.wav" + " synth 4096s sine 300"));
    testing::WriteBytes(dir_ / "broken.flac", {'f', 'L', 'a', 'C', 0, 0, 0});
  }

  ScratchDir dir_;
  AppState app_;
  MessageRecorder messages_;
};

TEST_F(SlotLoading, OpenFillsTheSlot) {
  // A value other than the expected 1.0, so the check below proves that the load resets it.
  app_.files[3].minDistance = 4.0;
  ASSERT_EQ(LoadAudioFile(app_, 3, dir_ / "one.wav"), LoadOk);
  const AudioFile& f = app_.files[3];
  const ViewState& v = app_.views[3];
  EXPECT_EQ(f.occupied, 1);
  EXPECT_EQ(f.path, dir_ / "one.wav");
  EXPECT_EQ(f.pathBytes, 520);
  EXPECT_EQ(f.name, "one");
  // One second is 44,100 frames, rounded up to 44 blocks of 1,024 = 45,056. At 4 bytes per stereo
  // frame that makes 180,224 bytes.
  EXPECT_EQ(f.frames, 45056);
  EXPECT_EQ(f.bytes, 180224);
  EXPECT_EQ(f.channels, 2);
  EXPECT_EQ(f.sampleRate, 44100);
  EXPECT_EQ(f.bitsPerSample, 16);
  EXPECT_EQ(f.format.avgBytesPerSec, 176400u);
  EXPECT_EQ(f.minDistance, 1.0);
  EXPECT_EQ(v.totalFrames, 45056);
  EXPECT_EQ(v.visibleFrames, 45056);
  // Default curves: two points per curve, the last at the length; one block value per block.
  for (int p = 0; p < ParamCount; ++p) {
    EXPECT_EQ(f.location.points.count[p], 2);
    EXPECT_EQ(f.location.points.times[p][1], 45056);
    EXPECT_EQ(f.location.blocks.count[p], 44);
  }
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(SlotLoading, AFailedLoadLeavesTheSlotAsItWas) {
  ASSERT_EQ(LoadAudioFile(app_, 0, dir_ / "mono.wav"), LoadOk);
  // A full copy, so the checks compare with the samples as they were before the failures.
  const AudioFile before = app_.files[0];
  for (const std::string& bad : {dir_ / "broken.flac", dir_ / "gone.wav", dir_ / "gone.mp3"}) {
    SCOPED_TRACE(bad);
    // Cleared in each round so that exactly one message is expected per file. The message of the
    // last round, the missing MP3, stays for the check after the loop.
    messages_.shown.clear();
    EXPECT_EQ(LoadAudioFile(app_, 0, bad), LoadFailed);
    ASSERT_EQ(messages_.shown.size(), 1u) << "every failure of an open is told";
    EXPECT_EQ(app_.files[0].path, before.path);
    EXPECT_EQ(app_.files[0].left, before.left);
    EXPECT_EQ(app_.files[0].bytes, before.bytes);
    EXPECT_EQ(app_.files[0].channels, 1);
  }
  EXPECT_EQ(messages_.shown[0].text, Mp3OpenFailedText);
  EXPECT_EQ(LoadAudioFile(app_, 9, dir_ / "one.wav"), LoadFailed) << "slot 9 holds no file";
}

TEST_F(SlotLoading, ReopenOfAMissingFileGivesSilenceOfTheStoredLength) {
  ASSERT_EQ(LoadAudioFile(app_, 1, dir_ / "one.wav"), LoadOk);
  AudioFile& f = app_.files[1];
  // Differs from the 44,100 that the first load stored, so the check below shows that the reopen
  // leaves the rate alone.
  f.sampleRate = 32000;  // as a project file gave it
  LoadState state;
  ASSERT_EQ(LoadAudioFile(app_, 1, dir_ / "gone.wav", state, LoadMode::Reopen), LoadOk);
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_EQ(f.bytes, 180224);
  EXPECT_EQ(f.path, dir_ / "gone.wav");
  EXPECT_EQ(f.sampleRate, 32000);
  // The length comes from the slot, not from a file: 180,224 bytes / 4 = 45,056 silent frames in
  // each channel.
  EXPECT_EQ(f.left, std::vector<int16_t>(45056, 0));
  EXPECT_EQ(f.right, f.left);
}

TEST_F(SlotLoading, ReplaceKeepsTheCurvesAndStoresAStereoFormat) {
  ASSERT_EQ(LoadAudioFile(app_, 0, dir_ / "one.wav"), LoadOk);
  AudioFile& f = app_.files[0];
  ASSERT_EQ(LoadAudioFile(app_, 0, dir_ / "mono.wav", LoadMode::Replace), LoadOk);
  EXPECT_EQ(f.name, "mono");
  EXPECT_EQ(f.channels, 1);
  // The slot's channel count says mono while its stored format says stereo, hence 44,100 * 4 =
  // 176,400 bytes per second.
  EXPECT_EQ(f.format.channels, 2);
  EXPECT_EQ(f.format.avgBytesPerSec, 176400u);
  EXPECT_EQ(f.frames, 4096);
  // The curves were fitted: the old last point (45,056) was beyond the new length.
  EXPECT_EQ(f.location.points.count[0], 2);
  EXPECT_EQ(f.location.points.times[0][1], 4096);
  EXPECT_EQ(f.location.blocks.count[0], 5);
}

}  // namespace
}  // namespace vesk::audio
