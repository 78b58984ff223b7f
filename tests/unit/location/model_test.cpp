/*
 * Pins down two layers of the location code with fixed numbers: the conversion between stored
 * graph units and parameter values, and the curve model built on it. The conversion tests check
 * edge values, then sweep the whole stored range. The model tests create a default location from a
 * ViewState and fit or resample it, checking the breakpoints, which hold graph units at frame
 * times, against the blocks, which hold converted values at byte offsets. The fixture tests share
 * one hand-made azimuth curve, and the last test covers how file slots are chosen.
 */
#include <gtest/gtest.h>

#include "location/conversion.h"
#include "location/model.h"
#include "location/resample.h"

namespace vesk {
namespace {

struct GraphCase {
  int param;
  int graph;
  double value;
};

// The scales are not linear throughout. For Rate3D, 25 points take 1,000 units at the bottom (9750
// to 8750) but 4,730 at the top (5000 to 270), and one unit off the bottom already gives 6.
// Distance is flat at 0.3 from 8750 to 9750, and elevation stays at -45 from 7473 down to 9750.
TEST(Conversion, GraphToParamEdges) {
  const GraphCase cases[] = {
      {Distance, 8750, 0.3},  {Distance, 9750, 0.3},  {Distance, 9000, 0.3},
      {Rate3D, 270, 100},     {Rate3D, 9750, 0},      {Rate3D, 9749, 6},
      {Rate3D, 5000, 75},     {Rate3D, 7500, 50},     {Rate3D, 8750, 25},
      {Azimuth, 5000, 0},     {Azimuth, 9750, 180},   {Azimuth, 270, 180},
      {Azimuth, 5100, 356},   {Azimuth, 6000, 322},   {Azimuth, 6100, 318},
      {Elevation, 5000, 0},   {Elevation, 7473, -45}, {Elevation, 9750, -45},
      {Elevation, 270, 85},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(GraphToParam(c.param, static_cast<float>(c.graph)), c.value)
        << "param " << c.param << " graph " << c.graph;
}

struct ValueCase {
  int param;
  double value;
  int graph;
};

TEST(Conversion, ParamToGraphEdges) {
  const ValueCase cases[] = {
      {Azimuth, 180, 270},   {Azimuth, 200, 9210},  {Azimuth, 0, 5000},
      {Elevation, -45, 7500}, {Elevation, 0, 5000},
      {Distance, 1.0, 6578}, {Distance, 0.3, 8750}, {Distance, 0, 9750},
      {Rate3D, 100, 270},    {Rate3D, 0, 9750},     {Rate3D, 75, 5000},
      {Rate3D, 50, 7500},    {Rate3D, 25, 8750},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParamToGraph(c.param, static_cast<float>(c.value)), c.graph)
        << "param " << c.param << " value " << c.value;
}

// Over the whole stored range every parameter stays in its range and never grows as the graph
// value grows (the azimuth apart at its wrap from 0 to 359).
TEST(Conversion, SweepStaysInRangeAndMonotonic) {
  // Indexed by the parameter constant itself, so the constants must stay below 5. The huge start
  // value lets the first graph value pass the comparison.
  double previous[5] = {1e9, 1e9, 1e9, 1e9, 1e9};
  for (int g = GraphMin; g <= GraphMax; ++g) {
    for (int param = Azimuth; param <= Rate3D; ++param) {
      double v = GraphToParam(param, static_cast<float>(g));
      if (param == Azimuth) {
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 360);
        // Past 5000 the azimuth jumps from 0 to just under 360, so 356 at graph 5100 becomes -4
        // and 180 at 9750 becomes -180, which keeps the sequence falling. An exact 0 is left
        // alone: turned into -360 it would make the next value look like a rise.
        if (g > 5000 && v > 0) v -= 360;  // unwrap: the lower half is 360 down to 180
      }
      if (param == Elevation) {
        ASSERT_GE(v, -45);
        ASSERT_LE(v, 90);
      }
      if (param == Distance) {
        ASSERT_GE(v, 0.3 - 1e-9);
        ASSERT_LT(v, 33.1);
      }
      if (param == Rate3D) {
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 100);
      }
      // Equal neighbours are allowed, because flat stretches and rounding repeat values. Being an
      // ASSERT, it ends the sweep at the first failure instead of reporting thousands.
      ASSERT_LE(v, previous[param]) << "param " << param << " graph " << g;
      previous[param] = v;
    }
  }
}

// Position 399 is the last one inside an extent of 400 and must already reach the maximum. An
// extent of 0 has to give the minimum, not a division by zero.
TEST(Conversion, GraphFromMouseClamps) {
  EXPECT_EQ(GraphFromMouse(0, 400), GraphMin);
  EXPECT_EQ(GraphFromMouse(200, 400), 5000);
  EXPECT_EQ(GraphFromMouse(399, 400), GraphMax);
  EXPECT_EQ(GraphFromMouse(10, 0), GraphMin);
}

// Keeps frames and bytes in step and makes the whole file visible: 44 blocks give 45,056 frames
// and 180,224 bytes.
ViewState ViewOfBlocks(int blocks) {
  ViewState v;
  v.totalFrames = v.visibleFrames = blocks * BlockFrames;
  v.totalBytes = v.visibleBytes = blocks * BlockBytes;
  return v;
}

// The multitrack view is 3,600 times as long as the 44,100 frames of the other slots, and at 4
// bytes a frame its 158,760,000 frames make 635,040,000 bytes.
TEST(Model, InitAppStateDefaults) {
  AppState app;
  InitAppState(app);
  EXPECT_EQ(app.views[MultitrackSlot].totalFrames, 158760000);
  EXPECT_EQ(app.views[MultitrackSlot].totalBytes, 635040000);
  for (int s = 0; s < MultitrackSlot; ++s) {
    EXPECT_EQ(app.views[s].totalFrames, 44100);
    EXPECT_EQ(app.views[s].visibleFrames, 44100);
    EXPECT_EQ(app.views[s].rulerBackground, 0x7D7D7D);
  }
  EXPECT_EQ(app.editMode, Azimuth);
  EXPECT_EQ(app.currentTrack, 6);
  EXPECT_EQ(app.spatial[6], 1);
  EXPECT_EQ(app.locationSaved, 1);
  EXPECT_EQ(app.selectedClip, -1);
  EXPECT_EQ(app.draggedSlot, -1);
  for (const Track& t : app.multitrack.tracks) {
    EXPECT_EQ(t.solo, 2);
    EXPECT_EQ(t.audible, 1);
  }
  EXPECT_EQ(app.files[0].clipboard.times[0].size(), static_cast<size_t>(MaxPoints));
  EXPECT_EQ(app.files[8].minDistance, 1.0);
}

// Breakpoint times count frames and block times count bytes, so the end breakpoint lies at 44 *
// 1024 = 45056 while the last block starts at 43 * 4096. The mixdown slot differs in its 3D rate,
// which starts at graph 9750, value 0, instead of 100.
TEST(Model, DefaultLocationOfOneSecondStereo) {
  const ViewState v = ViewOfBlocks(44);  // 176,400 data bytes rounded up to 180,224
  CurveSet points, blocks;
  CreateDefaultLocation(v, points, blocks, 0);
  for (int p = 0; p < ParamCount; ++p) {
    EXPECT_EQ(points.count[p], 2);
    EXPECT_EQ(points.times[p][1], 45056);
    EXPECT_EQ(blocks.count[p], 44);
    EXPECT_EQ(blocks.times[p][43], 43 * 4096);
  }
  EXPECT_EQ(points.values[2][0], 9000);
  EXPECT_EQ(blocks.values[2][5], 0.3);
  EXPECT_EQ(blocks.values[3][5], 100);

  CurveSet mixPoints, mixBlocks;
  CreateDefaultLocation(v, mixPoints, mixBlocks, MixdownSlot);
  EXPECT_EQ(mixPoints.values[3][1], 9750);
  EXPECT_EQ(mixBlocks.values[3][0], 0);
}

// A longer file keeps the old end breakpoint and gains one at 46 * 1024 = 47104; a shorter one has
// its end moved to 40 * 1024 = 40960. Either way the block count becomes the new length plus one,
// 47 or 41, whereas an unchanged length leaves the 44 blocks as created.
TEST(Model, FitToLongerAndShorterFile) {
  CurveSet points, blocks;
  CreateDefaultLocation(ViewOfBlocks(44), points, blocks, 0);
  FitLocationToLength(ViewOfBlocks(46), points, blocks, 0);
  for (int p = 0; p < ParamCount; ++p) {
    ASSERT_EQ(points.count[p], 3);
    EXPECT_EQ(points.times[p][1], 45056);
    EXPECT_EQ(points.times[p][2], 47104);
    ASSERT_EQ(blocks.count[p], 47);
    EXPECT_EQ(blocks.times[p][46], 188416);
  }
  EXPECT_DOUBLE_EQ(blocks.values[2][46], 0.3);

  CurveSet shortPoints, shortBlocks;
  CreateDefaultLocation(ViewOfBlocks(44), shortPoints, shortBlocks, 0);
  FitLocationToLength(ViewOfBlocks(40), shortPoints, shortBlocks, 0);
  for (int p = 0; p < ParamCount; ++p) {
    ASSERT_EQ(shortPoints.count[p], 2);
    EXPECT_EQ(shortPoints.times[p][1], 40960);
    EXPECT_EQ(shortBlocks.count[p], 41);
  }

  CurveSet same, sameBlocks;
  CreateDefaultLocation(ViewOfBlocks(44), same, sameBlocks, 0);
  FitLocationToLength(ViewOfBlocks(44), same, sameBlocks, 0);
  EXPECT_EQ(same.count[0], 2);
  EXPECT_EQ(sameBlocks.count[0], 44);
}

// Breakpoints at 0 and 10,240 frames with 5,000 and 6,000 azimuth graph units.
struct ResampleFixture : ::testing::Test {
  CurveSet points, blocks;
  // The default curve has just two breakpoints, so the third is written past the old count and
  // counts only once count is raised to 3. The blocks still hold the defaults until a test
  // resamples them.
  void SetUp() override {
    CreateDefaultLocation(ViewOfBlocks(20), points, blocks, 0);
    points.times[0][1] = 10240;
    points.values[0][0] = 5000;
    points.values[0][1] = 6000;
    points.times[0][2] = 20480;
    points.values[0][2] = 5000;
    points.count[0] = 3;
  }
};

// The rise of 1,000 units over 10 blocks is 100 a block, and block k gets step k + 1. Block 10
// starts on the breakpoint itself and still gets 6100, hence 318 and not the 322 of graph 6000.
TEST_F(ResampleFixture, SegmentBeforeTakesEndOfBlock) {
  ResampleAround(1, Azimuth, points, blocks);
  for (int k = 0; k <= 10; ++k)
    EXPECT_EQ(blocks.values[0][k], GraphToParam(Azimuth, 5000.0f + 100 * (k + 1))) << k;
  EXPECT_EQ(blocks.values[0][0], 356);
  EXPECT_EQ(blocks.values[0][10], 318);
}

TEST_F(ResampleFixture, SegmentAfterTakesStartOfBlock) {
  ResampleAround(0, Azimuth, points, blocks);
  for (int k = 0; k <= 10; ++k)
    EXPECT_EQ(blocks.values[0][k], GraphToParam(Azimuth, 5000.0f + 100 * k)) << k;
  EXPECT_EQ(blocks.values[0][0], 0);
}

TEST_F(ResampleFixture, ShortSegmentTakesLaterValue) {
  points.times[0][1] = 500;  // under one block from the first point
  points.values[0][1] = 7000;
  ResampleAround(1, Azimuth, points, blocks);
  EXPECT_EQ(blocks.values[0][0], GraphToParam(Azimuth, 7000.0f));
}

// Releasing empties the arrays but keeps the counts, so a count above zero does not prove that
// there is data to index. Resampling and fitting must both cope with that state; fitting works on
// copies, so the final check concerns the originals.
TEST_F(ResampleFixture, ReleasedArraysAreLeftAlone) {
  ReleaseLocation(points, blocks);
  EXPECT_EQ(points.count[0], 3);  // counts stay as they were
  ResampleAround(1, Azimuth, points, blocks);
  CurveSet p2 = points, b2 = blocks;
  FitLocationToLength(ViewOfBlocks(30), p2, b2, 0);
  EXPECT_TRUE(points.times[0].empty());
}

// The lowest unoccupied slot wins. With slots 0 to 7 taken, the current slot is returned, even
// though slot 8 is unoccupied here.
TEST(Model, FindFreeSlotAndNextOccupied) {
  AppState app;
  InitAppState(app);
  EXPECT_EQ(FindFreeSlot(app), 0);
  for (int s = 0; s < 8; ++s) app.files[s].occupied = 1;
  app.currentSlot = 5;
  EXPECT_EQ(FindFreeSlot(app), 5);
  app.files[3].occupied = 0;
  EXPECT_EQ(FindFreeSlot(app), 3);

  app.files = {};
  app.files[2].occupied = app.files[7].occupied = 1;
  // The search goes upward and wraps: from 7 it passes the empty slot 8 and comes round to 2. Once
  // slot 8 is occupied it is found first.
  EXPECT_EQ(NextOccupiedSlot(app, 7), 2);
  EXPECT_EQ(NextOccupiedSlot(app, 2), 7);
  app.files[8].occupied = 1;
  EXPECT_EQ(NextOccupiedSlot(app, 7), 8);
}

}  // namespace
}  // namespace vesk
