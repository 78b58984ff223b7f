/*
 * Turns mouse events into changes of the view, track and clip fields held in AppState. A gesture
 * spans several calls: a press records the position and what was hit, moves act on that record
 * while mouseDown is 1, and a release settles the result. For the timeline the shared state is
 * currentTrack, selectedClip, the two trim flags and multitrackFramesPerPixel, so MultitrackPress
 * has to run before MultitrackMove. A track holds its clips as parallel arrays in which the first
 * clipCount entries count, and placing, swapping and removing shift all five arrays together.
 */
#include "location/clip_edit.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vesk {
namespace {

void SetFrame(int32_t& frames, int32_t& bytes, int32_t value) {
  frames = value;
  bytes = value * BytesPerFrame;
}

int32_t ClipEnd(const Track& t, int i) { return t.start[i] + t.length[i]; }

// The five arrays describe one clip per index, so a swap that left one out would mix two clips. A
// further per-clip array would have to be added here, in MultitrackRelease and in RemoveClip.
void SwapClips(Track& t, int a, int b) {
  std::swap(t.start[a], t.start[b]);
  std::swap(t.slot[a], t.slot[b]);
  std::swap(t.inPoint[a], t.inPoint[b]);
  std::swap(t.outPoint[a], t.outPoint[b]);
  std::swap(t.length[a], t.length[b]);
}

int ClipCount(const Track& t) { return std::clamp(t.clipCount, 0, MaxClips); }

}  // namespace

int32_t StripFrameAt(const ViewState& view, int graphWidth, int x) {
  // The scale stays fractional, unlike the timeline's whole frames per pixel: 1,000 frames over
  // 400 pixels is 2.5, so x = 3 gives frame 7 when the view starts at 0.
  const double fpp = static_cast<double>(view.visibleFrames) / std::max(1, graphWidth);
  return static_cast<int32_t>(std::trunc(fpp * x + view.viewStart));
}

ViewState& StripView(AppState& app, bool toggleStrip) {
  if (toggleStrip && app.multiMode) return app.views[MultitrackSlot];
  return app.views[std::clamp(app.currentSlot, 0, SlotCount - 1)];
}

void StripPress(AppState& app, ViewState& view, int x) {
  app.mouseDown = 1;
  const int32_t frame = StripFrameAt(view, app.graphWidth, x);
  SetFrame(view.cursor, view.cursorBytes, frame);
  SetFrame(view.anchor, view.anchorBytes, frame);
  // StripRelease tells a click from a drag by this flag, which StripMove sets again.
  view.selecting = 0;
}

int StripMove(AppState& app, ViewState& view, int x, int stripWidth) {
  if (app.mouseDown != 1) return 0;
  // The end is taken with the view start as it was before any scrolling below.
  SetFrame(view.selectionEnd, view.selectionEndBytes, StripFrameAt(view, app.graphWidth, x));
  view.selecting = 1;
  const int32_t step = view.visibleFrames / 20;
  int32_t start = view.viewStart;
  // Scrolling left stops at 0. Scrolling right stops where the view's end meets the file's end,
  // and the outer max keeps a view longer than the file from jumping back. With 1,000 of 2,000
  // frames visible and a start of 980, the step of 50 is cut to 20.
  if (x < StripScrollMargin)
    start = std::max(0, start - step);
  else if (x > stripWidth - StripScrollMargin)
    start = std::max(view.viewStart, std::min(start + step, view.totalFrames - view.visibleFrames));
  if (start == view.viewStart) return 0;
  SetFrame(view.viewStart, view.viewStartBytes, start);
  view.dirty = 1;
  return 1;
}

int StripRelease(AppState& app, ViewState& view) {
  app.mouseDown = 0;
  if (view.selecting == 1 && view.selectionEnd < view.cursor) {
    // The low end is saved first because the next two calls overwrite both fields it could come
    // from. A press at 500 released at 200 ends with cursor and anchor at 200 and selectionEnd at
    // 500.
    const int32_t low = std::max(0, view.selectionEnd);
    SetFrame(view.selectionEnd, view.selectionEndBytes, view.cursor);
    SetFrame(view.cursor, view.cursorBytes, low);
    SetFrame(view.anchor, view.anchorBytes, low);
  }
  return view.selecting == 1 ? 2 : 3;
}

int SliderIndex(const AppState& app) {
  if (app.multiMode && app.currentTrack >= 0 && app.currentTrack < TrackCount)
    return app.currentTrack;
  return SingleModeSettings;
}

void StoreSlider(AppState& app, bool volume, double position) {
  (volume ? app.volume : app.pan)[SliderIndex(app)] = position;
}

// The result is stored because MultitrackFrameAt and the drag distance read it; each timeline
// handler therefore calls this before it converts a pixel.
int32_t UpdateMultitrackFramesPerPixel(AppState& app) {
  app.multitrackFramesPerPixel =
      std::max(1, app.views[MultitrackSlot].visibleFrames / std::max(1, app.graphWidth));
  return app.multitrackFramesPerPixel;
}

int TrackAtY(int y, int height) {
  if (height <= 0) return 0;
  // The 64-bit product cannot overflow, and the clamp puts y == height on the last row instead of
  // one past it.
  return std::clamp(static_cast<int>(static_cast<int64_t>(TrackCount) * y / height), 0,
                    TrackCount - 1);
}

int32_t MultitrackFrameAt(const AppState& app, int x) {
  const int64_t u = int64_t{x} * app.multitrackFramesPerPixel + app.views[MultitrackSlot].viewStart;
  return static_cast<int32_t>(std::clamp<int64_t>(u, 0, INT32_MAX));
}

void MultitrackPress(AppState& app, int x, int y, int height) {
  UpdateMultitrackFramesPerPixel(app);
  app.mouseDown = 1;
  app.trimLeft = app.trimRight = 0;
  const int t = TrackAtY(y, height);
  app.currentTrack = t;
  ViewState& timeline = app.views[MultitrackSlot];
  timeline.lastMouseX = x;
  timeline.lastMouseY = y;
  // Cleared before the search, so that a press on empty timeline leaves MultitrackMove nothing to
  // drag.
  app.selectedClip = -1;

  const Track& track = app.multitrack.tracks[t];
  const int32_t u = MultitrackFrameAt(app, x);
  const int32_t handle = TrimHandlePixels * app.multitrackFramesPerPixel;
  for (int i = 0; i < ClipCount(track); ++i) {
    // The end frame is outside the clip. Where clips overlap, the one with the lower index wins.
    if (track.start[i] <= u && u < ClipEnd(track, i)) {
      app.selectedClip = i;
      // At 100 frames per pixel a handle is 500 frames: on a clip from 10,000 to 20,000, frames up
      // to 10,500 trim the left end and frames from 19,500 the right. The left end is tested
      // first, so it wins on a clip too short for both.
      if (u <= track.start[i] + handle)
        app.trimLeft = 1;
      else if (u >= ClipEnd(track, i) - handle)
        app.trimRight = 1;
      break;
    }
  }
}

int MultitrackMove(AppState& app, int x, int y) {
  UpdateMultitrackFramesPerPixel(app);
  const int t = app.currentTrack;
  if (app.mouseDown != 1 || t < 0 || t >= TrackCount) return 0;
  Track& track = app.multitrack.tracks[t];
  int i = app.selectedClip;
  if (i < 0 || i >= ClipCount(track)) return 0;

  ViewState& timeline = app.views[MultitrackSlot];
  const int64_t raw = int64_t{x - timeline.lastMouseX} * app.multitrackFramesPerPixel;
  // At 500 frames per pixel, 3 pixels make 1,500 frames and move the clip by 1,024, while 2 pixels
  // make 1,000 and move nothing. The last position is updated either way, so remainders do not add
  // up over events.
  int32_t d = static_cast<int32_t>(raw / BlockFrames * BlockFrames);  // toward zero
  timeline.lastMouseX = x;
  timeline.lastMouseY = y;
  if (d == 0) return 0;

  // A trim stops one block short of the clip's other end: a clip of no length (or less) could
  // never be clicked again, so it could neither be trimmed back nor removed.
  if (app.trimLeft || app.trimRight) {
    // A clip of 3,072 frames has 2,048 to spare, so a left trim of 5,120 is cut to 2,048 and one
    // block remains. The limit applies to shrinking only; growing is bounded by the source further
    // down.
    const int32_t spare = std::max(0, track.length[i] - BlockFrames);
    if (app.trimLeft) d = std::min(d, spare);
    if (app.trimRight) d = std::max(d, -spare);
    if (d == 0) return 0;
  }

  if (app.trimLeft) {
    // Start and in-point move together while the length shrinks by the same amount, which leaves
    // the clip's end where it was.
    track.start[i] += d;
    track.inPoint[i] += d;
    track.length[i] -= d;
  } else if (app.trimRight) {
    track.outPoint[i] += d;
    track.length[i] += d;
  } else {
    track.start[i] += d;
  }
  if (track.start[i] < 0) track.start[i] = 0;
  const int src = track.slot[i];
  // A slot outside the views has no known length; using the out-point itself keeps the limit below
  // from applying.
  const int32_t sourceFrames =
      src >= 0 && src < SlotCount ? app.views[src].totalFrames : track.outPoint[i];
  // Growing past the source's first frame is taken back. From start 5,000, in 500, out 4,000, a
  // step of -1,024 gives start 3,976 and in -524; this makes them 4,500 and 0 with length 4,000,
  // and the end stays at 8,500.
  if (track.inPoint[i] < 0) {
    track.start[i] -= track.inPoint[i];
    track.inPoint[i] = 0;
    track.length[i] = track.outPoint[i];
  } else if (track.outPoint[i] > sourceFrames) {
    track.outPoint[i] = sourceFrames;
    track.length[i] = track.outPoint[i] - track.inPoint[i];
  }

  // Overlap is enough to pass a neighbour to the right; passing one to the left takes moving
  // wholly before it.
  const int count = ClipCount(track);
  // A clip at 1,024..5,120 changes places with a neighbour that starts at 5,000, although it still
  // starts first. Array order can therefore differ from the order of starts.
  if (d > 0) {
    while (i + 1 < count && track.start[i + 1] < ClipEnd(track, i)) {
      SwapClips(track, i, i + 1);
      ++i;
    }
  } else {
    while (i > 0 && ClipEnd(track, i) < track.start[i - 1]) {
      SwapClips(track, i, i - 1);
      --i;
    }
  }
  // The index has followed the clip through the swaps, so the next move event goes on dragging the
  // same one.
  app.selectedClip = i;
  timeline.dirty = 1;
  return 1;
}

int MultitrackRelease(AppState& app, int x, int y, int height) {
  UpdateMultitrackFramesPerPixel(app);
  app.mouseDown = 0;
  ViewState& timeline = app.views[MultitrackSlot];
  timeline.dirty = 1;
  const int src = app.draggedSlot;
  if (src == -1) return 0;
  // Cleared before the checks below, so a refused drop is not tried again at the next release.
  app.draggedSlot = -1;
  if (src < 0 || src >= FileSlotCount || app.files[src].occupied != 1) return 0;

  const int t = TrackAtY(y, height);
  app.currentTrack = t;
  Track& track = app.multitrack.tracks[t];
  const int count = ClipCount(track);
  if (count >= MaxClips) return 0;
  const int32_t length = app.views[src].totalFrames;
  const int32_t start = count == 0 ? 0 : MultitrackFrameAt(app, x);
  const int64_t end = int64_t{start} + length;
  // The new clip goes behind those that start before its end, the same rule as a move to the
  // right. With clips at 0 and 5,000, a 4,000-frame file dropped at 3,000 ends at 7,000 and gets
  // index 2; dropped at 500 it ends at 4,500 and gets index 1.
  int at = 0;
  while (at < count && track.start[at] < start) ++at;
  while (at < count && track.start[at] < end) ++at;
  // Runs from the top down, since going up would overwrite each entry before it was copied.
  for (int k = count; k > at; --k) {
    track.start[k] = track.start[k - 1];
    track.slot[k] = track.slot[k - 1];
    track.inPoint[k] = track.inPoint[k - 1];
    track.outPoint[k] = track.outPoint[k - 1];
    track.length[k] = track.length[k - 1];
  }
  track.start[at] = start;
  track.slot[at] = src;
  track.inPoint[at] = 0;
  track.outPoint[at] = length;
  track.length[at] = length;
  track.clipCount = count + 1;
  SetFrame(timeline.viewStart, timeline.viewStartBytes, 0);
  // The timeline is only ever widened here, so that the whole new length fits in the view.
  if (timeline.visibleFrames < length) {
    timeline.visibleFrames = length;
    timeline.visibleBytes = length * BytesPerFrame;
  }
  return 1;
}

int MultitrackRightClick(AppState& app, int x, int y, int height) {
  UpdateMultitrackFramesPerPixel(app);
  const int t = TrackAtY(y, height);
  app.currentTrack = t;
  ViewState& timeline = app.views[MultitrackSlot];
  timeline.lastMouseX = x;
  timeline.lastMouseY = y;
  timeline.dirty = 1;
  const Track& track = app.multitrack.tracks[t];
  const int32_t u = MultitrackFrameAt(app, x);
  const int count = ClipCount(track);
  int k = -1;
  while (k + 1 < count && track.start[k + 1] < u) ++k;
  // Open at the start and closed at the end, the reverse of MultitrackPress: in a clip from 1,000
  // to 2,000, frame 2,000 counts and frame 1,000 does not.
  auto contains = [&](int i) { return track.start[i] < u && u <= ClipEnd(track, i); };
  if (k < 0 || !contains(k)) return -1;
  while (k + 1 < count && track.start[k + 1] < u && contains(k + 1)) ++k;
  app.selectedClip = k;
  return k;
}

int RemoveClip(Track& track, int index) {
  const int count = ClipCount(track);
  if (index < 0 || index >= count) return 0;
  for (int k = index; k + 1 < count; ++k) {
    track.start[k] = track.start[k + 1];
    track.slot[k] = track.slot[k + 1];
    track.inPoint[k] = track.inPoint[k + 1];
    track.outPoint[k] = track.outPoint[k + 1];
    track.length[k] = track.length[k + 1];
  }
  track.clipCount = count - 1;
  return 1;
}

int RemoveClipsOfSlot(Multitrack& multitrack, int slot) {
  int removed = 0;
  // Each track is walked from its last clip down, because RemoveClip moves later clips down by
  // one. Going up, the second of two adjacent matches would slide into the index just handled and
  // be missed.
  for (Track& track : multitrack.tracks)
    for (int i = ClipCount(track) - 1; i >= 0; --i)
      if (track.slot[i] == slot) removed += RemoveClip(track, i);
  return removed;
}

TrackButton TrackButtonAt(int x, int y, int height, int* row) {
  const int r = TrackAtY(y, height);
  if (row) *row = r;
  // The buttons start 30% down the row: in a column 600 high, row 2 has them at y 230 to 248.
  const double y0 = (r + 0.3) * height / TrackCount;
  if (y < y0 || y > y0 + 18) return NoTrackButton;
  if (x >= 10 && x <= 28) return SoloButton;
  if (x >= 32 && x <= 50) return MuteButton;
  if (x >= 54 && x <= 80) return SpatialButton;
  return NoTrackButton;
}

void TrackHeadPress(AppState& app, int x, int y, int height) {
  app.trimLeft = app.trimRight = 0;
  int r = 0;
  const TrackButton button = TrackButtonAt(x, y, height, &r);
  Track& track = app.multitrack.tracks[r];
  switch (button) {
    case SoloButton:
      if (track.solo != 1) {
        for (Track& other : app.multitrack.tracks) other.solo = 0;
        track.solo = 1;
        // Marks that this press did the switching, so that TrackHeadRelease does not undo it
        // within the same click. A press on a button already on leaves mouseDown alone, and its
        // release turns the button off.
        app.mouseDown = 1;
      }
      break;
    case MuteButton:
      if (track.audible) {
        track.audible = 0;
        app.mouseDown = 1;
      }
      break;
    case SpatialButton:
      if (app.spatial[r] == 0) {
        app.spatial[r] = 1;
        app.mouseDown = 1;
      }
      break;
    case NoTrackButton:
      app.currentTrack = r;
      break;
  }
}

void TrackHeadRelease(AppState& app, int x, int y, int height) {
  app.trimLeft = app.trimRight = 0;
  if (app.mouseDown == 1) {
    app.mouseDown = 0;
    return;
  }
  int r = 0;
  const TrackButton button = TrackButtonAt(x, y, height, &r);
  Track& track = app.multitrack.tracks[r];
  // Switching solo off writes 2 to all tracks, whereas switching it on writes 0 to the others; 0
  // thus marks a track beside a soloed one.
  if (button == SoloButton && track.solo == 1)
    for (Track& other : app.multitrack.tracks) other.solo = 2;
  else if (button == MuteButton && track.audible == 0)
    track.audible = 1;
  else if (button == SpatialButton && app.spatial[r] == 1)
    app.spatial[r] = 0;
}

}  // namespace vesk
