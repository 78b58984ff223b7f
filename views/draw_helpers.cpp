/*
 * Confines painters to a rectangle, wraps text and shortens long lines, all through the Canvas
 * interface. A LocalArea sets origin and clip for its lifetime, and drawing during that time uses
 * local coordinates. Wrapping first collects the lines by measuring them in the canvas's current
 * font, so the font must be set before, and then draws them.
 */
#include "views/draw_helpers.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vesk::views {

LocalArea::LocalArea(Canvas& canvas, const Rect& area)
    : canvas_(canvas), width_(std::max(area.Width(), 0)), height_(std::max(area.Height(), 0)) {
  // The origin has to be set first, because the clip is given in current coordinates. Areas do not
  // nest: the destructor returns to the whole surface, not to an earlier area.
  canvas_.SetOrigin(area.left, area.top);
  canvas_.SetClip({0, 0, width_, height_});
}

LocalArea::~LocalArea() {
  canvas_.ResetClip();
  canvas_.SetOrigin(0, 0);
}

namespace {

size_t NextCodePoint(std::string_view s, size_t i) {
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// Splits one paragraph into lines no wider than width.
void WrapParagraph(Canvas& canvas, std::string_view text, int width,
                   std::vector<std::string>& lines) {
  std::string line;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find(' ', i);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(i, end - i);
    std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
    if (canvas.TextExtent(candidate).width <= width || (line.empty() && word.empty())) {
      line = std::move(candidate);
    } else {
      if (!line.empty()) lines.push_back(line);
      line.clear();
      // A word that alone is too wide is broken between characters.
      size_t k = 0;
      while (k < word.size()) {
        size_t next = NextCodePoint(word, k);
        std::string piece = line + std::string(word.substr(k, next - k));
        // A line takes at least one character, however narrow the width, or this loop would never
        // end.
        if (!line.empty() && canvas.TextExtent(piece).width > width) {
          lines.push_back(line);
          line.clear();
          continue;
        }
        line = std::move(piece);
        k = next;
      }
    }
    i = end + 1;
  }
  // Pushed even when empty, so a blank line in the text keeps its height.
  lines.push_back(line);
}

}  // namespace

void DrawWrappedText(Canvas& canvas, const Rect& r, std::string_view utf8) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t nl = utf8.find('\n', start);
    const std::string_view paragraph =
        utf8.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    WrapParagraph(canvas, paragraph, std::max(r.Width(), 1), lines);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  const int lineHeight = std::max(canvas.TextExtent("Ag").height, 1);
  int y = r.top;
  for (const std::string& line : lines) {
    if (y >= r.bottom) break;
    if (!line.empty()) canvas.DrawText(r.left, y, line);
    y += lineHeight;
  }
}

void DrawLineWithin(Canvas& canvas, int x0, int y0, int x1, int y1, int minX, int maxX) {
  if ((x0 < minX && x1 < minX) || (x0 > maxX && x1 > maxX)) return;
  if (x0 >= minX && x0 <= maxX && x1 >= minX && x1 <= maxX) {
    canvas.DrawLine(x0, y0, x1, y1);
    return;
  }
  // Not reached with x0 == x1, which the returns above cover, so the divisor is not 0. From (-100,
  // 0) to (100, 200), cutting at 0 gives t = 0.5 and row 100.
  auto yAt = [&](int x) {
    const double t = static_cast<double>(x - x0) / static_cast<double>(x1 - x0);
    return static_cast<int>(std::lround(y0 + t * (y1 - y0)));
  };
  int ax = x0, ay = y0, bx = x1, by = y1;
  if (ax < minX) { ay = yAt(minX); ax = minX; }
  if (ax > maxX) { ay = yAt(maxX); ax = maxX; }
  if (bx < minX) { by = yAt(minX); bx = minX; }
  if (bx > maxX) { by = yAt(maxX); bx = maxX; }
  canvas.DrawLine(ax, ay, bx, by);
}

}  // namespace vesk::views
