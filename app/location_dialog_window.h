// The modeless location edit dialog ("BIN_DIAL"): the cursor time, the time field, the azimuth's
// side label with its up-down control, the four value fields, Add, Delete and Close. The
// dialog's logic (time parsing, the side rule, Add and Delete through the graph's gestures) is
// location/location_dialog.h; this class reads and writes the controls. GUI thread only.
//
// Attach (in the main window's constructor):
//   locationDialog_ = std::make_unique<LocationDialogWindow>(this, ctx, ChildWindow(Child::Graph));
// then command 1033 calls locationDialog_->Open(), command 100 (and Ports::
// RefreshLocationDialog) ShowCursorTime(), Ports::CloseLocationDialog Hide().
#pragma once

#include <wx/window.h>
// wx/weakref.h uses std::is_base_of without including its header.
#include <type_traits>
#include <wx/weakref.h>

#include <string>

#include "shell/shell_state.h"

class wxCloseEvent;
class wxCommandEvent;
class wxDialog;
class wxSpinEvent;
class wxWindow;
class wxWindowDestroyEvent;

namespace vesk::app {

// Control numbers of "BIN_DIAL".
namespace bin_dial {
constexpr int Time = 1, Side = 2, SideUpDown = 3, Azimuth = 4, Elevation = 5, Distance = 6,
              Rate3D = 7, Add = 10, Close = 11, Delete = 12, Prompt = 20;
}  // namespace bin_dial

class LocationDialogWindow {
 public:
  // parent: the main window; graph: the location curve graph (its client size is the one the
  // graph's gestures see).
  LocationDialogWindow(wxWindow* parent, shell::ShellContext& ctx, wxWindow* graph);
  ~LocationDialogWindow();
  LocationDialogWindow(const LocationDialogWindow&) = delete;
  LocationDialogWindow& operator=(const LocationDialogWindow&) = delete;

  // Command 1033: shows the dialog with the cursor time. The dialog is created the first time
  // and shown again (with its fields as they were) afterwards.
  void Open();
  // Command 100: the time field shows the current slot's cursor.
  void ShowCursorTime();
  // Close (button 11, the close box): hides the dialog.
  void Hide();
  bool Shown() const;
  wxDialog* Dialog() const { return dialog_; }
  // The interface language changed: the dialog's texts in the new one, the fields kept.
  void Relabel();

  // The buttons' work on the fields as they stand (tests call them too).
  void Add();
  void Delete();

 private:
  std::string Field(int id) const;
  void SetField(int id, const std::string& text);
  // A time that cannot be read is explained in the dialog's own prompt line, where the user is
  // typing; the status bar keeps what the main window shows there.
  void ShowTimeHint(int result);
  // The menu's Undo and Redo follow an edit the dialog made.
  void AfterEdit();
  void OnButton(wxCommandEvent& e);
  void OnSpin(wxSpinEvent& e);
  void OnClose(wxCloseEvent& e);
  void OnDestroy(wxWindowDestroyEvent& e);

  wxWeakRef<wxWindow> parent_;
  shell::ShellContext& ctx_;
  wxWeakRef<wxWindow> graph_;
  wxDialog* dialog_ = nullptr;
  wxString prompt_;  // label 20 as the resource has it
};

}  // namespace vesk::app
