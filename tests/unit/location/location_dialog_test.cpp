/*
 * Checks curve editing by typed values: first the conversions of time, number and side text, then
 * whole edits on a ten-second file. The fixture gives that file default curves of two points, so a
 * count of 3 means that one point was added. The edits take their time as text and are judged by
 * what they leave behind: points, cursor, edit mode and history.
 */
#include <gtest/gtest.h>

#include "location/conversion.h"
#include "location/location_dialog.h"
#include "location/model.h"

namespace vesk {
namespace {

TEST(LocationDialog, FormatsTheCursorTime) {
  EXPECT_EQ(FormatDialogTime(110250), "0: 0: 2:500");
  EXPECT_EQ(FormatDialogTime(0), "0: 0: 0:  0");
  EXPECT_EQ(FormatDialogTime(158760000 + 2646000 * 3 + 44100 * 4 + 441), "1: 3: 4: 10");
}

// Empty fields are skipped rather than read as zero: 0::1:0 yields 0, 1, 0 and so one minute.
// Three fields are enough, a word counts as 0, and 1.9 is cut to 1.
TEST(LocationDialog, ReadsTimeFields) {
  struct Case {
    const char* text;
    TimeFieldResult result;
    int64_t frame;
  };
  const Case cases[] = {
      {"0:0:2:500", TimeFieldResult::Ok, 110250},
      {"0:1:0:0", TimeFieldResult::Ok, 2646000},
      {"0:1:0", TimeFieldResult::Ok, 2646000},
      {"0::1:0", TimeFieldResult::Ok, 2646000},
      {":0:0:1", TimeFieldResult::Ok, 44100},
      {" 0: +0: 1:abc", TimeFieldResult::Ok, 44100},
      {"0:0:1.9:0", TimeFieldResult::Ok, 44100},
      {"0:1", TimeFieldResult::TooFewFields, 0},
      {"", TimeFieldResult::TooFewFields, 0},
      {"-1:0:0:0", TimeFieldResult::OutOfRange, 0},
  };
  for (const Case& c : cases) {
    int64_t frame = 0;
    EXPECT_EQ(ParseDialogTime(c.text, &frame), c.result) << c.text;
    if (c.result == TimeFieldResult::Ok) {
      EXPECT_EQ(frame, c.frame) << c.text;
    }
  }
  EXPECT_EQ(ReadDialogInt("2.5"), 2);
  EXPECT_EQ(ReadDialogInt("99999999999"), INT32_MAX);
}

TEST(LocationDialog, SideLabel) {
  EXPECT_EQ(SideFromUpDown(-1), "R");
  EXPECT_EQ(SideFromUpDown(1), "L");
  EXPECT_EQ(AzimuthForSide(90, "R"), 270);
  EXPECT_EQ(AzimuthForSide(180, "R"), -180);
  EXPECT_EQ(AzimuthForSide(180, "L"), 180);
  EXPECT_EQ(AzimuthForSide(90, ""), 90);
}

struct DialogEditTest : ::testing::Test {
  AppState app;
  static constexpr int W = 800, H = 400;
  void SetUp() override {
    InitAppState(app);
    app.graphWidth = W;
    AudioFile& f = app.files[0];
    f.occupied = 1;
    ViewState& v = app.views[0];
    v.totalFrames = v.visibleFrames = 441000;  // 10 s
    v.totalBytes = v.visibleBytes = 441000 * 4;
    f.frames = v.totalFrames;
    f.bytes = v.totalBytes;
    CreateDefaultLocation(v, f.location.points, f.location.blocks, 0);
  }
  const CurveSet& Points() const { return app.files[0].location.points; }
};

TEST_F(DialogEditTest, AddPlacesAzimuthAtTheTypedTime) {
  int edits = 0;
  ASSERT_EQ(DialogAdd(app, "0:0:2:500", {"90", "", "", ""}, "", W, H, &edits),
            TimeFieldResult::Ok);
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(app.views[0].cursor, 110250);
  ASSERT_EQ(Points().count[0], 3);
  EXPECT_EQ(Points().times[0][1], 110250);
  EXPECT_EQ(Points().values[0][1], 2631);
  for (int p = 1; p < ParamCount; ++p) EXPECT_EQ(Points().count[p], 2);
  EXPECT_EQ(app.editMode, Azimuth);
}

// The typed 2.5 is expected as 2.0, cut to a whole number as ReadDialogInt does. The edit mode
// must come back to Distance although four curves were edited.
TEST_F(DialogEditTest, AllFourFieldsMakeFourEdits) {
  app.editMode = Distance;
  int edits = 0;
  DialogAdd(app, "0:0:5:0", {"30", "10", "2.5", "150"}, "L", W, H, &edits);
  EXPECT_EQ(edits, 4);
  for (int p = 0; p < ParamCount; ++p) ASSERT_EQ(Points().count[p], 3) << p;
  EXPECT_EQ(Points().values[ParamIndex(Distance)][1], ParamToGraph(Distance, 2.0f));
  EXPECT_EQ(Points().values[ParamIndex(Rate3D)][1], 270);
  EXPECT_EQ(app.editMode, Distance);
  for (const auto& ring : app.files[0].history.rings) EXPECT_EQ(ring.top, 1);
}

// 180 on the right becomes -180 and lands at 9750. A second point follows 1024 frames later at the
// opposite edge, 270, hence four points instead of three.
TEST_F(DialogEditTest, BehindOnTheRightIsTheBottomEdgeWithItsCompanion) {
  DialogAdd(app, "0:0:5:0", {"180", "", "", ""}, "R", W, H);
  ASSERT_EQ(Points().count[0], 4);
  EXPECT_EQ(Points().values[0][1], 9750);
  EXPECT_EQ(Points().values[0][2], 270);
  EXPECT_EQ(Points().times[0][2], 220500 + 1024);
}

// From 6 s both the point at 2 s and the end at 10 s are 4 s away, 320 of the 800 pixels. The flag
// starts as true so that the call itself has to clear it.
TEST_F(DialogEditTest, DeleteFarFromEveryPointDeletesNothing) {
  DialogAdd(app, "0:0:2:0", {"45", "", "", ""}, "", W, H);
  bool deleted = true;
  DialogDelete(app, "0:0:6:0", W, H, &deleted);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(Points().count[0], 3);
  DialogDelete(app, "0:0:2:0", W, H, &deleted);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(Points().count[0], 2);
}

// Too few fields leave the cursor at 1000, but 11 s in a 10 s file sends it to 0; neither adds a
// point.
TEST_F(DialogEditTest, UnusableTimesChangeNothing) {
  app.views[0].cursor = 1000;
  EXPECT_EQ(DialogAdd(app, "0:1", {"90", "", "", ""}, "", W, H), TimeFieldResult::TooFewFields);
  EXPECT_EQ(app.views[0].cursor, 1000);
  EXPECT_EQ(DialogAdd(app, "0:0:11:0", {"90", "", "", ""}, "", W, H),
            TimeFieldResult::OutOfRange);
  EXPECT_EQ(app.views[0].cursor, 0);
  EXPECT_EQ(Points().count[0], 2);
  EXPECT_FALSE(DialogTimeStatusText(TimeFieldResult::TooFewFields).empty());
  EXPECT_TRUE(DialogTimeStatusText(TimeFieldResult::OutOfRange).empty()) << "silently";
}

}  // namespace
}  // namespace vesk
