/*
 * Carries out what follows a mouse gesture once it is over: the release of a range strip sets
 * menus and interface state, and a right-click on a clip can remove it from its track.
 */
#include "shell/gesture_endings.h"

#include "location/clip_edit.h"
#include "location/message.h"
#include "shell/commands.h"

namespace vesk::shell {

void FinishStripGesture(ShellContext& ctx, bool toggle) {
  const auto type = static_cast<MenuType>(StripRelease(ctx.app, StripView(ctx.app, toggle)));
  // During playback the menu and interface state stay as they are; the selection and the dialog
  // are still brought up to date.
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
  // The track index is checked before it indexes tracks, and before the question.
  if (clip >= 0 && app.currentTrack >= 0 && app.currentTrack < TrackCount &&
      ShowMessage(RemoveClipText, RemoveClipCaption, MessageButtons::YesNo) == AnswerYes) {
    RemoveClip(app.multitrack.tracks[static_cast<size_t>(app.currentTrack)], clip);
    // The index now names the clip that moved down into its place.
    app.selectedClip = -1;
    removed = true;
  }
  app.views[MultitrackSlot].dirty = 1;
  return removed;
}

}  // namespace vesk::shell
