// Where a user finds a menu item from the keyboard: its popup on the bar and how many Down
// presses reach it there (GTK passes over greyed items and separators).
#pragma once

#include <wx/menu.h>

namespace vesk::test_support {

struct MenuPath {
  int popup = -1;  // -1: no such item
  int downs = 0;
};

inline MenuPath FindMenuPath(wxMenuBar* bar, int wxId) {
  MenuPath path;
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
    int enabledBefore = 0;
    for (wxMenuItem* item : bar->GetMenu(i)->GetMenuItems()) {
      if (item->GetId() == wxId) {
        path.popup = static_cast<int>(i);
        path.downs = enabledBefore + 1;
        return path;
      }
      if (!item->IsSeparator() && item->IsEnabled()) ++enabledBefore;
    }
  }
  return path;
}

}  // namespace vesk::test_support
