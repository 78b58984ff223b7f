/*
 * Checks how ResampleAround turns the azimuth segment next to a breakpoint into one value per
 * block. Segment builds a fresh curve with a movable second breakpoint, and the tests compare the
 * resulting blocks with GraphToParam, for a segment of ten blocks and for one shorter than a
 * block.
 */
#include "location/resample.h"

#include <gtest/gtest.h>

#include "location/conversion.h"
#include "location/model.h"

namespace vesk {
namespace {

// Azimuth breakpoints (0, 5000), (10240, 6000), (20480, 6000) over 21 blocks.
LocationInfo Segment(int32_t second = 10240) {
  LocationInfo loc;
  ViewState view;
  view.totalFrames = 20480;
  // The additional block covers the last breakpoint, which sits at frame 20480, exactly where
  // block 20 starts.
  view.totalBytes = 20480 * 4 + BlockBytes;  // 21 blocks
  CreateDefaultLocation(view, loc.points, loc.blocks, 0);
  loc.points.count[0] = 3;
  loc.points.times[0][1] = second;
  loc.points.values[0][1] = 6000;
  loc.points.times[0][2] = 20480;
  loc.points.values[0][2] = 6000;
  return loc;
}

TEST(Resample, BeforeABreakpointEndsOfBlocksAfterItStarts) {
  struct Case {
    const char* what;
    int around;
    double firstGraph;  // graph value of block 0; +100 per block up to block 10
  };
  const Case cases[] = {{"segment before the second breakpoint", 1, 5100},
                        {"segment after the first breakpoint", 0, 5000}};
  for (const auto& c : cases) {
    // A new curve for each case, so blocks written by the first cannot make the second pass.
    LocationInfo loc = Segment();
    ResampleAround(c.around, Azimuth, loc.points, loc.blocks);
    for (int k = 0; k <= 10; ++k)
      EXPECT_DOUBLE_EQ(loc.blocks.values[0][k], GraphToParam(Azimuth, c.firstGraph + 100 * k))
          << c.what << " block " << k;
  }
  LocationInfo loc = Segment();
  ResampleAround(1, Azimuth, loc.points, loc.blocks);
  EXPECT_DOUBLE_EQ(loc.blocks.values[0][0], 356);
  EXPECT_DOUBLE_EQ(loc.blocks.values[0][10], 318);
}

TEST(Resample, SegmentShorterThanABlockTakesTheLaterValue) {
  LocationInfo loc = Segment(500);  // n = 0 between frame 0 and frame 500
  ResampleAround(1, Azimuth, loc.points, loc.blocks);
  EXPECT_DOUBLE_EQ(loc.blocks.values[0][0], GraphToParam(Azimuth, 6000));
  // A division by the zero block count would give infinity or NaN, and both fail this range check.
  for (double v : loc.blocks.values[0]) EXPECT_TRUE(v >= 0 && v < 360);
}

}  // namespace
}  // namespace vesk
