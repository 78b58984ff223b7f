/*
 * Turns frames, curve points, levels and times into pixel positions, colours and label texts,
 * without drawing anything. The time-based positions rest on a FrameScale, built by MakeFrameScale
 * from the view and the graph width, which says either how many pixels a frame takes or how many
 * frames share a pixel; painters and ruler must use the same width to line up. Ruler steps and
 * time texts count 44100 frames to the second.
 */
#include "views/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "base/text.h"

namespace vesk::views {

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return {};
  // vsnprintf returns the full length even when it had to cut the text, so the count is limited to
  // the 255 characters that fit.
  return std::string(buffer, static_cast<size_t>(std::min<int>(n, sizeof buffer - 1)));
}

// Pixel positions far outside any window are held to this, so that int arithmetic on them
// (marker offsets, line ends) cannot overflow.
constexpr double FarPixel = 1 << 28;

int ToPixel(double x) { return static_cast<int>(std::clamp(x, -FarPixel, FarPixel)); }

}  // namespace

// Sets one of the two: 300 frames in 1000 pixels give 3 pixels per frame, 48000 frames give spp
// 48. Either is a whole number of at least 1, so callers can divide by the one that applies; sizes
// of 0 or less count as 1.
FrameScale MakeFrameScale(int visibleFrames, int graphWidth) {
  FrameScale s;
  graphWidth = std::max(graphWidth, 1);
  if (visibleFrames <= graphWidth) {
    s.spp = 0;
    s.pixelsPerFrame = graphWidth / std::max(visibleFrames, 1);
  } else {
    s.spp = visibleFrames / graphWidth;
  }
  return s;
}

// A float holds whole numbers exactly only up to 16777216, so with frames sharing pixels an offset
// of 16777217 already counts as one fewer.
int FrameToX(const FrameScale& scale, int viewStart, int64_t frame) {
  const int64_t offset = frame - viewStart;
  if (scale.Steps()) return ToPixel(static_cast<double>(offset) * scale.pixelsPerFrame);
  // The division is done in single precision; at large offsets this loses whole frames, as the
  // mouse mapping of the same views does.
  const float x = static_cast<float>(offset) / static_cast<float>(scale.spp);
  return ToPixel(std::trunc(x));
}

// Whole-number counterpart of FrameToX: the same result near the view start, exact far from it.
int FrameToXInteger(const FrameScale& scale, int viewStart, int64_t frame) {
  const int64_t offset = frame - viewStart;
  if (scale.Steps()) return ToPixel(static_cast<double>(offset) * scale.pixelsPerFrame);
  return ToPixel(static_cast<double>(offset / scale.spp));
}

float RulerFramesPerPixel(const FrameScale& scale) {
  if (scale.Steps()) return 1.0f / static_cast<float>(scale.pixelsPerFrame);
  return static_cast<float>(scale.spp);
}

RulerStep SelectRulerStep(float framesPerPixel) {
  // m is the time in milliseconds that 50 pixels cover, and the first step at least that long
  // wins, so labels stay about 50 pixels or more apart up to the one-hour step. At 100 frames per
  // pixel m is about 113, which picks 22050 frames, labelled in steps of 0.5.
  const float m = framesPerPixel / 44.1f * 50.0f;
  if (m <= 10.0f) return {441, 10, 10};
  if (m <= 100.0f) return {4410, 100, 100};
  if (m <= 500.0f) return {22050, 0.5, 500};
  if (m <= 1000.0f) return {44100, 1, 1000};
  if (m <= 5000.0f) return {220500, 5, 5000};
  if (m <= 10000.0f) return {441000, 10, 10000};
  if (m <= 30000.0f) return {1323000, 30, 30000};
  if (m < 60000.0f) return {2646000, 1, 60000};
  if (m < 300000.0f) return {13230000, 5, 300000};
  if (m < 600000.0f) return {26460000, 10, 600000};
  if (m < 1800000.0f) return {79380000, 30, 1800000};
  return {158760000, 1, 3600000};
}

RulerLayout LayoutRuler(const ViewState& view, int graphWidth) {
  RulerLayout layout;
  const FrameScale scale = MakeFrameScale(view.visibleFrames, graphWidth);
  const float fpp = RulerFramesPerPixel(scale);
  layout.step = SelectRulerStep(fpp);
  const float msPerPixel = fpp / 44.1f;
  layout.labelSpacing = ToPixel(std::trunc(static_cast<float>(layout.step.stepMs) / msPerPixel));
  const int p = layout.labelSpacing;

  const int64_t g = layout.step.frames;
  const int64_t start = std::max(view.viewStart, 0);
  // With viewStart 50000, 100 frames per pixel and a step of 22050, r is 5900, so the first label
  // lies 16150 frames in, at x 161, and reads 3 * 0.5 = 1.50.
  const int64_t r = start % g;
  // A view that starts on a multiple of the step gets its first label one step later.
  const int64_t firstOffset = g - r;
  const int x0 = scale.Steps() ? ToPixel(static_cast<double>(firstOffset) * scale.pixelsPerFrame)
                               : ToPixel(static_cast<double>(firstOffset / scale.spp));
  const double firstLabel = static_cast<double>((start + firstOffset) / g) *
                            layout.step.labelIncrement;
  if (x0 - p / 2 > 0) layout.leadingMinorX = x0 - p / 2;
  int n = 0;
  for (int64_t k = firstOffset; k < view.visibleFrames; k += g, ++n) {
    // Multiplied out from the first label instead of summed, so rounding does not build up over
    // many ticks.
    const double label = firstLabel + n * layout.step.labelIncrement;
    layout.ticks.push_back({ToPixel(static_cast<double>(x0) + static_cast<double>(n) * p),
                            Format("%1.2f", label)});
  }
  return layout;
}

Rect PointMarker(int x, double y, bool last) {
  const int top = ToPixel(std::trunc(y - 3));
  const int bottom = ToPixel(std::trunc(y + 3));
  // The last point's marker sits wholly left of the point, so it stays visible when the curve ends
  // at the right edge.
  if (last) return {x - 7, top, x - 1, bottom};
  return {x - 3, top, x + 3, bottom};
}

std::array<int, ParamCount> CurveDrawOrder(int editMode) {
  switch (editMode) {
    case Elevation: return {Rate3D, Azimuth, Distance, Elevation};
    case Distance: return {Rate3D, Azimuth, Elevation, Distance};
    case Rate3D: return {Azimuth, Elevation, Distance, Rate3D};
    default: return {Rate3D, Elevation, Distance, Azimuth};
  }
}

Rgb CurveColour(int editMode, int param) {
  const bool edited = param == editMode;
  switch (param) {
    case Azimuth: return edited ? Rgb{255, 0, 0} : Rgb{125, 0, 0};
    case Elevation: return edited ? Rgb{0, 255, 0} : Rgb{0, 125, 0};
    case Distance: return edited ? Rgb{150, 150, 255} : Rgb{0, 0, 100};
    default: return edited ? Rgb{255, 255, 0} : Rgb{125, 125, 0};
  }
}

std::array<std::string, 9> ValueAxisLabels(int editMode) {
  std::array<std::string, 9> labels;
  for (int i = 0; i < 9; ++i) {
    switch (editMode) {
      case Elevation: {
        const double values[9] = {90, 67.5, 45, 22.5, 0, -22.5, -45, -67.5, -90};
        // Cutting to int prints 67.5 as 67 and -22.5 as -22.
        labels[i] = Format("%d", static_cast<int>(values[i]));
        break;
      }
      case Distance: {
        const double values[9] = {38.4, 19.2, 9.6, 4.8, 2.4, 1.2, 0.6, 0.3, 0.0};
        labels[i] = Format("%1.1lf", values[i]);
        break;
      }
      case Rate3D: {
        // The axis shows these values as written, not the curve's exact breaks (93.75 ...).
        const double values[9] = {100.0, 93.8, 87.5, 81.3, 75.0, 62.5, 50.0, 25.0, 0.0};
        labels[i] = Format("%1.1lf", values[i]);
        break;
      }
      default: {
        // Runs from 180 at the top through 0 at i = 4 down to -180, so the labels go from L180 to
        // R180.
        const int value = 180 - 45 * i;
        if (value > 0) {
          labels[i] = Format("L%d", value);
        } else if (value < 0) {
          labels[i] = Format("R%d", -value);
        } else {
          labels[i] = Format("%d", value);
        }
        break;
      }
    }
  }
  return labels;
}

int ValueAxisLabelY(int index, int height) {
  const int step = height / 8;
  int y = 2;
  for (int i = 1; i <= index; ++i) {
    // The steps into the fifth and sixth label are shorter, lifting the lower labels off the
    // grid lines.
    y += (i == 4 || i == 5) ? step - 5 : step;
  }
  return y;
}

double LevelValue(double peak) {
  // Natural logarithm: a peak of 32767 gives 70, half of that about 63, and anything below about
  // 30 ends at 0.
  const double v = 10.0 * std::log(std::fabs(peak) / 32767.0) + 70.0;
  if (!(v >= 0)) return 0;  // also a peak of 0 (log -inf)
  return v;
}

// The scale runs from 10 pixels in to 10 before the right edge: at width 300 a full-scale peak
// gives 290, exactly where ClipLampLit switches on.
double LevelBar(double peak, int width) { return (width - 20) * LevelValue(peak) / 70.0 + 10.0; }

bool ClipLampLit(double bar, int width) { return bar >= width - 10; }

Rgb SegmentColour(int x, int width) {
  if (x < 4 * (width - 20) / 7) return Rgb{0, 255, 255};
  if (x < 6 * (width - 20) / 7) return Rgb{0, 255, 0};
  return Rgb{255, 0, 255};
}

std::string FormatTimeDisplay(int64_t totalFrames, int64_t position, int mode) {
  if (mode == 0 && position > totalFrames) position = totalFrames;
  if (position < 0) position = 0;
  // 44100 frames a second make 2646000 a minute and 158760000 an hour. Position 2700000 is 1
  // minute, 1 second and 9900 frames, or 224 ms; the remainder is at most 44099, so ms never
  // reaches 1000.
  const int64_t hours = position / 158760000;
  const int64_t minutes = (position % 158760000) / 2646000;
  const int64_t seconds = (position % 2646000) / 44100;
  const int ms = static_cast<int>(static_cast<double>(position % 44100) / 44.1);
  return Format("%d:%2d:%2d:%3d", static_cast<int>(hours), static_cast<int>(minutes),
                static_cast<int>(seconds), ms);
}

std::string TimeDisplayLabel(int mode) {
  return mode == 1 ? base::Tr("Recording time") : base::Tr("Playing time");
}

Rgb TimeDisplayBackground(int mode) { return mode == 0 ? Rgb{53, 51, 85} : Rgb{128, 0, 0}; }

std::string FormatVolume(double volume) { return Format("Vol: %2.1lfdB", volume / 10.0); }

std::string FormatPan(double pan) {
  const char* prefix = pan < 0 ? "L" : (pan > 0 ? "R" : "");
  return Format("Pan: %s%d%%", prefix, static_cast<int>(std::fabs(pan)));
}

namespace {

double BlockValueAt(const CurveSet& blocks, int param, int64_t k) {
  // With no blocks the value is 0; a cursor past the last block shows that block's value.
  const int i = ParamIndex(param);
  const int64_t n = std::min<int64_t>(blocks.count[i], blocks.values[i].size());
  if (n <= 0) return 0;
  return blocks.values[i][static_cast<size_t>(std::clamp<int64_t>(k, 0, n - 1))];
}

}  // namespace

std::string FormatLocationValues(const LocationInfo& location, int cursor) {
  const int64_t k = std::max(cursor, 0) / BlockFrames;
  const double a = BlockValueAt(location.blocks, Azimuth, k);
  const char* prefix = "";
  int azimuth = static_cast<int>(a);
  // Angles below 180 count as left and those above as right, measured back from 360: 90 prints
  // L90, 270 prints R90.
  if (a == 0 || a == 180) {
    prefix = "";
  } else if (a < 180) {
    prefix = "L";
  } else {
    prefix = "R";
    azimuth = static_cast<int>(360 - a);
  }
  const int elevation = static_cast<int>(BlockValueAt(location.blocks, Elevation, k));
  const double distance = BlockValueAt(location.blocks, Distance, k);
  // TRANSLATORS: the painted location panel; %s is "L", "R" or nothing.
  return Format(base::Tr("Location\n\nAzimuth=%s%d°\nElevation=%d°\nDistance=%2.1fm"), prefix,
                azimuth, elevation, distance);
}

FileInfoTexts MakeFileInfoTexts(const AudioFile& file) {
  FileInfoTexts t;
  const std::string& path = file.path;
  const size_t slash = path.find_last_of("/\\");
  const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  // Searched in the file name alone, so a dot in a folder name does not count. take.1.wav gives
  // the name take.1 and the format wav.
  const size_t dot = leaf.find_last_of('.');
  t.name = dot == std::string::npos ? leaf : leaf.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : leaf.substr(dot + 1);
  t.format = ext + " " + (file.channels == 1 ? base::Tr("Mono") : base::Tr("Stereo"));
  t.rate = Format("%dHz,%dbit", file.sampleRate, file.bitsPerSample);
  if (!file.sourceFormat.empty()) t.rate = file.sourceFormat + " → " + t.rate;
  const int64_t frames = std::max(file.frames, 0);
  t.length = Format("%dH:%dM:%dS", static_cast<int>(frames / 158760000),
                    static_cast<int>((frames % 158760000) / 2646000),
                    static_cast<int>((frames % 2646000) / 44100));
  return t;
}

namespace {
Rect At(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }
}  // namespace

ViewRects LayoutViewRects(int w, int h) {
  const int a = static_cast<int>(0.3 * h);
  const int b = static_cast<int>(0.4 * h);
  // Cut to int separately from a and b, so it can exceed their sum by a pixel: for h = 103 the
  // three are 30, 41 and 72.
  const int c = static_cast<int>(0.7 * h);
  const int y0 = 40 + a, y1 = y0 + b, y2 = y1 + 25;
  ViewRects r;
  r.upperRuler = At(270, 0, w - 272, 25);
  r.fileInfo = At(150, 25, 108, a);
  // Shares its place with fileInfo and channelStrip, as multitrack does with waveform and graph,
  // so only one set can show at a time.
  r.trackHeads = At(150, 25, 120, c);
  r.channelStrip = At(258, 25, 12, a);
  r.waveform = At(270, 25, w - 272, a);
  r.multitrack = At(270, 25, w - 272, c);
  r.graph = At(270, y0, w - 272, b);
  r.valueAxis = At(245, y0, 25, b);
  r.locationValues = At(150, y0, 95, 100);
  r.lowerRuler = At(270, y1, w - 272, 25);
  r.levelGauge = At(270, y2, w - 270, 32);
  r.timeDisplay = At(796, y2 + 42, 120, 80);
  r.volumePan = At(676, y2 + 47, 85, 60);
  return r;
}

}  // namespace vesk::views
