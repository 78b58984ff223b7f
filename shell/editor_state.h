// The editor: all of its state in one place. The model (AppState), the HRTF set it renders
// with, the shell's state (interface state, file list, menus, paths, the rendering settings,
// the equalizer's undo, the status texts), playback with its tails and buffers, recording with
// its folder, and the export's tail pair. Start-up owns one for the whole run and hands it to
// the main window; the window's modules work on it through references. GUI thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/hrtf_set.h"
#include "engine/renderer.h"
#include "location/model.h"
#include "shell/hrtf_choice.h"
#include "shell/playback.h"
#include "shell/recording.h"
#include "shell/shell_state.h"

namespace vesk::shell {

struct Editor {
  AppState app;
  // Large, and swapped in place when the user picks another set (never while it renders).
  std::unique_ptr<engine::HrtfSet> hrtf = std::make_unique<engine::HrtfSet>();
  HrtfChoiceState hrtfChoice;  // the sets listed and the one in use
  ShellState shell;
  Playback playback;
  Recording recording;
  EqualizerState equalizer;  // the dialog's bands, kept while the program runs
  // Where recordings go: the remembered folder, else the folder the editor started in.
  std::string recordingFolder;
  engine::OverlapTail exportTail{};
};

}  // namespace vesk::shell
