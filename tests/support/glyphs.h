// Reading painted text back from pixels: the glyphs of a line of text as groups of inked
// columns, so a test can tell "100.00" from "100 00" or "L180" from "L130" on a picture.
#pragma once

#include <wx/gdicmn.h>
#include <wx/image.h>

#include <functional>
#include <vector>

namespace vesk::test {

struct InkBox {
  int left = 0, right = 0, top = 0, bottom = 0;  // inclusive
  int Height() const { return bottom - top + 1; }
  int Width() const { return right - left + 1; }
};

using InkTest = std::function<bool(unsigned char r, unsigned char g, unsigned char b)>;

// Ink darker than the panel grey the views paint their labels on.
inline bool DarkInk(unsigned char r, unsigned char g, unsigned char b) {
  return r < 80 && g < 80 && b < 80;
}

inline bool Inked(const wxImage& img, int x, int y, const InkTest& ink) {
  return ink(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
}

// The runs of inked columns inside area, left to right, each with its inked rows' extent.
inline std::vector<InkBox> InkGroups(const wxImage& img, wxRect area, const InkTest& ink = DarkInk) {
  area.Intersect(wxRect(0, 0, img.GetWidth(), img.GetHeight()));
  std::vector<InkBox> groups;
  bool open = false;
  for (int x = area.x; x < area.x + area.width; ++x) {
    int top = -1, bottom = -1;
    for (int y = area.y; y < area.y + area.height; ++y)
      if (Inked(img, x, y, ink)) {
        if (top < 0) top = y;
        bottom = y;
      }
    if (top < 0) {
      open = false;
      continue;
    }
    if (!open) groups.push_back({x, x, top, bottom});
    InkBox& g = groups.back();
    g.right = x;
    g.top = std::min(g.top, top);
    g.bottom = std::max(g.bottom, bottom);
    open = true;
  }
  return groups;
}

// The runs of inked rows inside area, top to bottom (the lines of a painted text), each with
// its inked columns' extent.
inline std::vector<InkBox> InkRows(const wxImage& img, wxRect area, const InkTest& ink = DarkInk) {
  area.Intersect(wxRect(0, 0, img.GetWidth(), img.GetHeight()));
  std::vector<InkBox> rows;
  bool open = false;
  for (int y = area.y; y < area.y + area.height; ++y) {
    int left = -1, right = -1;
    for (int x = area.x; x < area.x + area.width; ++x)
      if (Inked(img, x, y, ink)) {
        if (left < 0) left = x;
        right = x;
      }
    if (left < 0) {
      open = false;
      continue;
    }
    if (!open) rows.push_back({left, right, y, y});
    InkBox& r = rows.back();
    r.bottom = y;
    r.left = std::min(r.left, left);
    r.right = std::max(r.right, right);
    open = true;
  }
  return rows;
}

// The extent of the ink inside area; an empty box (Width() 0) when there is none.
inline InkBox InkIn(const wxImage& img, wxRect area, const InkTest& ink = DarkInk) {
  InkBox box{0, -1, 0, -1};
  bool any = false;
  area.Intersect(wxRect(0, 0, img.GetWidth(), img.GetHeight()));
  for (int y = area.y; y < area.y + area.height; ++y)
    for (int x = area.x; x < area.x + area.width; ++x)
      if (Inked(img, x, y, ink)) {
        if (!any) box = {x, x, y, y};
        any = true;
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
  return box;
}

// An "8" is closed on its left at a third and at two thirds of its height (its two loops); a
// "3" is open there.
inline bool ClosedOnTheLeft(const wxImage& img, const InkBox& glyph, const InkTest& ink = DarkInk) {
  const int third = (glyph.Height() + 1) / 3;
  for (int y : {glyph.top + third, glyph.bottom - third}) {
    bool inked = false;
    for (int x = glyph.left; x <= glyph.left + glyph.Width() / 3; ++x) inked = inked || Inked(img, x, y, ink);
    if (!inked) return false;
  }
  return true;
}

}  // namespace vesk::test
