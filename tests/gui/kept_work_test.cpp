// What the user made is not lost behind their back, by real input on the window under the
// display's window manager: an imported location text is offered for saving at Quit, a replace
// with a shorter file says what it cut and is offered for saving at Close, and a clip trimmed
// past its other end can still be removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "app/child_windows.h"
#include "shell/file_slots.h"
#include "shell/gesture_endings.h"
#include "shell/view_scroll.h"
#include "tests/support/editor_window.h"
#include "tests/support/menu_path.h"

namespace vesk::test_support {
namespace {

using shell::Child;

class KeptWork : public EditorUnderHands {
 protected:
  // The menu item as the keyboard reaches it: F10 opens the first menu, Right moves on to the
  // item's menu, Down walks the items that can be chosen (GTK passes over greyed ones and
  // separators), Enter chooses. With byMouse the menu is opened by a click on its title.
  void Choose(int command, bool byMouse) {
    wxMenuBar* bar = window_->GetMenuBar();
    const int id = platform::WxIdOf(command);
    const auto [popup, downs] = FindMenuPath(bar, id);
    ASSERT_EQ(popup, 0) << "the File menu holds item " << command;
    ASSERT_TRUE(MenuEnabled(command)) << "item " << command << " is greyed";
    Activate();
    if (byMouse) {
      // The File title is the first on the bar, at its left end.
      const wxRect r = bar->GetScreenRect();
      ClickAt(wxPoint(r.x + 24, r.y + r.height / 2));
      PumpFor(250);
    } else {
      Key(WXK_F10);
      PumpFor(150);
    }
    for (int i = 0; i < downs; ++i) Key(WXK_DOWN);
    Key(WXK_RETURN);
    PumpFor(300);
  }

  int Asked(const std::string& text) const {
    return static_cast<int>(std::count(messages_.begin(), messages_.end(), text));
  }
  const CurveSet& Points() {
    return app_.files[static_cast<size_t>(app_.currentSlot)].location.points;
  }
};

TEST_F(KeptWork, AnImportedLocationTextIsOfferedForSavingAtQuit) {
  ASSERT_TRUE(MakeSine(files_ / "tone.wav", 2.0));
  OpenByKeys(files_ / "tone.wav");
  ASSERT_EQ(app_.openCount, 1);
  std::ofstream(files_ / "turn.txt") << "1 0:0:0:500 90\n1 0:0:1:0 -90\n";
  paths_.push_back((files_ / "turn.txt").string());
  Choose(shell::cmd::ImportLocation, false);
  ASSERT_EQ(Points().count[0], 4) << "the text's two breakpoints came in";

  answers_.push_back(AnswerCancel);
  Key('Q', wxMOD_CONTROL);
  PumpFor(200);
  EXPECT_EQ(Asked(UnsavedLocationText), 1) << "Quit offers the imported curves for saving";
  EXPECT_TRUE(window_ && window_->IsShown()) << "Cancel keeps the window";
  EXPECT_EQ(Points().count[0], 4);
}

TEST_F(KeptWork, AReplaceWithAShorterFileSaysWhatItCutAndCloseAsks) {
  ASSERT_TRUE(MakeSine(files_ / "long.wav", 4.0));
  ASSERT_TRUE(MakeSine(files_ / "short.wav", 2.0));
  OpenByKeys(files_ / "long.wav");
  ASSERT_EQ(app_.openCount, 1);
  wxWindow* graph = W(Child::Graph);
  const wxSize g = graph->GetClientSize();
  // A breakpoint at a quarter (1 s: it stays) and one at three quarters (3 s: past the end).
  Click(graph, wxPoint(g.x / 4, g.y / 2));
  Click(graph, wxPoint(g.x * 3 / 4, g.y / 3));
  ASSERT_EQ(Points().count[0], 4);
  // Saved: nothing is left to lose until the replace.
  paths_.push_back((files_ / "long.bbi").string());
  Key('S', wxMOD_CONTROL);
  PumpFor(200);
  ASSERT_EQ(app_.locationSaved, 1);

  paths_.push_back((files_ / "short.wav").string());
  Choose(shell::cmd::ReplaceAudio, true);
  ASSERT_EQ(app_.files[static_cast<size_t>(app_.currentSlot)].name, "short");
  EXPECT_EQ(Asked(shell::ReplaceCutText(1)), 1) << "the replace says it cut one breakpoint";
  EXPECT_EQ(Points().count[0], 3);
  EXPECT_TRUE(MenuEnabled(shell::cmd::Undo)) << "the edit within the new length is undoable";

  answers_.push_back(AnswerCancel);
  Key('W', wxMOD_CONTROL);
  PumpFor(200);
  EXPECT_EQ(Asked(UnsavedLocationText), 1) << "Close offers the changed file for saving";
  EXPECT_EQ(app_.openCount, 1);
}

TEST_F(KeptWork, AClipTrimmedPastItsOtherEndCanStillBeRemoved) {
  ASSERT_TRUE(MakeSine(files_ / "a.wav", 2.0));
  OpenByKeys(files_ / "a.wav");
  Click(W(Child::MultiRadio));
  ASSERT_EQ(app_.multiMode, 1);
  wxWindow* multi = W(Child::Multitrack);
  const int rowHeight = multi->GetClientSize().y / 6;
  ClickAt(ListRow(0));
  Click(multi, wxPoint(10, rowHeight / 2));
  const Track& track = app_.multitrack.tracks[0];
  ASSERT_EQ(track.clipCount, 1);
  // The clip fills the view: zoomed out, its right end is on screen.
  Click(W(Child::ZoomOut));
  const int fpp = std::max(1, app_.views[MultitrackSlot].visibleFrames / app_.graphWidth);
  const int endX = track.length[0] / fpp;
  ASSERT_LT(endX + 200, multi->GetClientSize().x);

  // The left handle dragged far past the clip's right end.
  DragAt(Screen(multi, wxPoint(2, rowHeight / 2)),
         Screen(multi, wxPoint(endX + 200, rowHeight / 2)), 12);
  EXPECT_EQ(track.length[0], BlockFrames) << "the trim stopped one block short";
  EXPECT_EQ(track.outPoint[0] - track.inPoint[0], BlockFrames);
  ASSERT_EQ(track.clipCount, 1);

  answers_.push_back(AnswerYes);
  const int x = (track.start[0] + BlockFrames / 2) / fpp;
  Click(multi, wxPoint(x, rowHeight / 2), wxMOUSE_BTN_RIGHT);
  EXPECT_EQ(Asked(shell::RemoveClipText), 1) << "a right-click on what is left offers it";
  EXPECT_EQ(track.clipCount, 0) << "and Yes removes it";
}

}  // namespace
}  // namespace vesk::test_support
