// Small drawing helpers shared by the painters.
#pragma once

#include <string_view>

#include "views/canvas.h"

namespace vesk::views {

// Makes a window's rectangle of the surface the drawing area: (0, 0) at its top-left corner,
// nothing drawn outside it. Restores the whole surface on destruction.
class LocalArea {
 public:
  LocalArea(Canvas& canvas, const Rect& area);
  ~LocalArea();
  LocalArea(const LocalArea&) = delete;
  LocalArea& operator=(const LocalArea&) = delete;
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  Canvas& canvas_;
  int width_, height_;
};

// Text broken into lines at '\n' and wrapped at spaces to the width of r (a word wider than r
// is broken between characters, so a long file name without spaces stays readable); lines
// start at r.left and stack from r.top down while they begin above r.bottom.
void DrawWrappedText(Canvas& canvas, const Rect& r, std::string_view utf8);

// A line whose ends may lie far outside the window (curve points off screen): cut to the
// columns minX..maxX first, so the surface never walks millions of invisible pixels.
void DrawLineWithin(Canvas& canvas, int x0, int y0, int x1, int y1, int minX, int maxX);

}  // namespace vesk::views
