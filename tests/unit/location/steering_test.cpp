#include "location/steering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "location/conversion.h"
#include "location/history.h"
#include "tests/unit/location/curves_fixture.h"

namespace vesk::testing {
namespace {

std::vector<Point> Points(const std::vector<LocationPoint>& pts) {
  std::vector<Point> out;
  for (const LocationPoint& p : pts) out.push_back({p.time, p.value});
  return out;
}

TEST(Steering, ThinningKeepsOnePerBlockAndOnlyRealChanges) {
  struct Case {
    const char* what;
    int param;
    std::vector<SteerSample> samples;
    std::vector<Point> kept;
  };
  const Case cases[] = {
      {"one sample", Distance, {{5000, 6000}}, {{5000, 6000}}},
      {"within a block: only the first",
       Distance, {{0, 6000}, {500, 6500}, {1023, 7000}}, {{0, 6000}}},
      {"a block apart and more than a step", Distance,
       {{0, 6000}, {1024, 6100}, {2048, 6120}, {3072, 6200}}, {{0, 6000}, {1024, 6100}, {3072, 6200}}},
      {"changes of a step or less dropped, the last kept when it differs", Azimuth,
       {{0, 5000}, {1024, 5026}, {2048, 5010}, {4096, 5001}}, {{0, 5000}, {4096, 5001}}},
      {"a still pointer writes one breakpoint", Elevation,
       {{0, 4000}, {1024, 4000}, {2048, 4000}}, {{0, 4000}}},
      {"values clamped to the stored range", Distance, {{0, 100}, {2048, 9999}},
       {{0, 270}, {2048, 9750}}},
      {"round behind the head from the left: both edges a block apart", Azimuth,
       {{0, 600}, {1024, 300}, {2048, 9700}, {3072, 9600}, {8192, 9000}},
       {{0, 600}, {1024, 300}, {2048, 270}, {3072, 9750}, {8192, 9000}}},
      {"and from the right", Azimuth, {{0, 9500}, {2048, 400}},
       {{0, 9500}, {2048, 9750}, {3072, 270}}},
      {"across the front is no wrap", Azimuth, {{0, 4900}, {2048, 5100}},
       {{0, 4900}, {2048, 5100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Points(ThinSteering(c.param, c.samples)), c.kept);
  }
}

TEST(Steering, WritingReplacesTheSpanAndKeepsTheEnds) {
  auto app = MakeApp(102400);
  LocationInfo& loc = app->files[0].location;
  SetCurve(*app, Distance, {{0, 9000}, {10240, 8000}, {20480, 7000}, {40960, 6000}, {102400, 9000}});
  const std::vector<LocationPoint> pts{{15000, 5000}, {25000, 5500}, {30000, 6000}};
  EXPECT_EQ(WriteSteering(loc, Distance, 15000, 35000, pts), 3);
  EXPECT_EQ(Curve(*app, Distance),
            (std::vector<Point>{{0, 9000}, {10240, 8000}, {15000, 5000}, {25000, 5500},
                                {30000, 6000}, {40960, 6000}, {102400, 9000}}));
  EXPECT_TRUE(CurveWhole(*app, Distance));
  // The blocks follow the new breakpoints (block 20 lies between 15000 and 25000).
  EXPECT_NEAR(loc.blocks.values[ParamIndex(Distance)][20],
              GraphToParam(Distance, 5000 + 500 * (20480.0 - 15000) / 10000), 0.1);

  // A span over the whole file: the inner breakpoints go, the ends stay and take the values
  // written at their times.
  const std::vector<LocationPoint> whole{{0, 4000}, {50000, 4500}, {102400, 5000}};
  EXPECT_EQ(WriteSteering(loc, Distance, 0, 102400, whole), 3);
  EXPECT_EQ(Curve(*app, Distance),
            (std::vector<Point>{{0, 4000}, {50000, 4500}, {102400, 5000}}));
  EXPECT_TRUE(CurveWhole(*app, Distance));
}

TEST(Steering, WritingStopsAtTheCapacity) {
  auto app = MakeApp(MaxPoints * 2048);
  std::vector<LocationPoint> pts;
  for (int i = 1; i < MaxPoints + 100; ++i) pts.push_back({i * 1024, 5000.0 + (i % 2) * 100});
  WriteSteering(app->files[0].location, Azimuth, 1024, MaxPoints * 1024 + 99 * 1024, pts);
  EXPECT_EQ(app->files[0].location.points.count[0], MaxPoints);
  EXPECT_TRUE(CurveWhole(*app, Azimuth));
}

// A circle steered while playing: the pointer goes once round, from ahead over the left, behind
// and the right back to ahead, moving out from 1 m to 4 m; one sample every 512 frames.
TEST(Steering, APlayedCircleGoesOnceRoundAndUndoesInOneStep) {
  const int32_t frames = 44 * 4096;  // ~4 s
  auto app = MakeApp(frames);
  app->views[0].dirty = 0;
  const auto before = Curve(*app, Azimuth);
  const auto distanceBefore = Curve(*app, Distance);
  SteerSession s;
  std::array<bool, ParamCount> writes{};
  writes[ParamIndex(Azimuth)] = writes[ParamIndex(Distance)] = true;
  ASSERT_TRUE(BeginSteer(s, *app, 0, writes, true));
  const int32_t start = 8192, end = 8192 + 300 * 512;
  for (int32_t f = start; f <= end; f += 512) {
    const double turn = double(f - start) / (end - start);
    const double azimuth = std::fmod(360.0 * turn, 360.0);
    const double metres = 1.0 + 3.0 * turn;
    std::array<std::optional<int>, ParamCount> v{};
    v[ParamIndex(Azimuth)] = ParamToGraph(Azimuth, static_cast<float>(azimuth));
    v[ParamIndex(Distance)] = ParamToGraph(Distance, static_cast<float>(metres));
    SteerTo(s, *app, f, v);
  }
  EXPECT_EQ(EndSteer(s, *app), 2);
  EXPECT_EQ(app->locationSaved, 0);
  EXPECT_EQ(app->views[0].dirty, 0) << "the waveform's caches are not rebuilt for a curve";
  EXPECT_TRUE(CurveWhole(*app, Azimuth));
  EXPECT_TRUE(CurveWhole(*app, Distance));
  // At most one breakpoint per block.
  const auto az = Curve(*app, Azimuth);
  for (size_t i = 1; i < az.size(); ++i) EXPECT_GE(az[i].time - az[i - 1].time, BlockFrames);

  // The blocks the renderer reads: the azimuth, unwrapped, climbs through one whole turn, never
  // back by more than a little, and the distance grows with it.
  const CurveSet& b = app->files[0].location.blocks;
  double turned = 0, last = b.values[0][start / 1024];
  for (int k = start / 1024 + 1; k <= end / 1024; ++k) {
    double step = b.values[0][k] - last;
    if (step < -180) step += 360;
    if (step > 180) step -= 360;
    EXPECT_GT(step, -2.0) << "block " << k;
    turned += step;
    last = b.values[0][k];
  }
  EXPECT_NEAR(turned, 360, 8);
  EXPECT_NEAR(b.values[2][start / 1024], 1.0, 0.1);
  // (The block at the release already leans toward the breakpoint after the written span.)
  EXPECT_NEAR(b.values[2][end / 1024 - 1], 4.0, 0.3);
  EXPECT_NEAR(b.values[2][(start + end) / 2 / 1024], 2.5, 0.2);

  // One undo in azimuth mode takes back both curves.
  app->editMode = Azimuth;
  UpdateHistoryState(*app);
  EXPECT_EQ(app->historyState, OfferUndo);
  UndoEdit(*app, 0, Azimuth);
  EXPECT_EQ(Curve(*app, Azimuth), before);
  EXPECT_EQ(Curve(*app, Distance), distanceBefore);
  EXPECT_EQ(app->historyState, OfferRedo);
}

TEST(Steering, AStoppedDragMovesTheValueAtTheCursor) {
  auto app = MakeApp(102400);
  app->views[0].cursor = 30000;
  SteerSession s;
  std::array<bool, ParamCount> writes{};
  writes[ParamIndex(Elevation)] = true;
  ASSERT_TRUE(BeginSteer(s, *app, 0, writes, false));
  for (int g : {4000, 3000, 2000}) {
    std::array<std::optional<int>, ParamCount> v{};
    v[ParamIndex(Elevation)] = g;
    SteerTo(s, *app, 30000, v);
  }
  EXPECT_EQ(EndSteer(s, *app), 1);
  EXPECT_EQ(Curve(*app, Elevation),
            (std::vector<Point>{{0, 5000}, {30000, 2000}, {102400, 5000}}));
  // A second drag there moves the same breakpoint; at the end it moves the last one.
  ASSERT_TRUE(BeginSteer(s, *app, 0, writes, false));
  std::array<std::optional<int>, ParamCount> v{};
  v[ParamIndex(Elevation)] = 6000;
  SteerTo(s, *app, 30000, v);
  SteerTo(s, *app, 30000, v);
  EndSteer(s, *app);
  ASSERT_TRUE(BeginSteer(s, *app, 0, writes, false));
  SteerTo(s, *app, 102400, v);
  EndSteer(s, *app);
  EXPECT_EQ(Curve(*app, Elevation),
            (std::vector<Point>{{0, 5000}, {30000, 6000}, {102400, 6000}}));
  app->editMode = Elevation;
  UndoEdit(*app, 0, Elevation);
  UndoEdit(*app, 0, Elevation);
  EXPECT_EQ(Curve(*app, Elevation),
            (std::vector<Point>{{0, 5000}, {30000, 2000}, {102400, 5000}}));
  // No file: nothing starts.
  app->files[0].occupied = 0;
  EXPECT_FALSE(BeginSteer(s, *app, 0, writes, false));
}

TEST(Steering, KeysWriteABreakpointAtTheCursor) {
  auto app = MakeApp(102400);
  app->views[0].cursor = 20480;
  auto azimuthAt = [&] {
    return GraphToParam(Azimuth, static_cast<float>(CurveValueAt(app->files[0].location.points,
                                                                 Azimuth, 20480)));
  };
  EXPECT_EQ(NudgeAtCursor(*app, 0, Azimuth, 1), 1);
  EXPECT_EQ(azimuthAt(), 1);
  EXPECT_EQ(NudgeAtCursor(*app, 0, Azimuth, 10), 1);
  EXPECT_EQ(azimuthAt(), 11);
  EXPECT_EQ(NudgeAtCursor(*app, 0, Azimuth, -12), 1);
  EXPECT_EQ(azimuthAt(), 359);  // round through straight ahead
  EXPECT_EQ(Curve(*app, Azimuth).size(), 3u);
  // Distance: up the graph is farther.
  const int d = CurveValueAt(app->files[0].location.points, Distance, 20480);
  EXPECT_EQ(NudgeAtCursor(*app, 0, Distance, 125), 1);
  EXPECT_EQ(CurveValueAt(app->files[0].location.points, Distance, 20480), d - 125);
  // At the top of the elevation's range a further step changes nothing and records nothing.
  for (int i = 0; i < 20; ++i) NudgeAtCursor(*app, 0, Elevation, 10);
  EXPECT_EQ(GraphToParam(Elevation, static_cast<float>(CurveValueAt(
                                        app->files[0].location.points, Elevation, 20480))),
            85);
  EXPECT_EQ(NudgeAtCursor(*app, 0, Elevation, 10), 0);
  // Each key is one undo step.
  app->editMode = Azimuth;
  UndoEdit(*app, 0, Azimuth);
  EXPECT_EQ(azimuthAt(), 11);
}

}  // namespace
}  // namespace vesk::testing
