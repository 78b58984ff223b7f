// Mouse editing outside the curve graph, as procedures over the model: the two range strips
// (waveform "WavInfo" and "PBToggleB"), the volume and pan sliders, the multitrack area (place,
// move, trim and remove clips) and the track header column (S, M, 3D). The windows confine the
// pointer, pass client coordinates clamped to the control and the control's client size, and
// redraw; what a procedure asks of them beyond that is said with it.
//
// GUI thread only.
#pragma once

#include "location/model.h"

namespace vesk {

constexpr int TrimHandlePixels = 5;
constexpr int StripScrollMargin = 5;

// ---- Range strips ---------------------------------------------------------------------------

// The frame under x: trunc(visibleFrames / graphWidth * x + viewStart), in floating point.
int32_t StripFrameAt(const ViewState& view, int graphWidth, int x);

// The view a strip works on: currentSlot's, and for "PBToggleB" in Multi mode the timeline's.
ViewState& StripView(AppState& app, bool toggleStrip);

// Press: the cursor and the anchor go to the frame under the pointer and the range is dropped.
// The caller restarts playback's drain counter (playback goes on from the new position).
void StripPress(AppState& app, ViewState& view, int x);

// Move with the button held: extends the range to the pointer; near either edge of the strip
// the view scrolls by a twentieth of its span (within the file). Returns 1 when it scrolled.
int StripMove(AppState& app, ViewState& view, int x, int stripWidth);

// Release: a range dragged right to left is turned round so that cursor <= selectionEnd.
// Returns the menu-state type the caller applies while stopped: 2 a range is selected,
// 3 none. The caller also tells the location dialog to show the cursor time.
int StripRelease(AppState& app, ViewState& view);

// ---- Sliders --------------------------------------------------------------------------------

// Index of volume/pan the sliders edit: currentTrack in Multi mode, the Single-mode entry else.
int SliderIndex(const AppState& app);
void StoreSlider(AppState& app, bool volume, double position);

// ---- Multitrack area ------------------------------------------------------------------------

// floor(visibleFrames of slot 9 / graphWidth), at least 1; recomputed on every event.
int32_t UpdateMultitrackFramesPerPixel(AppState& app);
// Track row of y in an area of the given height: floor(6 y / height), within 0..5.
int TrackAtY(int y, int height);
// Timeline frame under x.
int32_t MultitrackFrameAt(const AppState& app, int x);

// Press: selects the track and the first clip under the pointer, and decides whether the drag
// trims it (the five pixels at each end are its handles) or moves it.
void MultitrackPress(AppState& app, int x, int y, int height);

// Move with the button held: moves or trims the selected clip in whole 1,024-frame steps
// (a smaller movement is dropped), keeps it within its source, stops a trim one block short of
// the clip's other end and re-orders it among its neighbours. Returns 1 when the clip changed.
int MultitrackMove(AppState& app, int x, int y);

// Release: places the file dragged from the file list (draggedSlot) on the track under the
// pointer: at frame 0 on an empty track, else at the pointer. Returns 1 when a clip was placed;
// a full track (MaxClips) takes nothing.
int MultitrackRelease(AppState& app, int x, int y, int height);

// Right-click: the clip under the pointer on the track there, or -1. It becomes selectedClip;
// the caller asks the user and calls RemoveClip on Yes.
int MultitrackRightClick(AppState& app, int x, int y, int height);

// Removes clip index of track (the clips after it move down). Returns 1 when removed.
int RemoveClip(Track& track, int index);

// Removes every clip of slot from all tracks (closing a file that the multitrack uses).
// Returns how many were removed.
int RemoveClipsOfSlot(Multitrack& multitrack, int slot);

// ---- Track header column --------------------------------------------------------------------

enum TrackButton { NoTrackButton, SoloButton, MuteButton, SpatialButton };
// Which button of row r lies under (x, y), in a column of the given height.
TrackButton TrackButtonAt(int x, int y, int height, int* row);

// Press turns a button on (solo, mute, 3D on) or, off the buttons, selects the track; release
// of a second click turns it off. The caller sets the sliders to currentTrack's volume and pan
// before each (they show the selected track's settings).
void TrackHeadPress(AppState& app, int x, int y, int height);
void TrackHeadRelease(AppState& app, int x, int y, int height);

}  // namespace vesk
