#include "location/head_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vesk::head {
namespace {

// A disc of radius 110 around (200, 150) with a head of 10: the scale runs over 100 pixels.
constexpr Disc D{200, 150, 110, 10};

struct PlaceCase {
  double azimuth, metres;
  double x, y;  // expected pixel
};

TEST(HeadGeometry, PointsAndDirectionsBothWays) {
  const double r1 = 10 + 100 * std::log(1 / 0.3) / std::log(10 / 0.3);
  const PlaceCase cases[] = {
      {0, 10, 200, 40},                 // straight ahead: up
      {90, 10, 90, 150},                // left: on the left
      {180, 10, 200, 260},              // behind: down
      {270, 10, 310, 150},              // right
      {45, 1, 200 - r1 * std::sqrt(0.5), 150 - r1 * std::sqrt(0.5)},
      {315, 0.3, 200 + 10 * std::sqrt(0.5), 150 - 10 * std::sqrt(0.5)},  // on the head's rim
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.azimuth << " deg, " << c.metres << " m");
    const Point p = TopPoint(D, c.azimuth, c.metres);
    EXPECT_NEAR(p.x, c.x, 1e-9);
    EXPECT_NEAR(p.y, c.y, 1e-9);
    const TopPolar back = TopPolarAt(D, c.x, c.y);
    EXPECT_NEAR(back.azimuthDeg, c.azimuth, 1e-9);
    EXPECT_NEAR(back.metres, c.metres, 1e-9);
  }
}

TEST(HeadGeometry, AzimuthWrapsBehindAndInFront) {
  // Just either side of straight behind: 179° and 181° (which the curves hold as 181, the
  // graph as -179) lie one pixel apart below the head, not across the front.
  const Point left = TopPoint(D, 179, 10), right = TopPoint(D, 181, 10);
  EXPECT_LT(std::hypot(left.x - right.x, left.y - right.y), 4.0);
  EXPECT_LT(left.x, 200.0);
  EXPECT_GT(right.x, 200.0);
  EXPECT_NEAR(TopPolarAt(D, left.x, left.y).azimuthDeg, 179, 1e-9);
  EXPECT_NEAR(TopPolarAt(D, right.x, right.y).azimuthDeg, 181, 1e-9);
  // Straight behind reads as 180, a hair right of straight ahead as just under 360, never 360.
  EXPECT_NEAR(TopPolarAt(D, 200, 200).azimuthDeg, 180, 1e-9);
  const double nearlyFront = TopPolarAt(D, 200.0001, 40).azimuthDeg;
  EXPECT_GT(nearlyFront, 359.9);
  EXPECT_LT(nearlyFront, 360.0);
  EXPECT_EQ(TopPolarAt(D, 200, 40).azimuthDeg, 0.0);
  // 360 and 0 are the same place, as are -90 and 270.
  EXPECT_NEAR(TopPoint(D, 360, 5).x, TopPoint(D, 0, 5).x, 1e-9);
  EXPECT_NEAR(TopPoint(D, -90, 5).x, TopPoint(D, 270, 5).x, 1e-9);
}

TEST(HeadGeometry, RingScaleEnds) {
  EXPECT_EQ(RingFraction(0.3), 0.0);
  EXPECT_EQ(RingFraction(0.1), 0.0);   // nearer than the scale: on the head's rim
  EXPECT_EQ(RingFraction(std::nan("")), 0.0);
  EXPECT_DOUBLE_EQ(RingFraction(10.0), 1.0);
  EXPECT_EQ(RingFraction(33.06), 1.0);  // the farthest a curve holds: on the outer ring
  EXPECT_DOUBLE_EQ(MetresAtFraction(0), 0.3);
  EXPECT_DOUBLE_EQ(MetresAtFraction(1), 10.0);
  EXPECT_DOUBLE_EQ(MetresAtFraction(2), 10.0);
  EXPECT_DOUBLE_EQ(RingRadius(D, 0.3), 10.0);
  EXPECT_DOUBLE_EQ(RingRadius(D, 10), 110.0);
  EXPECT_DOUBLE_EQ(MetresAtRadius(D, 0), 0.3);    // inside the head
  EXPECT_DOUBLE_EQ(MetresAtRadius(D, 500), 10.0);  // outside the rings
  // The rings stand in ascending order within the scale, logarithmically: 1 -> 10 m is the
  // same step as 0.3 -> 3 m.
  double last = 0;
  for (double m : RingMetres) {
    EXPECT_GT(RingRadius(D, m), last);
    last = RingRadius(D, m);
  }
  EXPECT_NEAR(RingRadius(D, 10) - RingRadius(D, 1), RingRadius(D, 3) - RingRadius(D, 0.3), 1e-9);
}

TEST(HeadGeometry, SideViewElevation) {
  EXPECT_NEAR(SidePoint(D, 0, 10).x, 310, 1e-9);
  EXPECT_NEAR(SidePoint(D, 90, 10).y, 40, 1e-9);
  struct {
    double x, y, elevation;
  } cases[] = {
      {300, 150, 0},    {250, 100, 45},  {200, 50, 85},  // straight up is beyond 85
      {250, 250, -45},  {300, 120, std::atan2(30, 100) * 180 / M_PI},
      {150, 100, 45},   // behind the head: the same angle
  };
  for (const auto& c : cases)
    EXPECT_NEAR(SideElevationAt(D, c.x, c.y), c.elevation, 1e-9) << c.x << "," << c.y;
}

TEST(HeadGeometry, HitTestsAndDots) {
  const Point dot = TopPoint(D, 90, 2);
  const double r = DotRadius(100);
  EXPECT_EQ(r, 8.0);
  EXPECT_EQ(DotRadius(0), 4.0);
  EXPECT_EQ(DotRadius(250), 8.0);
  EXPECT_TRUE(HitsDot(dot, r, dot.x, dot.y));
  EXPECT_TRUE(HitsDot(dot, r, dot.x + 11, dot.y));   // the radius and the slack
  EXPECT_FALSE(HitsDot(dot, r, dot.x + 11.5, dot.y));
  EXPECT_TRUE(InsideDisc(D, 200, 150));
  EXPECT_TRUE(InsideDisc(D, 313, 150));
  EXPECT_FALSE(InsideDisc(D, 314, 150));

  const PositionLayout l = LayoutPosition(480, 300);
  EXPECT_EQ(ViewAt(l, l.top.cx, l.top.cy), 1);
  EXPECT_EQ(ViewAt(l, l.side.cx + l.side.radius / 2, l.side.cy), 2);
  EXPECT_EQ(ViewAt(l, -1, 10), 0);
  EXPECT_EQ(ViewAt(l, 480, 10), 0);
  // Both discs and their labels stay inside their areas, at any size down to the smallest.
  for (auto [w, h] : {std::pair{480, 300}, std::pair{300, 200}, std::pair{900, 700},
                      std::pair{1200, 300}}) {
    const PositionLayout a = LayoutPosition(w, h);
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    EXPECT_GE(a.top.cx - a.top.radius, a.topArea.left);
    EXPECT_LE(a.top.cx + a.top.radius, a.topArea.right);
    EXPECT_GE(a.top.cy - a.top.radius, 0);
    EXPECT_LE(a.top.cy + a.top.radius, h);
    EXPECT_LE(a.side.cx + a.side.radius, a.sideArea.right);
    EXPECT_GE(a.side.cx - a.side.headRadius, a.sideArea.left) << "the side view's head whole";
    EXPECT_LE(a.side.cy + a.side.radius, h);
    EXPECT_GT(a.top.radius, a.top.headRadius * 3);
  }
}

}  // namespace
}  // namespace vesk::head
