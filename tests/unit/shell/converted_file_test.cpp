// A file converted on the way in, through the shell's commands: the status bar says what it
// was, and its binaural info file reopens it with the same samples.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "location/binary_info.h"
#include "shell_fixture.h"
#include "views/geometry.h"

namespace vesk::shell::testing_support {
namespace {

using ConvertedFile = ShellTest;

TEST_F(ConvertedFile, SavedAsBinaryInfoAndReopenedGivesTheSameSamples) {
  const std::string src = (dir / "take.wav").string();
  ASSERT_EQ(std::system(("sox -q -R -n -r 48000 -b 24 -c 2 '" + src +
                         "' synth 1.5 pinknoise gain -3")
                            .c_str()),
            0);
  ASSERT_EQ(Open(src), 1);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(host.status[0], "converted from 48 kHz 24-bit");
  EXPECT_EQ(views::MakeFileInfoTexts(Current()).rate, "48000Hz,24bit → 44100Hz,16bit");
  const AudioFile before = Current();

  const std::string bbi = (dir / "take.bbi").string();
  host.dialogAnswers.push_back(bbi);
  ASSERT_EQ(SaveLocationCommand(*ctx, false), 1);
  // The stored format is the editor's 44.1 kHz 16-bit data, not the source's.
  std::ifstream in(bbi, std::ios::binary);
  const std::vector<uint8_t> image{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  BinaryInfo stored;
  ASSERT_EQ(DecodeBinaryInfo(image, stored, nullptr), 1);
  EXPECT_EQ(stored.sampleRate, 44100);
  EXPECT_EQ(stored.bitsPerSample, 16);
  EXPECT_EQ(stored.channels, 2);
  EXPECT_EQ(stored.format.samplesPerSec, 44100u);
  EXPECT_EQ(stored.format.avgBytesPerSec, 176400u);
  EXPECT_EQ(stored.format.bitsPerSample, 16);

  ASSERT_EQ(CloseCommand(*ctx), 1);
  host.dialogAnswers.push_back(bbi);
  ASSERT_EQ(DispatchCommand(*ctx, cmd::OpenLocation), true);
  ASSERT_EQ(app->openCount, 1);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(Current().frames, before.frames);
  EXPECT_EQ(Current().left, before.left);
  EXPECT_EQ(Current().right, before.right);
  EXPECT_EQ(Current().sourceFormat, "48000Hz,24bit");

  // A 44.1 kHz 16-bit file opened after it says nothing of a conversion.
  host.status[0].clear();
  ASSERT_EQ(Open(MakeWav("plain.wav", 0.5)), 1);
  EXPECT_EQ(host.status[0], "");
  EXPECT_EQ(views::MakeFileInfoTexts(Current()).rate, "44100Hz,16bit");
}

TEST_F(ConvertedFile, DroppedFilesOfTheNewFormatsOpen) {
  for (const char* name : {"take.flac", "take.aiff", "take.ogg"}) {
    SCOPED_TRACE(name);
    const std::string path = (dir / name).string();
    ASSERT_EQ(std::system(("sox -q -n -r 48000 -c 2 '" + path + "' synth 0.2 sine 440").c_str()),
              0);
    EXPECT_EQ(DropFiles(*ctx, {path}), cmd::OpenAudioDropped);
    EXPECT_EQ(Current().path, path);
  }
  EXPECT_EQ(app->openCount, 3);
  EXPECT_TRUE(host.dialogsShown.empty());
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace vesk::shell::testing_support
