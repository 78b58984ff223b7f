// Export and mixdown through the editor's commands: the same bytes as vesk-render, the save
// dialog's settings and shared filter, the progress dialog (path, range, Cancel) with the other
// windows disabled meanwhile, and the mixdown's list row and Cancel.
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <vector>

#include "app/progress_dialog.h"
#include "app/render_commands.h"
#include "fixture.h"
#include "location/location_text.h"
#include "shell/commands.h"
#include "shell/export.h"

namespace vesk::app::testing {
namespace {

// The template is read from the source tree, so the test and the command-line program are given
// the same file.
const fs::path CircleTemplate =
    fs::path(VESK_SOURCE_DIR) / "template" / "Circle around the head.btp";

// The render runs inside the command call, so a test that wants to look at it midway does so from
// the OnBlock callback, which is called on the way through the loop.
class RenderTest : public WiringTest {
 protected:
  void SetUp() override {
    WiringTest::SetUp();
    if (IsSkipped()) return;
    if (!Hrtf()) GTEST_FAIL() << "no HRTF set in the run folder";
    render = std::make_unique<RenderCommands>(frame, ctx, *Hrtf(), nullptr);
  }
  void TearDown() override {
    render.reset();
    WiringTest::TearDown();
  }

  // The template over the whole file, as vesk-render applies it.
  void ApplyTemplate(int slot) {
    ViewState& view = app->views[static_cast<size_t>(slot)];
    // The span is given by anchor and selection end, in frames and in bytes. It covers the whole
    // file although the selecting flag stays 0.
    view.anchor = view.anchorBytes = 0;
    view.selectionEnd = view.totalFrames;
    view.selectionEndBytes = view.totalBytes;
    view.selecting = 0;
    // A failed assertion returns from this helper only, not from the test that called it.
    ASSERT_EQ(ReadLocationText(CircleTemplate.string(), *app, slot, TextMode::Template), 0);
  }

  // The result is null both when no window has the name and when the one found is not a dialog, so
  // callers check it or wait on it.
  static wxDialog* FindDialog(const char* name) {
    return dynamic_cast<wxDialog*>(wxWindow::FindWindowByName(name));
  }

  // A render's dialog closes on its timer's next tick: until it is gone, a dialog of the same
  // name could be the closing one instead of the next render's.
  static void WaitDialogGone(const char* name) {
    // The result of the wait is ignored: after two seconds the test goes on, and its own checks
    // tell whether something is wrong.
    PumpUntil([&] { return FindDialog(name) == nullptr; }, 2000ms);
  }

  // A real click on the Cancel button of the progress dialog `name`.
  void ClickCancel(const char* name) {
    wxDialog* dialog = FindDialog(name);
    // Both lookups are checked first, because a click at a missing button would leave the render
    // running to its end.
    ASSERT_NE(dialog, nullptr);
    wxWindow* cancel = dialog->FindWindow(platform::WxIdOf(ProgressCancelId));
    ASSERT_NE(cancel, nullptr);
    wxUIActionSimulator sim;
    const wxRect r = cancel->GetScreenRect();
    sim.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
    Pump(30ms);
    sim.MouseClick();
    // The dialog may be deleted while the queue is pumped: look it up each time.
    PumpUntil([&] {
      wxDialog* d = FindDialog(name);
      return d == nullptr || !d->IsShown();
    }, 2000ms);
  }

  std::unique_ptr<RenderCommands> render;
};

TEST_F(RenderTest, ExportWritesTheSameBytesAsVeskRender) {
  struct Case {
    const char* name;
    const char* minDistance;
    int diffusion, separation;
    double volume, pan;
    bool withTemplate;
    std::string renderArgs;
  };
  // The first case passes no arguments, so its indexes have to match the program's defaults. The
  // second pairs diffusion index 3 with 60, separation index 4 with 90 and slider volume 40 with
  // 4; the pan is passed as it is.
  const Case cases[] = {
      {"defaults", "1.0", 0, 2, 0, 0, false, ""},
      {"settings and template", "2.5", 3, 4, 40, -30, true,
       " --min-distance 2.5 --diffusion 60 --separation 90 --volume 4 --pan -30 --location '" +
           CircleTemplate.string() + "'"},
  };
  const fs::path input = NoiseWav("export.wav", 3.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The input is opened again for each case, so the template and settings are applied to a
    // freshly opened file.
    OpenFile(0, input);
    if (c.withTemplate) ApplyTemplate(0);
    shell::MinDistanceEdited(ctx, c.minDistance);
    shell::DiffusionChosen(ctx, c.diffusion);
    shell::SeparationChosen(ctx, c.separation);
    app->volume[SingleModeSettings] = c.volume;
    app->pan[SingleModeSettings] = c.pan;

    const fs::path ours = TempDir() / (std::string("ours_") + c.name + ".wav");
    const fs::path theirs = TempDir() / (std::string("theirs_") + c.name + ".wav");
    // The host gives this path as the answer to the save dialog, so the command runs through
    // without a user.
    host.answerPath = ours.string();
    ASSERT_TRUE(render->HandleCommand(shell::cmd::Export));
    EXPECT_EQ(host.askedWhich, shell::FileDialog::Export);
    // The export lists file types of its own: its choice is not the location save dialog's.
    EXPECT_EQ(host.askedFilter, &state->exportFilter) << "the export's own file type";
    EXPECT_EQ(host.status[0], ours.string()) << "the exported path in status part 0";
    // The paths are quoted because one case name, and so its file names, contains spaces.
    const std::string cmd = std::string("'") + VESK_RENDER + "' --quiet '" + input.string() +
                            "' -o '" + theirs.string() + "'" + c.renderArgs;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::vector<char> a = ReadBytes(ours), b = ReadBytes(theirs);
    // A plain WAV header takes 44 bytes. Two files with a header and no sound would be equal too,
    // so there has to be more than that.
    ASSERT_GT(a.size(), 44u);
    EXPECT_EQ(a.size(), b.size());
    // Comparing to a bool keeps a failure from printing both files byte by byte.
    EXPECT_TRUE(a == b) << "the two renders differ";
    for (const AudioFile& f : app->files)
      EXPECT_EQ(f.minDistance, std::stod(c.minDistance)) << "stored in every slot";
  }
}

TEST_F(RenderTest, ProgressDialogShowsThePathAndDisablesTheOtherWindows) {
  OpenFile(0, NoiseWav("progress.wav", 3.0));
  const fs::path out = TempDir() / "progress_out.wav";
  bool checked = false;
  render->OnBlock([&](const engine::LoopBlock& block) {
    // The dialog is inspected on the first block; later calls return at once and leave the render
    // undisturbed.
    if (checked) return;
    checked = true;
    wxDialog* dialog = FindDialog("PROGDIAL");
    // A failed assertion in here leaves the callback and not the test, so the render still runs to
    // its end.
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_TRUE(dialog->IsEnabled());
    auto* label = dynamic_cast<wxStaticText*>(dialog->FindWindow(platform::WxIdOf(ProgressPathId)));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLabel().utf8_string(), out.string());
    auto* bar = dynamic_cast<wxGauge*>(dialog->FindWindow(platform::WxIdOf(ProgressBarId)));
    ASSERT_NE(bar, nullptr);
    // The bar counts in blocks, so its range is the number of blocks in this render.
    EXPECT_EQ(bar->GetRange(), block.blockCount);
    EXPECT_FALSE(frame->IsEnabled()) << "the main window takes no commands during the render";
    EXPECT_TRUE(render->Running());
    // A render asked for meanwhile does nothing.
    const std::string again = out.string() + ".again";
    // The call comes from inside the running export, so it has to be turned away at once instead
    // of starting a second loop over the same state.
    EXPECT_EQ(render->Export(&again), shell::ExportNothing);
  });
  const std::string path = out.string();
  EXPECT_EQ(render->Export(&path), shell::ExportDone);
  // If the callback were never called, none of its checks would have run and the test would pass
  // without having looked at anything.
  EXPECT_TRUE(checked);
  EXPECT_TRUE(frame->IsEnabled()) << "enabled again afterwards";
  EXPECT_FALSE(render->Running());
  EXPECT_TRUE(fs::exists(out));
  // The dialog goes on its next tick.
  EXPECT_TRUE(PumpUntil([] {
    wxDialog* d = FindDialog("PROGDIAL");
    return d == nullptr || !d->IsShown();
  }, 2500ms));
}

TEST_F(RenderTest, ProgressBarFollowsTheBlocksDone) {
  OpenFile(0, NoiseWav("ticks.wav", 3.0));
  const std::string path = (TempDir() / "ticks_out.wav").string();
  std::vector<int> values;
  render->OnBlock([&](const engine::LoopBlock& block) {
    // Two places far apart show that the bar follows the render; a bar that jumped once would miss
    // one of them.
    if (block.blocksDone != 25 && block.blocksDone != 80) return;
    // A tenth of a second (and a little) is enough for the bar to show where the render is.
    Pump(150ms);
    // The bar is read while the render waits in this callback, so the block count cannot move on
    // between the pump and the reading.
    values.push_back(ProgressBarValue(FindDialog("PROGDIAL")));
  });
  EXPECT_EQ(render->Export(&path), shell::ExportDone);
  EXPECT_EQ(values, (std::vector<int>{25, 80}));
}

TEST_F(RenderTest, CancelledExportWritesNothing) {
  // The file is long, so that plenty of blocks are still to come when Cancel is clicked.
  OpenFile(0, NoiseWav("cancel.wav", 20.0));
  const fs::path out = TempDir() / "cancel_out.wav";
  // A file left by an earlier run would make the check for a missing output fail.
  fs::remove(out);
  int blocks = 0;
  render->OnBlock([&](const engine::LoopBlock&) {
    if (++blocks != 3) return;
    // The click is pumped here, inside the loop. The loop learns of it once this callback returns,
    // so a few more blocks are allowed below.
    ClickCancel("PROGDIAL");
  });
  const std::string path = out.string();
  EXPECT_EQ(render->Export(&path), shell::ExportCancelled);
  EXPECT_LT(blocks, 50) << "the loop stopped soon after Cancel";
  EXPECT_FALSE(fs::exists(out));
  EXPECT_TRUE(frame->IsEnabled());
  EXPECT_NE(host.status[0], path);
}

TEST_F(RenderTest, FailedWriteIsReportedAndNotShownAsDone) {
  OpenFile(0, NoiseWav("failed.wav", 1.0));
  // The folder in this path does not exist, so the file cannot be created and the write has to
  // fail.
  const std::string path = (TempDir() / "no such folder" / "out.wav").string();
  // The message list is emptied so that the count of one below belongs to this export.
  messages.clear();
  EXPECT_EQ(render->Export(&path), shell::ExportWriteFailed);
  EXPECT_EQ(messages.size(), 1u) << "the user is told";
  EXPECT_NE(host.status[0], path);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(frame->IsEnabled());
}

TEST_F(RenderTest, ExportAskedForAndCancelledDoesNothing) {
  OpenFile(0, NoiseWav("asked.wav", 1.0));
  // With no answer set, the save dialog behaves as if the user had cancelled it. Export is called
  // without a path so that it has to ask.
  host.answerPath.reset();
  EXPECT_EQ(render->Export(), shell::ExportNothing);
  EXPECT_EQ(host.askCalls, 1);
  EXPECT_EQ(FindDialog("PROGDIAL"), nullptr);
}

class MixdownTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // The base SetUp can also fail for lack of an HRTF set, and then there is no render object;
    // setting up a clip would serve nothing.
    if (IsSkipped() || HasFatalFailure()) return;
    OpenFile(0, NoiseWav("mix.wav", 2.0));
    app->multiMode = 1;
    app->currentSlot = MultitrackSlot;
    // One clip at frame 0 covers the whole file, so the mixdown is expected to be exactly as long
    // as the file.
    Track& t = app->multitrack.tracks[0];
    t.clipCount = 1;
    t.start[0] = 0;
    t.slot[0] = 0;
    t.inPoint[0] = 0;
    t.outPoint[0] = t.length[0] = app->views[0].totalFrames;
  }
};

TEST_F(MixdownTest, SecondMixdownReplacesTheFirstInOneRowAndCancelKeepsIt) {
  ASSERT_TRUE(render->HandleCommand(shell::cmd::Mixdown));
  // A later search for the same name must not find this dialog on its way out.
  WaitDialogGone("PROGDIAL_MIXDOWN");
  // The reference stays on the slot through all three mixdowns, so later checks see what each of
  // them did to it.
  AudioFile& mix = app->files[MixdownSlot];
  ASSERT_EQ(mix.occupied, 1);
  EXPECT_EQ(mix.name, "Mixdown");
  EXPECT_EQ(app->currentSlot, MixdownSlot);
  EXPECT_EQ(app->openCount, 2);
  ASSERT_EQ(host.inserted.size(), 1u);
  // The opened file has row 0, so the mixdown is added below it as row 1.
  EXPECT_EQ(host.inserted[0], (std::pair<int, std::string>{1, "Mixdown"}));
  ASSERT_FALSE(host.selected.empty());
  EXPECT_EQ(host.selected.back(), 1);
  EXPECT_EQ(host.status[0], "");
  EXPECT_EQ(host.scrollMaximum, 0) << "the whole mixdown is visible";
  EXPECT_EQ(mix.frames, app->views[0].totalFrames);

  // A second mixdown with the clip moved: new audio, the same row, no second count.
  Track& t = app->multitrack.tracks[0];
  // The shift makes the result 8,192 frames longer, so the second mixdown can be told from the
  // first by its length.
  t.start[0] = 8192;
  ASSERT_EQ(render->Mixdown(), shell::ExportDone);
  WaitDialogGone("PROGDIAL_MIXDOWN");
  EXPECT_EQ(host.inserted.size(), 1u);
  EXPECT_EQ(state->fileRows.size(), 2u);
  EXPECT_EQ(app->openCount, 2);
  EXPECT_EQ(mix.frames, app->views[0].totalFrames + 8192);
  // This is a copy and not a reference, since the slot itself is what the cancelled render might
  // overwrite.
  const std::vector<int16_t> kept = mix.left;
  const int32_t keptFrames = mix.frames;

  // Cancel leaves slot 8 as it was.
  t.start[0] = 0;
  int blocks = 0;
  render->OnBlock([&](const engine::LoopBlock&) {
    // Cancelling at the second block means that part of the new audio has already been rendered
    // when the slot must stay untouched.
    if (++blocks != 2) return;
    ClickCancel("PROGDIAL_MIXDOWN");
  });
  EXPECT_EQ(render->Mixdown(), shell::ExportCancelled);
  // With the clip back at 0, a finished render would have been 8,192 frames shorter, so the old
  // length shows that nothing was stored.
  EXPECT_EQ(mix.frames, keptFrames);
  EXPECT_TRUE(mix.left == kept);
  EXPECT_EQ(host.inserted.size(), 1u);
}

TEST_F(MixdownTest, ADryClipAtZeroMixesDownToItsOwnSamples) {
  // With 3D off for track 0, its clip passes through without the spatial rendering, which makes an
  // exact comparison possible.
  app->spatial[0] = 0;
  ASSERT_EQ(render->Mixdown(), shell::ExportDone);
  const AudioFile& mix = app->files[MixdownSlot];
  const AudioFile& src = app->files[0];
  // The lengths are asserted first, because the comparisons below read that many samples from both
  // files.
  ASSERT_EQ(mix.frames, src.frames);
  EXPECT_TRUE(std::equal(src.left.begin(), src.left.begin() + src.frames, mix.left.begin()));
  EXPECT_TRUE(std::equal(src.right.begin(), src.right.begin() + src.frames, mix.right.begin()));
}

TEST_F(MixdownTest, NothingToMixOrWrongModeDoesNothing) {
  app->multitrack.tracks[0].clipCount = 0;
  EXPECT_EQ(render->Mixdown(), shell::ExportNothing);
  EXPECT_EQ(FindDialog("PROGDIAL_MIXDOWN"), nullptr) << "no dialog without clips";
  // The clip is put back so that the wrong mode is the one reason left for doing nothing.
  app->multitrack.tracks[0].clipCount = 1;
  app->multiMode = 0;
  EXPECT_EQ(render->Mixdown(), shell::ExportNothing);
  EXPECT_EQ(app->files[MixdownSlot].occupied, 0);
}

}  // namespace
}  // namespace vesk::app::testing
