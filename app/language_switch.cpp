/*
 * Switches a running main window to another interface language and refits its button captions.
 * Texts that name a state are first captured in the old language, then the language changes, and
 * only after that are the menu bar, child controls, status parts and dialogs given their new
 * wording. Fitting comes last because it measures the captions as they then stand.
 */
#include "app/language_switch.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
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
    if (w == nullptr || !(dynamic_cast<wxButton*>(w) || dynamic_cast<wxToggleButton*>(w))) continue;
    // Each pass starts again from the window's font, so a caption shrunk for one language gets its
    // full size back in another.
    wxFont font = window.GetFont();
    w->SetFont(font);
    // The toolkit lets a caption run over the button's padding, not over its edge.
    const int room = w->GetSize().x - 4;
    // Half a point at a time: from 8 the sizes tried are 7.5, 7, 6.5 and 6. At 6 the loop ends
    // even if the caption is still too wide.
    while (w->GetTextExtent(w->GetLabel()).x > room && font.GetFractionalPointSize() > 6) {
      font.SetFractionalPointSize(font.GetFractionalPointSize() - 0.5);
      w->SetFont(font);
    }
  }
}

void ApplyLanguageAtOnce(MainWindow& window, base::Language language) {
  if (language == base::CurrentLanguage()) return;
  shell::ShellContext& ctx = window.Commands().Context();
  EditorComponents* components = window.Components();
  HrtfMenu* sets = components ? components->HrtfSets() : nullptr;
  // The status texts that name a state, as they read in the language being left.
  const std::string modeBefore = EditModeText(ctx.app.editMode);
  const std::string hrtfBefore = sets ? shell::HrtfStatusText(sets->Choice().Current()) : "";
  platform::UseLanguage(language, {});

  RelabelMenuBar(window.GetMenuBar());
  for (const shell::ChildInfo& info : shell::ChildTable()) {
    wxWindow* w = window.ChildWindow(info.child);
    if (w == nullptr) continue;
    // A label wins over the text. The text is set only on buttons; for the distance box it was the
    // starting value, and writing it again would wipe what the user typed.
    if (!info.label.empty()) {
      w->SetLabel(wxString::FromUTF8(info.label.data(), info.label.size()));
    } else if (dynamic_cast<wxButton*>(w) || dynamic_cast<wxToggleButton*>(w) ||
               dynamic_cast<wxRadioButton*>(w)) {
      w->SetLabel(wxString::FromUTF8(info.text.data(), info.text.size()));
    }
  }

  // Those are written again in the new language; what reported a past action stays.
  if (wxStatusBar* status = window.GetStatusBar()) {
    // Only an exact match with a captured text marks a part as showing a state.
    for (int part = 0; part < status->GetFieldsCount() && part < 3; ++part) {
      const std::string shown = status->GetStatusText(part).utf8_string();
      if (!modeBefore.empty() && shown == modeBefore)
        shell::SetStatus(ctx, part, EditModeText(ctx.app.editMode));
      else if (sets && shown == hrtfBefore)
        sets->SetHrtfStatus(shell::HrtfStatusText(sets->Choice().Current()));
    }
  }
  if (components) {
    components->LocationDialog().Relabel();
    components->Equalizer().Relabel();
    components->Streaming().Relabel();
  }
  FitButtonCaptions(window);
  window.Invalidate();
}

}  // namespace vesk::app
