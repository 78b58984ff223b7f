// The menus and the interface state as playback starts and ends. GUI thread only; no state of
// its own.
#pragma once

#include "shell/shell_state.h"

namespace vesk::shell {

// The shell's side of playback starting and ending: the playing menu state with "Undo waveform
// change" greyed and interface state 4; or the stopped menu state, that item from the
// equalizer's undo flag and interface state 5. Both apply the menu to the window.
void EnterPlayingState(ShellContext& ctx);
void EnterStoppedState(ShellContext& ctx, int waveformUndoFlag);

}  // namespace vesk::shell
