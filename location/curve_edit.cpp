/*
 * Edits the breakpoints of one parameter's curve: placing, moving, deleting, copying, cutting and
 * pasting. Times and values sit in parallel vectors that are larger than the curve, with count
 * giving the part in use; the searches rely on ascending times. Requests name a breakpoint by
 * index or, when negative, have it found from the cursor or the mouse. CutRange and PasteRange
 * build on these single edits and also record history and resample, whereas PlacePoint,
 * SetValueFromMouse and DeletePoint leave both to their caller. The commands at the end apply the
 * range operations to the current file.
 */
#include "location/curve_edit.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "location/conversion.h"
#include "location/history.h"
#include "location/resample.h"

namespace vesk {
namespace {

bool ValidParam(int param) { return param >= Azimuth && param <= Rate3D; }

// Index of the first breakpoint whose time is greater than t.
int FirstAfter(const CurveSet& points, int p, int64_t t) {
  // Only the first count entries are searched, as what lies behind them is left over. With times
  // 0, 100, 200, a t of 100 gives index 2.
  const auto begin = points.times[p].begin();
  return static_cast<int>(std::upper_bound(begin, begin + points.count[p], t) - begin);
}

// Index of the first breakpoint from `from` on whose time is at or after t (count if none).
int FirstAtOrAfter(const CurveSet& points, int p, int from, int64_t t) {
  int i = from;
  while (i < points.count[p] && points.times[p][i] < t) ++i;
  return i;
}

// Inserting never grows the vectors, so the shorter of the two limits the curve, as does
// MaxPoints.
int Capacity(const CurveSet& points, int p) {
  return static_cast<int>(std::min<size_t>(
      {points.times[p].size(), points.values[p].size(), static_cast<size_t>(MaxPoints)}));
}

void InsertAt(CurveSet& points, int p, int index, int32_t time, double value) {
  auto& t = points.times[p];
  auto& v = points.values[p];
  const int count = points.count[p];
  // Copies from the back because source and target overlap. It writes at index count, so the
  // caller must have checked that count is below Capacity.
  std::copy_backward(t.begin() + index, t.begin() + count, t.begin() + count + 1);
  std::copy_backward(v.begin() + index, v.begin() + count, v.begin() + count + 1);
  t[index] = time;
  v[index] = value;
  ++points.count[p];
}

void RemoveAt(CurveSet& points, int p, int index) {
  auto& t = points.times[p];
  auto& v = points.values[p];
  const int count = points.count[p];
  std::copy(t.begin() + index + 1, t.begin() + count, t.begin() + index);
  std::copy(v.begin() + index + 1, v.begin() + count, v.begin() + index);
  --points.count[p];
}

// The time a mouse-mode request points at, kept on the curve.
int64_t MouseTime(const CurveSet& points, int p, const ViewState& view, int graphWidth) {
  // Worked out in 64 bits, so that a wide view cannot overflow before the clamp to the last
  // breakpoint's time.
  const int64_t t =
      int64_t{view.viewStart} + int64_t{FramesPerPixel(view, graphWidth)} * view.lastMouseX;
  return std::clamp<int64_t>(t, 0, points.times[p][points.count[p] - 1]);
}

// The breakpoint hit at time t (the earlier one when both neighbours are within the
// tolerance), or -1. j is the first breakpoint after t.
int HitAt(const CurveSet& points, int p, int64_t t, int j, double tolerance) {
  // With a tolerance of 250 and breakpoints at 1,000 and 1,400, t = 1,240 hits the earlier one
  // although the later is nearer; t = 1,300 hits the later. At or past the last time the last
  // breakpoint is hit whatever the tolerance.
  const auto& times = points.times[p];
  if (j >= points.count[p]) return points.count[p] - 1;  // at or past the end
  if (j > 0 && t - times[j - 1] <= tolerance) return j - 1;
  if (times[j] - t <= tolerance) return j;
  return -1;
}

bool EditableSlot(const AppState& app) {
  const int slot = app.currentSlot;
  return slot >= 0 && slot < FileSlotCount && app.files[slot].occupied == 1 &&
         CurveUsable(app.files[slot].location.points, app.editMode);
}

}  // namespace

int FramesPerPixel(const ViewState& view, int graphWidth) {
  // Never 0: a missing width or a view with fewer frames than pixels counts as one frame per
  // pixel.
  const int fpp = graphWidth > 0 ? view.visibleFrames / graphWidth : 0;
  return std::max(fpp, 1);
}

bool CurveUsable(const CurveSet& points, int param) {
  if (!ValidParam(param)) return false;
  const int p = ParamIndex(param);
  // Two breakpoints are the least a curve has, its fixed ends. The functions below rely on this
  // check when they read times[count - 1] or count back from the end.
  return points.count[p] >= 2 && points.count[p] <= Capacity(points, p);
}

PointEdit PlacePoint(int param, CurveSet& points, int clientHeight, const ViewState& view,
                     int graphWidth, const PointEdit& request) {
  // Index -1 is the answer for a request that changed nothing.
  PointEdit result{-1, -1, 0, 0};
  if (!CurveUsable(points, param)) return result;
  const int p = ParamIndex(param);
  auto& times = points.times[p];
  auto& values = points.values[p];
  const int count = points.count[p];

  if (request.index >= 0) {
    if (request.kind == DirectInsert) {
      // Only inner positions: the first and last points stay where they are.
      if (request.index < 1 || request.index > count - 1 || count >= Capacity(points, p))
        return result;
      InsertAt(points, p, request.index, request.time, request.value);
      return PointEdit{request.index, request.kind, 0, 0};
    }
    if (request.index >= count) return result;
    // The old value and time are read before they are overwritten, so the caller gets back what
    // the breakpoint held. The value is cut to a whole number.
    result = PointEdit{request.index, request.kind, std::trunc(values[request.index]),
                       times[request.index]};
    times[request.index] = request.time;
    values[request.index] = request.value;
    return result;
  }

  int64_t t = 0;
  if (request.index == CursorRequest) {
    // A cursor at the very end of the file is taken one frame back: with 48,000 frames, cursor
    // 48,000 becomes 47,999.
    t = view.cursor == view.totalFrames ? int64_t{view.cursor} - 1 : view.cursor;
    t = std::clamp<int64_t>(t, 0, times[count - 1]);
  } else {
    t = MouseTime(points, p, view, graphWidth);
  }
  // Two and a half pixels expressed in frames: 500 at 200 frames per pixel.
  const double tolerance = 2.5 * FramesPerPixel(view, graphWidth);
  const int j = FirstAfter(points, p, t);
  int index = HitAt(points, p, t, j, tolerance);
  if (index >= 0) {
    // A hit keeps the breakpoint's time and changes only its value further down; the result
    // carries the old value.
    result = PointEdit{index, EditChanged, values[index], times[index]};
  } else {
    if (count >= Capacity(points, p)) return result;  // full: the curve stays as it is
    // j is the first breakpoint after t, so inserting there keeps the times ascending. No hit also
    // means that no neighbour has the same time.
    index = j;
    InsertAt(points, p, index, static_cast<int32_t>(t), 0);
    result = PointEdit{index, EditInserted, 0, static_cast<int32_t>(t)};
  }

  if (request.index == CursorRequest) {
    // For a cursor request lastMouseY carries a parameter value, not a pixel row, hence the
    // different conversion. CursorBottomEdge is the exception and stands for the bottom of the
    // graph.
    values[index] = view.lastMouseY == CursorBottomEdge
                        ? GraphMax
                        : ParamToGraph(param, static_cast<float>(view.lastMouseY));
  } else {
    values[index] = GraphFromMouse(view.lastMouseY, clientHeight);
  }
  return result;
}

PointEdit SetValueFromMouse(int param, CurveSet& points, int clientHeight, const ViewState& view,
                            int index) {
  if (!CurveUsable(points, param) || index < 0 || index >= points.count[ParamIndex(param)])
    return PointEdit{-1, 0, 0, 0};
  const double value = GraphFromMouse(view.lastMouseY, clientHeight);
  points.values[ParamIndex(param)][index] = value;
  // Here the result holds the new value, unlike the one from PlacePoint, which holds the old.
  return PointEdit{index, EditChanged, value, points.times[ParamIndex(param)][index]};
}

PointEdit DeletePoint(int param, CurveSet& points, const ViewState& view, int graphWidth,
                      const PointEdit& request) {
  if (!CurveUsable(points, param)) return PointEdit{};
  const int p = ParamIndex(param);
  const int count = points.count[p];
  int index = request.index;
  if (index < 0) {
    const int64_t t = MouseTime(points, p, view, graphWidth);
    index = HitAt(points, p, t, FirstAfter(points, p, t), 2.5 * FramesPerPixel(view, graphWidth));
  }
  // The first and last breakpoints cannot be deleted. A real deletion therefore never has index 0,
  // which is how CutRange recognises a refusal.
  if (index <= 0 || index >= count - 1) return PointEdit{};
  const PointEdit result{index, EditDeleted, points.values[p][index], points.times[p][index]};
  RemoveAt(points, p, index);
  return result;
}

int CopyRange(int param, const CurveSet& points, CurveSet& clipboard, const ViewState& view) {
  if (!CurveUsable(points, param)) return 0;
  const int p = ParamIndex(param);
  auto& ct = clipboard.times[p];
  auto& cv = clipboard.values[p];
  // Grown to MaxPoints up front, which is enough for any usable curve, so the loop can write by
  // index.
  if (ct.size() < static_cast<size_t>(MaxPoints)) ct.resize(MaxPoints);
  if (cv.size() < static_cast<size_t>(MaxPoints)) cv.resize(MaxPoints);
  int n = 0;
  // Starts at 1, so the first breakpoint is never copied; the last one is when it lies in the
  // range.
  for (int i = 1; i < points.count[p]; ++i) {
    const int32_t t = points.times[p][i];
    if (t < view.anchor || t > view.selectionEnd) continue;
    // Times are kept relative to the anchor: with the anchor at 1,000, a breakpoint at 1,500 is
    // stored as 500 and pasted at cursor 8,000 lands on 8,500.
    ct[n] = t - view.anchor;
    cv[n] = points.values[p][i];
    ++n;
  }
  // Set even when nothing was in the range, so an empty copy discards what the clipboard held for
  // this parameter.
  clipboard.count[p] = n;
  return n;
}

int CutRange(int param, CurveSet& points, CurveSet& blocks, CurveSet& clipboard,
             EditHistory& history, const ViewState& view) {
  // Has to come before the deletions. It may copy one breakpoint more than is removed, since the
  // curve's last one is copied but stays.
  CopyRange(param, points, clipboard, view);
  if (!CurveUsable(points, param)) return 0;
  const int p = ParamIndex(param);
  EditHistory::Ring& ring = history.rings[p];
  DropRedo(ring);
  int removed = 0;
  const int i = FirstAtOrAfter(points, p, 1, view.anchor);
  int last = i;
  while (last < points.count[p] - 1 && points.times[p][last] <= view.selectionEnd) ++last;
  // A cut of more breakpoints than the ring holds would overwrite its own first entries (and
  // every edit before it): it is kept as one entry of the whole curve instead.
  const bool whole = last - i >= HistoryDepth;
  const CurvePoints before = whole ? TakeCurve(points, param) : CurvePoints{};
  // i stays fixed, because each deletion moves the next breakpoint into its place: three in a row
  // from index 3 are all deleted at 3.
  while (i < points.count[p] - 1 && points.times[p][i] <= view.selectionEnd) {
    const PointEdit r = DeletePoint(param, points, view, 0, PointEdit{i, 0, 0, 0});
    if (r.index == 0) break;
    // The entry keeps the deleted value and time, which are no longer in the curve by now.
    if (!whole) RecordEdit(ring, HistoryEntry{i, EditDeleted, r.value, r.time, 1, 0, 0});
    ResampleAround(i, param, points, blocks);
    ++removed;
  }
  if (whole) RecordCurveChange(ring, before, points, param);
  return removed;
}

int PasteRange(int param, const CurveSet& clipboard, CurveSet& points, CurveSet& blocks,
               ViewState& view, EditHistory& history) {
  if (!CurveUsable(points, param)) return 0;
  const int p = ParamIndex(param);
  EditHistory::Ring& ring = history.rings[p];
  DropRedo(ring);
  auto& times = points.times[p];
  const int clipCount = std::min<int>(
      {clipboard.count[p], static_cast<int>(clipboard.times[p].size()),
       static_cast<int>(clipboard.values[p].size())});

  // The entries that land inside the curve: after its first breakpoint, before its last one
  // and before the end of the file, in ascending time.
  const int32_t first = times[0];
  const int32_t end = times[points.count[p] - 1];
  std::vector<std::pair<int32_t, double>> landing;
  for (int k = 0; k < clipCount; ++k) {
    const int64_t t = int64_t{view.cursor} + clipboard.times[p][k];
    // Leaving the loop is enough because copied times ascend. On a curve ending at 10,000 with the
    // cursor at 8,000, offsets 0, 500 and 2,500 land at 8,000 and 8,500, and the third ends the
    // search.
    if (t >= view.totalFrames || t >= end) break;
    if (t <= first || (!landing.empty() && t <= landing.back().first)) continue;
    landing.emplace_back(static_cast<int32_t>(t), clipboard.values[p][k]);
  }

  int pasted = 0;
  // If nothing lands, this makes the selection collapse onto the cursor.
  int32_t lastPasted = view.cursor;
  if (!landing.empty()) {
    // Taken before the first deletion, so that the whole paste becomes a single history entry.
    const CurvePoints before = TakeCurve(points, param);
    // The pasted stretch replaces what lies within it, and nothing outside it.
    const int32_t from = landing.front().first;
    const int32_t to = landing.back().first;
    int j = FirstAtOrAfter(points, p, 1, from);
    // Deleting moves the rest down, so j stays on the first breakpoint not yet looked at and is
    // afterwards the place for the first insertion.
    while (j < points.count[p] - 1 && times[j] <= to)
      DeletePoint(param, points, view, 0, PointEdit{j, 0, 0, 0});
    for (const auto& [t, value] : landing) {
      const PointEdit r =
          PlacePoint(param, points, 0, view, 0, PointEdit{j, DirectInsert, value, t});
      if (r.index < 0) break;  // the curve is full
      lastPasted = t;
      ++pasted;
      ++j;
    }
    // j now points at the breakpoint after the pasted ones. Resampling waits until all are in
    // place and includes a neighbour on each side: pasted at 4 to 6, it covers 3 to 7.
    const int last = std::min(j, points.count[p] - 1);
    for (int i = std::max(0, FirstAtOrAfter(points, p, 1, from) - 1); i <= last; ++i)
      ResampleAround(i, param, points, blocks);
    RecordCurveChange(ring, before, points, param);
  }
  // The pasted stretch becomes the selection, so a cut or copy straight afterwards works on it.
  view.anchor = view.cursor;
  view.anchorBytes = view.cursor * BytesPerFrame;
  view.selectionEnd = lastPasted;
  view.selectionEndBytes = lastPasted * BytesPerFrame;
  return pasted;
}

// Returns -1 when there is no editable curve, as distinct from 0 for an empty range.
int CopyCommand(AppState& app) {
  if (!EditableSlot(app)) return -1;
  AudioFile& f = app.files[app.currentSlot];
  return CopyRange(app.editMode, f.location.points, f.clipboard, app.views[app.currentSlot]);
}

int CutCommand(AppState& app) {
  if (!EditableSlot(app)) return -1;
  AudioFile& f = app.files[app.currentSlot];
  // Cleared even when the cut turns out to remove nothing.
  app.locationSaved = 0;
  const int n = CutRange(app.editMode, f.location.points, f.location.blocks, f.clipboard,
                         f.history, app.views[app.currentSlot]);
  // Comes after the cut, which has changed the history ring.
  UpdateHistoryState(app);
  return n;
}

int PasteCommand(AppState& app) {
  if (!EditableSlot(app)) return -1;
  AudioFile& f = app.files[app.currentSlot];
  app.locationSaved = 0;
  // The clipboard belongs to the file and is indexed by parameter, so a paste takes only what was
  // copied from the same file and parameter.
  const int n = PasteRange(app.editMode, f.clipboard, f.location.points, f.location.blocks,
                           app.views[app.currentSlot], f.history);
  UpdateHistoryState(app);
  return n;
}

}  // namespace vesk
