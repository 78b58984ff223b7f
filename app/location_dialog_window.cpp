/*
 * Runs one modeless dialog for editing location points. It is created on the first opening and
 * afterwards only hidden, so its fields last between openings. Add and Delete read the fields as
 * text and pass them with the graph's size to functions working on the shared application state;
 * the result becomes a hint in the prompt line, and the history menu and views are then refreshed.
 * The parent window can destroy the dialog before this object goes, so the pointer is cleared on
 * that event and tested before controls are touched.
 */
#include "app/location_dialog_window.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <array>

#include "app/platform/resources.h"
#include "app/platform/ui_text.h"
#include "location/location_dialog.h"
#include "shell/curve_commands.h"

namespace vesk::app {

LocationDialogWindow::LocationDialogWindow(wxWindow* parent, shell::ShellContext& ctx,
                                           wxWindow* graph)
    : parent_(parent), ctx_(ctx), graph_(graph) {}

LocationDialogWindow::~LocationDialogWindow() {
  if (!dialog_) return;
  wxDialog* dialog = dialog_;
  dialog_ = nullptr;
  // Destroy only queues a top-level window for deletion, so the dialog can outlive this object for
  // a while. These handlers come off first, or a late event would call into a dead object.
  dialog->Unbind(wxEVT_BUTTON, &LocationDialogWindow::OnButton, this);
  dialog->Unbind(wxEVT_SPIN_UP, &LocationDialogWindow::OnSpin, this);
  dialog->Unbind(wxEVT_SPIN_DOWN, &LocationDialogWindow::OnSpin, this);
  dialog->Unbind(wxEVT_CLOSE_WINDOW, &LocationDialogWindow::OnClose, this);
  dialog->Unbind(wxEVT_DESTROY, &LocationDialogWindow::OnDestroy, this);
  dialog->Destroy();
}

void LocationDialogWindow::Open() {
  // One dialog for the window: a second one would edit the same slot through the same graph.
  if (!dialog_) {
    // With the parent gone or the resource not loaded the pointer stays null, and the next Open
    // tries again.
    if (!parent_) return;
    dialog_ = platform::LoadDialogResource(parent_.get(), platform::DialogName("BIN_DIAL"));
    if (!dialog_) return;
    dialog_->Bind(wxEVT_BUTTON, &LocationDialogWindow::OnButton, this);
    dialog_->Bind(wxEVT_SPIN_UP, &LocationDialogWindow::OnSpin, this);
    dialog_->Bind(wxEVT_SPIN_DOWN, &LocationDialogWindow::OnSpin, this);
    dialog_->Bind(wxEVT_CLOSE_WINDOW, &LocationDialogWindow::OnClose, this);
    // Escape does what "Close" does (the dialog has no button of wx's cancel id).
    dialog_->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
      if (e.GetKeyCode() == WXK_ESCAPE) Hide();
      else e.Skip();
    });
    dialog_->Bind(wxEVT_DESTROY, &LocationDialogWindow::OnDestroy, this);
    // Saved while the label still holds the resource's text, because ShowTimeHint later writes
    // over that same label.
    if (auto* label = dynamic_cast<wxStaticText*>(
            dialog_->FindWindow(platform::WxIdOf(bin_dial::Prompt))))
      prompt_ = label->GetLabel();
  }
  ShowCursorTime();
  dialog_->Show();
  dialog_->Raise();
}

void LocationDialogWindow::Relabel() {
  if (!dialog_) return;
  platform::RelabelDialog(dialog_, platform::DialogName("BIN_DIAL"));
  // The saved prompt must be taken again here, or the next empty hint would bring back the old
  // language's wording.
  if (auto* label = dynamic_cast<wxStaticText*>(
          dialog_->FindWindow(platform::WxIdOf(bin_dial::Prompt))))
    prompt_ = label->GetLabel();
}

bool LocationDialogWindow::Shown() const { return dialog_ && dialog_->IsShown(); }

void LocationDialogWindow::Hide() {
  if (dialog_) dialog_->Hide();
}

void LocationDialogWindow::ShowCursorTime() {
  if (!dialog_) return;
  const int slot = ctx_.app.currentSlot;
  // With no valid slot the time field keeps what it shows.
  if (slot < 0 || slot >= SlotCount) return;
  SetField(bin_dial::Time, FormatDialogTime(ctx_.app.views[static_cast<size_t>(slot)].cursor));
}

// A missing dialog or control reads as an empty string, the same as an empty field.
std::string LocationDialogWindow::Field(int id) const {
  if (!dialog_) return {};
  auto* edit = dynamic_cast<wxTextCtrl*>(dialog_->FindWindow(platform::WxIdOf(id)));
  if (!edit) return {};
  return edit->GetValue().utf8_string();
}

// ChangeValue, unlike SetValue, sends no text event, so filling a field from code does not look
// like typing.
void LocationDialogWindow::SetField(int id, const std::string& text) {
  if (!dialog_) return;
  if (auto* edit = dynamic_cast<wxTextCtrl*>(dialog_->FindWindow(platform::WxIdOf(id))))
    edit->ChangeValue(wxString::FromUTF8(text));
}

void LocationDialogWindow::ShowTimeHint(int result) {
  if (!dialog_) return;
  auto* label =
      dynamic_cast<wxStaticText*>(dialog_->FindWindow(platform::WxIdOf(bin_dial::Prompt)));
  if (!label) return;
  const std::string hint = DialogTimeStatusText(static_cast<TimeFieldResult>(result));
  // A result without a hint text puts the prompt back, which also clears the hint of an earlier
  // attempt.
  label->SetLabel(hint.empty() ? prompt_ : wxString::FromUTF8(hint));
}

// Runs after each Add and Delete whatever the result was, so a refused time refreshes the menu and
// views too.
void LocationDialogWindow::AfterEdit() {
  shell::ApplyHistoryMenu(ctx_);
  ctx_.host.Invalidate(false);
}

void LocationDialogWindow::Add() {
  // The size is read at each press, since the graph changes with the window. A missing graph
  // counts as 1 x 1, and each side is raised to at least 1 below: 0 x 120 is passed on as 1 x 120.
  const wxSize graph = graph_ ? graph_->GetClientSize() : wxSize(1, 1);
  // The values are told apart by position alone, so this order must stay the one DialogAdd
  // expects.
  const std::array<std::string, ParamCount> fields{
      Field(bin_dial::Azimuth), Field(bin_dial::Elevation), Field(bin_dial::Distance),
      Field(bin_dial::Rate3D)};
  const TimeFieldResult r =
      DialogAdd(ctx_.app, Field(bin_dial::Time).substr(0, DialogFieldChars), fields,
                Field(bin_dial::Side), std::max(1, graph.x), std::max(1, graph.y));
  ShowTimeHint(static_cast<int>(r));
  AfterEdit();
}

void LocationDialogWindow::Delete() {
  const wxSize graph = graph_ ? graph_->GetClientSize() : wxSize(1, 1);
  // Only the time and the graph's size matter here; the value fields and the side are not read.
  const TimeFieldResult r =
      DialogDelete(ctx_.app, Field(bin_dial::Time).substr(0, DialogFieldChars),
                   std::max(1, graph.x), std::max(1, graph.y));
  ShowTimeHint(static_cast<int>(r));
  AfterEdit();
}

void LocationDialogWindow::OnButton(wxCommandEvent& e) {
  const int id = platform::CommandOf(e.GetId());
  if (id == bin_dial::Add) {
    Add();
  } else if (id == bin_dial::Delete) {
    Delete();
  } else if (id == bin_dial::Close) {
    Hide();
  } else {
    // Other buttons' events go on to wx's own handling.
    e.Skip();
  }
}

void LocationDialogWindow::OnSpin(wxSpinEvent& e) {
  // As on the main window's up-downs, the right ("+") arrow steps by -1, which gives "R": the
  // arrow on the right side names the right side.
  const int step = e.GetEventType() == wxEVT_SPIN_UP ? -1 : 1;
  // The side comes from the arrow alone, not from the field's present text, so pressing the same
  // arrow twice gives the same side.
  SetField(bin_dial::Side, SideFromUpDown(step));
}

// Destroy events of the dialog's child controls travel up to this handler as well, hence the test
// of the event's object.
void LocationDialogWindow::OnDestroy(wxWindowDestroyEvent& e) {
  // The main window went first and took its dialog with it.
  if (e.GetEventObject() == dialog_) dialog_ = nullptr;
  e.Skip();
}

// A close that can be refused, such as the close box, only hides the dialog and so keeps its
// fields. A forced one is left to wx.
void LocationDialogWindow::OnClose(wxCloseEvent& e) {
  if (e.CanVeto()) {
    e.Veto();
    Hide();
  } else {
    e.Skip();
  }
}

}  // namespace vesk::app
