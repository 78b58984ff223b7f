// Pure geometry and texts of the views: where frames fall on the columns of a graph, the
// ruler's steps, ticks and labels, the value-axis labels, the gauge's bar, the curve markers,
// the rectangles of the main window's views, and the texts of the panels. The painters only
// draw what these return. No drawing, no state.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "location/model.h"
#include "views/canvas.h"

namespace vesk::views {

// Columns the column caches hold: the widest graph drawn with a waveform.
constexpr int CacheColumns = 5000;

// How the frames of a view fall onto the columns of a graph graphWidth pixels wide.
// Normally several frames share a column (spp = visibleFrames / graphWidth). When the view
// holds no more frames than the graph has pixels, each frame instead gets a step of
// pixelsPerFrame columns (graphWidth / visibleFrames) and spp is 0.
struct FrameScale {
  int spp = 1;
  int pixelsPerFrame = 0;
  bool Steps() const { return pixelsPerFrame > 0; }
};

FrameScale MakeFrameScale(int visibleFrames, int graphWidth);

// x of a frame in the waveform and the location graph: the offset from viewStart divided by
// spp in single precision and truncated toward zero (so frames just left of the view map to
// column 0 as well).
int FrameToX(const FrameScale& scale, int viewStart, int64_t frame);
// x of a frame in the multitrack view: integer division.
int FrameToXInteger(const FrameScale& scale, int viewStart, int64_t frame);

// Frames covered by one pixel, as the ruler sees it (1 / pixelsPerFrame in step mode).
float RulerFramesPerPixel(const FrameScale& scale);

struct RulerStep {
  int frames;             // distance between labelled ticks
  double labelIncrement;  // in the step's unit (ms, s, min or h), which is not printed
  int stepMs;
};

// The step for a ruler whose pixel covers framesPerPixel frames: chosen by the milliseconds
// that 50 pixels cover, in single precision.
RulerStep SelectRulerStep(float framesPerPixel);

struct RulerTick {
  int x;
  std::string label;  // "%1.2f"
};

struct RulerLayout {
  RulerStep step{};
  int labelSpacing = 0;    // pixels between labelled ticks
  int leadingMinorX = -1;  // minor tick before the first label, -1 for none
  std::vector<RulerTick> ticks;
};

RulerLayout LayoutRuler(const ViewState& view, int graphWidth);

// Vertical position of a graph value (0 top .. 10000 bottom) in a graph of height h, before
// truncation.
inline double GraphValueToY(double value, int height) { return height * value / 10000.0; }

// The square marker of a breakpoint at (x, y): centred on it, or for the last point of a curve
// to its left, so that a marker at the file's end stays inside the graph.
Rect PointMarker(int x, double y, bool last);

// The curves in drawing order for an edit mode (the edited one last), and their colours.
std::array<int, ParamCount> CurveDrawOrder(int editMode);
Rgb CurveColour(int editMode, int param);

// The nine labels of the value axis for an edit mode, and the y of label i in an axis of
// height h.
std::array<std::string, 9> ValueAxisLabels(int editMode);
int ValueAxisLabelY(int index, int height);

// The level gauge: v in 0..70 from a peak magnitude (full scale 32767), and the bar's right
// end in a gauge width pixels wide.
double LevelValue(double peak);
double LevelBar(double peak, int width);
bool ClipLampLit(double bar, int width);
Rgb SegmentColour(int x, int width);

// Texts of the displays.
std::string FormatTimeDisplay(int64_t totalFrames, int64_t position, int mode);
std::string TimeDisplayLabel(int mode);
Rgb TimeDisplayBackground(int mode);
std::string FormatVolume(double volume);
std::string FormatPan(double pan);
std::string FormatLocationValues(const LocationInfo& location, int cursor);

struct FileInfoTexts {
  std::string name;    // file name without folder and extension
  std::string format;  // "wav Stereo"
  std::string rate;    // "44100Hz,16bit"
  std::string length;  // "0H:1M:5S"
};
FileInfoTexts MakeFileInfoTexts(const AudioFile& file);

// The rectangles (main window client coordinates) of the windows the painters fill, for a
// client area of width w and height h, as the main window lays them out.
struct ViewRects {
  Rect upperRuler, lowerRuler;
  Rect waveform, graph, multitrack;
  Rect fileInfo, channelStrip, trackHeads;
  Rect valueAxis, locationValues;
  Rect levelGauge, timeDisplay, volumePan;
};
ViewRects LayoutViewRects(int w, int h);

// Colours shared by the painters.
inline constexpr Rgb PanelGrey{125, 125, 125};
inline constexpr Rgb Black{0, 0, 0};
inline constexpr Rgb White{255, 255, 255};

// A colour held as the window system's 0x00BBGGRR value.
inline Rgb FromColorRef(int32_t value) {
  return MakeRgb(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

}  // namespace vesk::views
