#include "app/startup.h"

#include <filesystem>
#include <system_error>

#include "app/platform/ui_text.h"
#include "app/editor_components.h"
#include "app/main_window.h"
#include "app/platform/window_system.h"
#include "base/text.h"
#include "engine/filter_set.h"
#include "shell/hrtf_choice.h"

namespace vesk::app {

void InstallMessageBoxes(const Program& program) {
  platform::InstallMessageBoxes([&program]() -> wxWindow* {
    MainWindow* owner = program.window.get();
    return owner != nullptr && owner->IsShown() ? owner : nullptr;
  });
}

bool StartEditor(Program& program) {
  InitAppState(program.editor->app);
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  platform::StartLanguage(ec ? std::filesystem::path(".") : here, shell::UserConfigFolder());
  program.window = new MainWindow(*program.editor, ec ? std::string(".") : here.string());
  // The set is read before the window is shown; its loader shows its own message.
  if (engine::LoadHrtfSet(*program.editor->hrtf) == engine::LoadFailed) {
    program.window->Destroy();
    program.window.Release();
    return false;
  }
  // The remembered head replaces the default only now that the default is known to load.
  if (EditorComponents* c = program.window->Components(); c != nullptr && c->HrtfSets())
    c->HrtfSets()->Start();
  // Nothing renders with the filter set: loading it is for what it does on disk (text sources
  // converted into filter_out.bir), so the set itself is not kept.
  {
    engine::FilterSet filters;
    engine::LoadFilterSet(filters);
  }
  program.window->Show();
  program.window->Update();
  return true;
}

bool VeskApp::OnInit() {
  SetAppName("Vesk");
  InstallMessageBoxes(program_);
  started_ = StartEditor(program_);
  // Returning true either way: a refused start is a normal end (exit code 0), not a failed
  // initialisation.
  return true;
}

int VeskApp::OnRun() {
  if (!started_) return 0;
  return wxApp::OnRun();
}

}  // namespace vesk::app
