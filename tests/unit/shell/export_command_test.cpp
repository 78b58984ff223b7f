// "Export to wav file..." and "Audio mixdown..." as commands: when they do nothing, the prompt,
// playback stopped before the render, the status and the file list afterwards, and Cancel,
// with the progress dialog played by a fake that can press Cancel after some blocks.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/export.h"
#include "shell_fixture.h"

namespace vesk::shell::testing_support {
namespace {

struct FakeProgress : Ports {
  struct Run {
    std::string dialog, target;
    int blocks;
    std::vector<int> issuedBefore;  // the commands the host had received when it started
  };
  std::vector<Run> runs;
  int cancelAfter = -1;  // blocks before Cancel; -1 never
  const FakeHost* host = nullptr;
  std::function<void()> during;  // called at the first block

  int RunWithProgress(const std::string& dialog, int blocks, const std::string& target,
                      const RenderRun& render) override {
    runs.push_back({dialog, target, blocks, host ? host->issued : std::vector<int>{}});
    int seen = 0;
    return render([&](const engine::LoopBlock&) {
      if (seen++ == 0 && during) during();
      return cancelAfter < 0 || seen <= cancelAfter;
    });
  }
};

class RenderCommand : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    progress.host = &host;
    rctx.emplace(RenderCommandContext{*ctx, set, exportTail, trackTails, progress, running});
  }

  // Multi mode with the file of slot 0 as one clip at start on track 0.
  void OneClip(int start = 0) {
    app->multiMode = 1;
    app->currentSlot = MultitrackSlot;
    Track& t = app->multitrack.tracks[0];
    t.clipCount = 1;
    t.start[0] = start;
    t.slot[0] = 0;
    t.inPoint[0] = 0;
    t.outPoint[0] = t.length[0] = app->files[0].frames;
  }

  engine::HrtfSet set;  // empty: the render is dry
  engine::OverlapTail exportTail;
  std::array<engine::OverlapTail, TrackCount> trackTails{};
  FakeProgress progress;
  bool running = false;
  std::optional<RenderCommandContext> rctx;  // made once the shell context exists
};

TEST_F(RenderCommand, NothingHappensWithoutSomethingToRender) {
  EXPECT_EQ(ExportCommand(*rctx), ExportNothing) << "no file";
  EXPECT_EQ(MixdownCommand(*rctx), ExportNothing) << "Single mode";
  ASSERT_EQ(Open(MakeWav("a.wav", 0.3)), 1);
  app->multiMode = 1;
  EXPECT_EQ(ExportCommand(*rctx), ExportNothing) << "Multi mode exports nothing";
  EXPECT_EQ(MixdownCommand(*rctx), ExportNothing) << "no clip on any track";
  app->multiMode = 0;
  host.dialogAnswers.push_back(std::nullopt);
  EXPECT_EQ(ExportCommand(*rctx), ExportNothing) << "the dialog cancelled";
  EXPECT_EQ(host.dialogsShown.back(), FileDialog::Export);
  // A render asked for while one runs.
  running = true;
  const std::string path = (dir / "x.wav").string();
  EXPECT_EQ(ExportCommand(*rctx, &path), ExportNothing);
  OneClip();
  EXPECT_EQ(MixdownCommand(*rctx), ExportNothing);
  EXPECT_TRUE(progress.runs.empty()) << "no progress dialog";
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(RenderCommand, ExportStopsPlaybackAndNamesTheFileWhenDone) {
  ASSERT_EQ(Open(MakeWav("a.wav", 0.5)), 1);
  const std::string out = (dir / "a_binaural.wav").string();
  host.dialogAnswers.push_back(out);
  host.playing = true;
  bool runningMeanwhile = false;
  progress.during = [&] { runningMeanwhile = running; };
  EXPECT_EQ(ExportCommand(*rctx), ExportDone);
  ASSERT_EQ(progress.runs.size(), 1u);
  EXPECT_EQ(progress.runs[0].dialog, "PROGDIAL");
  EXPECT_EQ(progress.runs[0].target, out);
  EXPECT_EQ(progress.runs[0].blocks, app->files[0].bytes / BlockBytes);
  EXPECT_EQ(progress.runs[0].issuedBefore, std::vector<int>{cmd::Stop}) << "stopped first";
  EXPECT_TRUE(runningMeanwhile);
  EXPECT_FALSE(running);
  EXPECT_EQ(host.status[0], out);
  EXPECT_TRUE(fs::exists(out));

  // Cancelled and failed exports do not claim the target.
  host.status[0] = "";
  const std::string cancelled = (dir / "cancelled.wav").string();
  progress.cancelAfter = 2;
  EXPECT_EQ(ExportCommand(*rctx, &cancelled), ExportCancelled);
  EXPECT_FALSE(fs::exists(cancelled));
  progress.cancelAfter = -1;
  const std::string unwritable = (dir / "no such folder" / "out.wav").string();
  EXPECT_EQ(ExportCommand(*rctx, &unwritable), ExportWriteFailed);
  EXPECT_EQ(messages.shown.size(), 1u) << "the user is told";
  EXPECT_EQ(host.status[0], "");
  EXPECT_EQ(host.issued, std::vector<int>{cmd::Stop}) << "nothing played meanwhile";
}

TEST_F(RenderCommand, MixdownIsListedOnceAndCancelKeepsTheLastOne) {
  ASSERT_EQ(Open(MakeWav("a.wav", 0.5)), 1);
  OneClip();
  state.audioPath = "stale.wav";
  EXPECT_EQ(MixdownCommand(*rctx), ExportDone);
  ASSERT_EQ(progress.runs.size(), 1u);
  EXPECT_EQ(progress.runs[0].dialog, "PROGDIAL_MIXDOWN");
  EXPECT_EQ(progress.runs[0].target, "Mixdown");
  EXPECT_EQ(host.list, (std::vector<std::string>{"a", "Mixdown"}));
  EXPECT_EQ(host.selected, 1);
  EXPECT_EQ(host.status[0], "");
  EXPECT_EQ(host.waveScrollMaximum, 0) << "the whole mixdown is visible";
  EXPECT_EQ(state.audioPath, "");
  const int32_t firstFrames = app->files[MixdownSlot].frames;
  EXPECT_EQ(firstFrames, app->files[0].frames);

  // A second one replaces it in the same row; a cancelled third leaves it as it was.
  app->multitrack.tracks[0].start[0] = 8192;
  EXPECT_EQ(MixdownCommand(*rctx), ExportDone);
  EXPECT_EQ(host.list.size(), 2u);
  EXPECT_EQ(app->files[MixdownSlot].frames, firstFrames + 8192);
  app->multitrack.tracks[0].start[0] = 0;
  progress.cancelAfter = 1;
  EXPECT_EQ(MixdownCommand(*rctx), ExportCancelled);
  EXPECT_EQ(app->files[MixdownSlot].frames, firstFrames + 8192);
  EXPECT_EQ(host.list.size(), 2u);
}

}  // namespace
}  // namespace vesk::shell::testing_support
