#include <gtest/gtest.h>

#include "location/clip_edit.h"
#include "location/model.h"

namespace vesk {
namespace {

struct ClipEditTest : ::testing::Test {
  AppState app;
  static constexpr int AreaHeight = 600;  // 100 pixels a track

  void SetUp() override {
    InitAppState(app);
    app.graphWidth = 1000;
    app.multiMode = 1;
    app.currentSlot = MultitrackSlot;
  }

  void Source(int slot, int frames) {
    app.files[slot].occupied = 1;
    app.views[slot].totalFrames = frames;
    app.views[slot].totalBytes = frames * 4;
  }

  // Frames per pixel of the multitrack: visibleFrames of slot 9 / 1000.
  void FramesPerPixel(int fpp) { app.views[MultitrackSlot].visibleFrames = fpp * app.graphWidth; }

  int AddClip(int track, int slot, int start, int in, int out) {
    Track& t = app.multitrack.tracks[track];
    const int i = t.clipCount++;
    t.start[i] = start;
    t.slot[i] = slot;
    t.inPoint[i] = in;
    t.outPoint[i] = out;
    t.length[i] = out - in;
    return i;
  }
};

TEST_F(ClipEditTest, StripDragRightToLeftEndsOrdered) {
  ViewState& v = app.views[0];
  v.totalFrames = v.visibleFrames = 100000;
  app.multiMode = 0;
  app.currentSlot = 0;
  StripPress(app, v, 800);
  StripMove(app, v, 600, 1000);
  StripMove(app, v, 200, 1000);
  EXPECT_EQ(StripRelease(app, v), 2);
  EXPECT_EQ(v.cursor, 20000);
  EXPECT_EQ(v.selectionEnd, 80000);
  EXPECT_EQ(v.anchor, 20000);
  EXPECT_EQ(v.cursorBytes, 80000);
  EXPECT_EQ(v.selectionEndBytes, 320000);

  StripPress(app, v, 300);
  EXPECT_EQ(StripRelease(app, v), 3);  // a plain click drops the range
}

TEST_F(ClipEditTest, StripScrollsATwentiethAtTheEdgeUntilTheEnd) {
  ViewState& v = app.views[0];
  v.totalFrames = 100000;
  v.visibleFrames = 20000;
  StripPress(app, v, 500);
  int moves = 0;
  while (StripMove(app, v, 999, 1000)) ++moves;
  EXPECT_EQ(v.viewStart, 80000);
  EXPECT_EQ(moves, 80000 / 1000);
  EXPECT_EQ(v.viewStartBytes, 320000);
  while (StripMove(app, v, 2, 1000)) {
  }
  EXPECT_EQ(v.viewStart, 0);
}

TEST_F(ClipEditTest, ClipMovesInWholeBlocksOnly) {
  Source(0, 100000);
  FramesPerPixel(500);
  AddClip(0, 0, 50000, 0, 100000);
  MultitrackPress(app, 200, 50, AreaHeight);  // frame 100,000: inside, away from the handles
  ASSERT_EQ(app.selectedClip, 0);
  ASSERT_EQ(app.trimLeft + app.trimRight, 0);
  for (int x = 201; x <= 205; ++x) MultitrackMove(app, x, 50);
  EXPECT_EQ(app.multitrack.tracks[0].start[0], 50000);  // 500 frames a move: dropped
  MultitrackMove(app, 215, 50);
  EXPECT_EQ(app.multitrack.tracks[0].start[0], 50000 + 4096);
}

TEST_F(ClipEditTest, TrimsStopAtTheSource) {
  Source(0, 100000);
  FramesPerPixel(100);
  AddClip(0, 0, 10240, 2048, 60000);
  // Left handle: frame 10,240 is pixel 102.
  MultitrackPress(app, 103, 50, AreaHeight);
  ASSERT_EQ(app.trimLeft, 1);
  MultitrackMove(app, 103 - 60, 50);  // 6,000 frames left: 5,120 after truncation
  const Track& t = app.multitrack.tracks[0];
  EXPECT_EQ(t.inPoint[0], 0);
  EXPECT_EQ(t.start[0], 10240 - 2048);
  EXPECT_EQ(t.length[0], 60000);

  // Right handle: the clip ends at 8,192 + 60,000 = 68,192, pixel 681.
  MultitrackPress(app, 681, 50, AreaHeight);
  ASSERT_EQ(app.trimRight, 1);
  MultitrackMove(app, 681 + 600, 50);
  EXPECT_EQ(t.outPoint[0], 100000);
  EXPECT_EQ(t.length[0], 100000);
}

// A handle dragged past the clip's other end stops one block short of it; the clip can still
// be picked and removed by a click on it.
TEST_F(ClipEditTest, TrimPastTheOtherEndStopsOneBlockShort) {
  struct Case {
    const char* what;
    int pressX, moveX;  // 100 frames a pixel
    int32_t start, in, out;
  };
  // The clip plays 20,480 .. 61,440 of its source from frame 10,240 (pixels 102 .. 512).
  const Case cases[] = {
      {"left handle far past the right end", 103, 900, 10240 + 40960 - 1024, 60416, 61440},
      {"right handle far past the left end", 511, 10, 10240, 20480, 20480 + 1024},
  };
  for (const auto& c : cases) {
    app.multitrack = Multitrack{};
    Source(0, 100000);
    FramesPerPixel(100);
    AddClip(0, 0, 10240, 20480, 61440);
    MultitrackPress(app, c.pressX, 50, AreaHeight);
    ASSERT_EQ(app.trimLeft + app.trimRight, 1) << c.what;
    MultitrackMove(app, c.moveX, 50);
    MultitrackMove(app, c.moveX + (c.pressX > 500 ? -50 : 50), 50);  // further on: no change
    const Track& t = app.multitrack.tracks[0];
    EXPECT_EQ(t.start[0], c.start) << c.what;
    EXPECT_EQ(t.inPoint[0], c.in) << c.what;
    EXPECT_EQ(t.outPoint[0], c.out) << c.what;
    EXPECT_EQ(t.length[0], 1024) << c.what;
    app.mouseDown = 0;
    // Its block is about 10 pixels wide: a right-click in it finds it.
    const int x = (c.start + 512) / 100;
    EXPECT_EQ(MultitrackRightClick(app, x, 50, AreaHeight), 0) << c.what;
    EXPECT_EQ(RemoveClip(app.multitrack.tracks[0], 0), 1) << c.what;
  }
}

TEST_F(ClipEditTest, PlacingAFileFromTheList) {
  Source(2, 30000);
  FramesPerPixel(100);
  app.draggedSlot = 2;
  ASSERT_EQ(MultitrackRelease(app, 400, 250, AreaHeight), 1);  // track 2, empty: at frame 0
  const Track& t = app.multitrack.tracks[2];
  EXPECT_EQ(app.currentTrack, 2);
  EXPECT_EQ(t.clipCount, 1);
  EXPECT_EQ(t.start[0], 0);
  EXPECT_EQ(t.outPoint[0], 30000);
  EXPECT_EQ(app.draggedSlot, -1);

  app.draggedSlot = 2;
  ASSERT_EQ(MultitrackRelease(app, 400, 250, AreaHeight), 1);  // now at the click: 40,000
  EXPECT_EQ(t.start[1], 40000);
  app.draggedSlot = 2;
  ASSERT_EQ(MultitrackRelease(app, 100, 250, AreaHeight), 1);  // 10,000: overlaps clip 0
  EXPECT_EQ(t.start[1], 10000);
  EXPECT_EQ(t.start[2], 40000);

  EXPECT_EQ(MultitrackRelease(app, 100, 250, AreaHeight), 0);  // no file chosen
}

TEST_F(ClipEditTest, RightClickFindsTheClipAndRemovalShiftsTheRest) {
  Source(0, 50000);
  FramesPerPixel(100);
  AddClip(1, 0, 0, 0, 20000);
  AddClip(1, 0, 30000, 0, 20000);
  EXPECT_EQ(MultitrackRightClick(app, 250, 150, AreaHeight), -1);  // 25,000: between the clips
  EXPECT_EQ(MultitrackRightClick(app, 0, 150, AreaHeight), -1);    // frame 0 is no clip's inside
  EXPECT_EQ(MultitrackRightClick(app, 400, 150, AreaHeight), 1);
  EXPECT_EQ(app.selectedClip, 1);
  Track& t = app.multitrack.tracks[1];
  EXPECT_EQ(RemoveClip(t, 0), 1);
  EXPECT_EQ(t.clipCount, 1);
  EXPECT_EQ(t.start[0], 30000);
  EXPECT_EQ(RemoveClipsOfSlot(app.multitrack, 0), 1);
  EXPECT_EQ(t.clipCount, 0);
}

TEST_F(ClipEditTest, MovingPastNeighboursReorders) {
  Source(0, 200000);
  FramesPerPixel(1024);
  AddClip(0, 0, 0, 0, 20480);       // 0 .. 20,480
  AddClip(0, 0, 30720, 0, 10240);   // 30,720 .. 40,960
  MultitrackPress(app, 10, 50, AreaHeight);  // clip 0, frame 10,240: away from its handles
  ASSERT_EQ(app.selectedClip, 0);
  ASSERT_EQ(app.trimLeft + app.trimRight, 0);
  MultitrackMove(app, 21, 50);  // +11 blocks: now overlaps the next clip and passes it
  EXPECT_EQ(app.selectedClip, 1);
  EXPECT_EQ(app.multitrack.tracks[0].start[1], 11264);
  MultitrackMove(app, 20, 50);  // one block back: ends where the other starts, keeps its place
  EXPECT_EQ(app.selectedClip, 1);
  MultitrackMove(app, 9, 50);   // wholly before the other now: passes it to the left
  EXPECT_EQ(app.selectedClip, 0);
}

TEST_F(ClipEditTest, SoloMuteAndSpatialToggles) {
  const int h = AreaHeight;
  auto click = [&](int x, int track) {
    const int y = static_cast<int>((track + 0.3) * h / 6) + 5;
    TrackHeadPress(app, x, y, h);
    TrackHeadRelease(app, x, y, h);
  };
  click(20, 3);
  EXPECT_EQ(app.multitrack.tracks[3].solo, 1);
  EXPECT_EQ(app.multitrack.tracks[0].solo, 0);
  click(20, 5);
  EXPECT_EQ(app.multitrack.tracks[5].solo, 1);
  EXPECT_EQ(app.multitrack.tracks[3].solo, 0);
  click(20, 5);
  for (const Track& t : app.multitrack.tracks) EXPECT_EQ(t.solo, 2);

  click(40, 1);
  EXPECT_EQ(app.multitrack.tracks[1].audible, 0);
  click(40, 1);
  EXPECT_EQ(app.multitrack.tracks[1].audible, 1);
  click(60, 2);
  EXPECT_EQ(app.spatial[2], 0);
  click(60, 2);
  EXPECT_EQ(app.spatial[2], 1);

  click(150, 4);  // off the buttons: selects the track
  EXPECT_EQ(app.currentTrack, 4);
}

TEST_F(ClipEditTest, SlidersStoreForTheTrackOrSingleMode) {
  app.currentTrack = 2;
  StoreSlider(app, true, -50);
  EXPECT_EQ(app.volume[2], -50);
  app.multiMode = 0;
  StoreSlider(app, false, 30);
  EXPECT_EQ(app.pan[6], 30);
}

}  // namespace
}  // namespace vesk
