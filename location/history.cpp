#include "location/history.h"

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

}  // namespace

void DropRedo(EditHistory::Ring& ring) {
  for (auto& s : ring.state)
    if (s == EntryUndone) s = EntryEmpty;
}

void RecordEdit(EditHistory::Ring& ring, const HistoryEntry& e) {
  DropRedo(ring);
  ring.pos = Next(ring.pos);
  const int i = ring.pos;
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
  if (ring.state[pos] == EntryDone && (pos != 0 || ring.top == 0)) offer |= OfferUndo;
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
      const int older = ring.pos;
      if (!(ring.linked[older] == 1 && ring.kind[older] == e.kind &&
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
      if (!(e.linked == 1 && ring.pos != ring.top)) break;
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
