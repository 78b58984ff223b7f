/*
 * Draws the small panels from values passed in, taking their texts and scales from the geometry
 * functions. Each painter first makes a LocalArea of its rectangle and then works in coordinates
 * from 0,0 to the area's width and height. It fills the background before any text, and most
 * vertical positions are fractions of the height, so the contents move with the panel's size. Pen,
 * brush, font and text colours stay set on the canvas between calls, so each step selects what it
 * needs first.
 */
#include "views/panels.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/text.h"
#include "views/central_views.h"
#include "views/draw_helpers.h"
#include "views/geometry.h"

namespace vesk::views {

namespace {

constexpr Rgb InfoGrey{128, 128, 128};

Font Arial(int height, int weight) { return Font{height, weight, "Arial", true, false}; }

// A rectangle filled with fill and outlined in black.
void Panel(Canvas& canvas, const Rect& r, Rgb fill) {
  canvas.SetPen(Pen{Black, 1, PenStyle::Solid});
  canvas.SetBrush(Brush{fill, false});
  canvas.DrawRectangle(r);
}

// Sets both colours on each call but not the font: the caller must have selected one, or the text
// comes out in whatever font was used last.
void Text(Canvas& canvas, int x, int y, const std::string& text, Rgb colour, Rgb background) {
  canvas.SetTextColour(colour);
  canvas.SetTextBackground(background);
  canvas.DrawText(x, y, text);
}

}  // namespace

void PaintValueAxis(Canvas& canvas, const Rect& area, int editMode) {
  LocalArea local(canvas, area);
  FillPanelBackground(canvas, {0, 0, local.Width(), local.Height()});
  canvas.SetFont(Arial(10, 400));
  const auto labels = ValueAxisLabels(editMode);
  for (int i = 0; i < 9; ++i) {
    Text(canvas, 1, ValueAxisLabelY(i, local.Height()), labels[i], Black, PanelGrey);
  }
}

void PaintTimeDisplay(Canvas& canvas, const Rect& area, int64_t totalFrames, int64_t position,
                      int mode) {
  LocalArea local(canvas, area);
  const int w = local.Width(), h = local.Height();
  const Rgb background = TimeDisplayBackground(mode);
  const Rgb ink{250, 254, 163};
  Panel(canvas, {0, 0, w, h}, background);
  canvas.SetFont(Arial(12, 600));
  Text(canvas, 5, static_cast<int>(0.1 * h), TimeDisplayLabel(mode), ink, background);
  canvas.SetFont(Arial(16, 600));
  Text(canvas, 10, static_cast<int>(0.5 * h), FormatTimeDisplay(totalFrames, position, mode), ink,
       background);
}

void PaintLevelGauge(Canvas& canvas, const Rect& area, double peakLeft, double peakRight,
                     bool clipLeft, bool clipRight) {
  LocalArea local(canvas, area);
  const int w = local.Width(), h = local.Height();
  const Rgb green{0, 128, 0};
  Panel(canvas, {0, 0, w, h}, green);
  canvas.SetFont(Arial(12, 600));
  Text(canvas, 2, static_cast<int>(0.05 * h), "L", Rgb{255, 255, 0}, green);
  Text(canvas, 2, static_cast<int>(0.55 * h), "R", Rgb{255, 255, 0}, green);

  const double peaks[2] = {peakLeft, peakRight};
  const bool marks[2] = {clipLeft, clipRight};
  const Rect lamps[2] = {{w - 11, 2, w - 1, 14}, {w - 11, 15, w - 1, 27}};
  const int segmentTop[2] = {3, 16}, segmentBottom[2] = {14, 27};
  for (int ch = 0; ch < 2; ++ch) {
    // The bar's right end in pixels from the gauge's left edge, the same scale as x in the loop
    // below.
    const double bar = LevelBar(peaks[ch], w);
    // The || binds tighter than the ?:, so either a full bar or a held clip mark turns the lamp
    // red.
    Panel(canvas, lamps[ch], ClipLampLit(bar, w) || marks[ch] ? Rgb{255, 0, 0} : Rgb{0, 255, 0});
    // The first segment starts at 10 and needs 8 pixels, so below 18 only the lamp is drawn.
    if (bar < 18) continue;
    // A segment is drawn only when its whole 8-pixel step fits under the bar, and 6 of the 8 are
    // filled to leave a gap. With bar = 30, segments start at 10 and 18; the one at 26 would need
    // 34.
    for (int x = 10; x + 8 <= bar; x += 8) {
      const Rgb colour = SegmentColour(x, w);
      canvas.SetPen(Pen{colour, 1, PenStyle::Solid});
      canvas.SetBrush(Brush{colour, false});
      canvas.DrawRectangle({x, segmentTop[ch], x + 6, segmentBottom[ch]});
    }
  }
}

void PaintFileInfo(Canvas& canvas, const Rect& area, const AudioFile& file) {
  LocalArea local(canvas, area);
  const int w = local.Width(), h = local.Height();
  Panel(canvas, {0, 0, w, h}, InfoGrey);
  const FileInfoTexts texts = MakeFileInfoTexts(file);
  canvas.SetFont(Arial(12, 600));
  canvas.SetTextColour(Rgb{0, 255, 0});
  canvas.SetTextBackground(InfoGrey);
  DrawWrappedText(canvas, {2, 10, w - 10, h}, texts.name);
  canvas.SetFont(Arial(14, 400));
  // A converted file's "48000Hz,24bit → 44100Hz,16bit" is too wide for the panel: the source
  // format goes on a line of its own above the editor's, the type line moves up to make room.
  const std::string arrow = " → ";
  // Without the separator the find gives npos and the text is shown whole on one line. It has to
  // match the separator in texts.rate exactly, spaces included.
  const size_t split = texts.rate.find(arrow);
  const bool converted = split != std::string::npos;
  // With h = 101 the type line is at 60, or at 48 for a converted file, whose source format then
  // takes 60. The rate stays at 72 and the length at 84 either way.
  Text(canvas, 5, static_cast<int>((converted ? 0.48 : 0.6) * h), texts.format, White, InfoGrey);
  if (converted) {
    // The arrow is drawn, not written: the panel's font has no glyph for it.
    const std::string source = texts.rate.substr(0, split);
    const int y = static_cast<int>(0.6 * h);
    Text(canvas, 5, y, source, White, InfoGrey);
    // Measured in the font still selected for the text, so the arrow starts 4 pixels after the
    // last character and runs 10 pixels at half the line's height.
    const Size extent = canvas.TextExtent(source);
    const int x0 = 5 + extent.width + 4, x1 = x0 + 10, mid = y + extent.height / 2;
    canvas.SetPen(Pen{White, 1, PenStyle::Solid});
    canvas.MoveTo(x0, mid);
    canvas.LineTo(x1, mid);
    canvas.MoveTo(x1 - 3, mid - 3);
    canvas.LineTo(x1, mid);
    canvas.LineTo(x1 - 4, mid + 4);
  }
  // Adding arrow.size() skips the separator in bytes, however many the arrow character takes. The
  // ?: matters because split is npos for a file that was not converted.
  Text(canvas, 5, static_cast<int>(0.72 * h),
       converted ? texts.rate.substr(split + arrow.size()) : texts.rate, White, InfoGrey);
  Text(canvas, 5, static_cast<int>(0.84 * h), texts.length, White, InfoGrey);
}

namespace {

// Width of the widest line of text, measured in the font selected at the time of the call, so the
// font must be set before each call.
int WidestLine(Canvas& canvas, const std::string& text) {
  int widest = 0;
  size_t start = 0;
  // The <= lets the last line through even when it is empty. For "ab\ncd" start goes 0, 3, 6, and
  // 6 is past the size of 5, which ends the loop.
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    widest = std::max(widest, canvas.TextExtent(text.substr(start, nl - start)).width);
    start = nl + 1;
  }
  return widest;
}

// Leaves selected the first font in which the sample fits width: the system default, then Arial
// from 14 down to 9. If none fits, Arial 9 stays selected and the caller draws with that.
void SetLocationFont(Canvas& canvas, int width) {
  // The widest values the panel shows, so that the font stays put as the cursor moves.
  LocationInfo widest;
  const double values[4] = {179.0, -90.0, 38.4, 100.0};
  // One block per parameter is enough, since the sample is formatted at cursor 0.
  for (int p = 0; p < 4; ++p) {
    widest.blocks.count[p] = 1;
    widest.blocks.values[p] = {values[p]};
  }
  const std::string sample = FormatLocationValues(widest, 0);
  Font font;
  font.systemDefault = true;
  canvas.SetFont(font);
  if (WidestLine(canvas, sample) <= width) return;
  // The English words are longer than the Japanese ones: the largest sans-serif face that fits.
  for (int height = 14; height > 8; --height) {
    canvas.SetFont(Arial(height, 400));
    if (WidestLine(canvas, sample) <= width) return;
  }
}

}  // namespace

void PaintLocationInfo(Canvas& canvas, const Rect& area, const AudioFile& file,
                       const ViewState& view) {
  LocalArea local(canvas, area);
  const int w = local.Width(), h = local.Height();
  Panel(canvas, {0, 0, w, h}, InfoGrey);
  // The text starts 2 pixels in, so w - 4 leaves the same margin on the right. This must come
  // before the text is drawn, as it is what selects the font.
  SetLocationFont(canvas, w - 4);
  canvas.SetTextColour(White);
  canvas.SetTextBackground(InfoGrey);
  DrawWrappedText(canvas, {2, 2, w, h}, FormatLocationValues(file.location, view.cursor));
}

void PaintChannelLabels(Canvas& canvas, const Rect& area) {
  LocalArea local(canvas, area);
  const int h = local.Height();
  FillPanelBackground(canvas, {0, 0, local.Width(), h});
  canvas.SetFont(Arial(12, 700));
  // The letters start at a quarter and three quarters of the height, the middles of the two
  // halves: 50 and 150 for h = 200.
  Text(canvas, 1, h / 4, "L", Rgb{255, 255, 125}, PanelGrey);
  Text(canvas, 1, 3 * h / 4, "R", Rgb{255, 255, 125}, PanelGrey);
}

void PaintTrackHeads(Canvas& canvas, const Rect& area, const AppState& app) {
  LocalArea local(canvas, area);
  const int w = local.Width(), h = local.Height();
  // left and right are pixels from the panel's left edge; letterX counts from the button's own
  // left.
  struct Button {
    int left, right, letterX;
    const char* letter;
    Rgb onFill, offFill;
  };
  const Button buttons[3] = {{10, 28, 5, "S", {255, 0, 0}, {64, 0, 0}},
                             {32, 50, 5, "M", {0, 255, 0}, {0, 64, 0}},
                             {54, 80, 6, "3D", {255, 255, 0}, {128, 128, 0}}};
  const Rgb onText{64, 64, 255}, offText{128, 128, 128};
  for (int r = 0; r < TrackCount; ++r) {
    // Multiplying before dividing makes each row end where the next begins and the last end at h,
    // with no gaps from rounding. For h = 100 the tops are 0, 16, 33, 50, 66 and 83. The divisor 6
    // goes with TrackCount.
    const int top = r * h / 6, bottom = (r + 1) * h / 6;
    const Rgb rowColour = r == app.currentTrack ? Rgb{200, 200, 200} : Rgb{128, 128, 128};
    Panel(canvas, {0, top, w, bottom}, rowColour);
    canvas.SetFont(Arial(12, 600));
    canvas.SetTextColour(Rgb{0, 255, 0});
    canvas.SetTextBackground(rowColour);
    char title[64];
    // The translated text is used as the format, so it must keep exactly one %d. A title longer
    // than 63 bytes is cut and still terminated.
    std::snprintf(title, sizeof title, base::Tr("Track %d"), r + 1);
    DrawWrappedText(canvas, {3, top + 3, w, bottom}, title);

    const Track& track = app.multitrack.tracks[r];
    // In button order S, M, 3D. M is the inverse of its field: it lights when audible is 0.
    const bool on[3] = {track.solo == 1, track.audible == 0, app.spatial[r] == 1};
    // Three tenths of a row below the row's top: for r = 1 and h = 310 the row starts at 51 and
    // the buttons at 67. Their height stays 18 pixels whatever the row's.
    const int buttonTop = static_cast<int>((r + 0.3) * h / 6);
    canvas.SetFont(Arial(14, 500));
    for (int b = 0; b < 3; ++b) {
      const Rgb fill = on[b] ? buttons[b].onFill : buttons[b].offFill;
      Panel(canvas, {buttons[b].left, buttonTop, buttons[b].right, buttonTop + 18}, fill);
      Text(canvas, buttons[b].left + buttons[b].letterX, buttonTop + 3, buttons[b].letter,
           on[b] ? onText : offText, fill);
    }
  }
}

void PaintVolumePan(Canvas& canvas, const Rect& area, double volume, double pan) {
  LocalArea local(canvas, area);
  const Rgb face = canvas.ButtonFaceColour();
  // The same colour is passed as the text background, so the boxes behind the letters do not show.
  canvas.FillRect({0, 0, local.Width(), local.Height()}, face);
  canvas.SetFont(Arial(14, 400));
  Text(canvas, 0, 0, FormatVolume(volume), Black, face);
  Text(canvas, 0, 35, FormatPan(pan), Black, face);
}

}  // namespace vesk::views
