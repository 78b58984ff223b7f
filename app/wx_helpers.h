// Small helpers over wx controls shared by the window's components.
#pragma once

#include <wx/ctrlsub.h>
#include <wx/window.h>

namespace vesk::app {

// The selected item of a choice or list control; 0 when nothing is selected or the window holds
// no items.
inline int SelectionOf(wxWindow* window) {
  if (auto* items = dynamic_cast<wxItemContainerImmutable*>(window)) {
    const int selection = items->GetSelection();
    return selection == wxNOT_FOUND ? 0 : selection;
  }
  return 0;
}

}  // namespace vesk::app
