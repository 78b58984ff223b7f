// The editor's main window: every child of the layout table, placed by the layout on every size
// event; the mode switch; one paint pass of all views into an off-screen frame that each view
// window copies in one blit; the menu bar from the resources with its states; the keyboard;
// dropped files; the close sequence. Handlers turn an event into one call of the shell's
// procedures and then repaint or show a message. GUI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "app/platform/wx_canvas.h"
#include "location/model.h"
#include "shell/editor_state.h"
#include "shell/layout.h"
#include "views/view_caches.h"

class wxListBox;
class wxMenuBar;
class wxScrollBar;
class wxScrollEvent;
class wxTextCtrl;

namespace vesk::app {

class EditorComponents;
class StartSize;
class TransportButton;
class WindowCommands;

class MainWindow : public wxFrame {
 public:
  // editor lives as long as the window. runDirectory holds template/ (the Template menu).
  MainWindow(shell::Editor& editor, const std::string& runDirectory);
  ~MainWindow() override;

  AppState& State() { return app_; }
  // The editor's state: the model, the shell's, playback's, recording's and the export's.
  shell::Editor& Editor() { return editor_; }
  WindowCommands& Commands() { return *commands_; }
  // Playback, export and mixdown, the mouse on the editing controls, the location dialog.
  EditorComponents* Components() { return components_.get(); }
  wxWindow* ChildWindow(shell::Child child) const { return children_[static_cast<int>(child)]; }
  wxListBox* FileList() const;
  wxTextCtrl* MinDistanceEdit() const;
  // A transport control, Bgn .. REC.
  TransportButton* Transport(shell::Child control) const;
  // False while the window manager is still placing the new window (its start size).
  bool Placed() const;
  shell::Mode CurrentMode() const { return app_.multiMode ? shell::Mode::Multi : shell::Mode::Single; }

  // Runs a command number as if its menu item, key or control had sent it.
  void RunCommand(int command);
  // A dropped file, as the drop target hands it over.
  void DropFile(const std::string& path);
  // The title bar from the file being edited and its unsaved mark ("voice.wav * - Vesk").
  void UpdateTitle();
  // Asks for a repaint of every view (the frame is painted again before the next blit).
  void Invalidate();
  // The off-screen frame, painted first when it is out of date.
  wxDC& Frame();
  // A copy of the off-screen frame as last painted (views only, no controls).
  wxBitmap FrameSnapshot();

  // Mode switch of the window: which group is shown, the radios, "3D" and "All".
  void ApplyModeSwitch(shell::Mode to);
  // Sets the scroll bar of the current mode.
  void SetScrollBar(shell::Child bar, int maximum, int position);
  void SetStatusText0(const std::string& utf8);
  // Gives the keyboard focus back to the main window (its focus home), so the keys of the
  // keyboard table reach it from wherever the user clicked last.
  void FocusHome();
  wxWindow* FocusHomeWindow() const { return focusHome_; }

 protected:
  wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id,
                                 const wxString& name) override;

 private:
  void CreateChildren();
  void LoadTransportStrips();
  void LayoutChildren();
  // The status bar's three fields from the right edges of the first two.
  void SetStatusParts(const std::array<int, 3>& rightEdges);
  void PaintFrame();

  void OnSize(wxSizeEvent& event);
  void OnMenuOrButton(wxCommandEvent& event);
  void OnScroll(wxScrollEvent& event);
  void OnComboCloseUp(wxCommandEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnClose(wxCloseEvent& event);
  void BindFocusReturn();
  void FocusHomeLater();
  void ApplyMinimumSize();

  shell::Editor& editor_;
  AppState& app_;  // editor_.app
  std::array<wxWindow*, shell::ChildCount> children_{};
  // A one-pixel child that holds the focus for the window: a frame itself cannot keep it under
  // GTK, which then hands it to the first control that takes it (the distance box).
  wxWindow* focusHome_ = nullptr;
  std::array<wxBitmap, 3> strips_;
  platform::WxCanvas canvas_;
  bool frameStale_ = true;
  bool destroying_ = false;
  views::ViewCaches caches_;
  std::unique_ptr<StartSize> startSize_;
  wxTimer listFocus_;  // gives the focus back after a click in the file list
  std::chrono::steady_clock::time_point listPressed_;  // the last press on the file list
  std::unique_ptr<WindowCommands> commands_;
  // After commands_: destroyed first, since they act through its shell context.
  std::unique_ptr<EditorComponents> components_;

  friend class WindowCommands;
};

}  // namespace vesk::app
