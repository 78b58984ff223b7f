// The main window's painted children. The views and panels are plain windows whose picture
// is a rectangle of the main window's off-screen frame (painted by the view painters in one
// pass); each copies its rectangle in one blit. The transport controls copy their cell of the
// transport bitmap of their state. GUI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <functional>

class wxTopLevelWindow;

namespace vesk::app {

// Hands out the frame picture: a device context over the off-screen bitmap of the main
// window's client area (origin at its top left), painted first if anything was invalidated
// since it was last painted.
using FrameSource = std::function<wxDC&()>;

class ViewWindow : public wxWindow {
 public:
  ViewWindow(wxWindow* parent, int id, const wxString& name, FrameSource source);

 private:
  void OnPaint(wxPaintEvent& event);
  FrameSource source_;
};

// A 32 x 32 transport control. state: 0 disabled, 1 enabled, 2 active.
// A click (press and release inside) sends a button event with the control's id to the parent,
// whatever the state: the command itself decides whether it applies (Play on a paused
// transport, drawn disabled, resumes it). While the button is held over it the control shows
// its active cell sunk by one pixel.
class TransportButton : public wxWindow {
 public:
  TransportButton(wxWindow* parent, int id, const wxString& name, int cell);
  // The three strips (disabled, enabled, active), each nine 32 x 32 cells.
  void SetStrips(const wxBitmap* strips);
  void SetState(int state);
  int State() const { return state_; }
  bool Pressed() const { return pressed_ && inside_; }
  // The focus stays with the main window's keyboard.
  bool AcceptsFocus() const override { return false; }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnUp(wxMouseEvent& event);
  void SetInside(bool inside);
  int cell_;
  int state_ = 0;
  bool pressed_ = false;
  bool inside_ = false;
  const wxBitmap* strips_ = nullptr;
};

// An up-down control: two small arrows side by side (horizontal) or stacked (vertical).
// A click on the up or right arrow reports a delta of -1, on the down or left arrow +1, as the
// program's up-downs with their upper end at the minimum do; holding the button repeats.
class UpDownControl : public wxWindow {
 public:
  UpDownControl(wxWindow* parent, int id, bool vertical, std::function<void(int delta)> onDelta);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnDown(wxMouseEvent& event);
  void OnUp(wxMouseEvent& event);
  void OnRepeat(wxTimerEvent& event);
  int DeltaAt(const wxPoint& p) const;

  bool vertical_;
  std::function<void(int)> onDelta_;
  wxTimer repeat_;
  int held_ = 0;
};

// Gives a top-level window its outer size at start under any window manager. A window created
// with an outer size is first mapped by GTK at a tiny size while the manager's decorations are
// still unknown (its size events then ask for a snap, and GTK warns about the menu bar); asked
// for a client size instead it maps at once, and the outer size is put right as soon as the
// decorations are known. Apply() after the menu and status bars exist.
class StartSize {
 public:
  StartSize(wxTopLevelWindow* window, wxSize outer);
  void Apply();
  // True from Apply() until the window is back at its size after the decorations came, or
  // half a second after it was shown without any: size events of this time are the manager's
  // placing, not the user's.
  bool Settling() const { return settling_; }

 private:
  void OnSize(wxSizeEvent& event);
  void Settled();
  wxTopLevelWindow* window_;
  wxSize outer_;
  bool settling_ = false;
  bool corrected_ = false;
  wxTimer settle_;
};

}  // namespace vesk::app
