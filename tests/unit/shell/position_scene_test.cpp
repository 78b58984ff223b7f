/*
 * Checks how the position scene and the steering target follow from the model alone. Each test
 * fills an AppState by hand, then calls BuildPositionScene for the dots and path and
 * PositionTarget for the slot and frame to steer. Both are called again after a change to the
 * model, because their results are returned values. The last part checks which unsaved mark
 * MarkSteered touches.
 */
#include "shell/position_scene.h"

#include <gtest/gtest.h>

#include "location/conversion.h"
#include "location/resample.h"
#include "tests/unit/location/curves_fixture.h"

namespace vesk::shell {
namespace {

using vesk::testing::MakeApp;
using vesk::testing::SetCurve;

// Slot s holds a file of `frames` frames whose azimuth is a (degrees) throughout.
void AddFile(AppState& app, int s, int32_t frames, float azimuth) {
  AudioFile& f = app.files[static_cast<size_t>(s)];
  f.occupied = 1;
  ViewState& v = app.views[static_cast<size_t>(s)];
  v.totalFrames = v.visibleFrames = frames;
  v.totalBytes = v.visibleBytes = frames * BytesPerFrame;
  CreateDefaultLocation(v, f.location.points, f.location.blocks, s);
  // Curves hold graph units, not degrees. Equal values at both ends keep the azimuth constant, so
  // a clip's dot can be recognised wherever the cursor falls in it.
  const double g = ParamToGraph(Azimuth, azimuth);
  SetCurve(app, Azimuth, {{0, g}, {frames, g}}, s);
}

TEST(PositionScene, SingleModeShowsTheFileAtItsCursorAndThePathOfItsSelection) {
  auto app = MakeApp(102400);
  SetCurve(*app, Azimuth, {{0, 5000}, {102400, static_cast<double>(ParamToGraph(Azimuth, 90))}});
  app->views[0].cursor = 51200;
  views::PositionScene scene = BuildPositionScene(*app);
  ASSERT_EQ(scene.dots.size(), 1u);
  EXPECT_TRUE(scene.dots[0].current);
  EXPECT_EQ(scene.dots[0].track, 0);
  // The curve climbs from 0 to 90 degrees over 102400 frames, so the cursor at 51200, halfway,
  // reads 45.
  EXPECT_NEAR(scene.dots[0].place.azimuthDeg, 45, 2);
  EXPECT_DOUBLE_EQ(scene.dots[0].place.metres, 0.3);
  EXPECT_EQ(scene.dots[0].place.rate3D, 100);
  // The whole file's path, then the selection's.
  ASSERT_GE(scene.path.size(), 2u);
  EXPECT_NEAR(scene.path.front().azimuthDeg, 0, 1);
  EXPECT_NEAR(scene.path.back().azimuthDeg, 90, 2);
  app->views[0].selecting = 1;
  app->views[0].anchor = 20480;
  app->views[0].selectionEnd = 40960;
  scene = BuildPositionScene(*app);
  // The selection's ends are 20480/102400 = 0.2 and 40960/102400 = 0.4 of the ramp: 18 and 36
  // degrees.
  EXPECT_NEAR(scene.path.front().azimuthDeg, 18, 2);
  EXPECT_NEAR(scene.path.back().azimuthDeg, 36, 2);
  EXPECT_EQ(PositionTarget(*app).slot, 0);
  // The selection narrows the path only; steering stays at the cursor.
  EXPECT_EQ(PositionTarget(*app).frame, 51200);
  // Nothing open: no dot, nothing to steer.
  app->files[0].occupied = 0;
  EXPECT_TRUE(BuildPositionScene(*app).dots.empty());
  EXPECT_EQ(PositionTarget(*app).slot, -1);
}

TEST(PositionScene, MultiModeShowsADotPerTrackWithAFileAndSteersTheCurrentOne) {
  auto app = MakeApp(102400);
  AddFile(*app, 1, 40960, 90);
  AddFile(*app, 2, 40960, 270);
  app->multiMode = 1;
  app->currentSlot = MultitrackSlot;
  auto clip = [&](int t, int slot, int32_t start) {
    Track& track = app->multitrack.tracks[static_cast<size_t>(t)];
    const int i = track.clipCount++;
    track.slot[i] = slot;
    track.start[i] = start;
    track.inPoint[i] = 0;
    // The out point equals the length only because the in point is 0.
    track.outPoint[i] = track.length[i] = app->views[static_cast<size_t>(slot)].totalFrames;
  };
  clip(0, 1, 0);
  // Covers timeline frames 10240 to 51200, so the cursor at 20480 lies in this clip and in track
  // 0's.
  clip(3, 2, 10240);
  clip(5, 1, 200000);  // not under the cursor
  ViewState& timeline = app->views[MultitrackSlot];
  timeline.cursor = 20480;
  timeline.cursorBytes = timeline.cursor * BytesPerFrame;
  app->currentTrack = 3;
  const views::PositionScene scene = BuildPositionScene(*app);
  ASSERT_EQ(scene.dots.size(), 2u);
  // A dot's track number counts from 1, while currentTrack and TrackDotColour count from 0.
  EXPECT_EQ(scene.dots[0].track, 1);
  EXPECT_EQ(scene.dots[1].track, 4);
  EXPECT_NEAR(scene.dots[0].place.azimuthDeg, 90, 1);
  EXPECT_NEAR(scene.dots[1].place.azimuthDeg, 270, 1);
  EXPECT_EQ(scene.dots[0].colour, views::TrackDotColour(0));
  EXPECT_EQ(scene.dots[1].colour, views::TrackDotColour(3));
  EXPECT_NE(scene.dots[0].colour, scene.dots[1].colour);
  EXPECT_FALSE(scene.dots[0].current);
  EXPECT_TRUE(scene.dots[1].current);
  // The current track's file, at the clip's own frame under the cursor.
  const SteerTarget target = PositionTarget(*app);
  EXPECT_EQ(target.slot, 2);
  EXPECT_EQ(target.frame, 20480 - 10240);
  app->currentTrack = 5;
  // Track 5 has a clip, but it starts at 200000, past the cursor, so there is nothing to steer.
  EXPECT_EQ(PositionTarget(*app).slot, -1);

  // A track's file steered while another is edited keeps its own unsaved mark.
  ShellState state;
  // locationSaved speaks for the slot in flagSlot; steering slot 2 must therefore set only its
  // unsavedSlot entry.
  state.flagSlot = 0;
  app->locationSaved = 1;
  MarkSteered(*app, state, 2);
  EXPECT_EQ(app->locationSaved, 1);
  EXPECT_EQ(state.unsavedSlot[2], 1);
  MarkSteered(*app, state, 0);
  EXPECT_EQ(app->locationSaved, 0);
}

}  // namespace
}  // namespace vesk::shell
