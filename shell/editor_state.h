// The editor's own state beside the AppState model: the shell's state (interface state, file
// list, menus, paths, the rendering settings), the playback state with its tails and buffers,
// the recording state and the export's tail pair. The main window owns one for the whole run; its modules work on
// it through references. GUI thread only.
#pragma once

#include "engine/renderer.h"
#include "shell/playback.h"
#include "shell/recording.h"
#include "shell/shell_state.h"

namespace vesk::shell {

struct EditorState {
  ShellState shell;
  Playback playback;
  Recording recording;
  engine::OverlapTail exportTail{};
};

}  // namespace vesk::shell
