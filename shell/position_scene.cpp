/*
 * Turns the cursors, clips and location curves of the model into the dots and path points of one
 * scene. A target, meaning a file slot and a frame in it, is resolved first, from the current slot
 * in Single mode or from a track's clip in Multi mode. Only a slot that has values for every
 * parameter becomes a target, and its curves are then sampled at that frame. PositionTarget
 * answers for the current dot as well as for steering, so both follow one rule.
 */
#include "shell/position_scene.h"

#include <algorithm>

#include "engine/render_loop.h"

namespace vesk::shell {

namespace {

constexpr int PathPoints = 400;  // enough for a smooth faint line at any window size

// Guards PlaceAt: a single parameter without blocks rejects the whole slot.
bool HasCurves(const AppState& app, int slot) {
  if (slot < 0 || slot >= FileSlotCount) return false;
  const AudioFile& f = app.files[static_cast<size_t>(slot)];
  if (f.occupied != 1) return false;
  for (int p = 0; p < ParamCount; ++p)
    if (f.location.blocks.count[p] <= 0) return false;
  return true;
}

// The block values of slot at frame, as the renderer reads them.
views::SourcePlace PlaceAt(const AppState& app, int slot, int32_t frame) {
  // The slot must have passed HasCurves: with a count of 0 the upper bound of the clamp would be
  // -1, below the lower one, which std::clamp does not allow. A frame past the last block reads
  // that block.
  const CurveSet& b = app.files[static_cast<size_t>(slot)].location.blocks;
  views::SourcePlace place;
  auto value = [&](int param) {
    const int p = ParamIndex(param);
    const int k = std::clamp(frame / BlockFrames, 0, b.count[p] - 1);
    return b.values[p][static_cast<size_t>(k)];
  };
  place.azimuthDeg = value(Azimuth);
  place.elevationDeg = value(Elevation);
  place.metres = value(Distance);
  place.rate3D = value(Rate3D);
  return place;
}

void AddPath(views::PositionScene& scene, const AppState& app, int slot, int32_t from, int32_t to) {
  if (to <= from) return;
  const int32_t span = to - from;
  // At least two points, so the division by n - 1 is never by zero and both ends are sampled. A
  // span of 3 blocks gives 4 points, one at each block step. The product is 64-bit because span
  // times 399 leaves 32 bits from about 5.4 million frames.
  const int n = std::min(PathPoints, std::max(2, span / BlockFrames + 1));
  for (int i = 0; i < n; ++i)
    scene.path.push_back(
        PlaceAt(app, slot, from + static_cast<int32_t>(static_cast<int64_t>(span) * i / (n - 1))));
}

// The clip of track t under the multitrack cursor and the frame of its file there.
SteerTarget TrackTarget(const AppState& app, int t) {
  const Track& track = app.multitrack.tracks[static_cast<size_t>(t)];
  if (track.clipCount <= 0) return {};
  const ViewState& v = app.views[MultitrackSlot];
  // The clip is found by the cursor in bytes, but its frame is computed from the cursor in frames,
  // so the two fields must agree.
  const int c = engine::SelectClip(track, v.cursorBytes);
  if (c < 0) return {};
  const int slot = track.slot[static_cast<size_t>(c)];
  if (!HasCurves(app, slot)) return {};
  // Cursor 5000 in a clip starting at 4000 with in point 300 gives file frame 1300.
  const int32_t frame = v.cursor - track.start[static_cast<size_t>(c)] +
                        track.inPoint[static_cast<size_t>(c)];
  return {slot, std::clamp(frame, 0, app.views[static_cast<size_t>(slot)].totalFrames)};
}

}  // namespace

SteerTarget PositionTarget(const AppState& app) {
  if (app.multiMode) {
    if (app.currentTrack < 0 || app.currentTrack >= TrackCount) return {};
    return TrackTarget(app, app.currentTrack);
  }
  const int slot = app.currentSlot;
  if (!HasCurves(app, slot)) return {};
  const ViewState& v = app.views[static_cast<size_t>(slot)];
  return {slot, std::clamp(v.cursor, 0, v.totalFrames)};
}

views::PositionScene BuildPositionScene(const AppState& app) {
  views::PositionScene scene;
  scene.topCaption = PositionTopCaption.str();
  scene.sideCaption = PositionSideCaption.str();
  if (app.multiMode) {
    for (int t = 0; t < TrackCount; ++t) {
      const SteerTarget target = TrackTarget(app, t);
      if (target.slot < 0) continue;
      views::PositionDot dot;
      dot.place = PlaceAt(app, target.slot, target.frame);
      dot.colour = views::TrackDotColour(t);
      dot.track = t + 1;
      dot.current = t == app.currentTrack;
      scene.dots.push_back(dot);
    }
    const SteerTarget current = PositionTarget(app);
    // Without a current target there is no path, though other tracks may still have dots.
    if (current.slot >= 0)
      AddPath(scene, app, current.slot, 0, app.views[static_cast<size_t>(current.slot)].totalFrames);
    return scene;
  }
  const SteerTarget target = PositionTarget(app);
  if (target.slot < 0) return scene;
  views::PositionDot dot;
  dot.place = PlaceAt(app, target.slot, target.frame);
  dot.colour = views::PositionDotColour;
  dot.current = true;
  scene.dots.push_back(dot);
  const ViewState& v = app.views[static_cast<size_t>(target.slot)];
  // The selection runs from the anchor (the cursor moves on while playing).
  if (v.selecting == 1 && v.selectionEnd > v.anchor)
    AddPath(scene, app, target.slot, v.anchor, v.selectionEnd);
  else
    AddPath(scene, app, target.slot, 0, v.totalFrames);
  return scene;
}

void MarkSteered(AppState& app, ShellState& state, int slot) {
  if (slot < 0 || slot >= FileSlotCount) return;
  // A negative flagSlot means no slot is named there, and the current slot then decides.
  if (slot == state.flagSlot || (state.flagSlot < 0 && slot == app.currentSlot))
    app.locationSaved = 0;
  else
    state.unsavedSlot[static_cast<size_t>(slot)] = 1;
}

}  // namespace vesk::shell
