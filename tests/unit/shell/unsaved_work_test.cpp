// What the user made survives a prompt, a paste, an import, a replace, a template and a trim:
// each case runs the user's steps through the shell's commands with the fake host, the prompts
// answered by the test, and then checks the curves, the flags and the prompt that follows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "location/clip_edit.h"
#include "location/curve_edit.h"
#include "location/graph_gesture.h"
#include "location/history.h"
#include "location/resample.h"
#include "shell/curve_commands.h"
#include "shell/gesture_endings.h"
#include "shell_fixture.h"

namespace vesk::shell::testing_support {
namespace {

using Point = std::pair<int32_t, double>;

// Press and release in Click both get this height, so a click's y means the same value in both
// calls: y 60 and y 100 lie inside the 200 rows.
constexpr int GraphHeight = 200;

// Declared ahead because Case holds a function that takes the fixture, while the fixture is itself
// parameterized by Case.
class UnsavedWork;

// One row of the table: the steps run against the fixture of a fresh test, so no case sees the
// files or edits of another.
struct Case {
  const char* name;
  std::function<void(UnsavedWork&)> steps;
  // Then Quit: the unsaved-changes prompt must come (it is cancelled).
  bool quitAsks;
};

// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of the
// struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The using lines make the base fixture's members public, since the steps are lambdas outside the
// class and could not reach protected ones.
class UnsavedWork : public ShellTest, public ::testing::WithParamInterface<Case> {
 public:
  // The steps of a case are written beside the table.
  using ShellTest::app;
  using ShellTest::ctx;
  using ShellTest::Current;
  using ShellTest::dir;
  using ShellTest::host;
  using ShellTest::MakeWav;
  using ShellTest::messages;
  using ShellTest::Open;
  using ShellTest::state;
  using ShellTest::WriteText;

  // Copies the breakpoints out as (frame, value) pairs. A result kept from before a step is
  // therefore untouched by later edits and can be compared whole with ==.
  std::vector<Point> CurveOf(int param) const {
    const CurveSet& pts = Current().location.points;
    const int p = ParamIndex(param);
    std::vector<Point> c;
    for (int i = 0; i < pts.count[p]; ++i) c.emplace_back(pts.times[p][i], pts.values[p][i]);
    return c;
  }
  // A breakpoint put in place as the file's own (not an edit of the test's steps).
  void Put(int32_t time, double value) {
    AudioFile& f = app->files[app->currentSlot];
    CurveSet& pts = f.location.points;
    // The index must be found before PlacePoint inserts. FirstAfterTime reads row 0 of the set, so
    // this helper serves the azimuth curve only.
    const int i = FirstAfterTime(pts, time);
    PlacePoint(Azimuth, pts, 0, app->views[app->currentSlot], 0,
               PointEdit{i, DirectInsert, value, time});
    // The block values are derived from the breakpoints, so they are brought up to date around the
    // new one, as nothing else here would do it.
    ResampleAround(i, Azimuth, pts, f.location.blocks);
  }
  // Gives the insertion index that keeps times ascending. With breakpoints at 0, 100000 and the
  // end, time 200000 gives 2. An equal time is stepped over, and a time past them all gives the
  // count.
  static int FirstAfterTime(const CurveSet& pts, int32_t time) {
    int i = 0;
    while (i < pts.count[0] && pts.times[0][i] <= time) ++i;
    return i;
  }
  // A click and release on the graph, as the mouse does it.
  void Click(int x, int y) {
    // No move comes between press and release, so this is a plain click. ApplyHistoryMenu must
    // follow, because UndoOffered and RedoOffered read the host's menu and would otherwise see its
    // state from before the edit.
    GraphPress(*app, x, y, app->graphWidth, GraphHeight);
    GraphRelease(*app, app->graphWidth, GraphHeight);
    ApplyHistoryMenu(*ctx);
  }
  // A menu command, routed as the window routes it.
  void Run(int command) {
    // The curve commands get the first chance; a false return means the command was not one of
    // theirs and goes on to the general dispatcher.
    if (!RunCurveCommand(*ctx, command)) DispatchCommand(*ctx, command);
  }
  // Reads what the user sees in the menu, not the history itself, so it also fails when the
  // history is right but the menu was not refreshed.
  bool UndoOffered() const { return host.menu.Enabled(cmd::Undo); }
  bool RedoOffered() const { return host.menu.Enabled(cmd::Redo); }
};

const Case Cases[] = {
    {"CloseAnsweredNoThenNoToTheMultitrack",
     [](UnsavedWork& t) {
       ASSERT_EQ(t.Open(t.MakeWav("a.wav", 1.0)), 1);
       t.Click(300, 100);
       // A clip that uses slot 0 over its full length is laid directly into the track. It makes
       // Close put a second question, about the multitrack, after the one about the curves.
       Track& track = t.app->multitrack.tracks[0];
       track.clipCount = 1;
       track.slot[0] = 0;
       track.outPoint[0] = track.length[0] = t.app->views[0].totalFrames;
       // The first No gives up the curve edits, the second keeps the file because the multitrack
       // uses it. The file then stays open, so the first No must not have marked its edits as
       // saved.
       t.messages.answers = {AnswerNo, AnswerNo};
       EXPECT_EQ(CloseCommand(*t.ctx), 0);
       EXPECT_EQ(t.app->openCount, 1);
       EXPECT_EQ(t.app->locationSaved, 0);
       // A second Close asks again.
       t.messages.answers = {AnswerCancel};
       EXPECT_EQ(CloseCommand(*t.ctx), 0);
       // One prompt from each Close.
       EXPECT_EQ(t.messages.Count(UnsavedLocationText), 2);
     },
     true},
    {"PasteAfterTheCursorMovedPastTheAnchor",
     [](UnsavedWork& t) {
       ASSERT_EQ(t.Open(t.MakeWav("ten.wav", 10.0)), 1);
       t.Put(100000, 3000);
       t.Put(200000, 7000);
       // The curve is declared saved after the set-up, so the 0 checked below can only come from
       // the paste.
       t.app->locationSaved = 1;
       const auto before = t.CurveOf(Azimuth);
       ViewState& v = t.app->views[t.app->currentSlot];
       // The copied range, 90000 to 110000, holds just the breakpoint at 100000, which lies 10000
       // frames after its start.
       v.cursor = v.anchor = 90000;
       v.selectionEnd = 110000;
       v.selecting = 1;
       t.Run(cmd::Copy);
       // The two jumps carry the cursor over the breakpoint at 100000 to the one at 200000, beyond
       // the whole copied range.
       PointJumpCommand(*t.ctx, -1);
       PointJumpCommand(*t.ctx, -1);
       ASSERT_EQ(v.cursor, 200000);
       t.Run(cmd::Paste);
       std::vector<Point> expect = before;
       // The copied point keeps its distance from the start of the range: 200000 + 10000 = 210000,
       // value 3000. Index 3 puts it after the start and the two placed points, before the end.
       expect.insert(expect.begin() + 3, Point{210000, 3000});
       EXPECT_EQ(t.CurveOf(Azimuth), expect);
       EXPECT_EQ(t.app->locationSaved, 0);
       EXPECT_TRUE(t.UndoOffered());
       t.Run(cmd::Undo);
       EXPECT_EQ(t.CurveOf(Azimuth), before);
       // The points from Put are not in the history, so the paste was the only step to take back.
       EXPECT_FALSE(t.UndoOffered());
       EXPECT_TRUE(t.RedoOffered());
     },
     true},
    {"ImportLocationText",
     [](UnsavedWork& t) {
       ASSERT_EQ(t.Open(t.MakeWav("a.wav", 1.0)), 1);
       t.host.dialogAnswers.push_back(t.WriteText("turn.txt", "1 0:0:0:500 90\n"));
       ASSERT_EQ(ImportLocationCommand(*t.ctx), 1);
       // The two ends the file opens with, plus the one breakpoint from the text.
       EXPECT_EQ(t.CurveOf(Azimuth).size(), 3u);
       EXPECT_EQ(t.app->locationSaved, 0);
       // Close asks as well (cancelled: the file stays).
       t.messages.answers = {AnswerCancel};
       EXPECT_EQ(CloseCommand(*t.ctx), 0);
       // A count of 1 also shows that the import did not ask: nothing was unsaved when it began.
       EXPECT_EQ(t.messages.Count(UnsavedLocationText), 1);
     },
     true},
    {"ImportAnsweredNoThenCancelled",
     [](UnsavedWork& t) {
       ASSERT_EQ(t.Open(t.MakeWav("a.wav", 1.0)), 1);
       t.Click(300, 100);
       const auto edited = t.CurveOf(Azimuth);
       // No lets the import go on to its file dialog, and the empty answer then cancels that. With
       // nothing imported, the edits are still there and still unsaved.
       t.messages.answers = {AnswerNo};
       t.host.dialogAnswers.push_back(std::nullopt);
       EXPECT_EQ(ImportLocationCommand(*t.ctx), 0);
       EXPECT_EQ(t.CurveOf(Azimuth), edited);
       EXPECT_EQ(t.app->locationSaved, 0);
     },
     true},
    {"ReplaceWithAShorterFile",
     [](UnsavedWork& t) {
       ASSERT_EQ(t.Open(t.MakeWav("long.wav", 3.0)), 1);
       // 678 pixels over 3 s: 195 frames a pixel.
       t.Click(200, 100);  // frame 39,000
       t.Click(600, 60);   // frame 117,000: past the 2 s of the new file
       const auto withOne = t.CurveOf(Azimuth);
       ASSERT_EQ(withOne.size(), 4u);
       t.host.dialogAnswers.push_back((t.dir / "long.bbi").string());
       // Saving first lets the replace start from a saved curve, so a 0 afterwards is the work of
       // the cut.
       ASSERT_EQ(SaveLocationCommand(*t.ctx, true), 1);
       ASSERT_EQ(t.app->locationSaved, 1);

       t.host.dialogAnswers.push_back(t.MakeWav("short.wav", 2.0));
       ASSERT_EQ(ReplaceAudioCommand(*t.ctx), 1);
       EXPECT_EQ(t.app->locationSaved, 0);
       // The message carries the number of breakpoints lost: only the click near frame 117,000 lay
       // past the new end.
       ASSERT_EQ(t.messages.Count(ReplaceCutText(1)), 1);
       const auto cut = t.CurveOf(Azimuth);
       // Left are the start, the first click, unchanged, and an end moved to the new file's last
       // frame.
       ASSERT_EQ(cut.size(), 3u);
       EXPECT_EQ(cut[1], withOne[1]);
       EXPECT_EQ(cut[2].first, t.app->views[t.app->currentSlot].totalFrames);
       // The edit within the new length can still be undone.
       EXPECT_TRUE(t.UndoOffered());
       // One Undo removes the surviving click and leaves the two ends. The click that was cut away
       // must not be offered as a further step.
       t.Run(cmd::Undo);
       EXPECT_EQ(t.CurveOf(Azimuth).size(), 2u);
       EXPECT_FALSE(t.UndoOffered());
       t.Run(cmd::Redo);
       EXPECT_EQ(t.CurveOf(Azimuth), cut);

       t.messages.answers = {AnswerCancel};
       EXPECT_EQ(CloseCommand(*t.ctx), 0);
       EXPECT_EQ(t.messages.Count(UnsavedLocationText), 1);
     },
     true},
    {"ReplaceWithALongerFileSaysNothing",
     [](UnsavedWork& t) {
       ASSERT_EQ(t.Open(t.MakeWav("a.wav", 1.0)), 1);
       t.Click(300, 100);
       t.host.dialogAnswers.push_back(t.MakeWav("b.wav", 2.0));
       ASSERT_EQ(ReplaceAudioCommand(*t.ctx), 1);
       EXPECT_TRUE(t.messages.shown.empty());
       EXPECT_EQ(t.CurveOf(Azimuth).size(), 4u);  // the old end stays as an inner point
       t.Run(cmd::Undo);
       // Only the click is undone. The start, the old end as an inner point and the new end
       // remain, so the history must fit the lengthened curve.
       EXPECT_EQ(t.CurveOf(Azimuth).size(), 3u);
     },
     true},
    {"ReplaceWithAFileOfTheSameLengthKeepsEveryUndo",
     [](UnsavedWork& t) {
       ASSERT_EQ(t.Open(t.MakeWav("a.wav", 1.0)), 1);
       const auto original = t.CurveOf(Azimuth);
       t.Click(t.app->graphWidth, 60);  // the last breakpoint's value
       ASSERT_NE(t.CurveOf(Azimuth), original);
       t.host.dialogAnswers.push_back(t.MakeWav("b.wav", 1.0));
       ASSERT_EQ(ReplaceAudioCommand(*t.ctx), 1);
       EXPECT_TRUE(t.UndoOffered());
       t.Run(cmd::Undo);
       EXPECT_EQ(t.CurveOf(Azimuth), original);
     },
     true},
    {"TemplateIsOneUndoableStep",
     [](UnsavedWork& t) {
       ASSERT_EQ(t.Open(t.MakeWav("a.wav", 1.0)), 1);
       t.Click(300, 100);
       const auto azimuth = t.CurveOf(Azimuth);
       const auto elevation = t.CurveOf(Elevation);
       t.state.templates = {{t.WriteText("template/t.btp", "%\n1 50 90\n2 50 30\n"), "t"}};
       // The template is applied with the whole file selected.
       SelectAllCommand(*t.ctx);
       ASSERT_EQ(ApplyTemplateCommand(*t.ctx, cmd::FirstTemplate), 1);
       ASSERT_NE(t.CurveOf(Azimuth), azimuth);
       ASSERT_NE(t.CurveOf(Elevation), elevation);
       EXPECT_EQ(t.app->locationSaved, 0);
       EXPECT_TRUE(t.UndoOffered());
       // The template changed two curves, yet a single Undo has to bring both back.
       t.Run(cmd::Undo);
       EXPECT_EQ(t.CurveOf(Azimuth), azimuth);
       EXPECT_EQ(t.CurveOf(Elevation), elevation);
       EXPECT_TRUE(t.UndoOffered());  // the click before it
       EXPECT_TRUE(t.RedoOffered());
     },
     true},
    {"QuitCancelledAtTheSecondFile",
     [](UnsavedWork& t) {
       ASSERT_EQ(t.Open(t.MakeWav("a.wav", 1.0)), 1);
       t.Click(300, 100);  // a: Undo
       ASSERT_EQ(t.Open(t.MakeWav("b.wav", 1.0)), 1);
       t.Click(300, 100);
       t.Run(cmd::Undo);  // b: Redo only, and unsaved
       ASSERT_FALSE(t.UndoOffered());
       // The No lets Quit go on to the next file and the Cancel stops it there. File a is then
       // current, and the menu must show a's history, Undo only, the reverse of what b had.
       t.messages.answers = {AnswerNo, AnswerCancel};
       EXPECT_FALSE(CloseMainWindow(*t.ctx));
       EXPECT_EQ(t.Current().name, "a");
       EXPECT_TRUE(t.UndoOffered());
       EXPECT_FALSE(t.RedoOffered());
       // The keyboard shortcut is checked too, as it must agree with the menu.
       EXPECT_EQ(KeyDownCommand(*t.ctx, 'Z', true), cmd::Undo);
     },
     true},
    {"ClipTrimmedPastItsOtherEnd",
     [](UnsavedWork& t) {
       ASSERT_EQ(t.Open(t.MakeWav("a.wav", 1.0)), 1);  // 45,056 frames
       MultiCommand(*t.ctx);
       AppState& app = *t.app;
       // Set by hand in place of the drag from the file list, so the release below drops file 0 on
       // the timeline.
       app.draggedSlot = 0;
       ASSERT_EQ(MultitrackRelease(app, 10, 50, 600), 1);  // track 0, at frame 0
       const int fpp = UpdateMultitrackFramesPerPixel(app);
       // One pixel inside the clip's right edge, where a press takes hold of the end. At 100
       // frames a pixel, say, 45056 / 100 - 1 = 449.
       const int endX = 45056 / fpp - 1;
       MultitrackPress(app, endX, 50, 600);
       ASSERT_EQ(app.trimRight, 1);
       // Dragging the right end to pixel 0, the clip's own start, would leave no length; the trim
       // has to stop at one block.
       MultitrackMove(app, 0, 50);
       // The drag is ended by clearing the flag, without a release call.
       app.mouseDown = 0;
       const Track& track = app.multitrack.tracks[0];
       EXPECT_EQ(track.length[0], BlockFrames);
       EXPECT_EQ(track.outPoint[0] - track.inPoint[0], BlockFrames);
       t.messages.answers = {AnswerYes};
       // Its one block is still some pixels wide: a right-click in it offers it for removal.
       ASSERT_GT(BlockFrames / fpp, 5);
       EXPECT_TRUE(OfferClipRemoval(*t.ctx, 5, 50, 600));
       EXPECT_EQ(track.clipCount, 0);
     },
     false},
};

TEST_P(UnsavedWork, NothingIsLost) {
  GetParam().steps(*this);
  // An ASSERT in the steps returns only from the lambda, so the failure has to be looked for here
  // before going on.
  if (HasFatalFailure() || !GetParam().quitAsks) return;
  // Cases may have been asked already, so only the increase counts. Assigning the answers also
  // drops any that the steps left over.
  const int asked = messages.Count(UnsavedLocationText);
  messages.answers = {AnswerCancel};
  EXPECT_FALSE(CloseMainWindow(*ctx));
  EXPECT_FALSE(host.destroyed);
  EXPECT_EQ(messages.Count(UnsavedLocationText), asked + 1) << "Quit must ask";
}

// The case names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, UnsavedWork, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vesk::shell::testing_support
