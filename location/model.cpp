/*
 * Sets up and maintains the tables in AppState: start-up values, default curves, curves refitted
 * to a new length, and the choice of file slots. A curve exists twice, as editable breakpoints and
 * as one value per 4,096-byte block; new curves get defaults written directly into both, while a
 * refit edits the breakpoints and has ResampleAround derive the blocks next to the change.
 * InitAppState leaves the location curves empty, so CreateDefaultLocation or another writer has to
 * fill them before a refit acts on them.
 */
#include "location/model.h"

#include <algorithm>

#include "location/resample.h"

namespace vesk {

// CreateDefaultLocation stores these beside the block defaults without converting one into the
// other, so this function and DefaultBlockValue have to change together.
double DefaultPointValue(int param, int slot) {
  switch (param) {
    case Azimuth:
    case Elevation:
      return 5000;
    case Distance:
      return 9000;
    case Rate3D:
      return slot == MixdownSlot ? 9750 : 270;
    default:
      return 5000;
  }
}

double DefaultBlockValue(int param, int slot) {
  switch (param) {
    case Distance:
      return 0.3;
    case Rate3D:
      return slot == MixdownSlot ? 0 : 100;
    default:
      return 0;
  }
}

void InitAppState(AppState& app) {
  app = AppState{};
  for (int s = 0; s < SlotCount; ++s) {
    ViewState& v = app.views[s];
    v = ViewState{};
    v.visibleFrames = SampleRate;
    v.totalFrames = SampleRate;
  }
  app.views[MultitrackSlot].totalFrames = MultitrackFrames;
  // 158,760,000 frames times 4 is 635,040,000 bytes, which fits a 32-bit int; the limit would be
  // reached at about 3.3 hours.
  app.views[MultitrackSlot].totalBytes = MultitrackFrames * BytesPerFrame;

  for (AudioFile& f : app.files) {
    f.occupied = 0;
    f.minDistance = 1.0;
    for (int p = 0; p < ParamCount; ++p) {
      // The full capacity is allocated here, and count 0 is what marks the clipboard as empty.
      f.clipboard.times[p].assign(MaxPoints, 0);
      f.clipboard.values[p].assign(MaxPoints, 0.0);
      f.clipboard.count[p] = 0;
    }
    f.history = EditHistory{};
  }
  for (Track& t : app.multitrack.tracks) {
    t.solo = 2;
    t.audible = 1;
  }
  app.spatial.fill(1);
  app.volume.fill(0);
  app.pan.fill(0);
  app.currentSlot = 0;
  app.openCount = 0;
  app.editMode = Azimuth;
  app.multiMode = 0;
  app.locationSaved = 1;
  app.currentTrack = SingleModeSettings;
  app.selectedClip = -1;
  app.draggedSlot = -1;
}

void CreateDefaultLocation(const ViewState& view, CurveSet& points, CurveSet& blocks, int slot) {
  // Whole blocks only: 44,100 frames are 176,400 bytes and give 43 blocks; the last 272 bytes get
  // none.
  const int blockCount = std::max(0, view.totalBytes / BlockBytes);
  for (int p = 0; p < ParamCount; ++p) {
    const int param = p + 1;
    points.times[p].assign(MaxPoints, 0);
    points.values[p].assign(MaxPoints, 0.0);
    points.count[p] = 2;
    points.times[p][0] = 0;
    points.times[p][1] = view.totalFrames;
    points.values[p][0] = points.values[p][1] = DefaultPointValue(param, slot);

    blocks.times[p].resize(blockCount);
    blocks.values[p].assign(blockCount, DefaultBlockValue(param, slot));
    for (int k = 0; k < blockCount; ++k) blocks.times[p][k] = k * BlockBytes;
    blocks.count[p] = blockCount;
  }
}

void FitLocationToLength(const ViewState& view, CurveSet& points, CurveSet& blocks, int slot) {
  const int32_t length = view.totalFrames;
  // One more than CreateDefaultLocation makes, so that a trailing partial block has an entry:
  // 176,400 bytes give 44.
  const int newBlockCount = std::max(0, view.totalBytes / BlockBytes) + 1;
  for (int p = 0; p < ParamCount; ++p) {
    const int param = p + 1;
    auto& pt = points.times[p];
    auto& pv = points.values[p];
    int& count = points.count[p];
    if (count < 1 || static_cast<int>(pt.size()) < count) continue;  // released or broken
    const int32_t last = pt[count - 1];
    if (last == length) continue;

    // Block arrays keep their size when cut and grow when extended; new entries get their
    // byte time and the default value.
    auto& bt = blocks.times[p];
    auto& bv = blocks.values[p];
    const int oldSize = static_cast<int>(std::min(bt.size(), bv.size()));
    if (oldSize < newBlockCount) {
      bt.resize(newBlockCount);
      bv.resize(newBlockCount);
      for (int k = oldSize; k < newBlockCount; ++k) {
        bt[k] = k * BlockBytes;
        bv[k] = DefaultBlockValue(param, slot);
      }
    }
    blocks.count[p] = newBlockCount;

    if (last > length) {
      int idx = 0;
      while (idx < count && pt[idx] < length) ++idx;
      if (idx == 0) idx = 1;  // the first point stays at 0; a length of 0 keeps two points
      // Cutting 0, 1000, 5000, 9000 to length 4000 stops at index 2: that breakpoint moves to 4000
      // with the default value, and 9000 falls outside the new count.
      count = idx + 1;
      pt[idx] = length;
      pv[idx] = DefaultPointValue(param, slot);
      ResampleAround(idx, param, points, blocks);
    } else if (count < MaxPoints && count < static_cast<int>(pt.size())) {
      pt[count] = length;
      pv[count] = DefaultPointValue(param, slot);
      ++count;
      // count already includes the new point, so count - 2 is the former last breakpoint, and both
      // segments that meet there are refilled.
      ResampleAround(count - 2, param, points, blocks);
    } else {
      // A full curve cannot take another point: its last point follows the length instead.
      pt[count - 1] = length;
      ResampleAround(count - 1, param, points, blocks);
    }
  }
}

// Because the counts stay, a reader has to compare them with the vector sizes; FitLocationToLength
// does so and passes over a released curve.
void ReleaseLocation(CurveSet& points, CurveSet& blocks) {
  for (int p = 0; p < ParamCount; ++p) {
    points.times[p] = {};
    points.values[p] = {};
    blocks.times[p] = {};
    blocks.values[p] = {};
  }
}

int FindFreeSlot(const AppState& app) {
  for (int s = 0; s < MaxOpenFiles; ++s)
    if (app.files[s].occupied != 1) return s;
  return app.currentSlot;
}

int NextOccupiedSlot(const AppState& app, int closed) {
  // Closing slot 7 tries 8, 0, 1 and so on; the ninth step arrives back at closed, which the test
  // below passes over.
  for (int step = 1; step <= FileSlotCount; ++step) {
    const int s = (closed + step) % FileSlotCount;
    if (s != closed && app.files[s].occupied == 1) return s;
  }
  return closed;
}

}  // namespace vesk
