/*
 * Converts between source positions and pixels for a top and a side view that share one
 * logarithmic distance scale. LayoutPosition splits the window and builds a Disc for each view;
 * the point functions and their inverses then work from that Disc alone. Nothing is stored between
 * calls, so a new window size just needs a new layout.
 */
#include "location/head_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk::head {

namespace {

constexpr double DegPerRad = 180.0 / std::numbers::pi;
constexpr double HitSlack = 3.0;
constexpr int CaptionHeight = 18;  // a caption line above each view
constexpr int LabelMargin = 14;    // room for the ring labels outside the outer ring

// The minimums keep a tiny window usable: a radius of 12 still gets a head of 5, leaving room for
// the scale between them.
Disc MakeDisc(double cx, double cy, double radius) {
  radius = std::max(radius, 12.0);
  return Disc{cx, cy, radius, std::max(5.0, radius * 0.09)};
}

}  // namespace

double RingFraction(double metres) {
  if (!(metres > NearestMetres)) return 0.0;  // NaN too
  // Equal ratios of distance take equal widths: 1 m lies at about 0.34 of the way, not at 0.07.
  const double f = std::log(metres / NearestMetres) / std::log(FarthestMetres / NearestMetres);
  return std::min(f, 1.0);
}

double MetresAtFraction(double fraction) {
  // std::clamp would let NaN through, so anything not finite becomes 0 first.
  const double f = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
  return NearestMetres * std::pow(FarthestMetres / NearestMetres, f);
}

double RingRadius(const Disc& disc, double metres) {
  return disc.headRadius + (disc.radius - disc.headRadius) * RingFraction(metres);
}

double MetresAtRadius(const Disc& disc, double r) {
  const double span = disc.radius - disc.headRadius;
  // The side disc takes its head radius from the top view, so in a narrow window the span can
  // reach zero or less; this avoids dividing by it.
  if (!(span > 0)) return NearestMetres;
  return MetresAtFraction((r - disc.headRadius) / span);
}

Point TopPoint(const Disc& disc, double azimuthDeg, double metres) {
  const double a = azimuthDeg / DegPerRad, r = RingRadius(disc, metres);
  // Azimuth grows toward the left: 90° is to the left of a head whose nose points up.
  return Point{disc.cx - std::sin(a) * r, disc.cy - std::cos(a) * r};
}

TopPolar TopPolarAt(const Disc& disc, double x, double y) {
  const double dx = x - disc.cx, dy = y - disc.cy;
  const double r = std::hypot(dx, dy);
  if (r == 0) return TopPolar{0.0, NearestMetres};
  // Both differences are negated to match TopPoint: 10 pixels left of the centre gives atan2(10,
  // 0), which is 90 degrees.
  double a = std::atan2(-dx, -dy) * DegPerRad;
  if (a < 0) a += 360.0;
  // Adding 360 to a tiny negative angle can round to exactly 360, which must read as 0.
  if (a >= 360.0) a -= 360.0;
  return TopPolar{a, MetresAtRadius(disc, r)};
}

Point SidePoint(const Disc& disc, double elevationDeg, double metres) {
  const double e = elevationDeg / DegPerRad, r = RingRadius(disc, metres);
  return Point{disc.cx + std::cos(e) * r, disc.cy - std::sin(e) * r};
}

double SideElevationAt(const Disc& disc, double x, double y) {
  const double dx = std::abs(x - disc.cx), dy = disc.cy - y;
  if (dx == 0 && dy == 0) return 0.0;
  return std::clamp(std::atan2(dy, dx) * DegPerRad, LowestElevation, HighestElevation);
}

double DotRadius(double rate3DPercent) {
  const double rate = std::clamp(std::isfinite(rate3DPercent) ? rate3DPercent : 0.0, 0.0, 100.0);
  // The radius runs from 4 to 8 pixels; a rate of 50 gives 6.
  return 4.0 + 4.0 * rate / 100.0;
}

bool HitsDot(Point dot, double r, double x, double y) {
  return std::hypot(x - dot.x, y - dot.y) <= r + HitSlack;
}

bool InsideDisc(const Disc& disc, double x, double y) {
  return std::hypot(x - disc.cx, y - disc.cy) <= disc.radius + HitSlack;
}

PositionLayout LayoutPosition(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  PositionLayout l;
  // At 900 by 400 the top view is 400 wide and the side view gets 500; both discs come out with a
  // radius of 177.
  const int square = std::clamp(std::min(height, width * 2 / 3), 1, width);
  l.topArea = ViewArea{0, 0, square, height};
  l.sideArea = ViewArea{square, 0, width, height};
  const double topInner = std::min(square, height - CaptionHeight);
  l.top = MakeDisc(square / 2.0, CaptionHeight + (height - CaptionHeight) / 2.0,
                   topInner / 2.0 - LabelMargin);
  // The side view shows the front half only: the head sits near the view's left edge.
  const double headRadius = l.top.headRadius;
  const double sideWidth = width - square;
  // The width has to hold two margins, the head's rear half and the full radius in front.
  const double sideRadius = std::min(sideWidth - 2.0 * LabelMargin - headRadius,
                                     (height - CaptionHeight) / 2.0 - LabelMargin);
  l.side = MakeDisc(square + LabelMargin + headRadius,
                    CaptionHeight + (height - CaptionHeight) / 2.0, sideRadius);
  // Replaces the size MakeDisc derived, so the head is equally large in both views.
  l.side.headRadius = headRadius;
  return l;
}

int ViewAt(const PositionLayout& layout, double x, double y) {
  auto in = [x, y](const ViewArea& a) {
    // Right and bottom are exclusive, so the shared border column belongs to the side view only.
    return x >= a.left && x < a.right && y >= a.top && y < a.bottom;
  };
  if (in(layout.topArea)) return 1;
  if (in(layout.sideArea)) return 2;
  return 0;
}

}  // namespace vesk::head
