// Random sequences of mouse gestures, cut, paste, undo and redo: every curve stays whole after
// every step, historyState always says what the ring holds, and undoing everything gives back
// the breakpoints the sequence started from, exactly.
#include <gtest/gtest.h>

#include <random>

#include "curves_fixture.h"
#include "location/curve_edit.h"
#include "location/graph_gesture.h"
#include "location/history.h"

namespace vesk {
namespace {

using testing::CurveWhole;
using testing::Point;

constexpr int Frames = 441000;
constexpr int Width = 250;
constexpr int Height = 400;

// One seeded generator feeds every draw, so the seed named in a failure replays the same sequence.
// That holds within one standard library: the engine's numbers are fixed by the C++ standard, the
// distribution's mapping of them is not.
struct Sequence {
  std::mt19937 rng;
  explicit Sequence(unsigned seed) : rng(seed) {}
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  bool Chance(int percent) { return Uniform(1, 100) <= percent; }
};

// Gives 2 to 8 points. A repeated inner time is drawn again, so after sorting the times strictly
// ascend between the fixed ends 0 and Frames, as CurveWhole demands.
std::vector<Point> RandomCurve(Sequence& s) {
  std::vector<int32_t> times;
  const int inner = s.Uniform(0, 6);
  while (static_cast<int>(times.size()) < inner) {
    const int t = s.Uniform(1, Frames - 1);
    if (std::find(times.begin(), times.end(), t) == times.end()) times.push_back(t);
  }
  std::sort(times.begin(), times.end());
  std::vector<Point> curve{{0, static_cast<double>(s.Uniform(GraphMin, GraphMax))}};
  for (int32_t t : times) curve.push_back({t, static_cast<double>(s.Uniform(GraphMin, GraphMax))});
  curve.push_back({Frames, static_cast<double>(s.Uniform(GraphMin, GraphMax))});
  return curve;
}

// The range is empty when the second draw is 0 or a is already Frames, so cut and copy can meet
// that case too.
void RandomRange(Sequence& s, ViewState& v) {
  const int a = s.Uniform(0, Frames);
  const int b = std::min(Frames, a + s.Uniform(0, Frames / 2));
  v.cursor = v.anchor = a;
  v.selectionEnd = b;
  v.selecting = 1;
}

TEST(EditProperty, RandomSequencesKeepTheCurvesWholeAndUndoToTheStart) {
  const int params[] = {Azimuth, Distance};
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    Sequence s(seed);
    auto app = testing::MakeApp(Frames, Width);
    std::vector<Point> original[2];
    for (int k = 0; k < 2; ++k) {
      original[k] = RandomCurve(s);
      testing::SetCurve(*app, params[k], original[k]);
    }
    AudioFile& file = app->files[0];
    ViewState& view = app->views[0];
    const int steps = s.Uniform(1, 14);
    for (int step = 0; step < steps; ++step) {
      // Read anew in each step, since the step before may have switched the edit mode; the ring
      // and the bound below must belong to the curve about to be edited.
      const int param = app->editMode;
      const int p = ParamIndex(param);
      const EditHistory::Ring& ring = file.history.rings[p];
      // Keep the ring from wrapping: stop before an operation could record past entry 49.
      const int bound = file.location.points.count[p] + file.clipboard.count[p] + 2;
      // The clipboard's points count as well because a paste may bring them in. Breaking off still
      // runs the undo phase below, which needs the oldest entry intact to get back to the start.
      if (ring.top + bound >= HistoryDepth - 1) break;

      const int op = s.Uniform(0, 99);
      if (op < 35) {
        GraphPress(*app, s.Uniform(0, Width + 10), s.Uniform(0, Height), Width, Height);
        for (int m = s.Uniform(0, 2); m > 0; --m)
          GraphMove(*app, s.Uniform(0, Width), s.Uniform(0, Height), Width, Height);
        GraphRelease(*app, Width, Height);
      } else if (op < 45) {
        GraphRightClick(*app, s.Uniform(0, Width + 10), 0, Width, Height);
      } else if (op < 55) {
        RandomRange(s, view);
        CutCommand(*app);
      } else if (op < 67) {
        RandomRange(s, view);
        CopyCommand(*app);
        // The paste goes to a new place. In about one case of five the anchor stays at the start
        // of the copied range, so that cursor and anchor differ.
        view.cursor = s.Uniform(0, Frames);
        if (s.Chance(80)) view.anchor = view.cursor;
        PasteCommand(*app);
      } else if (op < 82) {
        UndoEdit(*app, 0, param);
      } else if (op < 94) {
        RedoEdit(*app, 0, param);
      } else {
        SwitchEditMode(*app, app->editMode == Azimuth ? CommandModeDistance : CommandModeAzimuth);
      }
      for (int param2 = Azimuth; param2 <= Rate3D; ++param2)
        ASSERT_TRUE(CurveWhole(*app, param2)) << "seed " << seed << " step " << step << " op " << op;
      // The mode is read again here, because a switch in this step changes which ring historyState
      // has to describe.
      ASSERT_EQ(app->historyState, HistoryOffer(file.history.rings[ParamIndex(app->editMode)]))
          << "seed " << seed << " step " << step;
    }
    for (int k = 0; k < 2; ++k) {
      // Everything redone and undone again, then everything undone, lands on the start.
      while (RedoEdit(*app, 0, params[k]) > 0) {
      }
      ASSERT_TRUE(CurveWhole(*app, params[k])) << "seed " << seed;
      // Ends the loop after 100 undos should the offer not go away; the comparison with the
      // original then decides.
      int guard = 0;
      while ((HistoryOffer(file.history.rings[ParamIndex(params[k])]) & OfferUndo) && guard < 100) {
        ASSERT_GT(UndoEdit(*app, 0, params[k]), 0) << "seed " << seed;
        ++guard;
      }
      ASSERT_EQ(testing::Curve(*app, params[k]), original[k]) << "seed " << seed << " param "
                                                               << params[k];
    }
  }
}

}  // namespace
}  // namespace vesk
