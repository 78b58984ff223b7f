// Start-up of the editor: the editor's state, the main window, the HRTF set (without it the
// program ends with exit code 0 before any window is shown) and the filter set's load; then the
// message loop. GUI thread only.
#pragma once

#include <wx/app.h>
#include <wx/weakref.h>

#include <memory>
#include <string>

#include "app/main_window.h"
#include "shell/editor_state.h"

namespace vesk::app {

// What start-up builds; the application object keeps it until the process ends.
struct Program {
  std::unique_ptr<shell::Editor> editor = std::make_unique<shell::Editor>();
  wxWeakRef<MainWindow> window;  // empty once the window is gone
};

// Shows the core's messages in message boxes owned by program's main window (none before it
// is shown).
void InstallMessageBoxes(const Program& program);

// Runs start-up in the current directory. Returns false when the program must end at once
// (no HRTF set); the window is then destroyed without having been shown.
bool StartEditor(Program& program);

class VeskApp : public wxApp {
 public:
  bool OnInit() override;
  int OnRun() override;

 private:
  Program program_;
  bool started_ = false;
};

}  // namespace vesk::app
