#include "app/platform/wx_canvas.h"

#include <wx/dcgraph.h>
#include <wx/fontenum.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include <algorithm>

namespace vesk::platform {
namespace {

wxColour ToWx(views::Rgb c) { return wxColour(c.r, c.g, c.b); }

bool FaceInstalled(const wxString& face) { return wxFontEnumerator::IsValidFacename(face); }

// Faces the program's painters and dialogs name, and what stands in for them here.
const wxString& LatinFallback() {
  static const wxString face = [] {
    for (const char* f : {"Liberation Sans", "Arimo", "Nimbus Sans", "DejaVu Sans"})
      if (FaceInstalled(f)) return wxString(f);
    return wxString();
  }();
  return face;
}

const wxString& CjkFallback() {
  static const wxString face = [] {
    for (const char* f : {"IPAPGothic", "IPAGothic", "Noto Sans CJK JP", "Droid Sans Fallback"})
      if (FaceInstalled(f)) return wxString(f);
    return wxString();
  }();
  return face;
}

bool IsJapaneseFace(const std::string& face) {
  for (const char* f : {"MS UI Gothic", "MS Gothic", "MS PGothic", "MS Mincho", "Meiryo", "Yu Gothic"})
    if (face == f) return true;
  // Faces written in Japanese (ＭＳ ゴシック and the like) are non-ASCII.
  return std::any_of(face.begin(), face.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Line height of font as measured on a memory surface.
int MeasureCell(const wxFont& font) {
  static wxBitmap probe(8, 8);
  wxMemoryDC dc(probe);
  dc.SetFont(font);
  wxCoord w = 0, h = 0, descent = 0, leading = 0;
  dc.GetTextExtent(wxString::FromUTF8("Ag\xE6\x97\xA5"), &w, &h, &descent, &leading);
  return h;
}

}  // namespace

wxString ResolveFace(const std::string& face) {
  const wxString wanted = wxString::FromUTF8(face);
  if (!face.empty() && FaceInstalled(wanted)) return wanted;
  if (IsJapaneseFace(face) && !CjkFallback().empty()) return CjkFallback();
  if (!LatinFallback().empty()) return LatinFallback();
  return CjkFallback();
}

wxFont MakeFont(const views::Font& spec) {
  if (spec.systemDefault) return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  const int cell = std::max(spec.height, 1);
  wxFont font(wxFontInfo(wxSize(0, cell)).Family(wxFONTFAMILY_SWISS).FaceName(ResolveFace(spec.face)));
  font.SetNumericWeight(std::clamp(spec.weight, 1, 1000));
  // wx sizes fonts by their em; the painters mean the whole cell. Shrink until the cell fits.
  for (int em = cell, tries = 0; tries < 4 && em > 1; ++tries) {
    const int measured = MeasureCell(font);
    if (measured <= cell) break;
    em = std::max(1, em * cell / measured - (tries ? 1 : 0));
    font.SetPixelSize(wxSize(0, em));
  }
  return font;
}

WxCanvas::~WxCanvas() { dc_.SelectObject(wxNullBitmap); }

void WxCanvas::Begin(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (!bitmap_.IsOk() || width != width_ || height != height_) {
    dc_.SelectObject(wxNullBitmap);
    bitmap_.Create(width, height, 24);
    width_ = width;
    height_ = height;
  }
  SelectSurface();
  dc_.SetDeviceOrigin(0, 0);
  dc_.DestroyClippingRegion();
  fillBrushOk_ = false;
  fillMode_ = false;
  SetPen(views::Pen{});
  SetBrush(views::Brush{views::Rgb{255, 255, 255}});
  dc_.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  dc_.SetTextForeground(*wxBLACK);
  dc_.SetTextBackground(*wxWHITE);
  dc_.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
  penX_ = penY_ = 0;
}

void WxCanvas::SelectSurface() {
  dc_.SelectObject(bitmap_);
  // Pixel-exact drawing: the painters place every line and rectangle on whole pixels.
  // Selecting a bitmap makes a new graphics context, so this follows every selection.
  if (wxGraphicsContext* gc = dc_.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
}

void WxCanvas::Present(wxDC& dc, int x, int y) {
  // The painters may leave an origin or a clip behind; the copy takes the whole surface.
  dc_.SetDeviceOrigin(0, 0);
  dc_.DestroyClippingRegion();
  dc.Blit(x, y, width_, height_, &dc_, 0, 0);
}

wxBitmap WxCanvas::Snapshot() {
  dc_.SelectObject(wxNullBitmap);
  wxBitmap copy = bitmap_.GetSubBitmap(wxRect(0, 0, width_, height_));
  // The new context starts from the defaults: select everything again.
  const wxFont font = dc_.GetFont();
  const wxColour fg = dc_.GetTextForeground(), bg = dc_.GetTextBackground();
  SelectSurface();
  dc_.SetDeviceOrigin(0, 0);
  dc_.DestroyClippingRegion();
  dc_.SetFont(font);
  dc_.SetTextForeground(fg);
  dc_.SetTextBackground(bg);
  dc_.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
  fillBrushOk_ = false;
  fillMode_ = false;
  dc_.SetPen(*wxTRANSPARENT_PEN);
  fillMode_ = true;
  return copy;
}

void WxCanvas::SetOrigin(int x, int y) { dc_.SetDeviceOrigin(x, y); }

void WxCanvas::SetClip(const views::Rect& r) {
  dc_.DestroyClippingRegion();
  dc_.SetClippingRegion(r.left, r.top, std::max(r.Width(), 0), std::max(r.Height(), 0));
}

void WxCanvas::ResetClip() { dc_.DestroyClippingRegion(); }

// Rectangles, pixels and straight lines are all drawn as fills (exact pixels); only slanted
// lines use the pen. The device context holds whichever of the two was used last.
void WxCanvas::SetPen(const views::Pen& pen) {
  pen_ = pen;
  fillMode_ = true;  // force the pen to be selected again before the next slanted line
  dc_.SetPen(*wxTRANSPARENT_PEN);
}

void WxCanvas::SetBrush(const views::Brush& brush) { brush_ = brush; }

void WxCanvas::DrawRectangle(const views::Rect& r) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  // Drawn as fills, so the outline lies inside r exactly as the painters expect.
  if (!brush_.hollow) FillRect(r, brush_.colour);
  if (pen_.style == views::PenStyle::None) return;
  const views::Rgb c = pen_.colour;
  FillRect({r.left, r.top, r.right, r.top + 1}, c);
  FillRect({r.left, r.bottom - 1, r.right, r.bottom}, c);
  FillRect({r.left, r.top, r.left + 1, r.bottom}, c);
  FillRect({r.right - 1, r.top, r.right, r.bottom}, c);
}

void WxCanvas::FillRect(const views::Rect& r, views::Rgb colour) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  if (!fillMode_) {
    dc_.SetPen(*wxTRANSPARENT_PEN);
    fillMode_ = true;
  }
  if (!fillBrushOk_ || !(colour == fillColour_)) {
    dc_.SetBrush(wxBrush(ToWx(colour)));
    fillColour_ = colour;
    fillBrushOk_ = true;
  }
  dc_.DrawRectangle(r.left, r.top, r.Width(), r.Height());
}

void WxCanvas::MoveTo(int x, int y) {
  penX_ = x;
  penY_ = y;
}

void WxCanvas::LineTo(int x, int y) {
  if (pen_.style != views::PenStyle::None) {
    const int w = std::max(pen_.width, 1);
    if (y == penY_ && x != penX_) {
      // Horizontal and vertical lines as fills: exact pixels, end point left out.
      const int x0 = x > penX_ ? penX_ : x + 1, x1 = x > penX_ ? x : penX_ + 1;
      FillRect({x0, penY_ - (w - 1) / 2, x1, penY_ - (w - 1) / 2 + w}, pen_.colour);
    } else if (x == penX_ && y != penY_) {
      const int y0 = y > penY_ ? penY_ : y + 1, y1 = y > penY_ ? y : penY_ + 1;
      FillRect({penX_ - (w - 1) / 2, y0, penX_ - (w - 1) / 2 + w, y1}, pen_.colour);
    } else if (x != penX_ || y != penY_) {
      if (fillMode_) {
        dc_.SetPen(wxPen(ToWx(pen_.colour), w, wxPENSTYLE_SOLID));
        fillMode_ = false;
      }
      dc_.DrawLine(penX_, penY_, x, y);
    }
  }
  penX_ = x;
  penY_ = y;
}

void WxCanvas::SetPixel(int x, int y, views::Rgb colour) { FillRect({x, y, x + 1, y + 1}, colour); }

const wxFont& WxCanvas::CachedFont(const views::Font& font) {
  const auto key = std::make_tuple(font.height, font.weight, font.face, font.fixedPitch, font.systemDefault);
  auto it = fonts_.find(key);
  if (it == fonts_.end()) it = fonts_.emplace(key, MakeFont(font)).first;
  return it->second;
}

void WxCanvas::SetFont(const views::Font& font) { dc_.SetFont(CachedFont(font)); }

void WxCanvas::SetTextColour(views::Rgb colour) { dc_.SetTextForeground(ToWx(colour)); }

void WxCanvas::SetTextBackground(views::Rgb colour) {
  dc_.SetTextBackground(ToWx(colour));
  dc_.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
}

void WxCanvas::DrawText(int x, int y, std::string_view utf8) {
  dc_.DrawText(wxString::FromUTF8(utf8.data(), utf8.size()), x, y);
}

views::Size WxCanvas::TextExtent(std::string_view utf8) {
  const wxSize s = dc_.GetTextExtent(wxString::FromUTF8(utf8.data(), utf8.size()));
  return {s.x, s.y};
}

views::Rgb WxCanvas::ButtonFaceColour() const {
  const wxColour c = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  return views::Rgb{c.Red(), c.Green(), c.Blue()};
}

}  // namespace vesk::platform
