/*
 * Keeps the HRTF submenu in step with the sets that shell::HrtfChoice knows and passes the user's
 * picks to it. A command goes through HandleCommand to Import or Select, and SetsChanged then
 * brings the items and check marks up to date. The idle and menu-open events grey the items while
 * something renders. The frame is held weakly and the submenu is looked up afresh each time, so
 * either may be absent.
 */
#include "app/hrtf_menu.h"

#include <wx/menu.h>

#include "app/platform/ui_text.h"
#include "app/platform/resources.h"
#include "app/platform/window_system.h"
#include "shell/commands.h"

namespace vesk::app {

namespace {

// Fields count from 0, so this is the third one; SetHrtfStatus does nothing on a bar with fewer
// than three.
constexpr int HrtfStatusPart = 2;

wxString Utf8(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }

// Relies on the import command and the set commands forming one run of numbers, with import at its
// lower end.
bool IsHrtfCommand(int command) {
  return command >= shell::cmd::HrtfImport && command <= shell::cmd::LastHrtfSet;
}

}  // namespace

HrtfMenu::HrtfMenu(wxFrame* owner, engine::HrtfSet& set, const std::string& runDirectory,
                   std::function<bool()> rendering, shell::HrtfChoiceState* state)
    : owner_(owner), rendering_(std::move(rendering)) {
  // The choice object gets *this to call back for the file path, the list and the status texts. It
  // does no loading work on behalf of the menu until Start() is called.
  choice_ = std::make_unique<shell::HrtfChoice>(set, runDirectory, shell::UserConfigFolder(),
                                                *this, state);
  // The items follow the rendering state whenever the window is idle (so they are greyed
  // before a menu opens) and when a menu opens.
  if (owner != nullptr) {
    owner->Bind(wxEVT_IDLE, &HrtfMenu::OnIdle, this);
    owner->Bind(wxEVT_MENU_OPEN, &HrtfMenu::OnMenuOpen, this);
  }
}

HrtfMenu::~HrtfMenu() {
  // Null once the frame has been destroyed; there is nothing left to unbind then.
  if (wxFrame* owner = owner_.get()) {
    owner->Unbind(wxEVT_IDLE, &HrtfMenu::OnIdle, this);
    owner->Unbind(wxEVT_MENU_OPEN, &HrtfMenu::OnMenuOpen, this);
  }
}

void HrtfMenu::Start() { choice_->Start(); }

bool HrtfMenu::HandleCommand(int command) {
  if (!IsHrtfCommand(command)) return false;
  // Stays set through Import and Select, so that a SetsChanged call made during them does not
  // destroy the item whose click is being handled.
  inCommand_ = true;
  if (command == shell::cmd::HrtfImport)
    choice_->Import();
  else
    choice_->Select(command - shell::cmd::FirstHrtfSet);
  // A clicked check item toggles itself; the checks follow the set in use, whatever happened.
  SetsChanged();
  inCommand_ = false;
  return true;
}

bool HrtfMenu::AskSofaPath(std::string& path) {
  platform::FileDialogSpec dialog;
  dialog.kind = platform::FileDialogKind::Open;
  dialog.filters = {{platform::AppTextUtf8("SOFA file(*.sofa)"), "*.sofa;*.SOFA"},
                    {platform::AppTextUtf8("All Files(*.*)"), "*.*"}};
  dialog.title = platform::AppTextUtf8("Import SOFA file");
  dialog.mustExist = true;
  dialog.filterIndex = &filterIndex_;
  dialog.maxChars = 4096;
  return platform::RunFileDialog(owner_.get(), dialog, path);
}

wxMenu* HrtfMenu::Submenu() const {
  wxFrame* owner = owner_.get();
  wxMenuBar* bar = owner != nullptr ? owner->GetMenuBar() : nullptr;
  wxMenu* menu = nullptr;
  // FindItem also reports the menu that holds the item, so the import item serves as the marker of
  // the submenu wherever it sits in the bar.
  if (bar == nullptr || bar->FindItem(platform::WxIdOf(shell::cmd::HrtfImport), &menu) == nullptr)
    return nullptr;
  return menu;
}

void HrtfMenu::SetsChanged() {
  wxMenu* menu = Submenu();
  if (menu == nullptr) return;
  const std::vector<std::string>& sets = choice_->Sets();
  const int current = choice_->CurrentIndex();
  // The items as shown: the sets above their separator and the import item.
  std::vector<std::string> shown;
  for (wxMenuItem* item : menu->GetMenuItems()) {
    const int command = platform::CommandOf(item->GetId());
    if (command >= shell::cmd::FirstHrtfSet && command <= shell::cmd::LastHrtfSet)
      shown.push_back(item->GetItemLabelText().utf8_string());
  }
  // The same names in the same order need no rebuild, only new check marks, and that can be done
  // even inside a command.
  if (shown == sets) {
    for (size_t i = 0; i < sets.size(); ++i)
      if (wxMenuItem* item =
              menu->FindItem(platform::WxIdOf(shell::cmd::FirstHrtfSet + static_cast<int>(i))))
        item->Check(static_cast<int>(i) == current);
    return;
  }
  if (inCommand_) {
    // The item that sent the command may be among those replaced: rebuild once its handler
    // has returned.
    std::weak_ptr<int> alive = alive_;
    // If this object is gone before the deferred call runs, the token has expired and the call
    // does nothing; the captured pointer is not touched.
    if (wxFrame* owner = owner_.get())
      owner->CallAfter([this, alive] {
        if (!alive.expired()) SetsChanged();
      });
    return;
  }
  // Everything above the import item is ours: the sets and their separator.
  while (menu->GetMenuItemCount() > 1) {
    wxMenuItem* first = menu->FindItemByPosition(0);
    if (first->GetId() == platform::WxIdOf(shell::cmd::HrtfImport)) break;
    menu->Destroy(first);
  }
  // With two sets the items go in at 0 and 1 and the separator at 2, which leaves the import item
  // at 3.
  size_t position = 0;
  for (size_t i = 0; i < sets.size(); ++i) {
    wxMenuItem* item = menu->InsertCheckItem(
        position++, platform::WxIdOf(shell::cmd::FirstHrtfSet + static_cast<int>(i)),
        Utf8(sets[i]));
    item->Check(static_cast<int>(i) == current);
  }
  if (!sets.empty()) menu->InsertSeparator(position);
  // Forced because new items start enabled, while enabled_ may already hold the current state and
  // would make an unforced call return early.
  ApplyEnabled(true);
}

void HrtfMenu::SetHrtfStatus(const std::string& text) {
  wxFrame* owner = owner_.get();
  if (owner != nullptr && owner->GetStatusBar() != nullptr &&
      owner->GetStatusBar()->GetFieldsCount() > HrtfStatusPart)
    owner->SetStatusText(Utf8(text), HrtfStatusPart);
}

void HrtfMenu::ShowStartNote(const std::string& text) {
  wxFrame* owner = owner_.get();
  if (owner != nullptr && owner->GetStatusBar() != nullptr) owner->SetStatusText(Utf8(text), 0);
}

void HrtfMenu::ApplyEnabled(bool force) {
  const bool on = !Rendering();
  // Idle events come often, so the menu is walked only when the rendering state has changed.
  if (!force && on == enabled_) return;
  enabled_ = on;
  if (wxMenu* menu = Submenu())
    for (wxMenuItem* item : menu->GetMenuItems())
      if (!item->IsSeparator()) item->Enable(on);
}

void HrtfMenu::OnIdle(wxIdleEvent& event) {
  event.Skip();
  ApplyEnabled(false);
}

void HrtfMenu::OnMenuOpen(wxMenuEvent& event) {
  event.Skip();
  ApplyEnabled(true);
}

}  // namespace vesk::app
