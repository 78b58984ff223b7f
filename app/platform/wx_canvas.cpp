#include "app/platform/wx_canvas.h"

#include <cairo.h>
#include <wx/dcgraph.h>
#include <wx/fontenum.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>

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

// Line height of font as measured on a memory surface, with text of the face's own script
// (a Japanese probe in a Latin face would measure the fallback font's taller lines).
int MeasureCell(const wxFont& font, bool japanese) {
  static wxBitmap probe(8, 8);
  wxMemoryDC dc(probe);
  dc.SetFont(font);
  wxCoord w = 0, h = 0;
  dc.GetTextExtent(japanese ? wxString::FromUTF8("Ag\xE6\x97\xA5") : wxString("Ag"), &w, &h);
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

wxFont MakeFont(const views::Font& wanted) {
  if (wanted.systemDefault) return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  const int cell = std::max(wanted.height, 1);
  const wxString face = ResolveFace(wanted.face);
  const bool japanese = IsJapaneseFace(wanted.face) || face == CjkFallback();
  // The painters give the whole cell (ascent plus descent), wx and Pango the em. Starting from
  // an em of the cell's height, the largest size whose cell fits, in quarter points: whole
  // pixels (what wxFont::SetPixelSize rounds to) leave small fonts a size too small, with
  // digits that touch.
  static const int ppi = [] {
    wxMemoryDC dc;
    const int y = dc.GetPPI().y;
    return y > 0 ? y : 96;
  }();
  double points = std::max(0.25, std::floor(cell * 72.0 / ppi * 4) / 4);
  wxFont font(wxFontInfo(points).Family(wxFONTFAMILY_SWISS).FaceName(face));
  font.SetNumericWeight(std::clamp(wanted.weight, 1, 1000));
  font.SetFractionalPointSize(points);
  while (points > 0.5 && MeasureCell(font, japanese) > cell) {
    points -= 0.25;
    font.SetFractionalPointSize(points);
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
  originX_ = originY_ = 0;
  clipActive_ = clipEmpty_ = false;
  font_ = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  textColour_ = *wxBLACK;
  textBackground_ = *wxWHITE;
  SetPen(views::Pen{});
  SetBrush(views::Brush{views::Rgb{255, 255, 255}});
  penX_ = penY_ = 0;
  SelectSurface();
}

void WxCanvas::SelectSurface() {
  dc_.SelectObject(bitmap_);
  // Selecting a bitmap makes a new graphics context: everything the painters set is selected
  // into it again, beginning with pixel-exact drawing (every line and rectangle the painters
  // draw lies on whole pixels).
  if (wxGraphicsContext* gc = dc_.GetGraphicsContext()) {
    gc->SetAntialiasMode(wxANTIALIAS_NONE);
    // Text in whole pixels as well, from the glyphs' outlines: the desktop's hinting fits the
    // small view fonts' stems to the pixel grid so that zeros touch and points vanish
    // ("100.00" reads "100 00").
    cairo_t* cr = static_cast<cairo_t*>(gc->GetNativeContext());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
  }
  dc_.SetFont(font_);
  dc_.SetTextForeground(textColour_);
  dc_.SetTextBackground(textBackground_);
  dc_.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
  dc_.SetPen(*wxTRANSPARENT_PEN);
  fillMode_ = true;
  fillBrushOk_ = false;
  ApplyOriginAndClip();
}

void WxCanvas::ApplyOriginAndClip() {
  dc_.DestroyClippingRegion();
  dc_.SetDeviceOrigin(0, 0);
  if (clipActive_ && !clipEmpty_)
    dc_.SetClippingRegion(clip_.left, clip_.top, clip_.Width(), clip_.Height());
  dc_.SetDeviceOrigin(originX_, originY_);
}

void WxCanvas::Present(wxDC& dc, int x, int y) {
  // The painters may leave an origin or a clip behind; the copy takes the whole surface.
  dc_.DestroyClippingRegion();
  dc_.SetDeviceOrigin(0, 0);
  dc.Blit(x, y, width_, height_, &dc_, 0, 0);
  ApplyOriginAndClip();
}

wxBitmap WxCanvas::Snapshot() {
  dc_.SelectObject(wxNullBitmap);
  wxBitmap copy = bitmap_.GetSubBitmap(wxRect(0, 0, width_, height_));
  SelectSurface();
  return copy;
}

void WxCanvas::SetOrigin(int x, int y) {
  originX_ = x;
  originY_ = y;
  dc_.SetDeviceOrigin(x, y);
}

void WxCanvas::SetClip(const views::Rect& r) {
  // Kept in surface coordinates, as the clip stays where it was set when the origin moves.
  clip_.left = std::clamp(r.left + originX_, 0, width_);
  clip_.top = std::clamp(r.top + originY_, 0, height_);
  clip_.right = std::clamp(r.right + originX_, clip_.left, width_);
  clip_.bottom = std::clamp(r.bottom + originY_, clip_.top, height_);
  clipActive_ = true;
  // An empty region means no clipping at all to wx; to the painters it means nothing shows.
  clipEmpty_ = clip_.Width() == 0 || clip_.Height() == 0;
  ApplyOriginAndClip();
}

void WxCanvas::ResetClip() {
  clipActive_ = clipEmpty_ = false;
  ApplyOriginAndClip();
}

void WxCanvas::SetPen(const views::Pen& pen) {
  pen_ = pen;
  fillMode_ = true;  // force the pen to be selected again before the next slanted line
  dc_.SetPen(*wxTRANSPARENT_PEN);
}

void WxCanvas::SetBrush(const views::Brush& brush) { brush_ = brush; }

void WxCanvas::DrawRectangle(const views::Rect& rect) {
  views::Rect r = rect;
  if (r.right < r.left) std::swap(r.left, r.right);
  if (r.bottom < r.top) std::swap(r.top, r.bottom);
  if (r.Width() == 0 || r.Height() == 0) return;
  if (pen_.style == views::PenStyle::None) {
    if (!brush_.hollow) FillRect(r, brush_.colour);
    return;
  }
  // Drawn as fills, so the outline (pen width thick) lies inside r as the painters expect.
  const int w = std::max(pen_.width, 1);
  if (!brush_.hollow) FillRect({r.left + w, r.top + w, r.right - w, r.bottom - w}, brush_.colour);
  const views::Rgb c = pen_.colour;
  FillRect({r.left, r.top, r.right, std::min(r.top + w, r.bottom)}, c);
  FillRect({r.left, std::max(r.bottom - w, r.top), r.right, r.bottom}, c);
  FillRect({r.left, r.top, std::min(r.left + w, r.right), r.bottom}, c);
  FillRect({std::max(r.right - w, r.left), r.top, r.right, r.bottom}, c);
}

void WxCanvas::FillRect(const views::Rect& r, views::Rgb colour) {
  if (clipEmpty_ || r.Width() <= 0 || r.Height() <= 0) return;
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
  const int x0 = penX_, y0 = penY_;
  penX_ = x;
  penY_ = y;
  if (pen_.style == views::PenStyle::None || (x == x0 && y == y0)) return;
  const views::Rgb c = pen_.colour;
  const int w = std::max(pen_.width, 1);
  // Horizontal and vertical lines as fills: exact pixels, end point left out.
  if (y == y0) {
    const int left = x > x0 ? x0 : x + 1, right = x > x0 ? x : x0 + 1;
    FillRect({left, y0 - (w - 1) / 2, right, y0 - (w - 1) / 2 + w}, c);
    return;
  }
  if (x == x0) {
    const int top = y > y0 ? y0 : y + 1, bottom = y > y0 ? y : y0 + 1;
    FillRect({x0 - (w - 1) / 2, top, x0 - (w - 1) / 2 + w, bottom}, c);
    return;
  }
  if (w > 1) {
    if (fillMode_) {
      dc_.SetPen(wxPen(ToWx(c), w, wxPENSTYLE_SOLID));
      fillMode_ = false;
    }
    if (!clipEmpty_) dc_.DrawLine(x0, y0, x, y);
    return;
  }
  // Slanted lines by Bresenham's rule (end point left out), each run of pixels along the
  // major axis filled at once: the same pixels as the reference raster, at a fill per step
  // of the minor axis.
  const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
  const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
  const bool mostlyHorizontal = dx >= -dy;
  int err = dx + dy;
  int px = x0, py = y0;
  int runX = px, runY = py;
  auto flush = [&](int endX, int endY) {  // run from (runX, runY) to (endX, endY) inclusive
    FillRect({std::min(runX, endX), std::min(runY, endY), std::max(runX, endX) + 1,
              std::max(runY, endY) + 1},
             c);
  };
  while (px != x || py != y) {
    const int e2 = 2 * err;
    int nx = px, ny = py;
    if (e2 >= dy) {
      err += dy;
      nx += sx;
    }
    if (e2 <= dx) {
      err += dx;
      ny += sy;
    }
    const bool leavesRun = mostlyHorizontal ? ny != runY : nx != runX;
    if (leavesRun || (nx == x && ny == y)) {
      flush(px, py);
      runX = nx;
      runY = ny;
    }
    px = nx;
    py = ny;
  }
}

void WxCanvas::SetPixel(int x, int y, views::Rgb colour) { FillRect({x, y, x + 1, y + 1}, colour); }

const wxFont& WxCanvas::CachedFont(const views::Font& font) {
  const auto key = std::make_tuple(font.height, font.weight, font.face, font.fixedPitch, font.systemDefault);
  auto it = fonts_.find(key);
  if (it == fonts_.end()) it = fonts_.emplace(key, MakeFont(font)).first;
  return it->second;
}

void WxCanvas::SetFont(const views::Font& font) {
  font_ = CachedFont(font);
  dc_.SetFont(font_);
}

void WxCanvas::SetTextColour(views::Rgb colour) {
  textColour_ = ToWx(colour);
  dc_.SetTextForeground(textColour_);
}

void WxCanvas::SetTextBackground(views::Rgb colour) {
  textBackground_ = ToWx(colour);
  dc_.SetTextBackground(textBackground_);
  dc_.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
}

void WxCanvas::DrawText(int x, int y, std::string_view utf8) {
  if (clipEmpty_) return;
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
