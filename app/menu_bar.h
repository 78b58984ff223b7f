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

// The captions of a bar BuildMenuBar made, in the interface language as it is now. The items
// added since (templates, HRTF sets), the states and the checks stay; the language in use is
// checked.
void RelabelMenuBar(wxMenuBar* bar);

}  // namespace vesk::app
