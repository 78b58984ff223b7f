// The drawing surface the painters draw on: a small, plain subset of what a memory device
// context offers (solid pens, solid brushes, rectangles, lines, pixels, fonts by height, weight
// and face, opaque text). The shell implements it over an off-screen bitmap; tests and
// benchmarks use RasterCanvas. GUI thread only.
//
// Coordinates are pixels, x to the right and y down, relative to the current origin.
// Rectangles are half-open: a Rect covers the columns left .. right - 1 and the rows
// top .. bottom - 1, as the window system's rectangles do.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vesk::views {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

constexpr Rgb MakeRgb(int r, int g, int b) {
  return Rgb{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
}

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

struct Size {
  int width = 0, height = 0;
};

enum class PenStyle { Solid, None };

struct Pen {
  Rgb colour;
  int width = 1;
  PenStyle style = PenStyle::Solid;
};

// A hollow brush leaves a rectangle's interior untouched (outline only).
struct Brush {
  Rgb colour;
  bool hollow = false;
};

// height in pixels (the character cell), weight 100..900 (400 normal, 700 bold). A font with
// systemDefault set is the surface's default GUI font; its other fields are ignored. Painters
// ask for "Arial" with fixed pitch as the program always has; the adapter falls back to a face
// that holds Japanese glyphs where the face lacks them.
struct Font {
  int height = 12;
  int weight = 400;
  std::string face = "Arial";
  bool fixedPitch = true;
  bool systemDefault = false;
};

class Canvas {
 public:
  virtual ~Canvas() = default;

  // Size of the whole surface, ignoring origin and clip.
  virtual Size SurfaceSize() const = 0;

  // Moves (0, 0) to (x, y) of the surface (absolute, not cumulative).
  virtual void SetOrigin(int x, int y) = 0;
  // Limits drawing to r (in current coordinates); ResetClip allows the whole surface again.
  virtual void SetClip(const Rect& r) = 0;
  virtual void ResetClip() = 0;

  virtual void SetPen(const Pen& pen) = 0;
  virtual void SetBrush(const Brush& brush) = 0;

  // Outline in the pen (inside r, pen width 1), interior in the brush. With PenStyle::None
  // the brush fills the whole of r.
  virtual void DrawRectangle(const Rect& r) = 0;
  // Fills r with colour; no outline, pen and brush unchanged.
  virtual void FillRect(const Rect& r, Rgb colour) = 0;

  // A line from the current position to (x, y) in the pen; the end point itself is not drawn,
  // and it becomes the current position.
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;

  virtual void SetPixel(int x, int y, Rgb colour) = 0;

  virtual void SetFont(const Font& font) = 0;
  virtual void SetTextColour(Rgb colour) = 0;
  // Text is drawn opaque: its extent box is filled with this colour first.
  virtual void SetTextBackground(Rgb colour) = 0;
  // One line of UTF-8 text with its top-left corner at (x, y).
  virtual void DrawText(int x, int y, std::string_view utf8) = 0;
  // Width and height of one line of UTF-8 text in the current font.
  virtual Size TextExtent(std::string_view utf8) = 0;

  // The system's button-face colour (the read-out of volume and pan is drawn on it).
  virtual Rgb ButtonFaceColour() const = 0;

  void DrawLine(int x0, int y0, int x1, int y1) {
    MoveTo(x0, y0);
    LineTo(x1, y1);
  }
};

}  // namespace vesk::views
