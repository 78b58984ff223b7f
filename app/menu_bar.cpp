/*
 * Turns the shell's popup and command tables into a wx menu bar, and later rewrites the captions
 * of a bar already in use. Building takes two walks: the command rows fill one menu per popup,
 * then the popup rows hang each menu on the bar or on its parent. Relabelling walks the same
 * tables again, finding commands by id but top-level menus by position, so both functions depend
 * on the order of the popup table.
 */
#include "app/menu_bar.h"

#include <map>

#include "app/platform/ui_text.h"
#include "app/platform/resources.h"
#include "base/text.h"
#include "shell/commands.h"

namespace vesk::app {

wxMenuBar* BuildMenuBar() {
  using shell::Popup;
  std::map<Popup, wxMenu*> menus;
  // Each popup has its menu before a command row is read, so a row can name a popup that comes
  // later in the table.
  for (const shell::PopupRow& p : shell::PopupTable()) menus[p.popup] = new wxMenu();
  const bool japanese = base::CurrentLanguage() == base::Language::Japanese;
  for (const shell::CommandRow& row : shell::CommandTable()) {
    if (row.popup == Popup::None) continue;
    wxMenu* menu = menus[row.popup];
    const int id = platform::WxIdOf(row.id);
    if (row.popup == Popup::Language) {
      // The names of the languages are never translated.
      menu->AppendRadioItem(id, wxString::FromUTF8(row.caption))
          ->Check((row.id == shell::cmd::LanguageJapanese) == japanese);
    } else {
      menu->Append(id, platform::AppText(row.caption));
    }
    if (row.separatorAfter) menu->AppendSeparator();
  }
  auto* bar = new wxMenuBar();
  for (const shell::PopupRow& p : shell::PopupTable()) {
    if (p.parent == Popup::None) {
      bar->Append(menus[p.popup], platform::AppText(p.caption));
    } else {
      menus[p.parent]->AppendSubMenu(menus[p.popup], platform::AppText(p.caption));
    }
  }
  return bar;
}

void RelabelMenuBar(wxMenuBar* bar) {
  using shell::Popup;
  if (bar == nullptr) return;
  const bool japanese = base::CurrentLanguage() == base::Language::Japanese;
  for (const shell::CommandRow& row : shell::CommandTable()) {
    if (row.popup == Popup::None) continue;
    const int id = platform::WxIdOf(row.id);
    if (bar->FindItem(id) == nullptr) continue;
    if (row.popup == Popup::Language) {
      bar->Check(id, (row.id == shell::cmd::LanguageJapanese) == japanese);
    } else {
      bar->SetLabel(id, platform::AppText(row.caption));
    }
  }
  // Counts the parentless popups in the order BuildMenuBar appended them: the third such row is
  // menu 2, however many submenu rows stand between.
  size_t top = 0;
  for (const shell::PopupRow& p : shell::PopupTable()) {
    if (p.parent == Popup::None) {
      if (top < bar->GetMenuCount()) bar->SetMenuLabel(top, platform::AppText(p.caption));
      ++top;
      continue;
    }
    // A submenu is found through one of its own items.
    wxMenu* menu = nullptr;
    // FindItem also reports the menu that holds the item, and the first hit is enough. A popup
    // with no item in the bar leaves the pointer null and is passed over.
    for (const shell::CommandRow& row : shell::CommandTable())
      if (row.popup == p.popup && bar->FindItem(platform::WxIdOf(row.id), &menu) != nullptr) break;
    if (menu == nullptr || menu->GetParent() == nullptr) continue;
    for (wxMenuItem* item : menu->GetParent()->GetMenuItems())
      if (item->GetSubMenu() == menu) item->SetItemLabel(platform::AppText(p.caption));
  }
}

}  // namespace vesk::app
