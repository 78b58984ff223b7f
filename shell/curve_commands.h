// The Edit menu's curve commands, the point-jump arrows and the Undo and Redo items that follow
// the curves' history. GUI thread only; no state of its own.
#pragma once

#include "location/model.h"
#include "shell/shell_state.h"

namespace vesk::shell {

// The point-jump arrows: delta < 0 moves the cursor of the current slot to the first
// breakpoint of the editMode curve after it, delta > 0 to the one before the first breakpoint
// (from the second on) at or after it. Returns false when the cursor stays.
bool JumpToPoint(AppState& app, int delta);

// The Edit menu's curve commands on the current file and editMode curve: Undo (101), Redo
// (102), Cut (103), Copy (104), Paste (105), with the clipboard flag, the Undo/Redo items set
// from historyState and a redraw. Returns false for any other command, and does nothing when
// no file is current.
bool RunCurveCommand(ShellContext& ctx, int command);

// The Undo and Redo items follow historyState after a curve edit by mouse or by the location
// dialog (while playing the menus stay as playback set them).
void ApplyHistoryMenu(ShellContext& ctx);

}  // namespace vesk::shell
