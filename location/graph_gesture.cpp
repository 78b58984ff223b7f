/*
 * Turns presses, drags, releases and right-clicks into edits of one parameter curve, keeping its
 * history ring and resampled blocks in step. A press places or hits a breakpoint, stores it in
 * selectedPoint and records an entry; moves change that breakpoint's value and the same entry; the
 * release resamples and may add an azimuth companion. The steps are tied together by mouseDown,
 * selectedPoint and the entry at ring.pos. A right-click does its whole edit in one call.
 */
#include "location/graph_gesture.h"

#include <algorithm>

#include "location/conversion.h"
#include "location/curve_edit.h"
#include "location/history.h"
#include "location/resample.h"

namespace vesk {
namespace {

// The slot whose editMode curve the graph edits, or -1.
int GraphSlot(const AppState& app) {
  const int slot = app.currentSlot;
  if (slot < 0 || slot >= FileSlotCount || app.files[slot].occupied != 1) return -1;
  if (!CurveUsable(app.files[slot].location.points, app.editMode)) return -1;
  return slot;
}

// The selected breakpoint of the slot, or -1 when it is no breakpoint of the curve.
int Selected(const AppState& app, int slot) {
  // The selection is kept as a bare index, so it is checked against the current count before each
  // use.
  const int i = app.selectedPoint[slot];
  const int count = app.files[slot].location.points.count[ParamIndex(app.editMode)];
  return i >= 0 && i < count ? i : -1;
}

// The newest entry of the ring when it is the one the press recorded for breakpoint i.
bool PressEntry(const EditHistory::Ring& ring, int i) {
  // After an undo pos no longer equals top, and entries of a cut are linked; neither may be
  // rewritten by a drag.
  return ring.state[ring.pos] == EntryDone && ring.pos == ring.top && ring.index[ring.pos] == i &&
         (ring.kind[ring.pos] == EditInserted || ring.kind[ring.pos] == EditChanged) &&
         ring.linked[ring.pos] == 0;
}

}  // namespace

int GraphPress(AppState& app, int x, int y, int clientWidth, int clientHeight) {
  const int slot = GraphSlot(app);
  if (slot < 0) return 0;
  app.mouseDown = 1;
  ViewState& view = app.views[slot];
  PointEdit request{MouseRequest, 0, 0, 0};
  // The flag works once: it is cleared here so that the next press follows the mouse again.
  if (app.insertAtCursor == 1) {
    app.insertAtCursor = 0;
    request.index = CursorRequest;  // lastMouseX and lastMouseY as the dialog left them
  } else {
    if (x < 2) x = 2;
    // Presses near the borders snap outward. With a height of 400, y 394 becomes 396, which stands
    // for 9,900 and so reaches the 9,750 limit.
    if (x > clientWidth - 5) x = clientWidth;
    if (y < 5) y = 5;
    if (y > clientHeight - 7) y = clientHeight - 4;
    view.lastMouseX = x;
    view.lastMouseY = y;
  }
  const int param = app.editMode;
  CurveSet& points = app.files[slot].location.points;
  const PointEdit r = PlacePoint(param, points, clientHeight, view, app.graphWidth, request);
  // Stored even when it is -1, so that the moves and the release after a refused press find no
  // breakpoint to change.
  app.selectedPoint[slot] = r.index;
  if (r.index < 0) return 0;  // a full curve takes no new point
  const int p = ParamIndex(param);
  // r holds what the breakpoint was before, so the new value is read back from the curve. Both
  // times are r.time, because a drag changes only the value.
  RecordEdit(app.files[slot].history.rings[p],
             HistoryEntry{r.index, r.kind, r.value, r.time, 0, points.values[p][r.index], r.time});
  UpdateHistoryState(app);
  return 1;
}

int GraphMove(AppState& app, int x, int y, int clientWidth, int clientHeight) {
  (void)clientWidth;
  if (app.mouseDown != 1) return 0;
  const int slot = GraphSlot(app);
  if (slot < 0) return 0;
  ViewState& view = app.views[slot];
  view.lastMouseX = x;
  // The inner max keeps the upper bound from falling below 5 in a very low window, as std::clamp
  // needs ordered bounds.
  view.lastMouseY = std::clamp(y, 5, std::max(5, clientHeight - 7)) + 2;
  const int i = Selected(app, slot);
  if (i < 0) return 0;
  const PointEdit r =
      SetValueFromMouse(app.editMode, app.files[slot].location.points, clientHeight, view, i);
  EditHistory::Ring& ring = app.files[slot].history.rings[ParamIndex(app.editMode)];
  // Undo compares the curve with redoValue exactly and discards an entry that differs, so the
  // entry has to follow every move.
  if (PressEntry(ring, i)) {
    if (ring.kind[ring.pos] == EditInserted) ring.undoValue[ring.pos] = r.value;
    ring.redoValue[ring.pos] = r.value;  // the entry always describes the point as it stands
  }
  return 1;
}

int GraphRelease(AppState& app, int clientWidth, int clientHeight) {
  (void)clientWidth;
  (void)clientHeight;
  // A release without a press taken here (the button went down elsewhere) changes nothing.
  if (app.mouseDown != 1) return 0;
  // Cleared before the checks below, so the drag ends even when they return early.
  app.mouseDown = 0;
  const int slot = GraphSlot(app);
  if (slot < 0) return 0;
  const int i = Selected(app, slot);
  if (i < 0) return 0;
  app.locationSaved = 0;
  const int param = app.editMode;
  const int p = ParamIndex(param);
  LocationInfo& loc = app.files[slot].location;
  EditHistory::Ring& ring = app.files[slot].history.rings[p];
  // Moves leave the blocks alone; they are brought up to date once, here.
  ResampleAround(i, param, loc.points, loc.blocks);
  if (PressEntry(ring, i)) {
    ring.redoValue[ring.pos] = loc.points.values[p][i];
    ring.redoTime[ring.pos] = ring.undoTime[ring.pos];
  }

  const int count = loc.points.count[p];
  const double value = loc.points.values[p][i];
  if (param == Azimuth && i > 0 && i < count - 1 && (value <= GraphMin || value >= GraphMax)) {
    const int32_t at = loc.points.times[p][i];
    const int32_t next = loc.points.times[p][i + 1];
    // The companion must land strictly between this breakpoint and the next one.
    int64_t t = int64_t{at} + WrapCompanionFrames;
    // With breakpoints at 5,000 and 5,600, 6,024 is too far and the companion goes to 5,300. With
    // the next one at 5,001 the half is 0, t stays at 5,000 and the test below rejects it.
    if (t >= next) t = at + (int64_t{next} - at) / 2;
    const double edge = value <= GraphMin ? GraphMax : GraphMin;
    if (t > at && t < next) {
      const auto companionTime = static_cast<int32_t>(t);
      const PointEdit r = PlacePoint(param, loc.points, clientHeight, app.views[slot],
                                     app.graphWidth, PointEdit{i + 1, DirectInsert, edge, companionTime});
      // A full curve refuses the companion; the released breakpoint then stays without one.
      if (r.index == i + 1) {
        app.selectedPoint[slot] = i + 1;
        ResampleAround(i + 1, param, loc.points, loc.blocks);
        // Recorded unlinked, so a first undo removes the companion and a second one reverts the
        // breakpoint itself.
        RecordEdit(ring, HistoryEntry{i + 1, EditInserted, 0, 0, 0, edge, companionTime});
      }
    }
  }
  UpdateHistoryState(app);
  return 1;
}

int GraphRightClick(AppState& app, int x, int y, int clientWidth, int clientHeight) {
  (void)clientWidth;
  (void)clientHeight;
  const int slot = GraphSlot(app);
  if (slot < 0) return 0;
  ViewState& view = app.views[slot];
  if (app.insertAtCursor == 1) {
    app.insertAtCursor = 0;
    // The division rounds down by less than one pixel's frames, which stays within the delete
    // tolerance of 2.5.
    view.lastMouseX = (view.cursor - view.viewStart) / FramesPerPixel(view, app.graphWidth);
  } else {
    view.lastMouseX = x;
    view.lastMouseY = y;
  }
  const int param = app.editMode;
  LocationInfo& loc = app.files[slot].location;
  const PointEdit r =
      DeletePoint(param, loc.points, view, app.graphWidth, PointEdit{MouseRequest, 0, 0, 0});
  // Index 0 can only mean that nothing was deleted, since the first breakpoint never is.
  if (r.index == 0) return 0;
  app.locationSaved = 0;
  RecordEdit(app.files[slot].history.rings[ParamIndex(param)],
             HistoryEntry{r.index, EditDeleted, r.value, r.time, 0, 0, 0});
  // The deleted index now belongs to the following breakpoint, so resampling starts from the one
  // before the gap.
  ResampleAround(r.index - 1, param, loc.points, loc.blocks);
  UpdateHistoryState(app);
  return 1;
}

}  // namespace vesk
