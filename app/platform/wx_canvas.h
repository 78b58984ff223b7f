// The painters' Canvas over an off-screen bitmap: everything is drawn into a wxBitmap
// selected into a wxMemoryDC, and the finished picture reaches the window in one block
// copy, so a repaint never shows half-drawn views. GUI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>

#include <map>
#include <string>
#include <tuple>

#include "views/canvas.h"

namespace vesk::platform {

// A wx font for a painter's font: the pixel height is the character cell (ascent plus
// descent), the weight is 100 .. 900. A face this machine lacks is replaced by a close one
// ("Arial" by a metric twin, the Japanese UI faces by IPA Gothic); glyphs a face lacks
// (Japanese in a Latin face) come from the CJK fallback font through the font system.
wxFont MakeFont(const views::Font& font);

// The face that stands in for face on this machine (face itself when it is installed).
wxString ResolveFace(const std::string& face);

class WxCanvas : public views::Canvas {
 public:
  WxCanvas() = default;
  ~WxCanvas() override;

  // Makes the surface width x height (client size of the window), reusing the bitmap when
  // the size has not changed. Origin, clip, pen, brush, font and colours are reset.
  void Begin(int width, int height);
  // Copies the whole surface to dc at (x, y) in one block transfer.
  void Present(wxDC& dc, int x = 0, int y = 0);
  // The surface as drawn so far (for screenshots); drawing goes on as before.
  wxBitmap Snapshot();
  wxMemoryDC& Dc() { return dc_; }

  views::Size SurfaceSize() const override { return {width_, height_}; }
  void SetOrigin(int x, int y) override;
  void SetClip(const views::Rect& r) override;
  void ResetClip() override;
  void SetPen(const views::Pen& pen) override;
  void SetBrush(const views::Brush& brush) override;
  void DrawRectangle(const views::Rect& r) override;
  void FillRect(const views::Rect& r, views::Rgb colour) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void SetPixel(int x, int y, views::Rgb colour) override;
  void SetFont(const views::Font& font) override;
  void SetTextColour(views::Rgb colour) override;
  void SetTextBackground(views::Rgb colour) override;
  void DrawText(int x, int y, std::string_view utf8) override;
  views::Size TextExtent(std::string_view utf8) override;
  views::Rgb ButtonFaceColour() const override;

 private:
  const wxFont& CachedFont(const views::Font& font);
  void SelectSurface();
  void ApplyOriginAndClip();

  wxBitmap bitmap_;
  wxMemoryDC dc_;
  int width_ = 0, height_ = 0;
  views::Pen pen_;
  views::Brush brush_;
  int penX_ = 0, penY_ = 0;
  int originX_ = 0, originY_ = 0;
  views::Rect clip_;  // surface coordinates, when clipActive_
  bool clipActive_ = false;
  bool clipEmpty_ = false;  // a clip that lets nothing through
  wxFont font_;
  wxColour textColour_, textBackground_;
  bool fillMode_ = false;  // the DC holds the transparent pen of fills, not pen_
  bool fillBrushOk_ = false;
  views::Rgb fillColour_;
  std::map<std::tuple<int, int, std::string, bool, bool>, wxFont> fonts_;
};

}  // namespace vesk::platform
