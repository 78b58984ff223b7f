// A Canvas over an RGB pixel buffer in memory, for tests and benchmarks. Rectangles, lines
// and pixels are drawn exactly (lines by Bresenham's rule, end point excluded). Text has no
// glyphs: each DrawText fills its measured extent with the text background and is recorded
// with its position, font and colours, so tests can check what was written where.
// The measured extent of a line is (height / 2 per character, font height); the default GUI
// font measures as height 13.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "views/canvas.h"

namespace vesk::views {

struct TextCall {
  int x = 0, y = 0;  // surface coordinates of the top-left corner
  std::string text;
  Font font;
  Rgb colour;
  Rgb background;
};

class RasterCanvas : public Canvas {
 public:
  RasterCanvas(int width, int height, Rgb fill = Rgb{255, 255, 255});

  Rgb Pixel(int x, int y) const {
    const uint32_t v = pixels_[static_cast<size_t>(y) * width_ + x];
    return Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
               static_cast<uint8_t>(v)};
  }
  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<TextCall>& Texts() const { return texts_; }
  void ClearTexts() { texts_.clear(); }
  // Texts whose top-left corner lies in r (surface coordinates).
  std::vector<TextCall> TextsIn(const Rect& r) const;
  bool SamePixels(const RasterCanvas& other) const { return pixels_ == other.pixels_; }

  Size SurfaceSize() const override { return {width_, height_}; }
  void SetOrigin(int x, int y) override;
  void SetClip(const Rect& r) override;
  void ResetClip() override;
  void SetPen(const Pen& pen) override { pen_ = pen; }
  void SetBrush(const Brush& brush) override { brush_ = brush; }
  void DrawRectangle(const Rect& r) override;
  void FillRect(const Rect& r, Rgb colour) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void SetPixel(int x, int y, Rgb colour) override;
  void SetFont(const Font& font) override { font_ = font; }
  void SetTextColour(Rgb colour) override { textColour_ = colour; }
  void SetTextBackground(Rgb colour) override { textBackground_ = colour; }
  void DrawText(int x, int y, std::string_view utf8) override;
  Size TextExtent(std::string_view utf8) override;
  Rgb ButtonFaceColour() const override { return Rgb{240, 240, 240}; }

 private:
  // Fills the surface rectangle [x0, x1) x [y0, y1) clipped to the clip box.
  void FillSurface(int x0, int y0, int x1, int y1, Rgb colour);
  void Plot(int x, int y, Rgb colour);  // surface coordinates, clipped

  int width_, height_;
  std::vector<uint32_t> pixels_;  // 0x00RRGGBB
  std::vector<TextCall> texts_;
  int originX_ = 0, originY_ = 0;
  int clipLeft_, clipTop_, clipRight_, clipBottom_;  // surface coordinates
  int penX_ = 0, penY_ = 0;                         // current position, local coordinates
  Pen pen_;
  Brush brush_;
  Font font_;
  Rgb textColour_{0, 0, 0};
  Rgb textBackground_{255, 255, 255};
};

}  // namespace vesk::views
