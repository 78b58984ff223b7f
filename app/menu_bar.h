// The menu bar, built from the command rows: each popup of the popup table with the rows that
// stand in it, in their order, separators where a row asks for one, submenus at the end of their
// parent. Captions in the interface language (AppText); item ids are the command numbers (wx
// ids, platform::WxIdOf). wx turns the key after "\t" into the item's accelerator. The language
// items are radio items, the current language checked. GUI thread only.
#pragma once

#include <wx/menu.h>

namespace vesk::app {

// A new bar, not attached.
wxMenuBar* BuildMenuBar();

}  // namespace vesk::app
