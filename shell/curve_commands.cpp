/*
 * Carries out jumps between curve points and the edit commands from Undo to Paste on the current
 * file. Edits go to the location code, which reports failure as a negative number; after a success
 * the menu is updated and the window redrawn. ApplyHistoryMenu refreshes only the undo and redo
 * items.
 */
#include "shell/curve_commands.h"

#include <algorithm>

#include "location/curve_edit.h"
#include "location/history.h"
#include "shell/commands.h"

namespace vesk::shell {

// Only the sign of delta counts, and times must ascend. With times 0, 100, 200 and the cursor at
// 100, -1 moves to 200 and 1 moves to 0.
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
    for (int i = 1; i < count; ++i)
      if (times[i] >= view.cursor) { target = i - 1; break; }
  }
  if (target < 0) return false;
  view.cursor = times[target];
  view.cursorBytes = view.cursor * BytesPerFrame;
  return true;
}

bool RunCurveCommand(ShellContext& ctx, int command) {
  if (command < cmd::Undo || command > cmd::Paste) return false;
  AppState& app = ctx.app;
  const int slot = CurrentFileSlot(app);
  // True means the command was taken, even when there is nothing to do.
  if (slot < 0) return true;
  switch (command) {
    case cmd::Undo:
      UndoEdit(app, slot, app.editMode);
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
      // Pasting passes MenuNone for the clipboard, whose state it leaves unchanged.
      SetMenu(ctx, MenuNone, MenuNone, app.historyState);
      break;
    default:
      return false;
  }
  ctx.host.Invalidate(false);
  return true;
}

void ApplyHistoryMenu(ShellContext& ctx) {
  if (ctx.state.interfaceState == InterfacePlaying) return;
  SetMenu(ctx, MenuNone, MenuNone, ctx.app.historyState);
}

}  // namespace vesk::shell
