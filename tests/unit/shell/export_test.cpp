/*
 * Checks the export of one open file and the mixdown of the multitrack clips at the level of
 * ExportCurrentFile and MixdownTracks, with no dialogs or shell commands. The fixture fills slots
 * with synthetic samples, lays clips on tracks, and catches message boxes in a vector so that
 * failures can be counted. Exports are judged by the file on disk, mixdowns by what lands in
 * MixdownSlot and the file list. A callback that returns false cancels a render, and the tests
 * then check that nothing was written or replaced.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "audio/wav_writer.h"
#include "location/message.h"
#include "location/model.h"
#include "shell/export.h"
#include "tests/support/test_file.h"

namespace vesk::shell {
namespace {

namespace fs = std::filesystem;

struct ExportTest : ::testing::Test {
  AppState app;
  std::unique_ptr<engine::HrtfSet> set = std::make_unique<engine::HrtfSet>();
  engine::OverlapTail exportTail;
  std::array<engine::OverlapTail, TrackCount> trackTails{};
  std::vector<std::string> messages;
  MessageFunction saved;
  fs::path dir;

  void SetUp() override {
    InitAppState(app);
    // The handler answers OK at once, so a reported failure never waits for a user. It captures
    // this, so it must not outlive the fixture; TearDown puts the saved handler back for that
    // reason.
    saved = SetMessageFunction([this](const std::string& text, const std::string&, MessageButtons,
                                      MessageIcon) {
      messages.push_back(text);
      return AnswerOk;
    });
    // The process id keeps test processes running at the same time out of each other's folder,
    // which TearDown deletes whole.
    dir = fs::temp_directory_path() / ("vesk-export-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    SetMessageFunction(saved);
    fs::remove_all(dir);
  }

  // The channels differ in sign and in period, so swapped or mixed channels would show up in a
  // comparison. With base 100 the left runs from 100 to 399 and the right from -100 down to -299.
  // The slot is also appended as the next row of the file list.
  void OpenFile(int slot, int blocks, int16_t base) {
    AudioFile& f = test_support::PutTestFile(
        app, slot, blocks * BlockFrames,
        [base](int n, int ch) { return ch == 0 ? base + n % 300 : -base - n % 200; });
    f.name = "file" + std::to_string(slot);
    app.listRowToSlot[app.openCount++] = slot;
  }

  // Appends a clip that covers the whole file, with start counted in frames. The slot must be
  // filled first, because the clip's length is read from its frame count.
  void PlaceClip(int track, int slot, int start) {
    Track& t = app.multitrack.tracks[track];
    const int i = t.clipCount++;
    t.start[i] = start;
    t.slot[i] = slot;
    t.inPoint[i] = 0;
    t.outPoint[i] = t.length[i] = app.files[slot].frames;
  }
};

TEST_F(ExportTest, WritesTheWholeFileAndStoresMinDistanceEverywhere) {
  OpenFile(0, 5, 100);
  const fs::path out = dir / "out.wav";
  EXPECT_EQ(ExportCurrentFile(app, *set, {}, 2.5, exportTail, out.string(), {}), ExportDone);
  // A 44-byte header, then 5 blocks of 1024 frames at 4 bytes each (two 16-bit channels).
  EXPECT_EQ(fs::file_size(out), 44u + 5 * 4096);
  // The distance is expected in every slot, including those that hold no file.
  for (const AudioFile& f : app.files) EXPECT_EQ(f.minDistance, 2.5);
  EXPECT_EQ(app.files[0].format.channels, 2);
  EXPECT_TRUE(messages.empty());
}

// The four types of the export dialog: WAV at 44.1 kHz is exactly the program's own WAV of
// the render; the others are read back by sox with their rate, length and channels.
TEST_F(ExportTest, EachFileTypeOfTheDialog) {
  OpenFile(0, 5, 100);
  const fs::path plain = dir / "plain.wav";
  ASSERT_EQ(ExportCurrentFile(app, *set, {}, 1.0, exportTail, plain.string(), {}), ExportDone);
  // Byte for byte the writer of old: the header of OutputFormat and the render's blocks.
  std::vector<int16_t> render(5 * BlockFrames * 2);
  // The comparison render starts from a tail of its own, because exportTail has already been
  // through the first export.
  engine::OverlapTail tail;
  engine::RenderExport(*set, {}, app, 0, tail, render, {}, {1, 0});
  const fs::path old = dir / "old.wav";
  ASSERT_EQ(audio::WriteWavData(old.string(), audio::OutputFormat(),
                                std::span(reinterpret_cast<const uint8_t*>(render.data()),
                                          render.size() * 2)),
            audio::WriteOk);
  EXPECT_EQ(test_support::ReadAll(plain), test_support::ReadAll(old));

  // Only the checks that need sox are skipped; the byte comparison above has already run by then.
  if (std::system("command -v soxi >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
  const struct {
    int filter;  // the dialog's, counted from 1
    const char* name;
    const char* type;
    const char* rate;
    // 5120 * 48000 / 44100 is about 5572.8, which gives 5573.
    const char* frames;  // 5 blocks at 44.1 kHz, 5,573 frames at 48 kHz
  } cases[] = {
      {1, "a.wav", "wav", "44100", "5120"},
      {2, "b.wav", "wav", "48000", "5573"},
      {3, "c.flac", "flac", "44100", "5120"},
      {4, "d.flac", "flac", "48000", "5573"},
      {5, "e.flac", "flac", "44100", "5120"},  // All Files: by the name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = dir / c.name;
    ASSERT_EQ(ExportCurrentFile(app, *set, {}, 1.0, exportTail, out.string(), {}, {},
                                ExportFormatFor(c.filter, out.string())),
              ExportDone);
    // If soxi cannot be started the text stays empty, so the expectations below fail instead of
    // passing unnoticed.
    auto soxi = [&](const std::string& flag) {
      std::string text;
      if (FILE* p = ::popen(("soxi " + flag + " '" + out.string() + "'").c_str(), "r")) {
        char buf[64];
        while (size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
        ::pclose(p);
      }
      while (!text.empty() && text.back() == '\n') text.pop_back();
      return text;
    };
    EXPECT_EQ(soxi("-t"), c.type);
    EXPECT_EQ(soxi("-r"), c.rate);
    EXPECT_EQ(soxi("-c"), "2");
    EXPECT_EQ(soxi("-b"), "16");
    EXPECT_EQ(soxi("-s"), c.frames);
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(ExportTest, FailedWriteIsReportedAndLeavesNoFile) {
  OpenFile(0, 3, 100);
  // The parent folder is never created, so the output file cannot be opened.
  const fs::path out = dir / "missing-folder" / "out.wav";
  EXPECT_EQ(ExportCurrentFile(app, *set, {}, 1.0, exportTail, out.string(), {}),
            ExportWriteFailed);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(ExportTest, CancelWritesNothing) {
  OpenFile(0, 8, 100);
  const fs::path out = dir / "out.wav";
  int blocks = 0;
  // Returns true for the first block and false for the second, so the render is cut short with
  // most of the 8 blocks still to come.
  auto cancelAfterTwo = [&](const engine::LoopBlock&) { return ++blocks < 2; };
  EXPECT_EQ(ExportCurrentFile(app, *set, {}, 1.0, exportTail, out.string(), cancelAfterTwo),
            ExportCancelled);
  EXPECT_FALSE(fs::exists(out));
  // The whole folder is checked, so a partial file left under another name would fail too.
  EXPECT_TRUE(fs::is_empty(dir));
}

// A dry clip at frame 0: the mixdown's frame 0 is the timeline's frame 0.
TEST_F(ExportTest, MixdownStartsAtTimelineZeroAndIsListedOnce) {
  OpenFile(0, 6, 100);
  app.multiMode = 1;
  app.currentSlot = MultitrackSlot;
  app.spatial[0] = 0;
  PlaceClip(0, 0, 0);

  MixdownListChange list;
  ASSERT_EQ(MixdownTracks(app, *set, {}, 1.0, trackTails, {}, &list), ExportDone);
  const AudioFile& mix = app.files[MixdownSlot];
  EXPECT_EQ(mix.name, "Mixdown");
  EXPECT_EQ(mix.path, "Mixdown.wav");
  EXPECT_EQ(mix.pathBytes, 24);
  EXPECT_EQ(mix.frames, 6 * 1024);
  EXPECT_EQ(app.currentSlot, MixdownSlot);
  EXPECT_EQ(app.multiMode, 1);
  EXPECT_EQ(app.openCount, 2);
  EXPECT_TRUE(list.appended);
  // OpenFile took row 0, so the mixdown is appended as row 1.
  EXPECT_EQ(list.row, 1);
  EXPECT_EQ(app.listRowToSlot[1], MixdownSlot);
  EXPECT_EQ(mix.location.points.values[ParamIndex(Rate3D)][0], 9750);
  // The first four of the six blocks are compared sample for sample, with no offset between clip
  // and mix.
  for (int n = 0; n < 4 * 1024; ++n) {
    ASSERT_EQ(mix.left[n], app.files[0].left[n]) << n;
    ASSERT_EQ(mix.right[n], app.files[0].right[n]) << n;
  }

  // A second mixdown replaces the first without a second row.
  ASSERT_EQ(MixdownTracks(app, *set, {}, 1.0, trackTails, {}, &list), ExportDone);
  EXPECT_FALSE(list.appended);
  EXPECT_EQ(list.row, 1);
  EXPECT_EQ(app.openCount, 2);
}

TEST_F(ExportTest, CancelledMixdownKeepsThePreviousOne) {
  OpenFile(0, 6, 100);
  app.multiMode = 1;
  app.currentSlot = MultitrackSlot;
  app.spatial[0] = 0;
  PlaceClip(0, 0, 0);
  ASSERT_EQ(MixdownTracks(app, *set, {}, 1.0, trackTails, {}), ExportDone);
  const std::vector<int16_t> before = app.files[MixdownSlot].left;
  const int pointCount = app.files[MixdownSlot].location.points.count[0];

  // The second clip would end at frame 16 * 1024, so a mixdown that wrongly replaced the old one
  // would show in the frame count as well as in the samples.
  PlaceClip(1, 0, 10 * 1024);  // a longer arrangement
  auto cancelAtOnce = [](const engine::LoopBlock&) { return false; };
  EXPECT_EQ(MixdownTracks(app, *set, {}, 1.0, trackTails, cancelAtOnce), ExportCancelled);
  EXPECT_EQ(app.files[MixdownSlot].left, before);
  EXPECT_EQ(app.files[MixdownSlot].location.points.count[0], pointCount);
  EXPECT_EQ(app.files[MixdownSlot].frames, 6 * 1024);
}

TEST_F(ExportTest, MixdownWithoutClipsDoesNothing) {
  app.multiMode = 1;
  app.currentSlot = MultitrackSlot;
  EXPECT_EQ(MixdownTracks(app, *set, {}, 1.0, trackTails, {}), ExportNothing);
  EXPECT_EQ(app.files[MixdownSlot].occupied, 0);
}

}  // namespace
}  // namespace vesk::shell
