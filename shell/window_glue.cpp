/*
 * Carries out the main window's small commands: scrolling and zooming, jumps between curve points,
 * steps and resets of mix settings, curve editing commands and the ends of mouse gestures.
 * Functions given only a view or the AppState change it and return what the caller has to show;
 * those given the ShellContext can also update menus, repaint or ask the user. interfaceState
 * links them: while it is InterfacePlaying, FinishStripGesture and ApplyHistoryMenu leave the
 * menus as EnterPlayingState set them.
 */
#include "shell/window_glue.h"

#include <algorithm>

#include "location/clip_edit.h"
#include "location/curve_edit.h"
#include "location/history.h"
#include "location/message.h"
#include "shell/commands.h"

namespace vesk::shell {

namespace {

// The largest start allowed; it is 0 once the view spans the whole length.
int Limit(const ViewState& view) { return std::max(0, view.totalFrames - view.visibleFrames); }

void SetStart(ViewState& view, int start) {
  view.viewStart = start;
  view.viewStartBytes = start * BytesPerFrame;
}

// Zoom keeps the start inside the file for the new span.
int ClampStart(const ViewState& view, long long start) {
  return static_cast<int>(std::clamp<long long>(start, 0, Limit(view)));
}

}  // namespace

ScrollBarSetting ScrollBarFor(const ViewState& view) {
  return {true, Limit(view), view.viewStart};
}

ScrollBarSetting ScrollView(ViewState& view, int graphWidth, ScrollRequest request, int barWidth,
                            int pointerX) {
  const long long step = graphWidth > 0 ? view.visibleFrames / graphWidth : 0;
  const long long limit = Limit(view);
  long long d = 0;
  switch (request) {
    case ScrollRequest::LineLeft: d = -10 * step; break;
    case ScrollRequest::LineRight: d = 10 * step; break;
    case ScrollRequest::PageLeft: d = -50 * step; break;
    case ScrollRequest::PageRight: d = 50 * step; break;
    case ScrollRequest::ThumbTrack: {
      // A bar too narrow for its two arrows has no track to follow.
      const int track = barWidth - 56;
      if (track > 0) d = (limit / track) * (pointerX - 28) - view.viewStart;
      break;
    }
    case ScrollRequest::Other: break;
  }
  // Cuts the distance so that the new start stays in range: at viewStart 1000 a page of -22050
  // becomes -1000.
  d = std::clamp<long long>(d, -view.viewStart, limit - view.viewStart);
  ScrollBarSetting bar;
  if (d != 0) SetStart(view, static_cast<int>(view.viewStart + d));
  if (d != 0 || request == ScrollRequest::Other) bar = ScrollBarFor(view);
  view.dirty = 1;
  return bar;
}

ScrollBarSetting ZoomIn(ViewState& view, int graphWidth) {
  // The quotient is a whole number, so on 1000 pixels 45000 frames are halved and 44900 are not.
  if (graphWidth > 0 && view.visibleFrames / graphWidth > 44) {
    const int old = view.visibleFrames;
    view.visibleFrames = old / 2;
    view.visibleBytes = view.visibleFrames * BytesPerFrame;
    SetStart(view, ClampStart(view, static_cast<long long>(view.cursor) - old / 4));
  }
  view.dirty = 1;
  return ScrollBarFor(view);
}

ScrollBarSetting ZoomOut(ViewState& view, int /*graphWidth*/) {
  // Doubled in 64 bits, since a span above half the int range would overflow before totalFrames
  // caps it.
  const long long doubled = 2LL * view.visibleFrames;
  view.visibleFrames = static_cast<int>(std::min<long long>(doubled, view.totalFrames));
  view.visibleBytes = view.visibleFrames * BytesPerFrame;
  SetStart(view, ClampStart(view, static_cast<long long>(view.cursor) - view.visibleFrames / 2));
  view.dirty = 1;
  return ScrollBarFor(view);
}

// Moves only the cursor, in frames and bytes, and leaves viewStart and dirty alone. A negative
// delta goes to a later point and a positive one to an earlier point; with points at 0, 1000 and
// 5000 and the cursor at 1000, they lead to 5000 and 0. Both searches rely on ascending times.
bool JumpToPoint(AppState& app, int delta) {
  if (delta == 0 || app.currentSlot < 0 || app.currentSlot >= FileSlotCount) return false;
  if (app.editMode < Azimuth || app.editMode > Rate3D) return false;
  const CurveSet& points = app.files[app.currentSlot].location.points;
  const int p = ParamIndex(app.editMode);
  const auto& times = points.times[p];
  const int count = std::min<int>(points.count[p], static_cast<int>(times.size()));
  ViewState& view = app.views[app.currentSlot];
  int target = -1;
  if (delta < 0) {
    for (int i = 0; i < count; ++i)
      if (times[i] > view.cursor) { target = i; break; }
  } else {
    // The first point at or after the cursor marks the end of the search, and the one before it is
    // the target; starting at 1 keeps i - 1 valid.
    for (int i = 1; i < count; ++i)
      if (times[i] >= view.cursor) { target = i - 1; break; }
  }
  if (target < 0) return false;
  view.cursor = times[target];
  view.cursorBytes = view.cursor * BytesPerFrame;
  return true;
}

// The delta is subtracted, so a negative one raises the value: 9 with delta -3 and limit 10 gives
// 12, cut to 10. The limit must not be negative.
double StepSetting(double value, int delta, double limit) {
  return std::clamp(value - delta, -limit, limit);
}

bool ToggleSpatial(AppState& app) {
  int32_t& on = app.spatial[SingleModeSettings];
  on = on ? 0 : 1;
  return on != 0;
}

void ClearSolosAndMutes(AppState& app) {
  for (Track& track : app.multitrack.tracks) {
    track.solo = 2;
    track.audible = 1;
  }
}

// The result tells whether the command belongs here, not whether it changed something: with no
// current file, or when a cut, copy or paste reports a negative result, it is still true, but
// menus and views stay untouched. The range test needs the ids from Undo to Paste to be in order.
bool RunCurveCommand(ShellContext& ctx, int command) {
  if (command < cmd::Undo || command > cmd::Paste) return false;
  AppState& app = ctx.app;
  const int slot = CurrentFileSlot(app);
  if (slot < 0) return true;
  switch (command) {
    case cmd::Undo:
      UndoEdit(app, slot, app.editMode);
      // Read after the edit, so the menu gets the history state that UndoEdit left.
      SetMenu(ctx, MenuNone, MenuNone, app.historyState);
      break;
    case cmd::Redo:
      RedoEdit(app, slot, app.editMode);
      SetMenu(ctx, MenuNone, MenuNone, app.historyState);
      break;
    case cmd::Cut:
      if (CutCommand(app) < 0) return true;
      ctx.state.clipboardFull = 1;
      SetMenu(ctx, MenuNone, 1, app.historyState);
      break;
    case cmd::Copy:
      // Copy changes neither the curves nor what Undo and Redo offer.
      if (CopyCommand(app) < 0) return true;
      ctx.state.clipboardFull = 1;
      SetMenu(ctx, MenuNone, 1, MenuNone);
      break;
    case cmd::Paste:
      if (PasteCommand(app) < 0) return true;
      SetMenu(ctx, MenuNone, MenuNone, app.historyState);
      break;
    default:
      return false;
  }
  ctx.host.Invalidate(false);
  return true;
}

void EnterPlayingState(ShellContext& ctx) {
  ApplyMenuState(ctx.state.menu, ctx.app, MenuPlaying, MenuNone, MenuNone);
  ctx.state.menu.Set(cmd::UndoWaveform, false);
  ctx.host.ApplyMenu(ctx.state.menu);
  ctx.state.interfaceState = InterfacePlaying;
}

// Single items are set after ApplyMenuState, so its general choice cannot override them, and
// before ApplyMenu, so the window receives them.
void EnterStoppedState(ShellContext& ctx, int waveformUndoFlag) {
  ApplyMenuState(ctx.state.menu, ctx.app, MenuStopped, MenuNone, MenuNone);
  SetUndoMenuState(ctx.state.menu, waveformUndoFlag);
  // The running recording's file goes to the folder it was started in.
  if (ctx.host.Recording()) ctx.state.menu.Set(cmd::RecordingFolder, false);
  ctx.host.ApplyMenu(ctx.state.menu);
  ctx.state.interfaceState = InterfaceStopped;
}

void FinishStripGesture(ShellContext& ctx, bool toggle) {
  const int type = StripRelease(ctx.app, StripView(ctx.app, toggle));
  // The release above is handled during playback too; only the menu and interface state are kept,
  // so a gesture cannot end the playing state.
  if (ctx.state.interfaceState != InterfacePlaying) {
    SetMenu(ctx, type, MenuNone, MenuNone);
    ctx.state.interfaceState =
        type == MenuSelectionMade ? InterfaceSelectionMade : InterfaceSelectionChanged;
  }
  ctx.host.RefreshLocationDialog();
}

bool OfferClipRemoval(ShellContext& ctx, int x, int y, int height) {
  AppState& app = ctx.app;
  const int clip = MultitrackRightClick(app, x, y, height);
  bool removed = false;
  // The question comes last, so the user is asked only when both the clip and its track can be
  // used.
  if (clip >= 0 && app.currentTrack >= 0 && app.currentTrack < TrackCount &&
      ShowMessage(RemoveClipText, RemoveClipCaption, MessageButtons::YesNo) == AnswerYes) {
    RemoveClip(app.multitrack.tracks[static_cast<size_t>(app.currentTrack)], clip);
    // The index now names the clip that moved down into its place.
    app.selectedClip = -1;
    removed = true;
  }
  // Set even when the answer is No or no clip was hit.
  app.views[MultitrackSlot].dirty = 1;
  return removed;
}

int ResetSetting(AppState& app, bool volume) {
  // A track outside the settings falls to the nearest entry, so -1 resets entry 0.
  const int entry = std::clamp(app.currentTrack, 0, SettingsCount - 1);
  (volume ? app.volume : app.pan)[static_cast<size_t>(entry)] = 0;
  return 0;
}

void ApplyHistoryMenu(ShellContext& ctx) {
  if (ctx.state.interfaceState == InterfacePlaying) return;
  SetMenu(ctx, MenuNone, MenuNone, ctx.app.historyState);
}

}  // namespace vesk::shell
