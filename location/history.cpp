#include "location/history.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/text.h"
#include "location/curve_edit.h"
#include "location/resample.h"

namespace vesk {
namespace {

int Previous(int pos) { return (pos + HistoryDepth - 1) % HistoryDepth; }
int Next(int pos) { return (pos + 1) % HistoryDepth; }

HistoryEntry EntryAt(const EditHistory::Ring& ring, int i) {
  return HistoryEntry{ring.index[i],    ring.kind[i],      ring.undoValue[i], ring.undoTime[i],
                      ring.linked[i],   ring.redoValue[i], ring.redoTime[i]};
}

// The curve must hold breakpoint `index` as an inner point with this time and value.
bool FitsDelete(const CurveSet& pts, int p, int index, int32_t time, double value) {
  return index >= 1 && index <= pts.count[p] - 2 && pts.times[p][index] == time &&
         pts.values[p][index] == value;
}

// An inner point can go in at `index` with this time without leaving the time order.
bool FitsInsert(const CurveSet& pts, int p, int index, int32_t time) {
  const int count = pts.count[p];
  return count < MaxPoints && count < static_cast<int>(pts.times[p].size()) && index >= 1 &&
         index <= count - 1 && pts.times[p][index - 1] <= time && time <= pts.times[p][index];
}

// Breakpoint `index` holds (time, value) and may take newTime: the first and last points keep
// theirs, an inner one stays between its neighbours.
bool FitsOverwrite(const CurveSet& pts, int p, int index, int32_t time, double value,
                   int32_t newTime) {
  const int count = pts.count[p];
  if (index < 0 || index >= count || pts.times[p][index] != time || pts.values[p][index] != value)
    return false;
  if (newTime == time) return true;
  return index > 0 && index < count - 1 && pts.times[p][index - 1] <= newTime &&
         newTime <= pts.times[p][index + 1];
}

// The curve holds exactly these breakpoints.
bool Holds(const CurveSet& pts, int p, const std::vector<int32_t>& times,
           const std::vector<double>& values) {
  const int count = pts.count[p];
  if (static_cast<int>(times.size()) != count || values.size() != times.size()) return false;
  return std::equal(times.begin(), times.end(), pts.times[p].begin()) &&
         std::equal(values.begin(), values.end(), pts.values[p].begin());
}

// A kind 3 target must itself be a whole curve: two points or more, from 0, ascending.
bool WholeCurve(const std::vector<int32_t>& times, const std::vector<double>& values) {
  if (times.size() < 2 || times.size() > static_cast<size_t>(MaxPoints) ||
      values.size() != times.size() || times.front() != 0)
    return false;
  return std::is_sorted(times.begin(), times.end());
}

bool FitsUndo(const CurveSet& pts, int p, const HistoryEntry& e) {
  switch (e.kind) {
    case EditInserted:
      return FitsDelete(pts, p, e.index, e.redoTime, e.redoValue);
    case EditDeleted:
      return FitsInsert(pts, p, e.index, e.undoTime);
    case EditChanged:
      return FitsOverwrite(pts, p, e.index, e.redoTime, e.redoValue, e.undoTime);
    default:
      return false;
  }
}

bool FitsRedo(const CurveSet& pts, int p, const HistoryEntry& e) {
  switch (e.kind) {
    case EditInserted:
      return FitsInsert(pts, p, e.index, e.redoTime);
    case EditDeleted:
      return FitsDelete(pts, p, e.index, e.undoTime, e.undoValue);
    case EditChanged:
      return FitsOverwrite(pts, p, e.index, e.undoTime, e.undoValue, e.redoTime);
    default:
      return false;
  }
}

// Puts the curve's breakpoints to `times` and `values`, resampling the blocks of the stretch
// that differs (the segments between the unchanged ends).
void WriteCurve(int param, LocationInfo& loc, const std::vector<int32_t>& times,
                const std::vector<double>& values) {
  const int p = ParamIndex(param);
  auto& pt = loc.points.times[p];
  auto& pv = loc.points.values[p];
  const int old = loc.points.count[p];
  const int n = static_cast<int>(times.size());
  int same = 0;  // common beginning
  while (same < old && same < n && pt[same] == times[same] && pv[same] == values[same]) ++same;
  int tail = 0;  // common end, not overlapping the beginning
  while (tail < old - same && tail < n - same && pt[old - 1 - tail] == times[n - 1 - tail] &&
         pv[old - 1 - tail] == values[n - 1 - tail])
    ++tail;
  if (pt.size() < times.size()) pt.resize(times.size());
  if (pv.size() < values.size()) pv.resize(values.size());
  std::copy(times.begin(), times.end(), pt.begin());
  std::copy(values.begin(), values.end(), pv.begin());
  loc.points.count[p] = n;
  const int first = std::max(0, same - 1);
  const int last = std::min(n - 1, n - tail);
  for (int i = first; i <= last; ++i) ResampleAround(i, param, loc.points, loc.blocks);
}

// Writes (time, value) at index: an insertion or an overwrite, then resamples around it.
void Write(int param, LocationInfo& loc, int index, int32_t kind, int32_t time, double value) {
  const ViewState none;
  PlacePoint(param, loc.points, 0, none, 0, PointEdit{index, kind, value, time});
  ResampleAround(index, param, loc.points, loc.blocks);
}

void Remove(int param, LocationInfo& loc, int index) {
  const ViewState none;
  DeletePoint(param, loc.points, none, 0, PointEdit{index, 0, 0, 0});
  ResampleAround(index - 1, param, loc.points, loc.blocks);
}

bool ValidTarget(const AppState& app, int slot, int param) {
  return slot >= 0 && slot < FileSlotCount && param >= Azimuth && param <= Rate3D &&
         CurveUsable(app.files[slot].location.points, param);
}

void FreeCurves(EditHistory::Ring& ring, int i) {
  ring.beforeTimes[i] = {};
  ring.afterTimes[i] = {};
  ring.beforeValues[i] = {};
  ring.afterValues[i] = {};
  ring.stamp[i] = 0;
}

// The entries in effect, oldest first.
std::vector<int> EntriesInEffect(const EditHistory::Ring& ring) {
  std::vector<int> order;
  int i = ring.pos;
  for (int n = 0; n < HistoryDepth && ring.state[i] == EntryDone; ++n) {
    order.push_back(i);
    i = Previous(i);
    if (i == ring.pos) break;
  }
  std::reverse(order.begin(), order.end());
  return order;
}

// One kind 3 curve as FitLocationToLength leaves it for `length`: the breakpoints at or past
// the end go, and the last one stands at the end with the default value.
void FitCurve(std::vector<int32_t>& times, std::vector<double>& values, int32_t length,
              int param, int slot) {
  if (times.size() < 2 || times.back() == length) return;
  if (times.back() > length) {
    size_t idx = 0;
    while (idx < times.size() && times[idx] < length) ++idx;
    if (idx == 0) idx = 1;
    times.resize(idx + 1);
    values.resize(idx + 1);
    times[idx] = length;
    values[idx] = DefaultPointValue(param, slot);
  } else if (times.size() < static_cast<size_t>(MaxPoints)) {
    times.push_back(length);
    values.push_back(DefaultPointValue(param, slot));
  } else {
    times.back() = length;
  }
}

}  // namespace

void DropRedo(EditHistory::Ring& ring) {
  for (int i = 0; i < HistoryDepth; ++i) {
    if (ring.state[i] != EntryUndone) continue;
    ring.state[i] = EntryEmpty;
    FreeCurves(ring, i);
  }
}

CurvePoints TakeCurve(const CurveSet& points, int param) {
  CurvePoints c;
  if (!CurveUsable(points, param)) return c;
  const int p = ParamIndex(param);
  const int n = points.count[p];
  c.times.assign(points.times[p].begin(), points.times[p].begin() + n);
  c.values.assign(points.values[p].begin(), points.values[p].begin() + n);
  return c;
}

int RecordCurveChange(EditHistory::Ring& ring, const CurvePoints& before, const CurveSet& points,
                      int param, int32_t stamp) {
  CurvePoints after = TakeCurve(points, param);
  if (after == before || !WholeCurve(before.times, before.values) ||
      !WholeCurve(after.times, after.values))
    return 0;
  RecordEdit(ring, HistoryEntry{0, EditReplaced, 0, 0, 0, 0, 0});
  const int i = ring.pos;
  ring.beforeTimes[i] = before.times;
  ring.beforeValues[i] = before.values;
  ring.afterTimes[i] = std::move(after.times);
  ring.afterValues[i] = std::move(after.values);
  ring.stamp[i] = stamp;
  return 1;
}

int32_t NewStamp(EditHistory& history) {
  history.lastStamp = history.lastStamp >= INT32_MAX - 1 ? 1 : history.lastStamp + 1;
  return history.lastStamp;
}

int FitHistoryToLength(EditHistory& history, const std::array<int32_t, ParamCount>& formerEnds,
                       int32_t length, int slot) {
  int dropped = 0;
  for (int p = 0; p < ParamCount; ++p) {
    const int param = p + 1;
    EditHistory::Ring& ring = history.rings[p];
    if (formerEnds[p] == length) continue;  // the curve did not change
    DropRedo(ring);
    // Rewritten oldest first, without the entries about breakpoints that are gone, so that the
    // ones left follow each other with no gap that would end the undo.
    const EditHistory::Ring old = ring;
    ring = EditHistory::Ring{};
    for (const int i : EntriesInEffect(old)) {
      const HistoryEntry e = EntryAt(old, i);
      if (e.kind == EditReplaced) {
        CurvePoints before{old.beforeTimes[i], old.beforeValues[i]};
        CurvePoints after{old.afterTimes[i], old.afterValues[i]};
        FitCurve(before.times, before.values, length, param, slot);
        FitCurve(after.times, after.values, length, param, slot);
        if (before == after) {
          ++dropped;  // it changed only what is gone
          continue;
        }
        RecordEdit(ring, e);
        const int k = ring.pos;
        ring.beforeTimes[k] = std::move(before.times);
        ring.beforeValues[k] = std::move(before.values);
        ring.afterTimes[k] = std::move(after.times);
        ring.afterValues[k] = std::move(after.values);
        ring.stamp[k] = old.stamp[i];
        continue;
      }
      if (e.undoTime >= length || e.redoTime >= length) {
        ++dropped;
        continue;
      }
      RecordEdit(ring, e);
    }
  }
  return dropped;
}

void RecordEdit(EditHistory::Ring& ring, const HistoryEntry& e) {
  DropRedo(ring);
  ring.pos = Next(ring.pos);
  const int i = ring.pos;
  FreeCurves(ring, i);
  ring.index[i] = e.index;
  ring.kind[i] = e.kind;
  ring.undoValue[i] = e.undoValue;
  ring.undoTime[i] = e.undoTime;
  ring.linked[i] = e.linked;
  ring.redoValue[i] = e.redoValue;
  ring.redoTime[i] = e.redoTime;
  ring.state[i] = EntryDone;
  ring.top = ring.pos;
}

void ClearHistory(EditHistory& history) { history = EditHistory{}; }

int32_t HistoryOffer(const EditHistory::Ring& ring) {
  const int pos = ((ring.pos % HistoryDepth) + HistoryDepth) % HistoryDepth;
  int32_t offer = OfferNone;
  if (ring.state[pos] == EntryDone) offer |= OfferUndo;
  if (ring.state[Next(pos)] == EntryUndone) offer |= OfferRedo;
  return offer;
}

void UpdateHistoryState(AppState& app) {
  const int slot = app.currentSlot;
  if (slot < 0 || slot >= FileSlotCount || app.editMode < Azimuth || app.editMode > Rate3D) {
    app.historyState = OfferNone;
    return;
  }
  app.historyState = HistoryOffer(app.files[slot].history.rings[ParamIndex(app.editMode)]);
}

namespace {

// Reverts (undo) or writes again (redo) the kind 3 entry i of param's ring when the curve holds
// what the entry left (undo) or found (redo). false: it no longer fits.
bool ApplyReplaced(EditHistory::Ring& ring, int i, LocationInfo& loc, int param, bool undo) {
  const int p = ParamIndex(param);
  const auto& fromTimes = undo ? ring.afterTimes[i] : ring.beforeTimes[i];
  const auto& fromValues = undo ? ring.afterValues[i] : ring.beforeValues[i];
  const auto& toTimes = undo ? ring.beforeTimes[i] : ring.afterTimes[i];
  const auto& toValues = undo ? ring.beforeValues[i] : ring.afterValues[i];
  if (!Holds(loc.points, p, fromTimes, fromValues) || !WholeCurve(toTimes, toValues) ||
      toTimes.back() != fromTimes.back())
    return false;
  WriteCurve(param, loc, toTimes, toValues);
  return true;
}

// The other curves' entries of the same stamp: undone when each is its ring's entry at pos,
// redone when each is the entry after it.
void ApplyStamp(AppState& app, int slot, int param, int32_t stamp, bool undo) {
  if (stamp == 0) return;
  AudioFile& f = app.files[slot];
  for (int other = Azimuth; other <= Rate3D; ++other) {
    if (other == param || !CurveUsable(f.location.points, other)) continue;
    EditHistory::Ring& ring = f.history.rings[ParamIndex(other)];
    const int i = undo ? ring.pos : Next(ring.pos);
    if (ring.state[i] != (undo ? EntryDone : EntryUndone) || ring.kind[i] != EditReplaced ||
        ring.stamp[i] != stamp)
      continue;
    if (!ApplyReplaced(ring, i, f.location, other, undo)) {
      ring.state[i] = EntryEmpty;
      FreeCurves(ring, i);
      continue;
    }
    ring.state[i] = undo ? EntryUndone : EntryDone;
    ring.pos = undo ? Previous(ring.pos) : i;
  }
}

}  // namespace

int UndoEdit(AppState& app, int slot, int param) {
  if (!ValidTarget(app, slot, param)) return 0;
  EditHistory::Ring& ring = app.files[slot].history.rings[ParamIndex(param)];
  LocationInfo& loc = app.files[slot].location;
  const int p = ParamIndex(param);
  int reverted = 0;
  if (HistoryOffer(ring) & OfferUndo) {
    for (;;) {
      const int i = ring.pos;
      if (ring.state[i] != EntryDone) break;
      const HistoryEntry e = EntryAt(ring, i);
      if (e.kind == EditReplaced) {
        if (!ApplyReplaced(ring, i, loc, param, true)) {
          ring.state[i] = EntryEmpty;
          FreeCurves(ring, i);
          break;
        }
        ring.state[i] = EntryUndone;
        ++reverted;
        ring.pos = Previous(ring.pos);
        ApplyStamp(app, slot, param, ring.stamp[i], true);
        break;  // one paste or template at a time
      }
      if (!FitsUndo(loc.points, p, e)) {
        ring.state[i] = EntryEmpty;  // the curve changed under it: never apply it
        break;
      }
      switch (e.kind) {
        case EditInserted:
          Remove(param, loc, e.index);
          break;
        case EditDeleted:
          Write(param, loc, e.index, DirectInsert, e.undoTime, e.undoValue);
          break;
        default:
          Write(param, loc, e.index, DirectOverwrite, e.undoTime, e.undoValue);
          break;
      }
      ring.state[i] = EntryUndone;
      ++reverted;
      ring.pos = Previous(ring.pos);
      // One cut is a run of linked entries of one kind; an entry that is not linked itself
      // (a mouse edit) never takes a cut before it along.
      const int older = ring.pos;
      if (!(e.linked == 1 && ring.linked[older] == 1 && ring.kind[older] == e.kind &&
            ring.state[older] == EntryDone))
        break;
    }
  }
  app.historyState = HistoryOffer(ring);
  return reverted;
}

int RedoEdit(AppState& app, int slot, int param) {
  if (!ValidTarget(app, slot, param)) return 0;
  EditHistory::Ring& ring = app.files[slot].history.rings[ParamIndex(param)];
  LocationInfo& loc = app.files[slot].location;
  const int p = ParamIndex(param);
  int redone = 0;
  if (HistoryOffer(ring) & OfferRedo) {
    for (;;) {
      const int i = Next(ring.pos);
      if (ring.state[i] != EntryUndone) break;
      const HistoryEntry e = EntryAt(ring, i);
      if (e.kind == EditReplaced) {
        if (!ApplyReplaced(ring, i, loc, param, false)) {
          ring.state[i] = EntryEmpty;
          FreeCurves(ring, i);
          break;
        }
        ring.state[i] = EntryDone;
        ring.pos = i;
        ++redone;
        ApplyStamp(app, slot, param, ring.stamp[i], false);
        break;
      }
      if (!FitsRedo(loc.points, p, e)) {
        ring.state[i] = EntryEmpty;
        break;
      }
      switch (e.kind) {
        case EditInserted:
          Write(param, loc, e.index, DirectInsert, e.redoTime, e.redoValue);
          break;
        case EditDeleted:
          Remove(param, loc, e.index);
          break;
        default:
          Write(param, loc, e.index, DirectOverwrite, e.redoTime, e.redoValue);
          break;
      }
      ring.state[i] = EntryDone;
      ring.pos = i;
      ++redone;
      // The rest of the same cut, as Undo took it back.
      const int newer = Next(ring.pos);
      if (!(e.linked == 1 && ring.pos != ring.top && ring.linked[newer] == 1 &&
            ring.kind[newer] == e.kind && ring.state[newer] == EntryUndone))
        break;
    }
  }
  app.historyState = HistoryOffer(ring);
  return redone;
}

std::string EditModeText(int mode) {
  switch (mode) {
    case Azimuth:
      return base::Tr("Azimuth edit mode");
    case Elevation:
      return base::Tr("Elevation edit mode");
    case Distance:
      return base::Tr("Distance edit mode");
    case Rate3D:
      return base::Tr("3D rate edit mode");
    default:
      return "";
  }
}

std::string SwitchEditMode(AppState& app, int command) {
  int mode = 0;
  switch (command) {
    case CommandModeAzimuth:
      mode = Azimuth;
      break;
    case CommandModeElevation:
      mode = Elevation;
      break;
    case CommandModeDistance:
      mode = Distance;
      break;
    case CommandModeRate3D:
      mode = Rate3D;
      break;
    default:
      return "";
  }
  app.editMode = mode;
  UpdateHistoryState(app);
  return EditModeText(mode);
}

}  // namespace vesk
