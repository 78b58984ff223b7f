#include "app/language_switch.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include <string>

#include "app/editor_components.h"
#include "app/eq_dialog.h"
#include "app/hrtf_menu.h"
#include "app/location_dialog_window.h"
#include "app/main_window.h"
#include "app/menu_bar.h"
#include "app/platform/ui_text.h"
#include "app/stream_dialog.h"
#include "app/window_commands.h"
#include "location/history.h"
#include "shell/hrtf_choice.h"
#include "shell/layout.h"
#include "shell/shell_state.h"

namespace vesk::app {

void FitButtonCaptions(MainWindow& window) {
  for (const shell::ChildInfo& info : shell::ChildTable()) {
    wxWindow* w = window.ChildWindow(info.child);
    if (w == nullptr || !(wxDynamicCast(w, wxButton) || wxDynamicCast(w, wxToggleButton))) continue;
    wxFont font = window.GetFont();
    w->SetFont(font);
    // The toolkit lets a caption run over the button's padding, not over its edge.
    const int room = w->GetSize().x - 4;
    while (w->GetTextExtent(w->GetLabel()).x > room && font.GetFractionalPointSize() > 6) {
      font.SetFractionalPointSize(font.GetFractionalPointSize() - 0.5);
      w->SetFont(font);
    }
  }
}

void ApplyLanguageAtOnce(MainWindow& window, base::Language language) {
  if (language == base::CurrentLanguage()) return;
  shell::ShellContext& ctx = window.Commands().Context();
  // The edit-mode text the status bar may show, as it reads in the language being left.
  const std::string modeBefore = EditModeText(ctx.app.editMode);
  platform::UseLanguage(language, {});

  RelabelMenuBar(window.GetMenuBar());
  for (const shell::ChildInfo& info : shell::ChildTable()) {
    wxWindow* w = window.ChildWindow(info.child);
    if (w == nullptr) continue;
    if (!info.label.empty()) {
      w->SetLabel(wxString::FromUTF8(info.label.data(), info.label.size()));
    } else if (wxDynamicCast(w, wxButton) || wxDynamicCast(w, wxToggleButton) ||
               wxDynamicCast(w, wxRadioButton)) {
      w->SetLabel(wxString::FromUTF8(info.text.data(), info.text.size()));
    }
  }

  // Status texts that name a state are written again; what reported a past action stays.
  for (int part = 0; part < 2; ++part)
    if (!modeBefore.empty() && ctx.state.status[static_cast<size_t>(part)] == modeBefore)
      shell::SetStatus(ctx, part, EditModeText(ctx.app.editMode));
  if (EditorComponents* c = window.Components()) {
    if (HrtfMenu* sets = c->HrtfSets())
      sets->SetHrtfStatus(shell::HrtfStatusText(sets->Choice().Current()));
    c->LocationDialog().Relabel();
    c->Equalizer().Relabel();
    c->Streaming().Relabel();
  }
  FitButtonCaptions(window);
  window.Invalidate();
}

}  // namespace vesk::app
