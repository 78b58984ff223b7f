// What the small controls and the end of a mouse gesture do to the shell: the range strip's
// release, the clip removal question, the reset buttons, the arrows, "3D", "All", the scroll
// bars and zoom as commands, the menu after a curve edit.
#include <gtest/gtest.h>

#include "location/history.h"
#include "shell/curve_commands.h"
#include "shell/gesture_endings.h"
#include "shell/mix_controls.h"
#include "shell/transport_states.h"
#include "shell/view_scroll.h"
#include "shell_fixture.h"

namespace vesk::shell::testing_support {
namespace {

// Each test starts with one file of a second open and current.
class WindowGlue : public ShellTest {
 protected:
  // The base set-up must come first, as Open works on the shell it builds.
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_EQ(Open(MakeWav("a.wav", 1.0)), 1);
  }
  // Looked up through currentSlot at each call, so it follows a change of file.
  ViewState& View() { return app->views[static_cast<size_t>(app->currentSlot)]; }
};

// Each row starts with the cursor to the right of the selection's end, as a drag to the left
// leaves it. While playing, the ends are still put in order, but the menu and the interface state
// stay as they were.
TEST_F(WindowGlue, AStripReleaseOrdersTheSelectionAndSetsTheMenuOnlyWhileStopped) {
  const struct {
    const char* what;
    int selecting;
    InterfaceState interfaceBefore;
    bool copyOffered;
    InterfaceState interfaceAfter;
  } cases[] = {
      {"a drag while stopped", 1, InterfaceFileOpen, true, InterfaceSelectionMade},
      {"a click while stopped", 0, InterfaceSelectionMade, false, InterfaceSelectionChanged},
      {"a drag while playing", 1, InterfacePlaying, false, InterfacePlaying},
  };
  for (const auto& c : cases) {
    // The menu outlives a row, so Copy is switched off each time; finding it on then proves that
    // this release did it.
    host.menu.Set(cmd::Copy, false);
    state.interfaceState = c.interfaceBefore;
    ViewState& v = View();
    v.cursor = 5000;
    // Frame and byte positions are set as a matching pair, 4 bytes a frame: 5000 and 20000, 1000
    // and 4000.
    v.cursorBytes = 20000;
    v.selectionEnd = 1000;
    v.selectionEndBytes = 4000;
    v.selecting = c.selecting;
    FinishStripGesture(*ctx, false);
    EXPECT_EQ(host.menu.Enabled(cmd::Copy), c.copyOffered) << c.what;
    EXPECT_EQ(state.interfaceState, c.interfaceAfter) << c.what;
    if (c.selecting) {
      EXPECT_EQ(v.cursor, 1000) << c.what << ": a drag to the left selects from its end";
      EXPECT_EQ(v.selectionEnd, 5000) << c.what;
    }
  }
}

TEST_F(WindowGlue, ARightClickOnAClipAsksAndRemovesOnlyOnYes) {
  ViewState& timeline = app->views[MultitrackSlot];
  // At this scale the clip below covers pixels 100 to 541, from frame 10000 to 54100. Pixel 50 is
  // frame 5000, outside it, and pixel 300 is frame 30000, inside.
  timeline.visibleFrames = app->graphWidth * 100;  // 100 frames per pixel
  Track& track = app->multitrack.tracks[2];
  track.clipCount = 1;
  track.start[0] = 10000;
  track.slot[0] = app->currentSlot;
  track.inPoint[0] = 0;
  track.outPoint[0] = track.length[0] = 44100;
  const int height = 600, y = 2 * 100 + 50;  // the middle of row 2

  EXPECT_FALSE(OfferClipRemoval(*ctx, 50, y, height)) << "left of the clip: no question";
  EXPECT_TRUE(messages.shown.empty());
  messages.answers.push_back(AnswerNo);
  EXPECT_FALSE(OfferClipRemoval(*ctx, 300, y, height));
  EXPECT_EQ(track.clipCount, 1) << "No keeps the clip";
  messages.answers.push_back(AnswerYes);
  EXPECT_TRUE(OfferClipRemoval(*ctx, 300, y, height));
  EXPECT_EQ(track.clipCount, 0);
  // Two questions, for the No and the Yes; the click beside the clip asked none.
  ASSERT_EQ(messages.Count(RemoveClipText), 2);
  EXPECT_EQ(messages.shown.back().caption, RemoveClipCaption);
  // The index of a removed clip must not stay selected.
  EXPECT_EQ(app->selectedClip, -1);
}

// Tracks and Single mode share the volume and pan arrays, so a reset with track 3 current must
// leave the SingleModeSettings entry alone. True clears the volume, false the pan, each without
// touching the other.
TEST_F(WindowGlue, TheResetButtonsClearOnlyTheSelectedEntry) {
  app->currentTrack = 3;
  app->volume[3] = 50;
  app->pan[3] = -20;
  app->volume[SingleModeSettings] = 15;
  EXPECT_EQ(ResetSetting(*app, true), 0);
  EXPECT_EQ(app->volume[3], 0);
  EXPECT_EQ(app->pan[3], -20);
  EXPECT_EQ(ResetSetting(*app, false), 0);
  EXPECT_EQ(app->pan[3], 0);
  EXPECT_EQ(app->volume[SingleModeSettings], 15);
}

// The controls as the window hands them over: each changes the model, sets its own control
// through the host and no other.
TEST_F(WindowGlue, TheMixControlsSetTheirOwnControl) {
  host.bars.clear();  // the open set the wave view's bar
  app->currentTrack = SingleModeSettings;
  app->volume[SingleModeSettings] = 195;
  // The step counts downwards: 195 - (-10) would be 205 and is held at 200. The pan below follows
  // the same sign, so a step of 3 gives -3.
  StepMixCommand(*ctx, true, -10);  // the upper arrow: up, to the limit
  EXPECT_EQ(app->volume[SingleModeSettings], 200);
  StepMixCommand(*ctx, false, 3);
  EXPECT_EQ(app->pan[SingleModeSettings], -3);
  EXPECT_TRUE(MixControlCommand(*ctx, cmd::VolumeReset));
  EXPECT_EQ(app->volume[SingleModeSettings], 0);
  // The host's log in order, true for volume and false for pan. The reset reports its 0 as well,
  // or the slider would stay at 200.
  EXPECT_EQ(host.sliders,
            (std::vector<std::pair<bool, int>>{{true, 200}, {false, -3}, {true, 0}}));
  // Read before the toggle, so the checks hold whichever way 3D starts.
  const int spatial = app->spatial[SingleModeSettings];
  EXPECT_TRUE(MixControlCommand(*ctx, cmd::Spatial3D));
  EXPECT_EQ(app->spatial[SingleModeSettings], spatial ? 0 : 1);
  EXPECT_EQ(host.shown3D, spatial == 0);
  app->multitrack.tracks[2].solo = 1;
  app->multitrack.tracks[2].audible = 0;
  EXPECT_TRUE(MixControlCommand(*ctx, cmd::ClearSolos));
  // A cleared solo is left at 2, not 0, and the track it had silenced is audible again.
  EXPECT_EQ(app->multitrack.tracks[2].solo, 2);
  EXPECT_EQ(app->multitrack.tracks[2].audible, 1);
  // The two arrow steps are not among the three.
  EXPECT_EQ(host.focusReturns, 3) << "3D, the reset and All give the keys back";
  // False tells the caller that the command is not a mix control and was not handled.
  EXPECT_FALSE(MixControlCommand(*ctx, cmd::Play));
  EXPECT_TRUE(host.bars.empty());
}

TEST_F(WindowGlue, TheBarsMoveTheViewShownOnly) {
  host.bars.clear();  // the open set the wave view's bar
  ViewState& wave = View();
  // Zooming in first leaves part of the file to the right of the view, so that the page to the
  // right has somewhere to go.
  ZoomCommand(*ctx, true);
  ASSERT_EQ(host.bars.size(), 1u);
  EXPECT_FALSE(host.bars[0].first) << "Single mode zooms the wave view";
  const int start = wave.viewStart;
  ScrollCommand(*ctx, false, ScrollRequest::PageRight, 0, 0);
  EXPECT_GT(wave.viewStart, start);
  ASSERT_EQ(host.bars.size(), 2u);
  // The bar is given the position the view ended at, so the two cannot drift apart.
  EXPECT_EQ(host.bars[1], (std::pair<bool, int>{false, wave.viewStart}));
  // The multitrack's bar is hidden in Single mode: it moves nothing.
  ScrollCommand(*ctx, true, ScrollRequest::PageRight, 0, 0);
  EXPECT_EQ(host.bars.size(), 2u);
  EXPECT_EQ(wave.viewStart, host.bars[1].second);
  app->multiMode = 1;
  ZoomCommand(*ctx, false);
  ASSERT_EQ(host.bars.size(), 3u);
  EXPECT_TRUE(host.bars[2].first) << "Multi mode zooms the multitrack";
}

TEST_F(WindowGlue, TheHistoryMenuFollowsAnEditUnlessPlaying) {
  app->historyState = 1;
  ApplyHistoryMenu(*ctx);
  EXPECT_TRUE(host.menu.Enabled(cmd::Undo));
  EXPECT_FALSE(host.menu.Enabled(cmd::Redo));
  EnterPlayingState(*ctx);
  EXPECT_EQ(state.interfaceState, InterfacePlaying);
  // A new history state set during playback must not reach the menu.
  app->historyState = 3;
  ApplyHistoryMenu(*ctx);
  EXPECT_FALSE(host.menu.Enabled(cmd::Redo)) << "playback's menu stays while playing";
  // The 1 is the equalizer's undo flag, and it alone accounts for UndoWaveform being offered here.
  EnterStoppedState(*ctx, 1);
  EXPECT_EQ(state.interfaceState, InterfaceStopped);
  EXPECT_TRUE(host.menu.Enabled(cmd::UndoWaveform)) << "from the equalizer's undo flag";
  EXPECT_TRUE(host.menu.Enabled(cmd::Play));
}

}  // namespace
}  // namespace vesk::shell::testing_support
