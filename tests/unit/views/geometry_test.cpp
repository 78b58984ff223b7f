#include "views/geometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "views_fixture.h"

namespace vesk::views {
namespace {

TEST(FrameScaleTest, ColumnsAndSteps) {
  const FrameScale columns = MakeFrameScale(44100, 900);
  EXPECT_EQ(columns.spp, 49);
  EXPECT_FALSE(columns.Steps());
  EXPECT_EQ(FrameToX(columns, 0, 4410), 90);
  EXPECT_EQ(FrameToX(columns, 1000, 1000 + 49 * 7 + 48), 7);
  // Just left of the view truncates toward zero, onto column 0.
  EXPECT_EQ(FrameToX(columns, 1000, 990), 0);
  EXPECT_EQ(FrameToXInteger(columns, 0, 4410), 90);

  // No more frames than pixels: each frame is a step of graphWidth / visibleFrames columns.
  const FrameScale steps = MakeFrameScale(300, 900);
  EXPECT_TRUE(steps.Steps());
  EXPECT_EQ(steps.pixelsPerFrame, 3);
  EXPECT_EQ(FrameToX(steps, 0, 100), 300);
  EXPECT_EQ(FrameToX(MakeFrameScale(900, 900), 0, 450), 450);
  // An empty view divides by nothing.
  EXPECT_EQ(MakeFrameScale(0, 900).pixelsPerFrame, 900);
}

TEST(RulerTest, OneSecondInNineHundredPixels) {
  ViewState v;
  v.viewStart = 0;
  v.visibleFrames = 44100;
  const RulerLayout r = LayoutRuler(v, 900);
  EXPECT_EQ(r.step.frames, 4410);
  // spp / 44.1 is held in single precision: 100 / 1.1111112 truncates to 89, not 90.
  EXPECT_EQ(r.labelSpacing, 89);
  // The view starts on a multiple of the step: the first label is one step in.
  ASSERT_EQ(r.ticks.size(), 9u);
  for (size_t n = 0; n < r.ticks.size(); ++n) {
    EXPECT_EQ(r.ticks[n].x, 90 + 89 * static_cast<int>(n));
    EXPECT_EQ(r.ticks[n].label, std::to_string(100 * (n + 1)) + ".00");
  }
  EXPECT_EQ(r.leadingMinorX, 90 - 44);
}

TEST(RulerTest, StepsByZoomAndOffsetStart) {
  struct Case {
    int visibleFrames, graphWidth, stepFrames;
  };
  const Case cases[] = {
      {900 * 8, 900, 441},             // m = 9.07 ms
      {900 * 400, 900, 22050},         // m = 453 ms
      {900 * 882, 900, 44100},         // m = 1000 ms exactly
      {158760000, 900, 13230000},      // one hour: 5 min labels
      {300, 900, 441},                 // steps of 3 pixels per frame
  };
  for (const Case& c : cases) {
    ViewState v;
    v.visibleFrames = c.visibleFrames;
    EXPECT_EQ(LayoutRuler(v, c.graphWidth).step.frames, c.stepFrames) << c.visibleFrames;
  }

  // A view starting between labels: first label at the next multiple, counted from 0.
  ViewState v;
  v.viewStart = 6000;
  v.visibleFrames = 44100;
  const RulerLayout r = LayoutRuler(v, 900);
  ASSERT_FALSE(r.ticks.empty());
  EXPECT_EQ(r.ticks[0].x, (8820 - 6000) / 49);
  EXPECT_EQ(r.ticks[0].label, "200.00");
  EXPECT_EQ(r.ticks[1].label, "300.00");
  // Labelled ticks only within the view: offsets 2820 + 4410 n < 44100.
  EXPECT_EQ(r.ticks.size(), 10u);

  // Minutes on the multitrack timeline.
  ViewState hour;
  hour.visibleFrames = 158760000;
  const RulerLayout h = LayoutRuler(hour, 900);
  // 176400 / 44.1f is a hair above 4000 in single precision, so 75 truncates to 74.
  EXPECT_EQ(h.labelSpacing, 74);
  EXPECT_EQ(h.ticks[0].label, "5.00");
  EXPECT_EQ(h.ticks.size(), 11u);
}

TEST(TimeDisplayTest, Texts) {
  struct Case {
    int64_t total, position;
    int mode;
    const char* text;
  };
  const Case cases[] = {
      {10000000, 2000000, 0, "0: 0:45:351"},
      {10000000, 3689000, 0, "0: 1:23:650"},
      {3689000, 5000000, 0, "0: 1:23:650"},  // stopped past the end shows the length
      {3689000, 5000000, 1, "0: 1:53:378"},  // a recording keeps counting
      {100, 6LL * 158760000 + 44100, 2, "6: 0: 1:  0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatTimeDisplay(c.total, c.position, c.mode), c.text) << c.position;
  }
  EXPECT_EQ(TimeDisplayLabel(0), "再生時間");
  EXPECT_EQ(TimeDisplayLabel(1), "録音時間");
  EXPECT_EQ(TimeDisplayLabel(2), "再生時間");
  EXPECT_EQ(TimeDisplayBackground(0), (Rgb{53, 51, 85}));
  EXPECT_EQ(TimeDisplayBackground(2), (Rgb{128, 0, 0}));
}

TEST(ReadoutTest, VolumePanAndLocation) {
  EXPECT_EQ(FormatVolume(-125), "Vol: -12.5dB");
  EXPECT_EQ(FormatVolume(0), "Vol: 0.0dB");
  EXPECT_EQ(FormatPan(-35), "Pan: L35%");
  EXPECT_EQ(FormatPan(100), "Pan: R100%");
  EXPECT_EQ(FormatPan(0), "Pan: 0%");

  auto app = test::MakeApp(4096, 900);
  CurveSet& blocks = app->files[0].location.blocks;
  ASSERT_EQ(blocks.count[0], 4);
  const struct {
    double azimuth;
    const char* shown;
  } cases[] = {{270, "R90"}, {90, "L90"}, {180, "180"}, {0, "0"}, {359.5, "R0"}};
  for (const auto& c : cases) {
    blocks.values[ParamIndex(Azimuth)][2] = c.azimuth;
    blocks.values[ParamIndex(Elevation)][2] = -22.7;
    blocks.values[ParamIndex(Distance)][2] = 1.25;
    const std::string text = FormatLocationValues(app->files[0].location, 2 * 1024 + 5);
    EXPECT_EQ(text, std::string("位置情報\n\n方位=") + c.shown + "゜\n高度=-22゜\n距離=1.2m");
  }
  // A cursor past the last block shows the last block.
  blocks.values[ParamIndex(Azimuth)][3] = 45;
  EXPECT_NE(FormatLocationValues(app->files[0].location, 1 << 30).find("方位=L45"),
            std::string::npos);
}

TEST(FileInfoTest, Texts) {
  AudioFile f;
  f.path = "C:\\sounds\\rain.forest.WAV";
  f.channels = 1;
  f.frames = 158760000 + 2 * 2646000 + 5 * 44100 + 100;
  const FileInfoTexts t = MakeFileInfoTexts(f);
  EXPECT_EQ(t.name, "rain.forest");
  EXPECT_EQ(t.format, "WAV Mono");
  EXPECT_EQ(t.rate, "44100Hz,16bit");
  EXPECT_EQ(t.length, "1H:2M:5S");
  f.path = "/tmp/song.mp3";
  f.channels = 2;
  EXPECT_EQ(MakeFileInfoTexts(f).format, "mp3 Stereo");
}

TEST(ValueAxisTest, LabelsAndPositions) {
  const auto azimuth = ValueAxisLabels(Azimuth);
  EXPECT_EQ(azimuth[0], "L180");
  EXPECT_EQ(azimuth[4], "0");
  EXPECT_EQ(azimuth[8], "R180");
  const auto elevation = ValueAxisLabels(Elevation);
  EXPECT_EQ(elevation[1], "67");
  EXPECT_EQ(elevation[5], "-22");
  EXPECT_EQ(ValueAxisLabels(Distance)[0], "38.4");
  EXPECT_EQ(ValueAxisLabels(Distance)[8], "0.0");
  const auto rate = ValueAxisLabels(Rate3D);
  EXPECT_EQ(rate[1], "93.8");
  EXPECT_EQ(rate[3], "81.3");
  // Height 240: steps of 30, the steps into the fifth and sixth label 25.
  const int expected[9] = {2, 32, 62, 92, 117, 142, 172, 202, 232};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(ValueAxisLabelY(i, 240), expected[i]) << i;
}

TEST(LevelGaugeGeometryTest, FullScaleAndSilence) {
  EXPECT_DOUBLE_EQ(LevelValue(32767), 70);
  EXPECT_DOUBLE_EQ(LevelValue(-32767), 70);
  EXPECT_EQ(LevelValue(0), 0);
  EXPECT_EQ(LevelValue(1), 0);  // about -104 dB: below the gauge
  EXPECT_TRUE(ClipLampLit(LevelBar(32767, 680), 680));
  EXPECT_FALSE(ClipLampLit(LevelBar(32000, 680), 680));
  EXPECT_EQ(SegmentColour(10, 680), (Rgb{0, 255, 255}));
  EXPECT_EQ(SegmentColour(377, 680), (Rgb{0, 255, 0}));
  EXPECT_EQ(SegmentColour(566, 680), (Rgb{255, 0, 255}));
}

TEST(LayoutTest, ViewRectanglesAt950By800) {
  const ViewRects r = LayoutViewRects(950, 800);
  EXPECT_EQ(r.waveform, (Rect{270, 25, 948, 265}));
  EXPECT_EQ(r.graph, (Rect{270, 280, 948, 600}));
  EXPECT_EQ(r.lowerRuler, (Rect{270, 600, 948, 625}));
  EXPECT_EQ(r.levelGauge, (Rect{270, 625, 950, 657}));
  EXPECT_EQ(r.multitrack, (Rect{270, 25, 948, 585}));
  EXPECT_EQ(r.timeDisplay, (Rect{796, 667, 916, 747}));
}

}  // namespace
}  // namespace vesk::views
