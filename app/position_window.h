// The Position window (Playback > "Position window", Ctrl+P): a modeless, resizable frame
// beside the main window showing the source around the listener's head at the cursor, from
// above and from the side (views/position_view.h), and steering it with the mouse and the
// keys (location/steering.h). While the file plays, the window follows the displayed play
// cursor on a timer of its own, reading the model (never the device's thread).
//
// It needs of the rest of the editor only the shell context (the model, the shell's state
// with the remembered settings, and Ports for playing, repaints, the menus and commands),
// so it moves with that interface. Open or closed and its place are remembered in the
// settings ("position.open", "position.place").
//
// Attach: position_ = std::make_unique<PositionWindow>(mainWindow, ctx); the command row
// calls Open(); at start-up RestoreRemembered() opens it again if it was open. GUI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/timer.h>
#include <wx/window.h>
// wx/weakref.h uses std::is_base_of without including its header.
#include <type_traits>
#include <wx/weakref.h>

#include <memory>

#include "app/platform/wx_canvas.h"
#include "location/head_geometry.h"
#include "location/steering.h"
#include "shell/shell_state.h"
#include "views/position_view.h"

class wxCloseEvent;
class wxFrame;
class wxKeyEvent;
class wxMouseCaptureLostEvent;
class wxMouseEvent;
class wxMoveEvent;
class wxPaintEvent;
class wxSizeEvent;
class wxWindowDestroyEvent;

namespace vesk::app {

class PositionWindow {
 public:
  PositionWindow(wxWindow* parent, shell::ShellContext& ctx);
  ~PositionWindow();
  PositionWindow(const PositionWindow&) = delete;
  PositionWindow& operator=(const PositionWindow&) = delete;

  // Shows the window (created the first time, at its remembered place) and raises it.
  void Open();
  // The close box and Escape: hides it (remembered closed).
  void Hide();
  bool Shown() const;
  // Opens the window at start-up when it was open at the end of the last run.
  void RestoreRemembered();

  wxFrame* Frame() const { return frame_; }
  // The painted area (its client coordinates are the layout's).
  wxWindow* View() const { return view_; }
  head::PositionLayout Layout() const;
  // The scene as last painted, and how many paints there have been.
  const views::PositionScene& Scene() const { return scene_; }
  int Paints() const { return paints_; }
  // How many times the window has read the model on its timer.
  int Refreshes() const { return ticks_; }

 private:
  void Create();
  void Tick();
  void Repaint();
  void OnPaint(wxPaintEvent& e);
  void OnMouse(wxMouseEvent& e);
  void OnKey(wxKeyEvent& e);
  void OnViewSize(wxSizeEvent& e);
  void OnMove(wxMoveEvent& e);
  void OnCaptureLost(wxMouseCaptureLostEvent& e);
  void OnClose(wxCloseEvent& e);
  void OnDestroy(wxWindowDestroyEvent& e);
  void SteerAt(wxPoint p);
  void EndDrag();
  void AfterEdit(int slot, bool changed);
  void RememberPlace();

  wxWeakRef<wxWindow> parent_;
  shell::ShellContext& ctx_;
  wxFrame* frame_ = nullptr;
  wxWindow* view_ = nullptr;
  platform::WxCanvas canvas_;
  wxTimer timer_;       // follows the cursor; steers while playing
  wxTimer placeTimer_;  // writes the place once the window has stopped moving
  views::PositionScene scene_;
  bool painted_ = false;
  int paints_ = 0;
  int ticks_ = 0;
  SteerSession steer_;
  int dragView_ = 0;  // 1 top view, 2 side view
  wxPoint dragPoint_;
  bool menuAfterPlay_ = false;
  bool steered_ = false;  // the curves changed since the last tick  // an edit while playing: Undo offered once it stops
};

}  // namespace vesk::app
