/*
 * Paints a scene of sound positions twice, from above by azimuth and from the side by elevation,
 * both with distance as the radius. The head functions turn angles and metres into pixels; the
 * helpers here only draw circles, discs and labels around those points. PaintPosition goes from
 * back to front, since later shapes cover earlier ones: guide lines and rings, the path, the head,
 * captions, then the dots with the current one on top. Each view is clipped to its own area.
 */
#include "views/position_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace vesk::views {

namespace {

constexpr Rgb CaptionText{220, 220, 230};
constexpr Rgb RingLabel{150, 150, 180};
constexpr Rgb LimitLine{90, 90, 110};
constexpr Rgb DotOutline{255, 255, 255};
constexpr Rgb SteerOutline{255, 60, 60};
constexpr Rgb HeadOutline{120, 90, 60};
constexpr Rgb LabelText{0, 0, 0};

constexpr Rgb TrackDots[TrackCount] = {
    {200, 0, 0}, {64, 64, 255}, {0, 200, 0}, {255, 64, 0}, {0, 64, 255}, {200, 200, 0},
};

Pen SolidPen(Rgb colour) { return Pen{colour, 1, PenStyle::Solid}; }

// Rounds to the nearest pixel, halves away from zero; a plain cast would pull negative coordinates
// toward zero.
int Round(double v) { return static_cast<int>(std::lround(v)); }

// A circle's outline as a polygon of segments, or the arc between two angles (degrees,
// counter-clockwise from the positive x axis, y up).
void DrawArc(Canvas& c, double cx, double cy, double r, double fromDeg, double toDeg) {
  // The count grows with the arc's length: a full circle of radius 50 gets 200 segments, one of
  // radius 100 would get 400 and is held to 256. The lower bound of 8 keeps tiny circles round and
  // the division by segments below away from zero.
  const int segments = std::clamp(static_cast<int>(r * (toDeg - fromDeg) / 90.0), 8, 256);
  for (int i = 0; i <= segments; ++i) {
    const double a = (fromDeg + (toDeg - fromDeg) * i / segments) * std::numbers::pi / 180.0;
    // Surface y grows downward, so the sine is subtracted to make angles run counter-clockwise.
    const int x = Round(cx + std::cos(a) * r), y = Round(cy - std::sin(a) * r);
    if (i == 0) c.MoveTo(x, y);
    else c.LineTo(x, y);
  }
}

// Fills a disc as one-pixel-high rows, each as wide as the circle at the middle of that row. With
// cy = 10 and r = 2, row 8 has dy = -1.5 and a half width of about 1.32.
void FillDisc(Canvas& c, double cx, double cy, double r, Rgb colour) {
  const int top = static_cast<int>(std::floor(cy - r)), bottom = static_cast<int>(std::ceil(cy + r));
  for (int y = top; y <= bottom; ++y) {
    const double dy = y + 0.5 - cy;
    // The rounded-out top and bottom can include a row whose middle lies outside the circle;
    // skipping it also keeps the square root's argument from going negative.
    if (std::abs(dy) > r) continue;
    const double half = std::sqrt(r * r - dy * dy);
    const int l = Round(cx - half), rr = Round(cx + half);
    if (rr > l) c.FillRect(Rect{l, y, rr, y + 1}, colour);
  }
}

void Caption(Canvas& c, int x, int y, const std::string& text) {
  c.SetFont(Font{13, 600});
  c.SetTextColour(CaptionText);
  c.SetTextBackground(PositionBackground);
  c.DrawText(x, y, text);
}

// Writes each ring's distance just right of and above the point where the ring crosses angleDeg.
// It uses the same RingRadius as the rings themselves, so the labels stay on them.
void RingLabels(Canvas& c, const head::Disc& d, double angleDeg) {
  c.SetFont(Font{11, 400});
  c.SetTextColour(RingLabel);
  c.SetTextBackground(PositionBackground);
  const double a = angleDeg * std::numbers::pi / 180.0;
  for (double m : head::RingMetres) {
    char text[16];
    std::snprintf(text, sizeof text, "%g m", m);
    const double r = head::RingRadius(d, m);
    c.DrawText(Round(d.cx + std::cos(a) * r) + 2, Round(d.cy - std::sin(a) * r) - 12, text);
  }
}

// The head from above: a round head, the nose pointing up, an ear on each side.
void TopHead(Canvas& c, const head::Disc& d) {
  // The ears and nose are discs centred on the head's edge and drawn first, so the head covers
  // their inner halves and only bumps stick out: 6 pixels per ear and 7 for the nose at r = 20.
  // The outline comes last, over the joins.
  const double r = d.headRadius;
  FillDisc(c, d.cx - r, d.cy, r * 0.3, PositionHead);
  FillDisc(c, d.cx + r, d.cy, r * 0.3, PositionHead);
  FillDisc(c, d.cx, d.cy - r, r * 0.35, PositionHead);
  FillDisc(c, d.cx, d.cy, r, PositionHead);
  c.SetPen(SolidPen(HeadOutline));
  DrawArc(c, d.cx, d.cy, r, 0, 360);
}

// The head from the side, facing right.
void SideHead(Canvas& c, const head::Disc& d) {
  const double r = d.headRadius;
  FillDisc(c, d.cx + r, d.cy, r * 0.35, PositionHead);
  FillDisc(c, d.cx, d.cy, r, PositionHead);
  c.SetPen(SolidPen(HeadOutline));
  DrawArc(c, d.cx, d.cy, r, 0, 360);
}

void Dot(Canvas& c, head::Point p, const PositionDot& dot, bool steering) {
  const double r = head::DotRadius(dot.place.rate3D);
  // A disc 2 pixels larger drawn underneath leaves a rim around the current dot, red while
  // steering and white otherwise.
  if (dot.current) FillDisc(c, p.x, p.y, r + 2, steering ? SteerOutline : DotOutline);
  FillDisc(c, p.x, p.y, r, dot.colour);
  // A track of 0 means the dot carries no number.
  if (dot.track > 0) {
    char text[12];
    std::snprintf(text, sizeof text, "%d", dot.track);
    c.SetFont(Font{11, 700});
    c.SetTextColour(LabelText);
    c.SetTextBackground(dot.colour);
    // Measured after the font is set, since the size is what centres the number on the dot.
    const Size s = c.TextExtent(text);
    c.DrawText(Round(p.x - s.width / 2.0), Round(p.y - s.height / 2.0), text);
  }
}

}  // namespace

// An index outside the table gets the nearest end's colour, so -1 gives the first.
Rgb TrackDotColour(int track) { return TrackDots[std::clamp(track, 0, TrackCount - 1)]; }

void PaintPosition(Canvas& c, const PositionScene& scene, const head::PositionLayout& layout) {
  const Size size = c.SurfaceSize();
  // Origin and clip are reset before the fill so that leftovers from earlier painting cannot shift
  // it or cut it short.
  c.SetOrigin(0, 0);
  c.ResetClip();
  c.FillRect(Rect{0, 0, size.width, size.height}, PositionBackground);
  const head::Disc& top = layout.top;
  const head::Disc& side = layout.side;

  // Top view: rings, the cross of front/back and left/right, the path, the head, the dots.
  c.SetClip(Rect{layout.topArea.left, layout.topArea.top, layout.topArea.right,
                 layout.topArea.bottom});
  c.SetPen(SolidPen(LimitLine));
  c.DrawLine(Round(top.cx), Round(top.cy - top.radius), Round(top.cx), Round(top.cy + top.radius));
  c.DrawLine(Round(top.cx - top.radius), Round(top.cy), Round(top.cx + top.radius), Round(top.cy));
  c.SetPen(SolidPen(PositionRing));
  for (double m : head::RingMetres) DrawArc(c, top.cx, top.cy, head::RingRadius(top, m), 0, 360);
  c.SetPen(SolidPen(PositionPath));
  // The first point only moves the pen, so an empty path or one of a single point draws no line.
  for (size_t i = 0; i < scene.path.size(); ++i) {
    const head::Point p = head::TopPoint(top, scene.path[i].azimuthDeg, scene.path[i].metres);
    if (i == 0) c.MoveTo(Round(p.x), Round(p.y));
    else c.LineTo(Round(p.x), Round(p.y));
  }
  TopHead(c, top);
  RingLabels(c, top, 60);
  Caption(c, layout.topArea.left + 4, 2, scene.topCaption);
  // Two passes over the dots, the current one in the second, so that no other dot can cover it
  // wherever it stands in the list.
  for (const PositionDot& dot : scene.dots)
    if (!dot.current) Dot(c, head::TopPoint(top, dot.place.azimuthDeg, dot.place.metres), dot, false);
  for (const PositionDot& dot : scene.dots)
    if (dot.current)
      Dot(c, head::TopPoint(top, dot.place.azimuthDeg, dot.place.metres), dot, scene.steering);

  // Side view: the front half, its limits at −45° and 85°, rings as arcs.
  c.SetClip(Rect{layout.sideArea.left, layout.sideArea.top, layout.sideArea.right,
                 layout.sideArea.bottom});
  c.SetPen(SolidPen(LimitLine));
  // The 0.0 adds the horizontal line straight ahead between the two limits.
  for (double e : {head::LowestElevation, 0.0, head::HighestElevation}) {
    const head::Point p = head::SidePoint(side, e, head::FarthestMetres);
    c.DrawLine(Round(side.cx), Round(side.cy), Round(p.x), Round(p.y));
  }
  c.SetPen(SolidPen(PositionRing));
  // Elevation serves directly as DrawArc's angle, so 0 points right, the way SideHead faces, and
  // the arcs end on the limit lines.
  for (double m : head::RingMetres)
    DrawArc(c, side.cx, side.cy, head::RingRadius(side, m), head::LowestElevation,
            head::HighestElevation);
  c.SetPen(SolidPen(PositionPath));
  for (size_t i = 0; i < scene.path.size(); ++i) {
    const head::Point p = head::SidePoint(side, scene.path[i].elevationDeg, scene.path[i].metres);
    if (i == 0) c.MoveTo(Round(p.x), Round(p.y));
    else c.LineTo(Round(p.x), Round(p.y));
  }
  SideHead(c, side);
  Caption(c, layout.sideArea.left + 4, 2, scene.sideCaption);
  for (const PositionDot& dot : scene.dots)
    if (!dot.current)
      Dot(c, head::SidePoint(side, dot.place.elevationDeg, dot.place.metres), dot, false);
  for (const PositionDot& dot : scene.dots)
    if (dot.current)
      Dot(c, head::SidePoint(side, dot.place.elevationDeg, dot.place.metres), dot, scene.steering);
  // Removes the side view's clip so that it does not cut off whatever is drawn on this canvas
  // next.
  c.ResetClip();
}

}  // namespace vesk::views
