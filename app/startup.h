// Start-up of the editor: the program-wide state, the main window, the HRTF set (without it
// the program ends with exit code 0 before any window is shown), the filter set's load and the
// working directory; then the message loop. GUI thread only.
#pragma once

#include <wx/app.h>
#include <wx/weakref.h>

#include <memory>
#include <string>

#include "engine/hrtf_set.h"
#include "location/model.h"

#include "app/main_window.h"

namespace vesk::app {

// What start-up builds; it lives until the process ends.
struct Program {
  AppState app;
  std::unique_ptr<engine::HrtfSet> hrtf = std::make_unique<engine::HrtfSet>();
  std::string workingDirectory;  // current at launch: the default recording folder
  wxWeakRef<MainWindow> window;  // empty once the window is gone
};

Program& TheProgram();

// Shows the core's messages in message boxes owned by the main window (none before it is
// shown).
void InstallMessageBoxes();

// Runs start-up in the current directory. Returns false when the program must end at once
// (no HRTF set); the window is then destroyed without having been shown.
bool StartEditor(Program& program);

class VeskApp : public wxApp {
 public:
  bool OnInit() override;
  int OnRun() override;

 private:
  bool started_ = false;
};

}  // namespace vesk::app
