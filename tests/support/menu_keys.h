// A menu item chosen from the keyboard as a user does it: F10, Right to its popup, Down until
// it is highlighted, Return. Each popup is waited for before the next key (on a loaded machine
// a key sent before the menu is up goes nowhere), and Down is pressed until the item is
// highlighted, as a user watches the highlight.
#pragma once

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <chrono>
#include <string>

#include "tests/support/event_pump.h"
#include "tests/support/menu_path.h"

namespace vesk::test_support {

// Returns what went wrong, or "" once Return was pressed on the item.
inline std::string ChooseFromMenuByKeys(wxFrame* window, int wxId) {
  using std::chrono::milliseconds;
  const MenuPath path = FindMenuPath(window->GetMenuBar(), wxId);
  if (path.popup < 0) return "no menu item " + std::to_string(wxId);
  int opened = 0, highlighted = 0, downs = 0;
  auto count = [&opened](wxMenuEvent& e) {
    e.Skip();
    ++opened;
  };
  auto highlight = [&highlighted](wxMenuEvent& e) {
    e.Skip();
    highlighted = e.GetMenuId();
  };
  window->Bind(wxEVT_MENU_OPEN, count);
  window->Bind(wxEVT_MENU_HIGHLIGHT, highlight);
  wxUIActionSimulator sim;
  // The pointer away from where the popups open: an item under it would be highlighted first.
  sim.MouseMove(wxGetDisplaySize().x - 10, wxGetDisplaySize().y - 10);
  testing::PumpEvents(milliseconds(30));
  std::string failure;
  sim.Char(WXK_F10);
  if (!testing::PumpEventsUntil([&] { return opened >= 1; }, milliseconds(2000)))
    failure = "F10 opened no menu";
  for (int i = 0; failure.empty() && i < path.popup; ++i) {
    sim.Char(WXK_RIGHT);
    if (!testing::PumpEventsUntil([&] { return opened >= i + 2; }, milliseconds(2000)))
      failure = "Right opened no popup " + std::to_string(i + 1);
  }
  testing::PumpEvents(milliseconds(100));
  while (failure.empty() && highlighted != wxId && downs < path.downs + 8) {
    sim.Char(WXK_DOWN);
    ++downs;
    testing::PumpEventsUntil([&] { return highlighted == wxId; }, milliseconds(150));
  }
  if (failure.empty() && highlighted != wxId)
    failure = "Down did not reach the item (" + std::to_string(downs) + " presses)";
  window->Unbind(wxEVT_MENU_OPEN, count);
  window->Unbind(wxEVT_MENU_HIGHLIGHT, highlight);
  if (failure.empty()) {
    sim.Char(WXK_RETURN);
  } else {
    sim.Char(WXK_ESCAPE);
    sim.Char(WXK_ESCAPE);
  }
  testing::PumpEvents(milliseconds(60));
  return failure;
}

}  // namespace vesk::test_support
