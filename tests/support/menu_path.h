// Where a user finds a menu item from the keyboard: its popup on the bar and how many Down
// presses reach it there (GTK passes over greyed items and separators).
#pragma once

#include <gtk/gtk.h>
#include <wx/gdicmn.h>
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

// Where a user clicks a menu: the middle of a popup's title on the bar, or of an item of a
// popup that is open, on the screen; (-1, -1) while it is not shown.
inline wxPoint OnScreen(GtkWidget* widget) {
  if (widget == nullptr || !gtk_widget_get_mapped(widget)) return wxPoint(-1, -1);
  GdkWindow* window = gtk_widget_get_window(widget);
  int x = 0, y = 0;
  gdk_window_get_origin(window, &x, &y);
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  return wxPoint(x + a.x + a.width / 2, y + a.y + a.height / 2);
}
inline wxPoint TitleOnScreen(wxMenu* popup) { return OnScreen(popup->m_owner); }
inline wxPoint ItemOnScreen(wxMenuItem* item) { return OnScreen(item->GetMenuItem()); }

}  // namespace vesk::test_support
