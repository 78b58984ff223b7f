// "Open location info..." on a binaural info file whose audio has gone: the curves open over
// silence of the length the file stores, a note names the path, saving keeps that path, and
// the silence costs no more than the slot's own arrays.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "audio/wav_reader.h"
#include "base/file_read.h"
#include "location/binary_info.h"
#include "location/curve_edit.h"
#include "location/resample.h"
#include "shell/location_commands.h"
#include "shell_fixture.h"

namespace vesk::shell::testing_support {
namespace {

using MissingAudio = ShellTest;

BinaryInfo Decode(const std::string& path) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(base::ReadWholeFile(path, bytes, 1 << 26), base::ReadResult::Ok);
  BinaryInfo info;
  EXPECT_EQ(DecodeBinaryInfo(bytes, info, nullptr), 1);
  return info;
}

TEST_F(MissingAudio, OpensOverSilenceOfTheStoredLengthAndSaysSo) {
  struct Case {
    const char* what;
    int channels;
    void (*gone)(const fs::path&);
  } cases[] = {
      {"removed", 2, [](const fs::path& p) { fs::remove(p); }},
      {"a folder in its place", 2,
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       }},
      // The stored length is stereo already: a mono source must not double it.
      {"mono, removed", 1, [](const fs::path& p) { fs::remove(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string wav = MakeWav(std::string("take_") + std::to_string(&c - cases) + ".wav",
                                    0.5, c.channels);
    ASSERT_EQ(Open(wav), 1);
    AudioFile& opened = app->files[app->currentSlot];
    PointEdit edit;
    edit.index = 1;
    edit.kind = DirectInsert;
    edit.time = 9000;
    edit.value = 3000;
    PlacePoint(Azimuth, opened.location.points, 100, app->views[app->currentSlot],
               app->graphWidth, edit);
    ResampleAround(1, Azimuth, opened.location.points, opened.location.blocks);
    const std::string bbi = (dir / "project.bbi").string();
    host.dialogAnswers.push_back(bbi);
    ASSERT_EQ(SaveLocationCommand(*ctx, true), 1);
    const BinaryInfo saved = Decode(bbi);
    ASSERT_EQ(CloseCommand(*ctx), 1);
    c.gone(wav);

    messages.shown.clear();
    host.dialogAnswers.push_back(bbi);
    ASSERT_EQ(OpenLocationCommand(*ctx), 1);
    const AudioFile& f = Current();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, LocationNoteCaption);
    EXPECT_EQ(messages.shown[0].text, MissingAudioText(wav, saved.frames));
    EXPECT_NE(messages.shown[0].text.find(wav), std::string::npos);
    EXPECT_NE(messages.shown[0].text.find("0:00:00"), std::string::npos);
    EXPECT_EQ(f.frames, saved.frames);
    EXPECT_EQ(f.bytes, saved.bytes);
    EXPECT_EQ(app->views[app->currentSlot].totalFrames, saved.frames);
    ASSERT_EQ(f.left.size(), static_cast<size_t>(saved.frames));
    EXPECT_EQ(std::count(f.left.begin(), f.left.end(), 0), saved.frames);
    EXPECT_EQ(std::count(f.right.begin(), f.right.end(), 0), saved.frames);
    EXPECT_EQ(f.path, wav);
    EXPECT_EQ(f.channels, c.channels) << "the format fields stay the file's";
    for (int p = 0; p < ParamCount; ++p) {
      ASSERT_EQ(f.location.points.count[p], saved.location.points.count[p]);
      for (int i = 0; i < saved.location.points.count[p]; ++i) {
        EXPECT_EQ(f.location.points.times[p][i], saved.location.points.times[p][i]);
        EXPECT_EQ(f.location.points.values[p][i], saved.location.points.values[p][i]);
      }
    }

    // Saving keeps the path of the audio that is not there, so the project finds it again
    // once it is back.
    const std::string again = (dir / "again.bbi").string();
    host.dialogAnswers.push_back(again);
    ASSERT_EQ(SaveLocationCommand(*ctx, true), 1);
    EXPECT_EQ(Decode(again).path, wav);
    EXPECT_EQ(Decode(again).frames, saved.frames);
    ASSERT_EQ(CloseCommand(*ctx), 1);
    fs::remove_all(wav);
  }
}

// What a file claims is taken as the length of the silence, and nothing more is allocated:
// opening stays within the slot's two arrays and 64 MB, in a child whose address space is
// limited to that (the sanitizer builds reserve shadow memory and cannot run under a limit).
TEST_F(MissingAudio, ALongClaimedLengthCostsOnlyTheSlotsArrays) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "address-space limits do not work under the sanitizers";
#else
  // Twenty minutes of stereo: the fault held a second silent copy of this size.
  constexpr int32_t Frames = 20 * 60 * SampleRate / 1024 * 1024;
  AudioFile& f = app->files[0];
  f.path = (dir / "gone.wav").string();
  f.frames = Frames;
  f.bytes = Frames * BytesPerFrame;
  ViewState view;
  view.totalFrames = view.visibleFrames = Frames;
  view.totalBytes = view.visibleBytes = f.bytes;
  CreateDefaultLocation(view, f.location.points, f.location.blocks, 0);
  const std::string bbi = (dir / "long.bbi").string();
  {
    const std::vector<uint8_t> image = EncodeBinaryInfo(f, 1);
    std::ofstream(bbi, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  InitAppState(*app);
  app->graphWidth = 678;
  const uint64_t arrays = uint64_t{2} * Frames * sizeof(int16_t);

  const pid_t child = ::fork();
  if (child == 0) {
    uint64_t mapped = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmSize:", 0) == 0) mapped = std::stoull(line.substr(7)) * 1024;
    const rlimit limit{mapped + arrays + (uint64_t{64} << 20), mapped + arrays + (uint64_t{64} << 20)};
    if (mapped == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
    host.dialogAnswers.push_back(bbi);
    try {
      const int opened = OpenLocationCommand(*ctx);
      ::_exit(opened == 1 && Current().frames == Frames && messages.shown.size() == 1 ? 0 : 1);
    } catch (...) {
      ::_exit(2);  // more than allowed
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status)
                                 << " (out of the memory allowed?)";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: an allocation beyond the slot's arrays + 64 MB";
#endif
}

}  // namespace
}  // namespace vesk::shell::testing_support
