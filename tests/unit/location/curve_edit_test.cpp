/*
 * Drives breakpoint editing of one file's location curves from end to end and checks the curve,
 * the undo ring and the status flags together. Some tests call PlacePoint directly; the rest go
 * through the gesture functions, where a press places or picks a breakpoint, moves drag it and the
 * release completes the undo entry. Cut, copy and paste work on the range between cursor and
 * selectionEnd, and paste puts the clipboard's relative times back at the cursor. Every edit mode
 * has its own curve and ring, and historyState says what the current mode can undo or redo. Each
 * test builds a fresh AppState, so order between tests does not matter.
 */
#include "location/curve_edit.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "curves_fixture.h"
#include "location/graph_gesture.h"
#include "location/history.h"

namespace vesk {
namespace {

using testing::CurveWhole;
using testing::MakeApp;
using testing::Point;

constexpr int TenSeconds = 441000;  // 1,764 frames per pixel in a 250-pixel graph
constexpr int Width = 250;
// With 200 rows over a value range of 10,000, one row is worth 50 graph units. That is where the
// expected values come from: row 40 gives 2,000 and row 60 gives 3,000.
constexpr int Height = 200;

// One click and its outcome. expectIndex is the breakpoint's index after the edit, so an insertion
// in front of the breakpoint at 100,000 reports 1 and one behind it reports 2.
struct PlaceCase {
  const char* what;
  int mouseX;
  int expectIndex;
  int expectKind;
};

// Breakpoints at 0, 100,000 and the end; a click at x means frame 1,764 * x.
TEST(PlacePoint, MouseHitsWithinTwoAndAHalfPixels) {
  // Two and a half pixels are 2.5 * 1,764 = 4,410 frames. Pixel 59 is frame 104,076, only 4,076
  // away, and hits; pixel 60 is frame 105,840, 5,840 away, and inserts. Changing TenSeconds or
  // Width moves these limits, and the table must be worked out again.
  const PlaceCase cases[] = {
      {"548 frames after a breakpoint", 57, 1, EditChanged},
      {"4,076 frames after", 59, 1, EditChanged},
      {"5,840 frames after: new point", 60, 2, EditInserted},
      {"2,980 frames before", 55, 1, EditChanged},
      {"4,744 frames before: new point", 54, 1, EditInserted},
      {"near the first breakpoint", 2, 0, EditChanged},
      {"at the end", 250, 2, EditChanged},
      {"past the end adjusts the last one", 400, 2, EditChanged},
  };
  for (const auto& c : cases) {
    auto app = MakeApp(TenSeconds, Width);
    testing::SetCurve(*app, Azimuth, {{0, 5000}, {100000, 5000}, {TenSeconds, 5000}});
    ViewState& view = app->views[0];
    view.lastMouseX = c.mouseX;
    view.lastMouseY = 40;  // 2,000
    CurveSet& pts = app->files[0].location.points;
    const PointEdit r =
        PlacePoint(Azimuth, pts, Height, view, Width, PointEdit{MouseRequest, 0, 0, 0});
    EXPECT_EQ(r.index, c.expectIndex) << c.what;
    EXPECT_EQ(r.kind, c.expectKind) << c.what;
    // Whether the point was hit or inserted, the value under the mouse ends up in the curve; only
    // the returned edit differs between the two kinds.
    EXPECT_EQ(pts.values[0][r.index], 2000) << c.what;
    EXPECT_TRUE(CurveWhole(*app, Azimuth)) << c.what;
    if (c.expectKind == EditInserted) {
      EXPECT_EQ(r.time, 1764 * c.mouseX) << c.what;
      EXPECT_EQ(pts.times[0][r.index], 1764 * c.mouseX) << c.what;
    } else {
      // A hit keeps the breakpoint's own time and takes only the new value, so the former 5,000
      // has to travel back in the result or an undo could not restore it.
      EXPECT_EQ(r.value, 5000) << c.what;  // the old value comes back for the undo entry
    }
  }
}

TEST(PlacePoint, HalfwayBetweenTwoHitsTheEarlier) {
  auto app = MakeApp(TenSeconds, Width);
  // The breakpoints sit exactly on pixels 57 and 61. A click on pixel 59 is 2 pixels, or 3,528
  // frames, from both, so both are within the tolerance and only the tie rule decides.
  testing::SetCurve(*app, Azimuth, {{0, 5000}, {1764 * 57, 5000}, {1764 * 61, 5000}, {TenSeconds, 5000}});
  app->views[0].lastMouseX = 59;
  const PointEdit r = PlacePoint(Azimuth, app->files[0].location.points, Height, app->views[0],
                                 Width, PointEdit{MouseRequest, 0, 0, 0});
  EXPECT_EQ(r.index, 1);
  EXPECT_EQ(r.kind, EditChanged);
}

TEST(PlacePoint, CursorModeTakesParameterValues) {
  auto app = MakeApp(TenSeconds, Width);
  ViewState& view = app->views[0];
  CurveSet& pts = app->files[0].location.points;
  view.cursor = 110250;
  // For a cursor request lastMouseY holds a parameter value, not a mouse row: 90 becomes graph
  // value 2,631, whereas row 90 of this graph would give 4,500.
  view.lastMouseY = 90;
  PointEdit r = PlacePoint(Azimuth, pts, Height, view, Width, PointEdit{CursorRequest, 0, 0, 0});
  EXPECT_EQ(r.kind, EditInserted);
  EXPECT_EQ(pts.times[0][r.index], 110250);
  EXPECT_EQ(pts.values[0][r.index], 2631);

  // The cursor has not moved since the insertion above, so this second request hits that same
  // breakpoint and reports a change instead of adding another one at the same frame.
  view.lastMouseY = CursorBottomEdge;  // 180 from the right
  r = PlacePoint(Azimuth, pts, Height, view, Width, PointEdit{CursorRequest, 0, 0, 0});
  EXPECT_EQ(r.kind, EditChanged);
  EXPECT_EQ(pts.values[0][r.index], GraphMax);

  view.cursor = TenSeconds;  // at the end: one frame before it, which hits the last point
  view.lastMouseY = 30;
  // The elevation curve still has only its two end breakpoints, because the edits above touched
  // azimuth alone. Index 1 is therefore the last one.
  r = PlacePoint(Elevation, pts, Height, view, Width, PointEdit{CursorRequest, 0, 0, 0});
  EXPECT_EQ(r.index, 1);
  EXPECT_EQ(pts.values[1][1], ParamToGraph(Elevation, 30));
  EXPECT_TRUE(CurveWhole(*app, Elevation));
}

TEST(PlacePoint, FullCurveTakesNoNewPoint) {
  auto app = MakeApp(MaxPoints * 100, 100);
  std::vector<Point> full;
  // The curve gets exactly MaxPoints breakpoints, 100 frames apart, with the last one on the
  // file's end. The final gap is 200 frames, since the loop stops one short.
  for (int i = 0; i < MaxPoints - 1; ++i) full.push_back({i * 100, 5000});
  full.push_back({MaxPoints * 100, 5000});
  testing::SetCurve(*app, Azimuth, full);
  // At one frame per pixel the tolerance shrinks to 2.5 frames. Frame 50 lies 50 frames from its
  // neighbours at 0 and 100, so the click can only ask for an insertion, which the full curve
  // refuses with index -1.
  app->views[0].visibleFrames = 100;  // one frame per pixel: no hit at frame 50
  app->views[0].lastMouseX = 50;
  const PointEdit r = PlacePoint(Azimuth, app->files[0].location.points, Height, app->views[0],
                                 100, PointEdit{MouseRequest, 0, 0, 0});
  EXPECT_EQ(r.index, -1);
  EXPECT_EQ(app->files[0].location.points.count[0], MaxPoints);
  // The press records nothing for it and the move and release that follow do nothing.
  app->views[0].viewStart = 0;
  EXPECT_EQ(GraphPress(*app, 50, 20, 100, Height), 0);
  EXPECT_EQ(app->files[0].history.rings[0].pos, 0);
  EXPECT_EQ(GraphMove(*app, 50, 30, 100, Height), 0);
  EXPECT_EQ(GraphRelease(*app, 100, Height), 0);
}

TEST(DeletePoint, EndsAreNeverDeleted) {
  struct Case {
    const char* what;
    int x;
    int deleted;
  };
  // The first and last breakpoints hold the curve's ends, so a right-click that hits them must
  // change nothing. Pixel 57 is 548 frames from the inner breakpoint; pixel 150 is frame 264,600,
  // far beyond the tolerance on either side.
  const Case cases[] = {{"first", 0, 0}, {"last", 250, 0}, {"past the end", 300, 0},
                        {"inner", 57, 1}, {"between, far from both", 150, 0}};
  for (const auto& c : cases) {
    auto app = MakeApp(TenSeconds, Width);
    testing::SetCurve(*app, Azimuth, {{0, 5000}, {100000, 3000}, {TenSeconds, 5000}});
    const auto before = testing::Curve(*app, Azimuth);
    // Starts from a known state, so that the cases that delete nothing can show that historyState
    // was left alone.
    app->historyState = 0;
    EXPECT_EQ(GraphRightClick(*app, c.x, 50, Width, Height), c.deleted) << c.what;
    const auto& ring = app->files[0].history.rings[0];
    if (c.deleted) {
      EXPECT_EQ(app->files[0].location.points.count[0], 2) << c.what;
      // The ring advances pos before it stores, so ring.pos names the newest entry and the first
      // edit lands in slot 1. The entry must hold the removed time and value, as they are gone
      // from the curve.
      EXPECT_EQ(ring.kind[ring.pos], EditDeleted) << c.what;
      EXPECT_EQ(ring.undoTime[ring.pos], 100000) << c.what;
      EXPECT_EQ(ring.undoValue[ring.pos], 3000) << c.what;
      EXPECT_EQ(app->historyState, OfferUndo) << c.what;
      EXPECT_EQ(app->locationSaved, 0) << c.what;
    } else {
      EXPECT_EQ(testing::Curve(*app, Azimuth), before) << c.what;
      EXPECT_EQ(ring.pos, 0) << c.what;
      EXPECT_EQ(app->historyState, 0) << c.what;
      EXPECT_EQ(app->locationSaved, 1) << c.what;
    }
  }
}

TEST(Gesture, TopOfATallGraphIsTheTopEdge) {
  auto app = MakeApp(TenSeconds, Width);
  ASSERT_EQ(GraphPress(*app, 100, 0, Width, 185), 1);
  // A press on row 0 is kept as row 5, yet the breakpoint must still end up at exactly GraphMin.
  // Index 1 is the pressed breakpoint; a wrap companion would come after it.
  EXPECT_EQ(app->views[0].lastMouseY, 5);
  GraphRelease(*app, Width, 185);
  EXPECT_EQ(testing::Curve(*app, Azimuth)[1].value, GraphMin);
}

TEST(Gesture, PressMoveReleaseRecordsOneEntry) {
  auto app = MakeApp(TenSeconds, Width);
  app->editMode = Distance;
  ASSERT_EQ(GraphPress(*app, 100, 60, Width, Height), 1);  // a new point, value 3,000
  EXPECT_EQ(app->historyState, OfferUndo);
  EXPECT_EQ(app->mouseDown, 1);
  // A move adds 2 to the mouse row, which a press does not: row 80 counts as 82 and gives 4,100,
  // while the press on row 60 gave 3,000.
  GraphMove(*app, 100, 80, Width, Height);  // 82 * 50 = 4,100
  GraphRelease(*app, Width, Height);
  EXPECT_EQ(app->mouseDown, 0);
  EXPECT_EQ(app->locationSaved, 0);
  const auto curve = testing::Curve(*app, Distance);
  ASSERT_EQ(curve.size(), 3u);
  EXPECT_EQ(curve[1], (Point{176400, 4100}));
  // Press, move and release share one entry. Its redo side must hold the value at the release,
  // 4,100, not the 3,000 of the press, or a redo would bring back a position the user dragged away
  // from.
  const auto& ring = app->files[0].history.rings[2];
  EXPECT_EQ(ring.pos, 1);
  EXPECT_EQ(ring.redoValue[1], 4100);
  EXPECT_EQ(ring.redoTime[1], 176400);
  // The first block after the new point starts at its value: the release resampled.
  const auto& blocks = app->files[0].location.blocks;
  // Blocks are 1,024 frames long. 176,400 / 1,024 is 172 in whole numbers, so block 173, starting
  // at frame 177,152, is the first one to start after the breakpoint.
  EXPECT_DOUBLE_EQ(blocks.values[2][176400 / 1024 + 1], GraphToParam(Distance, 4100));

  EXPECT_EQ(UndoEdit(*app, 0, Distance), 1);
  EXPECT_EQ(testing::Curve(*app, Distance).size(), 2u);
  EXPECT_EQ(RedoEdit(*app, 0, Distance), 1);
  EXPECT_EQ(testing::Curve(*app, Distance), curve);
}

// A release or move counts only after a press that took hold of a breakpoint. Without one both
// return 0, and the release must not mark the location data as unsaved.
TEST(Gesture, ReleaseWithoutPressDoesNothing) {
  auto app = MakeApp(TenSeconds, Width);
  EXPECT_EQ(GraphRelease(*app, Width, Height), 0);
  EXPECT_EQ(app->locationSaved, 1);
  EXPECT_EQ(GraphMove(*app, 10, 10, Width, Height), 0);
}

constexpr int WrapHeight = 400;  // tall enough for a drag to reach both edges

// A drag of one azimuth breakpoint to releaseY. At the top or bottom edge the release adds a
// companion at the opposite edge, so the curve jumps there instead of sweeping back across the
// graph. companionTime and companionValue are read only when companion is true.
struct WrapCase {
  const char* what;
  std::vector<Point> curve;
  int pressX;     // on the breakpoint to drag
  int releaseY;   // where it is released
  bool companion;
  int32_t companionTime;
  double companionValue;
};

TEST(Gesture, AzimuthWrapCompanion) {
  // The companion goes 1,024 frames after the breakpoint: 100,548 + 1,024 = 101,572. If the next
  // breakpoint is nearer it goes halfway: (100,548 + 101,148) / 2 = 100,848. With the next one at
  // 100,549 no frame is left between them, so none is added. The end breakpoints get none either.
  const WrapCase cases[] = {
      {"top edge", {{0, 5000}, {100548, 5000}, {TenSeconds, 5000}}, 57, 0, true, 101572, GraphMax},
      {"bottom edge", {{0, 5000}, {100548, 5000}, {TenSeconds, 5000}}, 57, WrapHeight, true, 101572,
       GraphMin},
      {"not at an edge", {{0, 5000}, {100548, 5000}, {TenSeconds, 5000}}, 57, 100, false, 0, 0},
      {"first breakpoint", {{0, 5000}, {TenSeconds, 5000}}, 0, 0, false, 0, 0},
      {"last breakpoint", {{0, 5000}, {TenSeconds, 5000}}, 250, 0, false, 0, 0},
      {"next breakpoint nearer: halfway", {{0, 5000}, {100548, 5000}, {101148, 6000}, {TenSeconds, 5000}},
       57, 0, true, 100848, GraphMax},
      {"next breakpoint one frame later: none",
       {{0, 5000}, {100548, 5000}, {100549, 6000}, {TenSeconds, 5000}}, 57, 0, false, 0, 0},
  };
  for (const auto& c : cases) {
    auto app = MakeApp(TenSeconds, Width);
    testing::SetCurve(*app, Azimuth, c.curve);
    // Half of 400 rows is value 5,000, the value the breakpoints already have, so the press itself
    // does not alter the curve. Pixel 57 is exactly frame 100,548.
    ASSERT_EQ(GraphPress(*app, c.pressX, WrapHeight / 2, Width, WrapHeight), 1) << c.what;
    // Read before the release, because adding a companion moves selectedPoint on to the companion.
    const int hit = app->selectedPoint[0];
    ASSERT_EQ(app->files[0].history.rings[0].kind[1], EditChanged) << c.what;
    GraphMove(*app, c.pressX, c.releaseY, Width, WrapHeight);
    GraphRelease(*app, Width, WrapHeight);
    EXPECT_TRUE(CurveWhole(*app, Azimuth)) << c.what;
    const auto curve = testing::Curve(*app, Azimuth);
    const auto& ring = app->files[0].history.rings[0];
    if (c.companion) {
      ASSERT_EQ(curve.size(), c.curve.size() + 1) << c.what;
      EXPECT_EQ(curve[hit + 1], (Point{c.companionTime, c.companionValue})) << c.what;
      EXPECT_EQ(app->selectedPoint[0], hit + 1) << c.what;
      // The drag and the companion are two separate entries, which is why the steps below need two
      // undos to get back to the starting curve.
      EXPECT_EQ(ring.pos, 2) << c.what;
      // One undo removes only the companion, a second gives the breakpoint its former value.
      EXPECT_EQ(UndoEdit(*app, 0, Azimuth), 1) << c.what;
      auto afterOne = testing::Curve(*app, Azimuth);
      EXPECT_EQ(afterOne.size(), c.curve.size()) << c.what;
      // After the first undo the dragged breakpoint must still be at the edge; a 5,000 here would
      // mean that both entries were undone at once.
      EXPECT_NE(afterOne[hit].value, 5000) << c.what;
      EXPECT_EQ(UndoEdit(*app, 0, Azimuth), 1) << c.what;
      EXPECT_EQ(testing::Curve(*app, Azimuth), c.curve) << c.what;
      EXPECT_EQ(app->historyState, OfferRedo) << c.what;
    } else {
      EXPECT_EQ(curve.size(), c.curve.size()) << c.what;
      EXPECT_EQ(ring.pos, 1) << c.what;
    }
  }
}

TEST(Gesture, DialogDrivesTheGraphAtTheCursor) {
  auto app = MakeApp(TenSeconds, Width);
  ViewState& view = app->views[0];
  view.cursor = 200000;
  view.lastMouseY = CursorBottomEdge;  // "R" with 180
  // With insertAtCursor set, the press ignores its mouse coordinates and takes the time from
  // view.cursor and the value from lastMouseY. The press clears the flag, so it has to be set
  // again before the right-click below.
  app->insertAtCursor = 1;
  ASSERT_EQ(GraphPress(*app, 0, 0, Width, Height), 1);
  EXPECT_EQ(app->insertAtCursor, 0);
  GraphRelease(*app, Width, Height);
  auto curve = testing::Curve(*app, Azimuth);
  ASSERT_EQ(curve.size(), 4u);
  EXPECT_EQ(curve[1], (Point{200000, GraphMax}));
  // The value came from the dialog, not from a drag, but it is still an edge value and so gets its
  // companion 1,024 frames later, at the opposite edge.
  EXPECT_EQ(curve[2], (Point{201024, GraphMin}));

  // Delete at the cursor: the breakpoint within the tolerance of the cursor's pixel goes.
  app->insertAtCursor = 1;
  EXPECT_EQ(GraphRightClick(*app, 0, 0, Width, Height), 1);
  EXPECT_EQ(testing::Curve(*app, Azimuth).size(), 3u);
}

// Declared ahead of its definition because the test of a cut larger than the ring needs it first.
void MouseEdits(AppState& app, int n);

// Points 0, 20,000, 40,000, 60,000, 80,000 and the end of a 100-block file.
std::unique_ptr<AppState> RangeApp() {
  auto app = MakeApp(102400, Width);
  // The inner breakpoints have different values, so a test can tell from the values alone which of
  // them were copied, cut or overwritten.
  testing::SetCurve(*app, Azimuth,
                    {{0, 5000}, {20000, 1000}, {40000, 2000}, {60000, 3000}, {80000, 4000},
                     {102400, 5000}});
  return app;
}

// Sets cursor and anchor to the start of the range. The cursor is also where a paste goes, so
// Select(app, t, t) serves to choose the paste position.
void Select(AppState& app, int32_t from, int32_t to) {
  ViewState& v = app.views[0];
  v.cursor = v.anchor = from;
  v.selectionEnd = to;
  v.selecting = 1;
}

TEST(CopyCutPaste, CopyTakesTheRangeRelativeToItsStart) {
  struct Case {
    const char* what;
    int32_t from, to;
    std::vector<Point> clip;
  };
  // Both ends of the range are inclusive and times are stored relative to its start: with a range
  // from 10,000 the breakpoint at 20,000 is stored as 10,000. The first breakpoint is left out
  // even when the range covers it, while the last one is copied.
  const Case cases[] = {
      {"two inside", 10000, 50000, {{10000, 1000}, {30000, 2000}}},
      {"inclusive ends", 20000, 40000, {{0, 1000}, {20000, 2000}}},
      {"from 0: the first point is never copied", 0, 20000, {{20000, 1000}}},
      {"to the end: the last point is copied", 70000, 102400, {{10000, 4000}, {32400, 5000}}},
      {"nothing inside", 21000, 39000, {}},
  };
  for (const auto& c : cases) {
    auto app = RangeApp();
    Select(*app, c.from, c.to);
    EXPECT_EQ(CopyCommand(*app), static_cast<int>(c.clip.size())) << c.what;
    const CurveSet& clip = app->files[0].clipboard;
    std::vector<Point> got;
    for (int i = 0; i < clip.count[0]; ++i) got.push_back({clip.times[0][i], clip.values[0][i]});
    EXPECT_EQ(got, c.clip) << c.what;
    // Copying changes no curve, so it must neither offer an undo nor mark the data as unsaved.
    EXPECT_EQ(app->historyState, 0) << c.what;
    EXPECT_EQ(app->locationSaved, 1) << c.what;
  }
}

TEST(CopyCutPaste, CutToTheEndKeepsTheLastPoint) {
  auto app = RangeApp();
  Select(*app, 50000, 102400);
  // The range holds 60,000, 80,000 and the last breakpoint, but only two are removed. Unlike a
  // copy, a cut leaves the last one out, since the curve must keep its end.
  EXPECT_EQ(CutCommand(*app), 2);
  EXPECT_EQ(testing::Curve(*app, Azimuth),
            (std::vector<Point>{{0, 5000}, {20000, 1000}, {40000, 2000}, {102400, 5000}}));
  EXPECT_EQ(app->historyState, OfferUndo);
  EXPECT_EQ(app->locationSaved, 0);
}

TEST(CopyCutPaste, OneUndoRestoresAWholeCutAndTwoSuccessiveCuts) {
  auto app = RangeApp();
  const auto original = testing::Curve(*app, Azimuth);
  Select(*app, 1, 90000);
  EXPECT_EQ(CutCommand(*app), 4);
  EXPECT_EQ(UndoEdit(*app, 0, Azimuth), 4);
  EXPECT_EQ(testing::Curve(*app, Azimuth), original);
  EXPECT_EQ(app->historyState, OfferRedo);
  EXPECT_EQ(RedoEdit(*app, 0, Azimuth), 4);
  EXPECT_EQ(testing::Curve(*app, Azimuth).size(), 2u);
  EXPECT_EQ(UndoEdit(*app, 0, Azimuth), 4);

  Select(*app, 10000, 30000);
  EXPECT_EQ(CutCommand(*app), 1);
  Select(*app, 50000, 70000);
  EXPECT_EQ(CutCommand(*app), 1);
  // Cuts that directly follow one another are undone together, so this single undo brings back
  // both 20,000 and 60,000. An edit of another kind in between ends this joining.
  EXPECT_EQ(UndoEdit(*app, 0, Azimuth), 2);
  EXPECT_EQ(testing::Curve(*app, Azimuth), original);
}

// A cut of more breakpoints than the ring holds is still undone whole, and the edit before
// it stays undoable.
TEST(CopyCutPaste, ACutLargerThanTheRingIsUndoneWhole) {
  auto app = MakeApp(TenSeconds, Width);
  std::vector<Point> curve{{0, 5000}};
  for (int k = 1; k <= 70; ++k) curve.push_back({k * 5000, 1000.0 + k * 10});
  curve.push_back({TenSeconds, 5000});
  testing::SetCurve(*app, Azimuth, curve);
  // The press falls on pixel 4, frame 7,056, which is 2,056 frames from the breakpoint at 5,000.
  // It therefore changes that one instead of inserting, well before the range cut below.
  MouseEdits(*app, 1);  // a breakpoint near the start, before the range
  const auto edited = testing::Curve(*app, Azimuth);
  Select(*app, 20000, 400000);
  const auto inRange = std::count_if(edited.begin(), edited.end(), [](const Point& pt) {
    return pt.time >= 20000 && pt.time <= 400000;
  });
  // Breakpoints 20,000 to 350,000 are in the range, 67 of them. One ring entry for each would
  // overwrite the older edits, so this cut has to count as a single step: undo returns 1, not 67.
  ASSERT_GT(inRange, HistoryDepth);
  EXPECT_EQ(CutCommand(*app), inRange);
  EXPECT_EQ(UndoEdit(*app, 0, Azimuth), 1);
  EXPECT_EQ(testing::Curve(*app, Azimuth), edited);
  EXPECT_EQ(UndoEdit(*app, 0, Azimuth), 1);
  EXPECT_EQ(testing::Curve(*app, Azimuth), curve);
  EXPECT_EQ(RedoEdit(*app, 0, Azimuth) + RedoEdit(*app, 0, Azimuth), 2);
  EXPECT_EQ(testing::Curve(*app, Azimuth).size(), edited.size() - inRange);
}

TEST(CopyCutPaste, PasteNearTheEndDropsWhatReachesIt) {
  auto app = RangeApp();
  Select(*app, 20000, 60000);
  CopyCommand(*app);  // 0, 20,000, 40,000
  Select(*app, 85000, 85000);
  // The clipboard times 0, 20,000 and 40,000 become 85,000, 105,000 and 125,000. Only the first is
  // before the end at 102,400, and the return value counts just what was pasted.
  EXPECT_EQ(PasteCommand(*app), 1);  // 105,000 and 125,000 reach the end
  const auto curve = testing::Curve(*app, Azimuth);
  EXPECT_EQ(curve.back(), (Point{102400, 5000}));
  EXPECT_EQ(curve[curve.size() - 2], (Point{85000, 1000}));
  EXPECT_TRUE(CurveWhole(*app, Azimuth));
  EXPECT_EQ(app->views[0].anchor, 85000);
  EXPECT_EQ(app->views[0].selectionEnd, 85000);
}

TEST(CopyCutPaste, EmptyClipboardPastesNothingAndRecordsNothing) {
  auto app = RangeApp();
  Select(*app, 21000, 39000);
  CopyCommand(*app);
  const auto before = testing::Curve(*app, Azimuth);
  EXPECT_EQ(PasteCommand(*app), 0);
  EXPECT_EQ(testing::Curve(*app, Azimuth), before);
  EXPECT_EQ(app->files[0].history.rings[0].pos, 0);
  // Nothing was ever recorded, so nothing is offered and an undo does nothing.
  EXPECT_EQ(app->historyState, OfferNone);
  EXPECT_EQ(UndoEdit(*app, 0, Azimuth), 0);
  EXPECT_EQ(testing::Curve(*app, Azimuth), before);
}

TEST(CopyCutPaste, PasteOverwritesAndInsertsInOrder) {
  // Curve and clipboard before a paste, and the curve after it. Pasting goes by the cursor; anchor
  // differs from it in some cases to show that it has no influence.
  struct Case {
    const char* what;
    std::vector<Point> curve;
    std::vector<Point> clip;  // relative times
    int32_t anchor, cursor;
    std::vector<Point> expect;
  };
  // The pasted stretch runs from the first to the last pasted time. With entries 0 and 25 at
  // cursor 50,000 it is 50,000 to 50,025, so 50,010 and 50,020 are replaced and 50,030 stays. With
  // the single entry 25 it is frame 50,025 alone, and all three stay.
  const Case cases[] = {
      {"inserted between",
       {{0, 5000}, {60000, 3000}, {102400, 5000}},
       {{0, 1000}, {10000, 2000}},
       30000, 30000,
       {{0, 5000}, {30000, 1000}, {40000, 2000}, {60000, 3000}, {102400, 5000}}},
      {"existing breakpoint at the cursor is overwritten",
       {{0, 5000}, {30000, 3000}, {102400, 5000}},
       {{0, 1000}},
       30000, 30000,
       {{0, 5000}, {30000, 1000}, {102400, 5000}}},
      // Breakpoints 10, 20 and 30 frames after the cursor, a clipboard entry at 25: the
      // pasted stretch is that one frame, the breakpoints before and after it stay.
      {"breakpoints outside the pasted stretch stay",
       {{0, 5000}, {50010, 1000}, {50020, 2000}, {50030, 3000}, {102400, 5000}},
       {{25, 9000}},
       50000, 50000,
       {{0, 5000}, {50010, 1000}, {50020, 2000}, {50025, 9000}, {50030, 3000}, {102400, 5000}}},
      {"breakpoints inside the pasted stretch are replaced",
       {{0, 5000}, {50010, 1000}, {50020, 2000}, {50030, 3000}, {102400, 5000}},
       {{0, 7000}, {25, 9000}},
       50000, 50000,
       {{0, 5000}, {50000, 7000}, {50025, 9000}, {50030, 3000}, {102400, 5000}}},
      // Copied from 90,000 (a breakpoint at 100,000), the cursor moved on to the breakpoint at
      // 200,000: nothing between the anchor and the cursor is touched.
      {"cursor past the anchor",
       {{0, 5000}, {100000, 1000}, {200000, 2000}, {300000, 5000}},
       {{10000, 1000}},
       90000, 200000,
       {{0, 5000}, {100000, 1000}, {200000, 2000}, {210000, 1000}, {300000, 5000}}},
      {"cursor before the anchor",
       {{0, 5000}, {20000, 1000}, {60000, 3000}, {102400, 5000}},
       {{0, 7000}, {5000, 8000}},
       50000, 10000,
       {{0, 5000}, {10000, 7000}, {15000, 8000}, {20000, 1000}, {60000, 3000}, {102400, 5000}}},
      {"nothing lands on frame 0",
       {{0, 5000}, {60000, 3000}, {102400, 5000}},
       {{0, 7000}, {1000, 8000}},
       0, 0,
       {{0, 5000}, {1000, 8000}, {60000, 3000}, {102400, 5000}}},
  };
  for (const auto& c : cases) {
    // The file length is taken from the last breakpoint, because a curve's last breakpoint has to
    // lie on the file's end.
    auto app = MakeApp(c.curve.back().time, Width);
    testing::SetCurve(*app, Azimuth, c.curve);
    CurveSet& clip = app->files[0].clipboard;
    clip.count[0] = static_cast<int32_t>(c.clip.size());
    for (size_t i = 0; i < c.clip.size(); ++i) {
      clip.times[0][i] = c.clip[i].time;
      clip.values[0][i] = c.clip[i].value;
    }
    app->views[0].anchor = c.anchor;
    app->views[0].cursor = c.cursor;
    PasteCommand(*app);
    EXPECT_EQ(testing::Curve(*app, Azimuth), c.expect) << c.what;
    EXPECT_TRUE(CurveWhole(*app, Azimuth)) << c.what;
    // One undo gives back the curve before the paste, one redo the paste.
    EXPECT_EQ(app->historyState, OfferUndo) << c.what;
    EXPECT_EQ(UndoEdit(*app, 0, Azimuth), 1) << c.what;
    EXPECT_EQ(testing::Curve(*app, Azimuth), c.curve) << c.what << " (undone)";
    EXPECT_EQ(app->historyState, OfferRedo) << c.what;
    EXPECT_EQ(RedoEdit(*app, 0, Azimuth), 1) << c.what;
    EXPECT_EQ(testing::Curve(*app, Azimuth), c.expect) << c.what << " (redone)";
    EXPECT_EQ(app->historyState, OfferUndo) << c.what;
  }
}

// A paste right after a cut, and a right-click deletion right after a cut, are each undone on
// their own: one undo never takes the cut before them along.
TEST(CopyCutPaste, AnUndoAfterACutTakesOnlyTheNewerEdit) {
  for (const bool paste : {true, false}) {
    auto app = RangeApp();
    Select(*app, 10000, 30000);
    ASSERT_EQ(CutCommand(*app), 1);  // 20,000 goes
    const auto afterCut = testing::Curve(*app, Azimuth);
    if (paste) {
      // The cut left one clipboard entry, relative time 10,000 with value 1,000. At cursor 50,000
      // it lands on the breakpoint at 60,000 and overwrites its 3,000.
      app->views[0].cursor = 50000;
      ASSERT_EQ(PasteCommand(*app), 1);
    } else {
      app->views[0].visibleFrames = 102400;
      ASSERT_EQ(GraphRightClick(*app, 98, 50, Width, Height), 1);  // 60,000 (409 frames/pixel)
    }
    ASSERT_NE(testing::Curve(*app, Azimuth), afterCut);
    EXPECT_EQ(UndoEdit(*app, 0, Azimuth), 1) << paste;
    EXPECT_EQ(testing::Curve(*app, Azimuth), afterCut) << paste;
    // The newer edit can now be redone and the cut before it can still be undone, so both are
    // offered.
    EXPECT_EQ(app->historyState, OfferBoth) << paste;
  }
}

// n mouse edits, each adding a breakpoint 4 pixels after the previous one.
void MouseEdits(AppState& app, int n) {
  for (int k = 0; k < n; ++k) {
    GraphPress(app, 4 + 4 * k, 20 + (k % 100), Width, Height);
    GraphRelease(app, Width, Height);
  }
}

// Once the ring has wrapped it still holds HistoryDepth edits, and offers every one of them:
// the n-th undo gives back the curve as it was n edits back.
TEST(History, AfterSixtyEditsEveryStoredEditIsUndoneNewestFirst) {
  auto app = MakeApp(TenSeconds, Width);
  std::vector<std::vector<Point>> curves{testing::Curve(*app, Azimuth)};  // after k edits
  int x = 4;
  for (int k = 0; k < 60; ++k) {
    // Two of three edits add a breakpoint 4 pixels on, the third adjusts the one just added.
    if (k % 3 != 2) x += 4;
    GraphPress(*app, x, 20 + k, Width, Height);
    GraphRelease(*app, Width, Height);
    curves.push_back(testing::Curve(*app, Azimuth));
  }
  ASSERT_NE(curves[60], curves[59]);
  for (int n = 1; n <= HistoryDepth; ++n) {
    ASSERT_TRUE(app->historyState & OfferUndo) << n;
    ASSERT_EQ(UndoEdit(*app, 0, Azimuth), 1) << n;
    ASSERT_EQ(testing::Curve(*app, Azimuth), curves[60 - n]) << n << " undos";
  }
  EXPECT_EQ(app->historyState, OfferRedo);
  EXPECT_EQ(UndoEdit(*app, 0, Azimuth), 0);
  // Ten of the 60 edits have been overwritten in the ring, so the curve after those ten is as far
  // back as undo can go.
  EXPECT_EQ(testing::Curve(*app, Azimuth), curves[60 - HistoryDepth]);
  int redone = 0;
  while (app->historyState & OfferRedo) redone += RedoEdit(*app, 0, Azimuth);
  EXPECT_EQ(redone, HistoryDepth);
  EXPECT_EQ(testing::Curve(*app, Azimuth), curves[60]);
}

TEST(History, FiftyEditsUndoAllTheWayBack) {
  auto app = MakeApp(TenSeconds, Width);
  const auto original = testing::Curve(*app, Azimuth);
  MouseEdits(*app, 50);
  const auto& ring = app->files[0].history.rings[0];
  // The fiftieth entry wraps into slot 0, so pos is 0 just as in an empty ring. pos alone cannot
  // tell full from empty, and Undo must still be offered here.
  EXPECT_EQ(ring.pos, 0);
  EXPECT_EQ(app->historyState, OfferUndo);
  // Switching modes away and back keeps Undo offered for the full ring.
  SwitchEditMode(*app, CommandModeDistance);
  EXPECT_EQ(app->historyState, OfferNone);
  SwitchEditMode(*app, CommandModeAzimuth);
  EXPECT_EQ(app->historyState, OfferUndo);

  std::vector<int> visited;
  while (app->historyState & OfferUndo) {
    visited.push_back(ring.pos);
    ASSERT_EQ(UndoEdit(*app, 0, Azimuth), 1);
  }
  ASSERT_EQ(visited.size(), 50u);
  // The newest entry sits in slot 0, the one before it in slot 49, and the oldest in slot 1, so
  // walking back has to wrap from 0 to 49.
  EXPECT_EQ(visited[0], 0);
  EXPECT_EQ(visited[1], 49);
  EXPECT_EQ(visited[49], 1);
  EXPECT_EQ(testing::Curve(*app, Azimuth), original);
  EXPECT_EQ(app->historyState, OfferRedo);
  int redone = 0;
  while (app->historyState & OfferRedo) redone += RedoEdit(*app, 0, Azimuth);
  EXPECT_EQ(redone, 50);
  // Fifty inserted breakpoints plus the two ends.
  EXPECT_EQ(testing::Curve(*app, Azimuth).size(), 52u);
}

TEST(History, UndoStateFollowsTheEditMode) {
  auto app = MakeApp(TenSeconds, Width);
  MouseEdits(*app, 2);
  UndoEdit(*app, 0, Azimuth);
  EXPECT_EQ(app->historyState, OfferBoth);
  const struct {
    int command;
    const char* text;
    int state;
  } cases[] = {{CommandModeElevation, "高度編集モード", OfferNone},
               {CommandModeDistance, "距離編集モード", OfferNone},
               {CommandModeRate3D, "立体度編集モード", OfferNone},
               {CommandModeAzimuth, "方位編集モード", OfferBoth}};
  for (const auto& c : cases) {
    EXPECT_EQ(SwitchEditMode(*app, c.command), c.text);
    EXPECT_EQ(app->historyState, c.state) << c.text;
  }
  // An unknown command returns an empty text and leaves the edit mode as the last valid one set
  // it.
  EXPECT_EQ(SwitchEditMode(*app, 1014), "");
  EXPECT_EQ(app->editMode, Azimuth);
}

TEST(History, EntriesThatNoLongerFitAreNeverApplied) {
  // The slot gets other curves (another file opened into it) while its history stays.
  auto app = MakeApp(TenSeconds, Width);
  MouseEdits(*app, 3);
  UndoEdit(*app, 0, Azimuth);  // one entry to redo, two to undo
  testing::SetCurve(*app, Azimuth, {{0, 5000}, {TenSeconds, 5000}});
  const auto replaced = testing::Curve(*app, Azimuth);
  // The ring still has entries in both directions, but they describe breakpoints that the replaced
  // curve does not have. Both calls must refuse them, and historyState must then stop offering
  // them.
  EXPECT_EQ(RedoEdit(*app, 0, Azimuth) + UndoEdit(*app, 0, Azimuth), 0);
  EXPECT_EQ(testing::Curve(*app, Azimuth), replaced);
  EXPECT_EQ(app->historyState, OfferNone);

  // An entry already undone is not undone again after a cut that recorded nothing.
  auto other = MakeApp(TenSeconds, Width);
  MouseEdits(*other, 1);
  UndoEdit(*other, 0, Azimuth);
  const auto undone = testing::Curve(*other, Azimuth);
  // Only the two end breakpoints are left after the undo, so this range is empty. The cut records
  // nothing but still ends the redo chain.
  Select(*other, 21000, 22000);
  CutCommand(*other);
  EXPECT_EQ(other->historyState, OfferNone);
  EXPECT_EQ(UndoEdit(*other, 0, Azimuth), 0);
  EXPECT_EQ(RedoEdit(*other, 0, Azimuth), 0);  // the cut ended the redo chain
  EXPECT_EQ(testing::Curve(*other, Azimuth), undone);
}

}  // namespace
}  // namespace vesk
