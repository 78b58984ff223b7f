/*
 * Draws the button strips and the icon by testing points against shapes. A Shape is a function
 * that says whether a point lies inside; small builders make the basic forms, and Union, Shift and
 * Mirror wrap them into new ones. Paint samples a shape over a rectangle of pixels and blends its
 * colour in, so later calls cover earlier ones and the order of painting matters.
 * DrawTransportStrip paints a face and then a glyph for each cell; DrawIcon layers its shapes from
 * back to front.
 */
#include "glyphs.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace vesk::resgen {
namespace {

struct Colour {
  double r, g, b, a = 1.0;
};

// Inside-test of a shape in pixel coordinates (pixel (x, y) covers [x, x+1) x [y, y+1)).
using Shape = std::function<bool(double x, double y)>;

// Paints shape with colour over the image, anti-aliased by 4 x 4 samples per pixel.
void Paint(Image& img, int x0, int y0, int x1, int y1, const Shape& shape, Colour c) {
  // The rectangle does more than save time: the edge shapes in DrawFace have no outer limit, and
  // only these bounds keep them inside their cell.
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, img.width);
  y1 = std::min(y1, img.height);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          if (shape(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0)) ++hits;
      // Skipping an uncovered pixel also avoids a division by zero in mix, since oa would be 0
      // where the image is still transparent.
      if (!hits) continue;
      // Coverage scales the opacity, and the blend below is source-over with colours not
      // multiplied by alpha. An opaque shape hitting 8 of 16 samples of a transparent pixel gives
      // a = 0.5 and oa = 0.5; the pixel takes the full colour and alpha 128.
      const double a = c.a * hits / 16.0;
      uint8_t* p = img.At(x, y);
      const double da = p[3] / 255.0;
      const double oa = a + da * (1 - a);
      auto mix = [&](uint8_t dst, double src) {
        const double v = (src * a + dst / 255.0 * da * (1 - a)) / oa;
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
      };
      p[0] = mix(p[0], c.r);
      p[1] = mix(p[1], c.g);
      p[2] = mix(p[2], c.b);
      p[3] = static_cast<uint8_t>(std::lround(oa * 255));
    }
  }
}

Colour Rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0, 1.0}; }

Shape Box(double x0, double y0, double x1, double y1) {
  return [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}

// The sign of each side value tells on which side of an edge the point lies. The point is inside
// when no two signs disagree, so the corners may be given in either direction, and a point on an
// edge counts as inside.
Shape Triangle(double ax, double ay, double bx, double by, double cx, double cy) {
  return [=](double x, double y) {
    auto side = [](double px, double py, double qx, double qy, double x, double y) {
      return (qx - px) * (y - py) - (qy - py) * (x - px);
    };
    const double d1 = side(ax, ay, bx, by, x, y);
    const double d2 = side(bx, by, cx, cy, x, y);
    const double d3 = side(cx, cy, ax, ay, x, y);
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0;
    const bool pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
  };
}

Shape Disc(double cx, double cy, double r) {
  return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Shape Ellipse(double cx, double cy, double rx, double ry) {
  return [=](double x, double y) {
    const double u = (x - cx) / rx, v = (y - cy) / ry;
    return u * u + v * v <= 1;
  };
}

// A ring between radii r0 and r1, leaving out the angles (degrees, clockwise from 3 o'clock
// with y down) from gapFrom to gapTo (a gap of -1 .. -1 leaves the ring whole).
Shape Arc(double cx, double cy, double r0, double r1, double gapFrom, double gapTo) {
  return [=](double x, double y) {
    const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    if (d2 < r0 * r0 || d2 > r1 * r1) return false;
    double a = std::atan2(y - cy, x - cx) * 180 / std::numbers::pi;
    // atan2 gives -180 to 180; this brings the angle to 0 to 360 so that the gap is one interval.
    // Up and to the right, -45 becomes 315, inside the loop glyph's gap of 290 to 350.
    if (a < 0) a += 360;
    return !(a >= gapFrom && a <= gapTo);
  };
}

Shape Union(std::vector<Shape> parts) {
  return [parts = std::move(parts)](double x, double y) {
    for (const auto& s : parts)
      if (s(x, y)) return true;
    return false;
  };
}

// Moves the shape by moving the sample point the other way. The capture copies s, so the result
// outlives a temporary passed in.
Shape Shift(const Shape& s, double dx, double dy) {
  return [=](double x, double y) { return s(x - dx, y - dy); };
}

// Works about the centre line of a cell starting at 0, so it has to come before Shift: the tip of
// rew at x = 7 lands at 25.
Shape Mirror(const Shape& s) {  // left-right within a cell
  return [=](double x, double y) { return s(CellSize - x, y); };
}

// Glyphs in cell coordinates (0 .. 32).
Shape Glyph(int cell) {
  const Shape play = Triangle(11, 8, 11, 24, 24, 16);
  const Shape rew = Union({Triangle(16, 9, 16, 23, 7, 16), Triangle(25, 9, 25, 23, 16, 16)});
  const Shape bgn = Union({Box(8, 9, 11, 23), Triangle(23, 9, 23, 23, 12, 16)});
  switch (cell) {
    case 0: return bgn;
    case 1: return rew;
    case 2: return play;
    case 3: return Union({Box(10, 9, 14, 23), Box(18, 9, 22, 23)});
    case 4: return Box(10, 10, 22, 22);
    case 5: return Mirror(rew);
    case 6: return Mirror(bgn);
    case 7:  // loop: a ring open at the upper right, with an arrow head closing it
      return Union({Arc(16, 16, 5.5, 8.5, 290, 350), Triangle(17, 4, 17, 14, 23, 9)});
    default: return Disc(16, 16, 7);
  }
}

void DrawFace(Image& img, int ox, int state) {
  const int s = CellSize;
  if (state == 0) {
    Paint(img, ox, 0, ox + s, s, Box(ox, 0, ox + s, s), Rgb(0xD4, 0xD0, 0xC8));
    Paint(img, ox, 0, ox + s, s,
          [=](double x, double y) { return x < ox + 1 || x >= ox + s - 1 || y < 1 || y >= s - 1; },
          Rgb(0xB0, 0xAC, 0xA4));
    return;
  }
  // Vertical gradient: raised buttons lighten towards the top, sunken ones darken.
  for (int y = 0; y < s; ++y) {
    const double t = y / double(s - 1);
    const Colour c = state == 1 ? Colour{(0xF4 - 0x1C * t) / 255, (0xF1 - 0x1C * t) / 255,
                                         (0xE4 - 0x1C * t) / 255}
                                : Colour{(0x22 + 0x16 * t) / 255, (0x28 + 0x16 * t) / 255,
                                         (0x34 + 0x16 * t) / 255};
    Paint(img, ox, y, ox + s, y + 1, Box(ox, y, ox + s, y + 1), c);
  }
  // The names fit the raised state. In the active state the near-black colour goes to the top and
  // left and the paler one to the bottom and right, which makes the button look pressed in.
  const Colour light = state == 1 ? Rgb(0xFF, 0xFF, 0xFF) : Rgb(0x08, 0x0A, 0x10);
  const Colour dark = state == 1 ? Rgb(0x70, 0x6C, 0x64) : Rgb(0x9A, 0xA4, 0xB4);
  Paint(img, ox, 0, ox + s, s, [=](double x, double y) { return y < 1 || x < ox + 1; }, light);
  Paint(img, ox, 0, ox + s, s,
        [=](double x, double y) { return (y >= s - 1 || x >= ox + s - 1) && !(y < 1 || x < ox + 1); },
        dark);
}

}  // namespace

Image DrawTransportStrip(int state) {
  Image img(CellSize * CellCount, CellSize);
  for (int cell = 0; cell < CellCount; ++cell) {
    const int ox = cell * CellSize;
    DrawFace(img, ox, state);
    const Shape glyph = Shift(Glyph(cell), ox, 0);
    const bool rec = cell == 8;
    if (state == 0) {
      // Engraved, as disabled controls are drawn: a white copy one pixel down-right.
      Paint(img, ox, 0, ox + CellSize, CellSize, Shift(glyph, 1, 1), Rgb(0xFF, 0xFF, 0xFF));
      // Painted second, so the white copy shows only where it sticks out below and to the right.
      Paint(img, ox, 0, ox + CellSize, CellSize, glyph, Rgb(0x9C, 0x98, 0x90));
    } else if (state == 1) {
      Paint(img, ox, 0, ox + CellSize, CellSize, glyph, rec ? Rgb(0xB4, 0x14, 0x14) : Rgb(0x24, 0x24, 0x28));
    } else {
      // Lit: a soft halo under a bright glyph.
      const Colour lit = rec ? Rgb(0xFF, 0x44, 0x34) : Rgb(0x48, 0xF0, 0x78);
      Colour halo = lit;
      halo.a = 0.28;
      // The shifted copies build up: where all four overlap the halo covers 1 - 0.72^4, about 73
      // percent, while a spot reached by one copy gets 28 percent.
      for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
        Paint(img, ox, 0, ox + CellSize, CellSize, Shift(glyph, dx, dy), halo);
      Paint(img, ox, 0, ox + CellSize, CellSize, glyph, lit);
    }
  }
  return img;
}

Image DrawIcon(int size) {
  Image img(size, size);
  const double k = size / 32.0;
  // Dividing the sample point by k enlarges the shape by k: at size 48, k is 1.5 and position 24
  // looks up 16, the middle of the 32-unit drawing.
  auto S = [k](const Shape& s) { return [=](double x, double y) { return s(x / k, y / k); }; };
  // A head seen from above, facing up, with its ears, and a sound arriving from the upper right.
  Paint(img, 0, 0, size, size, S(Ellipse(6.5, 18, 2.4, 4)), Rgb(0xC8, 0x8C, 0x64));
  Paint(img, 0, 0, size, size, S(Ellipse(25.5, 18, 2.4, 4)), Rgb(0xC8, 0x8C, 0x64));
  Paint(img, 0, 0, size, size, S(Triangle(16, 6.5, 13.5, 11, 18.5, 11)), Rgb(0xD8, 0x9C, 0x74));
  // Has to follow the ears and the triangle, whose inner parts it hides: its left edge at x = 6.5
  // is the middle of the left ear.
  Paint(img, 0, 0, size, size, S(Disc(16, 18, 9.5)), Rgb(0xE8, 0xB0, 0x84));
  Paint(img, 0, 0, size, size, S(Arc(16, 18, 8.2, 9.5, -1, -1)), Rgb(0x8C, 0x5A, 0x3C));
  Paint(img, 0, 0, size, size, S(Disc(16, 18, 2.2)), Rgb(0x2A, 0x5C, 0xC8));
  for (int i = 0; i < 3; ++i) {
    const double r = 4 + 3.2 * i;
    Paint(img, 0, 0, size, size, S(Shift(Arc(0, 0, r, r + 1.6, -1, -1), 31, 1)),
          Colour{0x20 / 255.0, 0x70 / 255.0, 0xE0 / 255.0, 1.0 - 0.2 * i});
  }
  return img;
}

}  // namespace vesk::resgen
