/*
 * Draws by turning each call's local coordinates into surface coordinates with the current origin,
 * then cutting them to the clip box before any pixel is written. Rectangles, straight lines and
 * text backgrounds end in FillSurface, slanted lines and single pixels in Plot. Pen, brush, font
 * and origin are state that stays until changed, so callers set them before drawing.
 */
#include "views/raster_canvas.h"

#include <algorithm>
#include <cstdlib>

namespace vesk::views {

static uint32_t Pack(Rgb c) {
  return (static_cast<uint32_t>(c.r) << 16) | (static_cast<uint32_t>(c.g) << 8) | c.b;
}

// A negative size becomes 0, and the buffer is sized from the clamped members, which are declared
// before it and so are ready first.
RasterCanvas::RasterCanvas(int width, int height, Rgb fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * height_, Pack(fill)),
      clipLeft_(0),
      clipTop_(0),
      clipRight_(width_),
      clipBottom_(height_) {}

std::vector<TextCall> RasterCanvas::TextsIn(const Rect& r) const {
  std::vector<TextCall> out;
  for (const TextCall& t : texts_) {
    if (t.x >= r.left && t.x < r.right && t.y >= r.top && t.y < r.bottom) out.push_back(t);
  }
  return out;
}

void RasterCanvas::SetOrigin(int x, int y) {
  originX_ = x;
  originY_ = y;
}

// The origin is applied once, here, so a later SetOrigin does not move the clip. Clamping to the
// surface keeps FillSurface and Plot inside the buffer, and an inverted rectangle gives an empty
// clip.
void RasterCanvas::SetClip(const Rect& r) {
  clipLeft_ = std::clamp(r.left + originX_, 0, width_);
  clipTop_ = std::clamp(r.top + originY_, 0, height_);
  clipRight_ = std::clamp(r.right + originX_, clipLeft_, width_);
  clipBottom_ = std::clamp(r.bottom + originY_, clipTop_, height_);
}

void RasterCanvas::ResetClip() {
  clipLeft_ = 0;
  clipTop_ = 0;
  clipRight_ = width_;
  clipBottom_ = height_;
}

void RasterCanvas::FillSurface(int x0, int y0, int x1, int y1, Rgb colour) {
  x0 = std::max(x0, clipLeft_);
  y0 = std::max(y0, clipTop_);
  x1 = std::min(x1, clipRight_);
  y1 = std::min(y1, clipBottom_);
  // Also stops reversed ranges, such as the interior of a rectangle thinner than its borders, from
  // reaching std::fill.
  if (x0 >= x1 || y0 >= y1) return;
  for (int y = y0; y < y1; ++y) {
    uint32_t* row = pixels_.data() + static_cast<size_t>(y) * width_;
    std::fill(row + x0, row + x1, Pack(colour));
  }
}

void RasterCanvas::Plot(int x, int y, Rgb colour) {
  if (x < clipLeft_ || x >= clipRight_ || y < clipTop_ || y >= clipBottom_) return;
  pixels_[static_cast<size_t>(y) * width_ + x] = Pack(colour);
}

void RasterCanvas::DrawRectangle(const Rect& r) {
  int x0 = r.left + originX_, y0 = r.top + originY_;
  int x1 = r.right + originX_, y1 = r.bottom + originY_;
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  if (x0 == x1 || y0 == y1) return;
  if (pen_.style == PenStyle::None) {
    if (!brush_.hollow) FillSurface(x0, y0, x1, y1, brush_.colour);
    return;
  }
  int w = std::max(pen_.width, 1);
  if (!brush_.hollow) FillSurface(x0 + w, y0 + w, x1 - w, y1 - w, brush_.colour);
  // The min and max keep a thick pen inside the rectangle: 4 pixels wide with pen width 3, the
  // left border covers columns 0 to 2 and the right one 1 to 3.
  FillSurface(x0, y0, x1, std::min(y0 + w, y1), pen_.colour);
  FillSurface(x0, std::max(y1 - w, y0), x1, y1, pen_.colour);
  FillSurface(x0, y0, std::min(x0 + w, x1), y1, pen_.colour);
  FillSurface(std::max(x1 - w, x0), y0, x1, y1, pen_.colour);
}

void RasterCanvas::FillRect(const Rect& r, Rgb colour) {
  FillSurface(r.left + originX_, r.top + originY_, r.right + originX_, r.bottom + originY_,
              colour);
}

void RasterCanvas::MoveTo(int x, int y) {
  penX_ = x;
  penY_ = y;
}

void RasterCanvas::LineTo(int x, int y) {
  int x0 = penX_ + originX_, y0 = penY_ + originY_;
  const int x1 = x + originX_, y1 = y + originY_;
  // The position moves even when the pen draws nothing.
  penX_ = x;
  penY_ = y;
  if (pen_.style == PenStyle::None) return;
  const Rgb c = pen_.colour;
  if (x0 == x1) {  // the common case of the views: vertical columns and ticks
    if (y0 == y1) return;
    if (y0 < y1) {
      FillSurface(x0, y0, x0 + 1, y1, c);
    } else {
      // Going up, the +1s keep the start and drop the end: from y 10 to 4 fills rows 5 to 10.
      FillSurface(x0, y1 + 1, x0 + 1, y0 + 1, c);
    }
    return;
  }
  if (y0 == y1) {
    if (x0 < x1) {
      FillSurface(x0, y0, x1, y0 + 1, c);
    } else {
      FillSurface(x1 + 1, y0, x0 + 1, y0 + 1, c);
    }
    return;
  }
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // From (0,0) to (3,1), err starts at 2 and the plotted pixels are (0,0), (1,0) and (2,1).
  int err = dx + dy;
  while (x0 != x1 || y0 != y1) {
    Plot(x0, y0, c);
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void RasterCanvas::SetPixel(int x, int y, Rgb colour) { Plot(x + originX_, y + originY_, colour); }

static int CodePoints(std::string_view s) {
  int n = 0;
  for (unsigned char ch : s) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter counts
    // once.
    if ((ch & 0xC0) != 0x80) ++n;
  }
  return n;
}

Size RasterCanvas::TextExtent(std::string_view utf8) {
  const int h = font_.systemDefault ? 13 : std::max(font_.height, 1);
  return {CodePoints(utf8) * std::max(h / 2, 1), h};
}

void RasterCanvas::DrawText(int x, int y, std::string_view utf8) {
  const Size e = TextExtent(utf8);
  FillRect({x, y, x + e.width, y + e.height}, textBackground_);
  // Recorded even when the clip hides the background.
  texts_.push_back(TextCall{x + originX_, y + originY_, std::string(utf8), font_, textColour_,
                            textBackground_});
}

}  // namespace vesk::views
