/*
 * Paints the central area from the model and from caches that hold one lowest and one highest row
 * per pixel column. Painters narrow the canvas to their rectangle with LocalArea and draw from
 * back to front, so later strokes lie on top. The waveform and multitrack painters scan samples
 * only when the view is dirty or its key differs from the cached one; otherwise they redraw from
 * the cache. The model is const here, so a dirty flag left at 1 makes each paint scan again.
 */
#include "views/central_views.h"

#include <algorithm>
#include <cmath>

#include "views/draw_helpers.h"
#include "views/geometry.h"

namespace vesk::views {

namespace {

constexpr Rgb WaveBackground{150, 150, 150};
constexpr Rgb WaveColumn{125, 255, 125};
constexpr Rgb WaveOutline{0, 128, 0};
constexpr Rgb WaveSelection{200, 200, 200};
constexpr Rgb GraphBackground{125, 40, 190};
constexpr Rgb GraphGrid{160, 60, 240};
constexpr Rgb GraphSelection{150, 0, 250};
constexpr Rgb TrackBackground{150, 150, 150};

struct TrackColours {
  Rgb fill, column, outline;
};
constexpr TrackColours TrackPalette[TrackCount] = {
    {{255, 128, 128}, {200, 64, 64}, {200, 0, 0}},
    {{128, 128, 128}, {64, 64, 128}, {0, 0, 128}},
    {{128, 255, 128}, {64, 200, 64}, {0, 200, 0}},
    {{255, 186, 128}, {255, 128, 64}, {255, 64, 0}},
    {{128, 186, 255}, {64, 128, 255}, {0, 64, 255}},
    {{255, 255, 128}, {200, 200, 64}, {200, 200, 0}},
};

Pen SolidPen(Rgb colour) { return Pen{colour, 1, PenStyle::Solid}; }
Brush SolidBrush(Rgb colour) { return Brush{colour, false}; }

// Rows far outside the window are held to 16 bits instead of wrapping round to a visible row. The
// range starts at -32766, so -32767 and -32768 never come out as a row.
int16_t ToCacheY(int64_t y) { return static_cast<int16_t>(std::clamp<int64_t>(y, -32766, 32767)); }

// Holds what decides which frames fall into a column and on which row a sample lands. Changed
// sample contents or moved clips leave the key the same, so such edits need the view's dirty flag
// to reach the screen.
CacheKey KeyFor(const ViewState& view, int graphWidth, int height, int frames) {
  return CacheKey{true, view.viewStart, view.visibleFrames, graphWidth, height, frames};
}

// Columns that carry a waveform: the graph, limited to the caches.
int CachedColumns(int graphWidth) { return std::clamp(graphWidth, 0, CacheColumns); }

void DrawCursor(Canvas& canvas, int x, int height) {
  canvas.SetPen(SolidPen(Black));
  canvas.DrawLine(x, 0, x, height);
}

// The scans below run over whole columns of a ten-minute file when the view changes; they keep
// 16 lanes of minima and maxima so the compiler can use vector instructions.
constexpr int Lanes = 16;

// Folds n samples into lo and hi.
void MinMax(const int16_t* p, int n, int& lo, int& hi) {
  // Whole blocks of 16 go through the lanes and the tail through the plain loop: 40 samples make
  // two blocks and a tail of 8. lo and hi are folded into, not reset, so the caller must seed
  // them.
  int i = 0;
  if (n >= Lanes) {
    int32_t a[Lanes], b[Lanes];
    for (int k = 0; k < Lanes; ++k) a[k] = b[k] = p[k];
    for (; i + Lanes <= n; i += Lanes) {
      for (int k = 0; k < Lanes; ++k) {
        a[k] = std::min<int32_t>(a[k], p[i + k]);
        b[k] = std::max<int32_t>(b[k], p[i + k]);
      }
    }
    for (int k = 0; k < Lanes; ++k) {
      lo = std::min<int>(lo, a[k]);
      hi = std::max<int>(hi, b[k]);
    }
  }
  for (; i < n; ++i) {
    lo = std::min<int>(lo, p[i]);
    hi = std::max<int>(hi, p[i]);
  }
}

// Folds n frames of the mono mix (left + right) / 2 into lo and hi.
void MonoMinMax(const int16_t* left, const int16_t* right, int n, int& lo, int& hi) {
  int i = 0;
  if (n >= Lanes) {
    int32_t a[Lanes], b[Lanes];
    // The sum is formed in int, so two samples of 32767 give 65534 without overflow; halving
    // rounds toward zero, so -3 becomes -1.
    for (int k = 0; k < Lanes; ++k) a[k] = b[k] = (left[k] + right[k]) / 2;
    for (; i + Lanes <= n; i += Lanes) {
      for (int k = 0; k < Lanes; ++k) {
        const int32_t mono = (left[i + k] + right[i + k]) / 2;
        a[k] = std::min(a[k], mono);
        b[k] = std::max(b[k], mono);
      }
    }
    for (int k = 0; k < Lanes; ++k) {
      lo = std::min(lo, a[k]);
      hi = std::max(hi, b[k]);
    }
  }
  for (; i < n; ++i) {
    const int mono = (left[i] + right[i]) / 2;
    lo = std::min(lo, mono);
    hi = std::max(hi, mono);
  }
}

// Min-max rows of one channel. Frames outside the sample array read as silence.
void RebuildChannel(const std::vector<int16_t>& samples, const ViewState& view,
                    const FrameScale& scale, int columns, int centre, int divisor,
                    ColumnCache& cache) {
  // When frames are at least a pixel wide, each is repeated over its columns; otherwise the spp
  // frames of a column are reduced to their extremes. divisor must not be 0.
  const int64_t size = static_cast<int64_t>(samples.size());
  const int16_t* data = samples.data();
  auto sampleAt = [&](int64_t f) -> int { return f >= 0 && f < size ? data[f] : 0; };
  if (scale.Steps()) {
    for (int x = 0; x < columns; ++x) {
      const int64_t frame = static_cast<int64_t>(view.viewStart) + x / scale.pixelsPerFrame;
      const int y = centre - sampleAt(frame) / divisor;
      cache.yMin[x] = cache.yMax[x] = ToCacheY(y);
    }
  } else {
    const int spp = scale.spp;
    int64_t f = view.viewStart;
    for (int x = 0; x < columns; ++x) {
      // lo starts from the column's own first sample: starting at 0 would stretch a column of
      // purely positive samples down to the centre line.
      int lo = sampleAt(f);
      int hi = -32767;
      // The fast scan reads the array directly, so it needs the whole column inside it. With 1000
      // samples, spp 300 and f at 900, the slow loop reads 100 samples and 200 zeros instead.
      if (f >= 0 && f + spp <= size) {
        MinMax(data + f, spp, lo, hi);
      } else {
        for (int k = 0; k < spp; ++k) {
          const int v = sampleAt(f + k);
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
      }
      f += spp;
      // y grows downwards, so yMin, from the lowest sample, is never the smaller row number of the
      // two.
      cache.yMin[x] = ToCacheY(centre - lo / divisor);
      cache.yMax[x] = ToCacheY(centre - hi / divisor);
    }
  }
  // The outline of the last column joins to the entry after it: repeat the last column there,
  // so it ends flat instead of running to a stale row.
  if (columns > 0) {
    // This writes one entry past the waveform, so the cache arrays need at least CacheColumns + 1
    // entries.
    cache.yMin[columns] = cache.yMin[columns - 1];
    cache.yMax[columns] = cache.yMax[columns - 1];
  }
}

void PaintRuler(Canvas& canvas, const Rect& area, const ViewState& view,
                const RulerLayout& layout) {
  LocalArea local(canvas, area);
  FillPanelBackground(canvas, {0, 0, local.Width(), local.Height()});
  const int half = layout.labelSpacing / 2;
  canvas.SetPen(SolidPen(Black));
  // This is the half-way tick before the first label; the loop draws only those that follow a
  // label. A negative value means there is none.
  if (layout.leadingMinorX >= 0) canvas.DrawLine(layout.leadingMinorX, 0, layout.leadingMinorX, 8);
  canvas.SetFont(Font{10, 400, "Arial", true, false});
  canvas.SetTextColour(Black);
  canvas.SetTextBackground(FromColorRef(view.rulerBackground));
  for (const RulerTick& tick : layout.ticks) {
    if (tick.x - 5 > local.Width()) break;
    canvas.DrawText(tick.x - 5, 10, tick.label);
    // Drawn after the label: opaque text fills its box from row 10 down, which would cover the
    // lower part of a tick drawn earlier.
    canvas.DrawLine(tick.x, 0, tick.x, 15);
    canvas.DrawLine(tick.x + half, 0, tick.x + half, 8);
  }
}

}  // namespace

void FillPanelBackground(Canvas& canvas, const Rect& area) { canvas.FillRect(area, PanelGrey); }

void PaintTimeRuler(Canvas& canvas, const Rect& area, const ViewState& view, int graphWidth) {
  PaintRuler(canvas, area, view, LayoutRuler(view, graphWidth));
}

void PaintTimeRulers(Canvas& canvas, const Rect& upper, const Rect& lower, const ViewState& view,
                     int graphWidth) {
  // Both rulers show the same ticks: laid out once.
  const RulerLayout layout = LayoutRuler(view, graphWidth);
  PaintRuler(canvas, upper, view, layout);
  PaintRuler(canvas, lower, view, layout);
}

void RebuildWaveformCache(const AudioFile& file, const ViewState& view, int graphWidth,
                          int height, WaveformCache& cache) {
  const FrameScale scale = MakeFrameScale(view.visibleFrames, graphWidth);
  int columns = CachedColumns(graphWidth);
  // Only whole pixels per frame are used, so the frames may end before the graph does: 300 frames
  // in 1000 pixels take 3 pixels each and fill 900 columns.
  if (scale.Steps()) {
    columns = static_cast<int>(std::min<int64_t>(
        columns, static_cast<int64_t>(std::max(view.visibleFrames, 0)) * scale.pixelsPerFrame));
  }
  // A pane is half the window, with its centre line a quarter of the window from its top. For a
  // height of 400, q is 100 and divisor 327, so a sample of 32767 reaches 100 rows above the
  // centre.
  const int q = height / 4;
  const int divisor = 32767 / std::max(q, 1);
  RebuildChannel(file.left, view, scale, columns, q, divisor, cache.left);
  RebuildChannel(file.right, view, scale, columns, 3 * height / 4, divisor, cache.right);
  cache.columns = columns;
  cache.key = KeyFor(view, graphWidth, height, file.frames);
}

void PaintWaveform(Canvas& canvas, const Rect& area, const AppState& app, int slot,
                   WaveformCache& cache) {
  LocalArea local(canvas, area);
  const int w = local.Width(), h = local.Height();
  const ViewState& view = app.views[std::clamp(slot, 0, SlotCount - 1)];
  const FrameScale scale = MakeFrameScale(view.visibleFrames, app.graphWidth);

  canvas.SetPen(SolidPen(Black));
  canvas.SetBrush(SolidBrush(WaveBackground));
  canvas.DrawRectangle({0, 0, w, h / 2});
  canvas.DrawRectangle({0, h / 2, w, h});

  if (view.selecting == 1) {
    const int xs = FrameToX(scale, view.viewStart, view.anchor);
    const int xe = FrameToX(scale, view.viewStart, view.selectionEnd);
    canvas.SetBrush(SolidBrush(WaveSelection));
    canvas.DrawRectangle({xs, 0, xe, h});
    // The first rectangle left a black frame. Repainting rows 1 to h - 2 with the pen in the
    // selection's colour wipes its left and right sides, so black stays on the top and bottom rows
    // only.
    canvas.SetPen(SolidPen(WaveSelection));
    canvas.DrawRectangle({xs, 1, xe, h - 1});
    // Puts back the black border rows h / 2 - 1 and h / 2 between the panes, which the selection
    // has just covered.
    canvas.SetPen(SolidPen(Black));
    canvas.DrawRectangle({xs, h / 2 - 1, xe, h / 2 + 1});
  }

  if (slot < 0 || slot >= FileSlotCount) return;
  const AudioFile& file = app.files[slot];
  if (file.occupied != 1 || file.frames <= 0) return;

  // A moved cursor or selection is not in the key, so repainting for it reuses the columns and
  // reads no samples.
  if (view.dirty == 1 || cache.key != KeyFor(view, app.graphWidth, h, file.frames)) {
    RebuildWaveformCache(file, view, app.graphWidth, h, cache);
  }

  const Pen columnPen = SolidPen(WaveColumn);
  const Pen outlinePen = SolidPen(WaveOutline);
  for (int x = 0; x < cache.columns; ++x) {
    for (const ColumnCache* ch : {&cache.left, &cache.right}) {
      canvas.SetPen(columnPen);
      // A column whose minimum and maximum share a row draws nothing here, as the end point is
      // left out; the outline below still marks it. The outline reads entry x + 1, which for the
      // last x is the repeated column.
      canvas.DrawLine(x, ch->yMin[x], x, ch->yMax[x]);
      canvas.SetPen(outlinePen);
      canvas.DrawLine(x, ch->yMin[x], x + 1, ch->yMin[x + 1]);
      canvas.DrawLine(x, ch->yMax[x], x + 1, ch->yMax[x + 1]);
    }
  }
  DrawCursor(canvas, FrameToX(scale, view.viewStart, view.cursor), h);
}

void PaintLocationGraph(Canvas& canvas, const Rect& area, const AppState& app, int slot) {
  LocalArea local(canvas, area);
  const int w = local.Width(), h = local.Height();
  const ViewState& view = app.views[std::clamp(slot, 0, SlotCount - 1)];
  const FrameScale scale = MakeFrameScale(view.visibleFrames, app.graphWidth);

  canvas.SetPen(SolidPen(Black));
  canvas.SetBrush(SolidBrush(GraphBackground));
  canvas.DrawRectangle({0, 0, w, h});
  if (view.selecting == 1) {
    const int xs = FrameToX(scale, view.viewStart, view.anchor);
    const int xe = FrameToX(scale, view.viewStart, view.selectionEnd);
    canvas.SetBrush(SolidBrush(GraphSelection));
    canvas.DrawRectangle({xs, 0, xe, h});
    canvas.SetPen(SolidPen(GraphSelection));
    canvas.DrawRectangle({xs, 1, xe, h - 1});
  }
  canvas.SetPen(SolidPen(Black));
  // The centre line spans the graph, however wide (it used to stop at 4000 pixels).
  canvas.DrawLine(0, h / 2, std::max(4000, w), h / 2);
  canvas.SetPen(SolidPen(GraphGrid));
  // Multiplying before dividing keeps rounding from adding up: for h = 300 the lines lie at 37,
  // 75, 112 and so on. The eighth falls on row h, just below the window.
  for (int k = 1; k <= 8; ++k) canvas.DrawLine(0, k * h / 8, app.graphWidth, k * h / 8);

  if (slot < 0 || slot >= FileSlotCount) return;
  const AudioFile& file = app.files[slot];
  if (file.occupied != 1) return;
  const CurveSet& points = file.location.points;

  const int64_t viewEnd = static_cast<int64_t>(view.viewStart) + view.visibleFrames;
  const int minX = -16, maxX = w + 16;  // markers reach 7 pixels beyond their point
  for (int param : CurveDrawOrder(app.editMode)) {
    const int c = ParamIndex(param);
    // The count and the two arrays may disagree; the smallest wins, so neither array is read past
    // its end, and a negative count draws nothing.
    const size_t n = std::min({static_cast<size_t>(std::max(points.count[c], 0)),
                               points.times[c].size(), points.values[c].size()});
    const Rgb colour = CurveColour(app.editMode, param);
    canvas.SetPen(SolidPen(colour));
    canvas.SetBrush(SolidBrush(colour));
    const std::vector<int32_t>& t = points.times[c];
    const std::vector<double>& v = points.values[c];
    for (size_t i = 0; i < n; ++i) {
      // Times must ascend. With the view ending at 1000 and points at 900, 1100 and 1300, the line
      // from 900 to 1100 is drawn, 1100 is still visited because its marker may reach into the
      // window, and 1300 ends the curve.
      if (i > 0 && t[i] > viewEnd && t[i - 1] > viewEnd) break;
      const int x = FrameToX(scale, view.viewStart, t[i]);
      const double y = GraphValueToY(v[i], h);
      const int yi = static_cast<int>(y);
      const bool last = i + 1 == n;
      if (!last) {
        const int x1 = FrameToX(scale, view.viewStart, t[i + 1]);
        const int y1 = static_cast<int>(GraphValueToY(v[i + 1], h));
        DrawLineWithin(canvas, x, yi, x1, y1, minX, maxX);
      }
      // Comes after the line: a segment can cross the window although the point it starts from is
      // off screen.
      if (x < minX || x > maxX) continue;
      canvas.SetPixel(x, yi, colour);
      canvas.DrawRectangle(PointMarker(x, y, last));
    }
  }
  DrawCursor(canvas, FrameToX(scale, view.viewStart, view.cursor), h);
}

namespace {

// Frames per column of the multitrack; a view narrower than the graph shows one frame per
// column (the timeline is an hour long, so this only guards the division).
int MultitrackSpp(const ViewState& view, int graphWidth) {
  return std::max(view.visibleFrames / std::max(graphWidth, 1), 1);
}

void RebuildTrack(const AppState& app, const Track& track, const ViewState& view, int spp,
                  int columns, int q, int divisor, TrackCache& cache) {
  // Gaps between clips, and columns a shortened clip no longer reaches, must read as NoColumn. The
  // loop then writes the clips in order, so where two overlap the later one owns the column.
  std::fill(cache.columns.yMin.begin(), cache.columns.yMin.end(), NoColumn);
  std::fill(cache.columns.yMax.begin(), cache.columns.yMax.end(), NoColumn);
  std::fill(cache.clip.begin(), cache.clip.end(), NoColumn);
  const int clips = std::clamp(track.clipCount, 0, MaxClips);
  for (int j = 0; j < clips; ++j) {
    const int64_t start = track.start[j];
    if (start + track.length[j] < view.viewStart) continue;
    int64_t b, d;
    if (view.viewStart < start) {
      b = (start - view.viewStart) / spp;
      if (b > app.graphWidth) break;  // later clips start further right
      d = track.inPoint[j];
    } else {
      b = 0;
      // The part hidden left of the view is skipped in the source as well: a clip at 1000 with
      // inPoint 200, seen from 5000, starts reading at 4200.
      d = static_cast<int64_t>(track.inPoint[j]) + (view.viewStart - start);
    }
    d = std::max<int64_t>(d, 0);
    // This moves on even from an exact multiple: with spp 100 both 4200 and 4250 become 4300. With
    // fixed boundaries a scroll groups the same frames together, so the peaks keep their shape.
    d += spp - d % spp;  // columns are aligned to whole multiples of spp of the source

    const int source = track.slot[j];
    if (source < 0 || source >= FileSlotCount) continue;
    const AudioFile& file = app.files[source];
    if (file.occupied != 1) continue;
    // Reading stops at the clip's end or that of the shorter channel, whichever comes first; the
    // columns after that stay NoColumn.
    const int64_t end = std::min<int64_t>({track.outPoint[j],
                                           static_cast<int64_t>(file.left.size()),
                                           static_cast<int64_t>(file.right.size())});
    const int16_t* left = file.left.data();
    const int16_t* right = file.right.data();
    for (int64_t col = b; col < columns && d < end; ++col) {
      int lo = (left[d] + right[d]) / 2;
      int hi = -32767;
      const int n = static_cast<int>(std::min<int64_t>(spp, end - d));
      MonoMinMax(left + d, right + d, n, lo, hi);
      d += n;
      // Rows are relative to the top of the track's own row; PaintMultitrack adds the offset.
      cache.columns.yMin[col] = ToCacheY(q - lo / divisor);
      cache.columns.yMax[col] = ToCacheY(q - hi / divisor);
      cache.clip[col] = static_cast<int16_t>(j);
    }
  }
}

}  // namespace

void RebuildMultitrackCache(const AppState& app, int height, MultitrackCache& cache) {
  const ViewState& view = app.views[MultitrackSlot];
  const int spp = MultitrackSpp(view, app.graphWidth);
  // q is half the height of one row: for 600 it is 50, and divisor 655 lets a full-scale mix swing
  // 50 rows either way.
  const int q = height / 12;
  const int divisor = 32767 / std::max(q, 1);
  const int columns = CachedColumns(app.graphWidth);
  // Every track is reset, also one whose last clip was just removed.
  for (int t = 0; t < TrackCount; ++t) {
    RebuildTrack(app, app.multitrack.tracks[t], view, spp, columns, q, divisor, cache.tracks[t]);
  }
  // No single file stands behind this cache, so the frame count in the key is 0; PaintMultitrack
  // has to compare with the same 0 or it would rebuild each time.
  cache.key = KeyFor(view, app.graphWidth, height, 0);
}

void PaintMultitrack(Canvas& canvas, const Rect& area, const AppState& app,
                     MultitrackCache& cache) {
  LocalArea local(canvas, area);
  const int w = local.Width(), h = local.Height();
  const ViewState& view = app.views[MultitrackSlot];

  canvas.SetPen(SolidPen(Black));
  canvas.SetBrush(SolidBrush(TrackBackground));
  // Dividing last makes the rows meet without gaps: a height of 100 gives edges at 0, 16, 33, 50,
  // 66, 83 and 100. The literal 6 has to match TrackCount.
  for (int r = 0; r < TrackCount; ++r) canvas.DrawRectangle({0, r * h / 6, w, (r + 1) * h / 6});

  if (view.dirty == 1 || cache.key != KeyFor(view, app.graphWidth, h, 0)) {
    RebuildMultitrackCache(app, h, cache);
  }

  const int last = CachedColumns(app.graphWidth);  // inclusive: the entry after the last column
  for (int r = 0; r < TrackCount; ++r) {
    const TrackColours& colours = TrackPalette[r];
    const TrackCache& tc = cache.tracks[r];
    const int top = r * h / 6, bottom = (r + 1) * h / 6;
    const Pen columnPen = SolidPen(colours.column);
    const Pen outlinePen = SolidPen(colours.outline);
    int tracked = NoColumn;
    for (int x = 0; x <= last; ++x) {
      const int clip = tc.clip[x];
      if (clip == NoColumn) continue;
      const int16_t* yMin = tc.columns.yMin.data();
      const int16_t* yMax = tc.columns.yMax.data();
      if (clip == tracked) {
        canvas.SetPen(columnPen);
        canvas.DrawLine(x, top + yMin[x], x, top + yMax[x]);
        if (x > 0 && yMin[x - 1] > 0) {
          canvas.SetPen(outlinePen);
          canvas.DrawLine(x - 1, top + yMin[x - 1], x, top + yMin[x]);
          canvas.DrawLine(x - 1, top + yMax[x - 1], x, top + yMax[x]);
        }
      } else {
        // A clip starts here: its run gets the fill and white edges, its first column no
        // waveform.
        tracked = clip;
        int end = x;
        while (end + 1 <= last && tc.clip[end + 1] == clip) ++end;
        // Must come before the run's waveform, which it would cover. A run of columns 100 to 199
        // is filled up to column 200, where the right edge goes; a clip that follows directly
        // paints its own left edge over it.
        canvas.FillRect({x, top, std::min(end + 2, app.graphWidth), bottom}, colours.fill);
        canvas.SetPen(SolidPen(White));
        canvas.DrawLine(x, top, x, bottom);
        const int right = std::min(end + 1, app.graphWidth);
        canvas.DrawLine(right, top, right, bottom);
      }
    }
  }
  const int spp = MultitrackSpp(view, app.graphWidth);
  const int64_t cx = (static_cast<int64_t>(view.cursor) - view.viewStart) / spp;
  // Clamping to one column outside either side keeps an off-screen cursor off screen and its
  // position within int.
  DrawCursor(canvas, static_cast<int>(std::clamp<int64_t>(cx, -1, w + 1)), h);
  // Column 0 is the rows' black border already, so a cursor there shows nothing; the left
  // edge of a clip that starts there does (a clip placed at the start, the cursor with it).
  if (cx == 0) {
    canvas.SetPen(SolidPen(White));
    for (int r = 0; r < TrackCount; ++r)
      if (cache.tracks[r].clip[0] != NoColumn) canvas.DrawLine(0, r * h / 6, 0, (r + 1) * h / 6);
  }
}

}  // namespace vesk::views
