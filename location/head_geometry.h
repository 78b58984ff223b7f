// The geometry of the Position window: the listener's head seen from above (nose up, left on
// the left) and from the side (front to the right), head-centred pixel coordinates to azimuth,
// elevation and distance and back, the ring scale of the top view, the hit test of a dot and
// the window's split into the two views. Pure functions, no drawing. GUI thread or any.
//
// Azimuth in degrees 0..360: 0 straight ahead, growing toward the left (90 left, 180 behind,
// 270 right), as the curves hold it. Elevation in degrees, −45..85 on the side view. Distance
// in metres; the scale shows 0.3 m (at the head's rim) to 10 m (at the outer ring) on a
// logarithmic scale like the distance curve's; farther sources stay on the outer ring.
#pragma once

#include <array>

namespace vesk::head {

constexpr double NearestMetres = 0.3;
constexpr double FarthestMetres = 10.0;
constexpr std::array<double, 4> RingMetres{1.0, 2.0, 5.0, 10.0};
constexpr double LowestElevation = -45.0;
constexpr double HighestElevation = 85.0;

// A view's disc in pixels: the centre of the head, the outer ring's radius and the head's.
struct Disc {
  double cx = 0, cy = 0;
  double radius = 1;      // 10 m
  double headRadius = 0;  // 0.3 m
};

struct Point {
  double x = 0, y = 0;
};

// Where a distance lies on the scale: 0 at 0.3 m, 1 at 10 m, clamped to 0..1.
double RingFraction(double metres);
// The distance at a place of the scale (fraction clamped to 0..1).
double MetresAtFraction(double fraction);
// Pixels from the centre of a distance (clamped to the scale's ends).
double RingRadius(const Disc& disc, double metres);
// The distance at pixels r from the centre (0.3 m inside the head, 10 m outside the rings).
double MetresAtRadius(const Disc& disc, double r);

// Top view: the point of a direction and distance, and back. The centre itself reads as
// straight ahead at 0.3 m. Azimuths come back in 0 .. < 360.
Point TopPoint(const Disc& disc, double azimuthDeg, double metres);
struct TopPolar {
  double azimuthDeg = 0;
  double metres = NearestMetres;
};
TopPolar TopPolarAt(const Disc& disc, double x, double y);

// Side view (seen from the listener's right, front to the right): the point of an elevation
// and distance, and the elevation a point stands for, clamped to −45..85. Points behind the
// head read as the same angle in front (the side view sets elevation only).
Point SidePoint(const Disc& disc, double elevationDeg, double metres);
double SideElevationAt(const Disc& disc, double x, double y);

// The dot of a source: its radius in pixels from the 3D rate (0..100 %): a fully spatialised
// source is drawn largest.
double DotRadius(double rate3DPercent);
// A press at (x, y) takes a dot at `dot` of radius r when within r plus a slack of 3 pixels.
bool HitsDot(Point dot, double r, double x, double y);
// A press inside a disc (the outer ring, with the same slack).
bool InsideDisc(const Disc& disc, double x, double y);

// The window's client area split into the top view (a square on the left) and the side view
// (the rest on the right), each with a margin for its caption and ring labels.
struct ViewArea {
  int left = 0, top = 0, right = 0, bottom = 0;
};
struct PositionLayout {
  ViewArea topArea, sideArea;
  Disc top, side;
};
PositionLayout LayoutPosition(int width, int height);
// Which view a point lies in: 1 top, 2 side, 0 neither.
int ViewAt(const PositionLayout& layout, double x, double y);

}  // namespace vesk::head
