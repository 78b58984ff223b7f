// Pixel checks of the painters against the in-memory surface.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "views/central_views.h"
#include "views/paint_all.h"
#include "views/panels.h"
#include "views/raster_canvas.h"
#include "views_fixture.h"

namespace vesk::views {

void PrintTo(Rgb c, std::ostream* os) {
  *os << "rgb(" << +c.r << ", " << +c.g << ", " << +c.b << ")";
}

namespace {

constexpr Rgb WaveBackground{150, 150, 150};
constexpr Rgb WaveColumn{125, 255, 125};
constexpr Rgb WaveOutline{0, 128, 0};
constexpr Rgb GraphBackground{125, 40, 190};

TEST(RasterCanvasTest, RectanglesAndLinesAsTheWindowSystemDrawsThem) {
  RasterCanvas c(20, 20);
  c.SetPen({Black});
  c.SetBrush({Rgb{1, 2, 3}});
  c.DrawRectangle({2, 2, 6, 6});
  EXPECT_EQ(c.Pixel(2, 2), Black);
  EXPECT_EQ(c.Pixel(5, 5), Black);
  EXPECT_EQ(c.Pixel(3, 3), (Rgb{1, 2, 3}));
  EXPECT_EQ(c.Pixel(6, 6), White);  // right and bottom edges are exclusive
  c.DrawLine(10, 0, 10, 5);
  EXPECT_EQ(c.Pixel(10, 4), Black);
  EXPECT_EQ(c.Pixel(10, 5), White);  // the end point is not drawn
  c.DrawLine(0, 19, 5, 14);
  EXPECT_EQ(c.Pixel(1, 18), Black);
  EXPECT_EQ(c.Pixel(5, 14), White);
  c.SetOrigin(10, 10);
  c.SetClip({0, 0, 5, 5});
  c.FillRect({-5, -5, 20, 20}, Rgb{9, 9, 9});
  EXPECT_EQ(c.Pixel(10, 10), (Rgb{9, 9, 9}));
  EXPECT_EQ(c.Pixel(14, 14), (Rgb{9, 9, 9}));
  EXPECT_EQ(c.Pixel(15, 15), White);
  EXPECT_EQ(c.Pixel(9, 9), White);
}

// A waveform view 900 x 200 of a 45,000-frame file (spp 50).
class WaveformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = test::MakeApp(45000, 900, [](int frame, int channel) {
      // Left: +16384 in the first half, -16384 in the second; right: a ramp.
      if (channel == 0) return frame < 22525 ? 16384 : -16384;
      return (frame % 1000) * 32 - 16000;
    });
    caches_ = std::make_unique<ViewCaches>();
  }
  RasterCanvas Paint() {
    RasterCanvas c(900, 200);
    PaintWaveform(c, {0, 0, 900, 200}, *app_, 0, caches_->waveform[0]);
    return c;
  }
  std::unique_ptr<AppState> app_;
  std::unique_ptr<ViewCaches> caches_;
};

TEST_F(WaveformTest, ColumnsOutlineAndCursor) {
  app_->views[0].cursor = 12345;  // x = trunc(12345 / 50.0f) = 246
  const RasterCanvas c = Paint();
  // q = 50, scale = 655: +16384 sits at row 50 - 25 = 25, -16384 at 75, flat columns are
  // outline only.
  EXPECT_EQ(c.Pixel(100, 25), WaveOutline);
  EXPECT_EQ(c.Pixel(100, 30), WaveBackground);
  EXPECT_EQ(c.Pixel(600, 75), WaveOutline);
  // The column where the left channel flips spans from +16384 down to -16384: the min-max
  // line runs from row 75 up to (not including) row 25.
  const int flip = 22525 / 50;
  EXPECT_EQ(c.Pixel(flip, 60), WaveColumn);
  EXPECT_EQ(c.Pixel(flip, 74), WaveColumn);
  // Each cursor row is black, across both panes; its neighbours are not.
  for (int y = 1; y < 199; ++y) ASSERT_EQ(c.Pixel(246, y), Black) << y;
  EXPECT_NE(c.Pixel(245, 40), Black);
  EXPECT_NE(c.Pixel(247, 40), Black);
  // The last column ends flat on its own row instead of joining a stale entry.
  EXPECT_EQ(caches_->waveform[0].left.yMin[900], caches_->waveform[0].left.yMin[899]);
}

TEST_F(WaveformTest, RepaintWithoutDirtyReadsNoSample) {
  const RasterCanvas first = Paint();
  app_->views[0].dirty = 0;
  // Released arrays: any read would crash under the sanitizers or draw silence.
  app_->files[0].left = {};
  app_->files[0].right = {};
  const RasterCanvas second = Paint();
  EXPECT_TRUE(second.SamePixels(first));
  // Once the view changes, the samples are scanned again (here: silence).
  app_->views[0].dirty = 1;
  const RasterCanvas third = Paint();
  EXPECT_FALSE(third.SamePixels(first));
  EXPECT_EQ(third.Pixel(100, 50), WaveOutline);
}

TEST_F(WaveformTest, StaleCacheOfAnotherSizeIsRebuilt) {
  Paint();
  app_->views[0].dirty = 0;
  RasterCanvas tall(900, 400);
  PaintWaveform(tall, {0, 0, 900, 400}, *app_, 0, caches_->waveform[0]);
  // q = 100, scale = 327: +16384 at row 100 - 50 = 50.
  EXPECT_EQ(tall.Pixel(100, 50), WaveOutline);
}

TEST_F(WaveformTest, SelectionAndStepsForShortViews) {
  ViewState& v = app_->views[0];
  v.selecting = 1;
  v.anchor = 5000;         // x 100
  v.selectionEnd = 10000;  // x 200
  RasterCanvas c = Paint();
  EXPECT_EQ(c.Pixel(150, 0), Black);               // the window's border stays outside...
  EXPECT_EQ(c.Pixel(150, 1), (Rgb{200, 200, 200}));  // ...the selection's own edge is removed
  EXPECT_EQ(c.Pixel(150, 99), Black);              // pane divider
  EXPECT_EQ(c.Pixel(150, 60), (Rgb{200, 200, 200}));

  // 300 frames across 900 pixels: each frame is a step three columns wide.
  v.selecting = 0;
  v.visibleFrames = 300;
  v.viewStart = 22425;  // frames 22425..22524 positive, 22525.. negative
  v.cursor = 22525;
  v.dirty = 1;
  c = Paint();
  EXPECT_EQ(c.Pixel(0, 25), WaveOutline);
  EXPECT_EQ(c.Pixel(298, 25), WaveOutline);
  EXPECT_EQ(c.Pixel(303, 75), WaveOutline);
  EXPECT_EQ(c.Pixel(300, 40), Black);  // cursor at (22525 - 22425) * 3
  EXPECT_EQ(c.Pixel(600, 75), WaveOutline);
}

TEST(WaveformWideTest, ColumnsStopAtTheCacheButTheCursorDoesNot) {
  const int width = CacheColumns + 200;
  auto app = test::MakeApp(width * 10, width, [](int, int) { return 16384; });
  app->views[0].cursor = (CacheColumns + 100) * 10;
  auto caches = std::make_unique<ViewCaches>();
  RasterCanvas c(width, 200);
  PaintWaveform(c, {0, 0, width, 200}, *app, 0, caches->waveform[0]);
  EXPECT_EQ(c.Pixel(CacheColumns - 1, 25), WaveOutline);
  EXPECT_EQ(c.Pixel(CacheColumns + 50, 25), WaveBackground);
  EXPECT_EQ(c.Pixel(CacheColumns + 100, 25), Black);
}

// The location graph, 900 x 240, of a 90,000-frame file.
class GraphTest : public ::testing::Test {
 protected:
  void SetUp() override { app_ = test::MakeApp(90000, 900); }
  RasterCanvas Paint() {
    RasterCanvas c(900, 240);
    PaintLocationGraph(c, {0, 0, 900, 240}, *app_, 0);
    return c;
  }
  std::unique_ptr<AppState> app_;
};

TEST_F(GraphTest, CurveColoursByEditModeAndTheEditedCurveOnTop) {
  // All four curves flat on one row (5000 -> y 120), a second point of azimuth at its own row.
  for (int p = Azimuth; p <= Rate3D; ++p) test::SetCurve(*app_, p, {{0, 3000}, {90000, 3000}});
  const struct {
    int mode;
    Rgb top;
  } cases[] = {{Azimuth, {255, 0, 0}},
               {Elevation, {0, 255, 0}},
               {Distance, {150, 150, 255}},
               {Rate3D, {255, 255, 0}}};
  for (const auto& c : cases) {
    app_->editMode = c.mode;
    const RasterCanvas canvas = Paint();
    EXPECT_EQ(canvas.Pixel(450, 72), c.top) << c.mode;
  }
  // Dim colours of the others, each on its own row, in distance mode.
  app_->editMode = Distance;
  test::SetCurve(*app_, Azimuth, {{0, 1000}, {90000, 1000}});
  test::SetCurve(*app_, Elevation, {{0, 2000}, {90000, 2000}});
  test::SetCurve(*app_, Rate3D, {{0, 4000}, {90000, 4000}});
  const RasterCanvas canvas = Paint();
  EXPECT_EQ(canvas.Pixel(450, 24), (Rgb{125, 0, 0}));
  EXPECT_EQ(canvas.Pixel(450, 48), (Rgb{0, 125, 0}));
  EXPECT_EQ(canvas.Pixel(450, 72), (Rgb{150, 150, 255}));
  EXPECT_EQ(canvas.Pixel(450, 96), (Rgb{125, 125, 0}));
}

TEST_F(GraphTest, LastMarkerSitsLeftOfItsPoint) {
  ViewState& v = app_->views[0];
  v.visibleFrames = 45000;  // spp 50
  v.viewStart = 67500;      // the last point (90000) at x 450
  test::SetCurve(*app_, Azimuth, {{0, 5000}, {80000, 5000}, {90000, 5000}});
  const RasterCanvas c = Paint();
  const Rgb red{255, 0, 0};
  // Last point: marker columns 443..448 over rows 117..122, nothing right of the point.
  EXPECT_EQ(c.Pixel(443, 118), red);
  EXPECT_EQ(c.Pixel(448, 121), red);
  EXPECT_EQ(c.Pixel(450, 120), red);  // the point itself
  EXPECT_EQ(c.Pixel(452, 118), GraphBackground);
  // An inner point (80000 at x 250): marker centred, 247..252.
  EXPECT_EQ(c.Pixel(247, 118), red);
  EXPECT_EQ(c.Pixel(252, 118), red);
  EXPECT_EQ(c.Pixel(253, 118), GraphBackground);
  // The segment from the first point far left of the view still reaches column 0.
  EXPECT_EQ(c.Pixel(10, 120), red);
}

TEST_F(GraphTest, SegmentFromFarOutsideTheViewCrossesAtItsRow) {
  // An hour-long curve seen 1,800 frames at a time: both ends lie millions of pixels away.
  AudioFile& f = app_->files[0];
  f.frames = MultitrackFrames;
  test::SetCurve(*app_, Azimuth, {{0, 1000}, {MultitrackFrames, 9000}});
  ViewState& v = app_->views[0];
  v.visibleFrames = 1800;
  v.viewStart = 100000000;
  const RasterCanvas c = Paint();
  const double value = 1000 + 8000 * (100000000.0 + 900) / MultitrackFrames;
  const int row = static_cast<int>(240 * value / 10000);
  const Rgb red{255, 0, 0};
  EXPECT_TRUE(c.Pixel(450, row) == red || c.Pixel(450, row - 1) == red ||
              c.Pixel(450, row + 1) == red)
      << row;
}

TEST_F(GraphTest, GridCentreLineAndCursor) {
  app_->views[0].cursor = 45000;  // x 450 (spp 100)
  const RasterCanvas c = Paint();
  EXPECT_EQ(c.Pixel(100, 30), (Rgb{160, 60, 240}));
  EXPECT_EQ(c.Pixel(100, 120), (Rgb{255, 0, 0}));  // azimuth 5000 covers the centre line
  EXPECT_EQ(c.Pixel(450, 200), Black);
  EXPECT_EQ(c.Pixel(0, 100), Black);  // border
  EXPECT_EQ(c.Pixel(100, 100), GraphBackground);
}

class MultitrackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Source: silence for one second, then full positive level.
    app_ = test::MakeApp(441000, 900,
                         [](int frame, int) { return frame < 44100 ? 0 : 24000; });
    app_->multiMode = 1;
    ViewState& v = app_->views[MultitrackSlot];
    v.visibleFrames = 900 * 441;  // spp 441
    caches_ = std::make_unique<ViewCaches>();
  }
  void AddClip(int track, int start, int in, int out) {
    Track& t = app_->multitrack.tracks[track];
    const int j = t.clipCount++;
    t.start[j] = start;
    t.slot[j] = 0;
    t.inPoint[j] = in;
    t.outPoint[j] = out;
    t.length[j] = out - in;
  }
  RasterCanvas Paint() {
    RasterCanvas c(900, 600);
    PaintMultitrack(c, {0, 0, 900, 600}, *app_, caches_->multitrack);
    return c;
  }
  std::unique_ptr<AppState> app_;
  std::unique_ptr<ViewCaches> caches_;
};

TEST_F(MultitrackTest, ClipStartingBeforeTheViewIsDrawnFromColumnZero) {
  AddClip(0, 0, 0, 441000);
  app_->views[MultitrackSlot].viewStart = 22050;  // half a second into the clip
  const RasterCanvas c = Paint();
  const TrackCache& t = caches_->multitrack.tracks[0];
  EXPECT_EQ(t.clip[0], 0);
  EXPECT_EQ(c.Pixel(0, 30), White);  // its left edge at column 0
  // Columns read the source from 22050 on (aligned to spp): silence until frame 44100, about
  // column 50, then level 24000 (q = 50, scale = 655: row 50 - 36 = 14).
  EXPECT_EQ(t.columns.yMax[10], 50);
  EXPECT_EQ(t.columns.yMax[60], 14);
  EXPECT_EQ(c.Pixel(60, 14), (Rgb{200, 0, 0}));     // outline of track 1
  EXPECT_EQ(c.Pixel(10, 50), (Rgb{200, 0, 0}));
  EXPECT_EQ(c.Pixel(60, 30), (Rgb{255, 128, 128}));  // fill around it
}

// A clip at the timeline's start, in a view that starts there too: its left edge is column 0,
// where the cursor also stands after placing it.
TEST_F(MultitrackTest, AClipAtColumnZeroKeepsItsLeftEdge) {
  AddClip(0, 0, 0, 441000);
  for (int cursor : {0, 441 * 300}) {
    app_->views[MultitrackSlot].cursor = cursor;
    app_->views[MultitrackSlot].dirty = 1;
    const RasterCanvas c = Paint();
    EXPECT_EQ(c.Pixel(0, 30), White) << "cursor " << cursor;
    EXPECT_EQ(c.Pixel(1, 30), (Rgb{255, 128, 128})) << "cursor " << cursor;
  }
}

TEST_F(MultitrackTest, ClipsColumnsEdgesAndRemovedClips) {
  AddClip(2, 44100, 0, 88200);  // track 3: columns 100 .. 299
  app_->views[MultitrackSlot].cursor = 441 * 400;
  RasterCanvas c = Paint();
  const int top = 2 * 600 / 6;
  EXPECT_EQ(c.Pixel(100, top + 40), White);
  EXPECT_EQ(c.Pixel(101, top + 40), (Rgb{128, 255, 128}));
  EXPECT_EQ(c.Pixel(99, top + 40), (Rgb{150, 150, 150}));
  // The source position is first moved up to the next multiple of spp, so the 200 columns
  // of the clip read from frame 441 and the run ends one column early, at 298.
  EXPECT_EQ(caches_->multitrack.tracks[2].clip[298], 0);
  EXPECT_EQ(caches_->multitrack.tracks[2].clip[299], NoColumn);
  EXPECT_EQ(c.Pixel(299, top + 40), White);  // right edge after the run
  EXPECT_EQ(c.Pixel(300, top + 40), (Rgb{150, 150, 150}));
  EXPECT_EQ(c.Pixel(400, 300), Black);       // cursor
  // Removing the last clip of a track clears it on the next rebuild.
  app_->multitrack.tracks[2].clipCount = 0;
  app_->views[MultitrackSlot].dirty = 1;
  c = Paint();
  EXPECT_EQ(c.Pixel(101, top + 40), (Rgb{150, 150, 150}));
}

TEST(RulerPaintTest, LabelsTextsAndTicks) {
  ViewState v;
  v.visibleFrames = 44100;
  RasterCanvas c(900, 25);
  PaintTimeRuler(c, {0, 0, 900, 25}, v, 900);
  ASSERT_EQ(c.Texts().size(), 9u);
  EXPECT_EQ(c.Texts()[0].text, "100.00");
  EXPECT_EQ(c.Texts()[0].x, 85);
  EXPECT_EQ(c.Texts()[0].y, 10);
  EXPECT_EQ(c.Texts()[0].font.height, 10);
  EXPECT_EQ(c.Texts()[8].text, "900.00");
  EXPECT_EQ(c.Texts()[8].x, 90 + 8 * 89 - 5);
  EXPECT_EQ(c.Texts()[0].background, PanelGrey);
  EXPECT_EQ(c.Pixel(179, 0), Black);  // second major tick
  EXPECT_EQ(c.Pixel(179, 9), Black);
  EXPECT_EQ(c.Pixel(46, 7), Black);   // minor tick before the first label
  EXPECT_EQ(c.Pixel(46, 8), PanelGrey);
  EXPECT_EQ(c.Pixel(134, 3), Black);  // minor tick between labels (90 + 44)
  EXPECT_EQ(c.Pixel(20, 3), PanelGrey);
}

TEST(LevelGaugePaintTest, ClipLampsAtFullScaleAndSilence) {
  const int w = 680, h = 32;
  const Rgb red{255, 0, 0}, lampGreen{0, 255, 0}, panel{0, 128, 0};
  RasterCanvas c(w, h);
  PaintLevelGauge(c, {0, 0, w, h}, 32767, 0);
  EXPECT_EQ(c.Pixel(w - 6, 8), red);         // left lamp lit
  EXPECT_EQ(c.Pixel(w - 6, 21), lampGreen);  // right lamp dark
  EXPECT_EQ(c.Pixel(w - 11, 8), Black);      // lamp border
  // Left channel: segments across, cyan first, magenta at the end; right: none.
  EXPECT_EQ(c.Pixel(12, 8), (Rgb{0, 255, 255}));
  EXPECT_EQ(c.Pixel(17, 8), panel);  // gap between segments
  EXPECT_EQ(c.Pixel(660, 8), (Rgb{255, 0, 255}));
  EXPECT_EQ(c.Pixel(12, 21), panel);
  ASSERT_EQ(c.Texts().size(), 2u);
  EXPECT_EQ(c.Texts()[1].text, "R");
  EXPECT_EQ(c.Texts()[1].y, 17);
}

TEST(PanelsPaintTest, TimeDisplayAndReadouts) {
  RasterCanvas c(400, 200);
  PaintTimeDisplay(c, {10, 20, 130, 100}, 10000000, 2000000, 0);
  ASSERT_EQ(c.Texts().size(), 2u);
  EXPECT_EQ(c.Texts()[0].text, "再生時間");
  EXPECT_EQ(c.Texts()[0].x, 15);
  EXPECT_EQ(c.Texts()[0].y, 28);
  EXPECT_EQ(c.Texts()[1].text, "0: 0:45:351");
  EXPECT_EQ(c.Texts()[1].x, 20);
  EXPECT_EQ(c.Texts()[1].y, 60);
  EXPECT_EQ(c.Texts()[1].font.height, 16);
  EXPECT_EQ(c.Texts()[1].colour, (Rgb{250, 254, 163}));
  EXPECT_EQ(c.Pixel(100, 90), (Rgb{53, 51, 85}));
  EXPECT_EQ(c.Pixel(10, 20), Black);

  c.ClearTexts();
  PaintVolumePan(c, {200, 0, 285, 60}, -125, -35);
  ASSERT_EQ(c.Texts().size(), 2u);
  EXPECT_EQ(c.Texts()[0].text, "Vol: -12.5dB");
  EXPECT_EQ(c.Texts()[1].text, "Pan: L35%");
  EXPECT_EQ(c.Texts()[1].y, 35);
  EXPECT_EQ(c.Pixel(280, 55), c.ButtonFaceColour());
}

TEST(PanelsPaintTest, TrackHeadButtons) {
  auto app = test::MakeApp(4096, 900);
  app->currentTrack = 1;
  app->multitrack.tracks[0].solo = 1;
  app->multitrack.tracks[1].audible = 0;
  app->spatial[2] = 0;
  RasterCanvas c(120, 600);
  PaintTrackHeads(c, {0, 0, 120, 600}, *app);
  const int y0 = static_cast<int>(0.3 * 100);  // row 0 buttons from 30 to 48
  EXPECT_EQ(c.Pixel(12, y0 + 1), (Rgb{255, 0, 0}));     // solo on
  EXPECT_EQ(c.Pixel(34, y0 + 1), (Rgb{0, 64, 0}));      // mute off
  EXPECT_EQ(c.Pixel(34, 130 + 1), (Rgb{0, 255, 0}));    // track 2 muted
  EXPECT_EQ(c.Pixel(56, 230 + 1), (Rgb{128, 128, 0}));  // track 3 dry
  EXPECT_EQ(c.Pixel(100, 150), (Rgb{200, 200, 200}));   // current row
  EXPECT_EQ(c.Pixel(100, 50), (Rgb{128, 128, 128}));
  const auto texts = c.TextsIn({0, 0, 120, 100});
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].text, "Track 1");
  EXPECT_EQ(texts[1].text, "S");
  EXPECT_EQ(texts[1].colour, (Rgb{64, 64, 255}));
  EXPECT_EQ(texts[3].text, "3D");
  EXPECT_EQ(texts[3].x, 60);
}

// While recording with playback stopped the time display counts the recording from 0, not
// the cursor (which may stand anywhere, at the end after an export).
TEST(PaintAllTest, TheRecordingClockShowsTheRecordingsOwnLength) {
  auto app = test::MakeApp(441000, 678);
  app->views[app->currentSlot].cursor = 441000;  // 10 s
  auto caches = std::make_unique<ViewCaches>();
  const ViewRects rects = LayoutViewRects(950, 800);
  auto shown = [&](int mode, int64_t recorded) {
    RasterCanvas c(950, 800);
    PaintAll(c, rects, *app, *caches, {mode, 0, 0, recorded});
    for (const TextCall& t : c.TextsIn(rects.timeDisplay))
      if (t.text.find(':') != std::string::npos) return t.text;
    return std::string();
  };
  EXPECT_EQ(shown(1, 44100), views::FormatTimeDisplay(441000, 44100, 1));
  EXPECT_EQ(shown(1, 44100), "0: 0: 1:  0");
  EXPECT_EQ(shown(0, 44100), views::FormatTimeDisplay(441000, 441000, 0)) << "the cursor";
  EXPECT_EQ(shown(2, 44100), views::FormatTimeDisplay(441000, 441000, 2)) << "playing";
}

TEST(PaintAllTest, SingleAndMultiClearTheirDirtyFlags) {
  auto app = test::MakeApp(441000, 678);
  auto caches = std::make_unique<ViewCaches>();
  const ViewRects rects = LayoutViewRects(950, 800);
  RasterCanvas c(950, 800);
  for (ViewState& v : app->views) v.dirty = 1;
  PaintAll(c, rects, *app, *caches, {0, 32767, 0});
  for (const ViewState& v : app->views) EXPECT_EQ(v.dirty, 0);
  bool sawName = false;
  for (const TextCall& t : c.Texts()) sawName |= t.text == "take one";
  EXPECT_TRUE(sawName);
  EXPECT_EQ(c.Pixel(950 - 6, 625 + 8), (Rgb{255, 0, 0}));

  app->multiMode = 1;
  for (ViewState& v : app->views) v.dirty = 1;
  PaintAll(c, rects, *app, *caches, {});
  EXPECT_EQ(app->views[MultitrackSlot].dirty, 0);
  EXPECT_EQ(app->views[0].dirty, 1);
}

}  // namespace
}  // namespace vesk::views
