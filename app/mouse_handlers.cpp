/*
 * Carries a mouse gesture from wx events to the editing procedures and back to the screen. A press
 * on the graph, a strip or the multitrack captures the mouse; moves then count only for the
 * control recorded in captured_, and the release gives the capture up before the closing step
 * runs. Sliders and track headers work without that capture. Normal releases and lost captures
 * share the closing helpers for the graph and strips, while the multitrack ends differently in the
 * two cases.
 */
#include "app/mouse_handlers.h"

#include <wx/slider.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>

#include "app/playback_controller.h"
#include "location/clip_edit.h"
#include "location/graph_gesture.h"
#include "location/message.h"
#include "shell/commands.h"
#include "shell/curve_commands.h"
#include "shell/gesture_endings.h"

namespace vesk::app {

namespace {

struct ClientPoint {
  int x = 0, y = 0, width = 1, height = 1;
};

// The position clamped to the client rectangle: what a confined pointer would report.
ClientPoint Clamped(wxWindow* w, wxPoint p) {
  const wxSize size = w->GetClientSize();
  ClientPoint c;
  // A size of at least 1 keeps the clamp bounds in order even for a control with no area. In a
  // control 200 wide, x = 250 becomes 199 and x = -5 becomes 0.
  c.width = std::max(1, size.x);
  c.height = std::max(1, size.y);
  c.x = std::clamp(p.x, 0, c.width - 1);
  c.y = std::clamp(p.y, 0, c.height - 1);
  return c;
}

ClientPoint At(wxWindow* w, const wxMouseEvent& e) { return Clamped(w, e.GetPosition()); }

}  // namespace

// The targets are copied, since OnDestroy clears entries as controls go. The context and playback
// are only referred to, so both must outlive this object.
MouseHandlers::MouseHandlers(shell::ShellContext& ctx, const MouseTargets& targets,
                             PlaybackController* playback)
    : ctx_(ctx), t_(targets), playback_(playback) {
  ForEachTarget(&MouseHandlers::BindTo);
}

MouseHandlers::~MouseHandlers() {
  Release();
  ForEachTarget(&MouseHandlers::UnbindFrom);
}

void MouseHandlers::ForEachTarget(void (MouseHandlers::*f)(wxWindow*)) {
  for (wxWindow* w : {t_.graph, t_.waveform, t_.toggleStrip, static_cast<wxWindow*>(t_.volume),
                      static_cast<wxWindow*>(t_.pan), t_.multitrack, t_.trackHeads})
    if (w) (this->*f)(w);
}

// The event tags and handlers differ in type from entry to entry, so op must be a generic
// callable; BindTo and UnbindFrom each pass a generic lambda.
template <class Op>
void MouseHandlers::ForEachEvent(Op op) {
  op(wxEVT_LEFT_DOWN, &MouseHandlers::OnLeftDown);
  // A quick second click arrives as a double click: it is a press like any other.
  op(wxEVT_LEFT_DCLICK, &MouseHandlers::OnLeftDown);
  op(wxEVT_LEFT_UP, &MouseHandlers::OnLeftUp);
  op(wxEVT_MOTION, &MouseHandlers::OnMotion);
  op(wxEVT_RIGHT_UP, &MouseHandlers::OnRightUp);
  op(wxEVT_MOUSE_CAPTURE_LOST, &MouseHandlers::OnCaptureLost);
  op(wxEVT_SLIDER, &MouseHandlers::OnSliderChanged);
  op(wxEVT_DESTROY, &MouseHandlers::OnDestroy);
}

void MouseHandlers::BindTo(wxWindow* w) {
  ForEachEvent([&](const auto& type, auto handler) { w->Bind(type, handler, this); });
}

void MouseHandlers::UnbindFrom(wxWindow* w) {
  ForEachEvent([&](const auto& type, auto handler) { w->Unbind(type, handler, this); });
}

void MouseHandlers::OnDestroy(wxWindowDestroyEvent& e) {
  // A control that goes first takes its bindings with it; forget it.
  wxObject* gone = e.GetEventObject();
  // Pointers to the members are walked so that the member itself is cleared. The two sliders have
  // another pointer type and are handled one by one below.
  for (wxWindow** w : {&t_.graph, &t_.waveform, &t_.toggleStrip, &t_.multitrack, &t_.trackHeads})
    if (*w == gone) *w = nullptr;
  if (t_.volume == gone) t_.volume = nullptr;
  if (t_.pan == gone) t_.pan = nullptr;
  // Without this, a later Release would call into a destroyed window.
  if (captured_ == gone) captured_ = nullptr;
  e.Skip();
}

// Ends an earlier capture first, so this object holds at most one at a time.
void MouseHandlers::Capture(wxWindow* w) {
  Release();
  if (!w->HasCapture()) w->CaptureMouse();
  captured_ = w;
}

void MouseHandlers::Release() {
  wxWindow* w = captured_;
  // Cleared before the mouse is let go, so an event arriving during ReleaseMouse finds no gesture
  // to end a second time.
  captured_ = nullptr;
  if (w && w->HasCapture()) w->ReleaseMouse();
}

void MouseHandlers::Repaint() { ctx_.host.Invalidate(false); }
void MouseHandlers::Focus() { ctx_.host.FocusMainWindow(); }

// ---- Presses, moves, releases ----------------------------------------------------------------

void MouseHandlers::OnLeftDown(wxMouseEvent& e) {
  // Skipping lets the native control handle the click too; a slider needs that to move its thumb.
  e.Skip();
  auto* w = dynamic_cast<wxWindow*>(e.GetEventObject());
  if (!w) return;
  AppState& app = ctx_.app;
  const ClientPoint p = At(w, e);
  if (w == t_.graph) {
    Capture(w);
    GraphPress(app, p.x, p.y, p.width, p.height);
    Repaint();
  } else if (w == t_.waveform || w == t_.toggleStrip) {
    Capture(w);
    StripPress(app, StripView(app, w == t_.toggleStrip), p.x);
    // Playback goes on from the pressed position once the buffers in flight are replaced.
    if (playback_) playback_->RestartDrain();
    Repaint();
  } else if (w == t_.multitrack) {
    Capture(w);
    MultitrackPress(app, p.x, p.y, p.height);
    Repaint();
  } else if (w == t_.trackHeads) {
    SetSlidersFromTrack();
    TrackHeadPress(app, p.x, p.y, p.height);
    Repaint();
  }
}

void MouseHandlers::OnMotion(wxMouseEvent& e) {
  e.Skip();
  auto* w = dynamic_cast<wxWindow*>(e.GetEventObject());
  if (!w) return;
  AppState& app = ctx_.app;
  if (w == t_.volume || w == t_.pan) {
    // Dragging is true only with a button held, so passing over a slider stores nothing.
    if (e.Dragging()) {
      StoreSliderValue(w == t_.volume);
      Repaint();
    }
    return;
  }
  // Both must hold: this control took the press, and the editor state still counts the button as
  // down.
  if (w != captured_ || app.mouseDown != 1) return;
  const ClientPoint p = At(w, e);
  if (w == t_.graph) {
    if (GraphMove(app, p.x, p.y, p.width, p.height)) Repaint();
  } else if (w == t_.waveform || w == t_.toggleStrip) {
    StripMove(app, StripView(app, w == t_.toggleStrip), p.x, p.width);
    Repaint();
  } else if (w == t_.multitrack) {
    if (MultitrackMove(app, p.x, p.y)) Repaint();
  }
}

void MouseHandlers::OnLeftUp(wxMouseEvent& e) {
  e.Skip();
  auto* w = dynamic_cast<wxWindow*>(e.GetEventObject());
  if (!w) return;
  const ClientPoint p = At(w, e);
  if (w == t_.volume || w == t_.pan) {
    const bool volume = w == t_.volume;
    // The slider takes the release after this handler: read its final position afterwards.
    w->CallAfter([this, volume] {
      StoreSliderValue(volume);
      Focus();
      Repaint();
    });
    return;
  }
  if (w == t_.trackHeads) {
    SetSlidersFromTrack();
    TrackHeadRelease(ctx_.app, p.x, p.y, p.height);
    Repaint();
    return;
  }
  // Read before Release clears captured_. The multitrack branch does not use it, because a drag
  // begun elsewhere may end there.
  const bool pressedHere = w == captured_;
  if (w == t_.multitrack) {
    Release();
    MultiRelease(p.x, p.y);
    return;
  }
  if (!pressedHere) return;
  Release();
  if (w == t_.graph) {
    GraphRelease();
  } else if (w == t_.waveform || w == t_.toggleStrip) {
    StripRelease(w == t_.toggleStrip);
  }
}

void MouseHandlers::OnRightUp(wxMouseEvent& e) {
  e.Skip();
  auto* w = dynamic_cast<wxWindow*>(e.GetEventObject());
  if (!w) return;
  AppState& app = ctx_.app;
  const ClientPoint p = At(w, e);
  if (w == t_.graph) {
    GraphRightClick(app, p.x, p.y, p.width, p.height);
    shell::ApplyHistoryMenu(ctx_);
    Focus();
    Repaint();
  } else if (w == t_.waveform || w == t_.toggleStrip) {
    Focus();
  } else if (w == t_.multitrack) {
    shell::OfferClipRemoval(ctx_, p.x, p.y, p.height);
    Repaint();
  }
}

void MouseHandlers::OnCaptureLost(wxMouseCaptureLostEvent& e) {
  // Another window took the pointer (a message box, the window manager): end the gesture so
  // its edit is completed and nothing stays pressed.
  auto* w = dynamic_cast<wxWindow*>(e.GetEventObject());
  if (!w || w != captured_) return;
  // The capture is already gone, so it is only forgotten here; ReleaseMouse must not be called.
  captured_ = nullptr;
  if (w == t_.graph) {
    GraphRelease();
  } else if (w == t_.waveform || w == t_.toggleStrip) {
    StripRelease(w == t_.toggleStrip);
  } else if (w == t_.multitrack) {
    // The event carries no pointer position, so MultitrackRelease is not run; the button state is
    // reset and the view marked for repainting.
    ctx_.app.mouseDown = 0;
    ctx_.app.views[MultitrackSlot].dirty = 1;
    Repaint();
  }
}

// Also catches changes made without a drag, such as by keyboard or wheel.
void MouseHandlers::OnSliderChanged(wxCommandEvent& e) {
  e.Skip();
  auto* w = dynamic_cast<wxWindow*>(e.GetEventObject());
  if (w && (w == t_.volume || w == t_.pan)) {
    StoreSliderValue(w == t_.volume);
    Repaint();
  }
}

// ---- The steps after the procedures ---------------------------------------------------------

void MouseHandlers::GraphRelease() {
  wxWindow* w = t_.graph;
  const wxSize size = w ? w->GetClientSize() : wxSize(1, 1);
  // The qualifier picks the free function; the bare name would find this member instead.
  vesk::GraphRelease(ctx_.app, std::max(1, size.x), std::max(1, size.y));
  // The press recorded an edit: Undo is offered in the menu as Ctrl+Z offers it.
  shell::ApplyHistoryMenu(ctx_);
  Focus();
  Repaint();
}

void MouseHandlers::StripRelease(bool toggle) {
  shell::FinishStripGesture(ctx_, toggle);
  Focus();
  Repaint();
}

void MouseHandlers::StoreSliderValue(bool volume) {
  wxSlider* slider = volume ? t_.volume : t_.pan;
  if (slider) StoreSlider(ctx_.app, volume, slider->GetValue());
}

// Shared by a release in the area and by DropOnMultitrack; x and y must already be clamped client
// coordinates.
void MouseHandlers::MultiRelease(int x, int y) {
  wxWindow* w = t_.multitrack;
  const int height = w ? std::max(1, w->GetClientSize().y) : 1;
  MultitrackRelease(ctx_.app, x, y, height);
  ctx_.app.views[MultitrackSlot].dirty = 1;
  Focus();
  Repaint();
}

void MouseHandlers::DropOnMultitrack() {
  if (!t_.multitrack) return;
  // There is no event to read here, so the pointer's current screen position is converted. A drop
  // 30 pixels above the area lands at y = 0.
  const ClientPoint p = Clamped(t_.multitrack, t_.multitrack->ScreenToClient(wxGetMousePosition()));
  MultiRelease(p.x, p.y);
}

void MouseHandlers::SetSlidersFromTrack() {
  // Keeps the index in range: a current track of -1 reads entry 0, and one past the end reads
  // entry SettingsCount - 1.
  const size_t t = static_cast<size_t>(std::clamp(ctx_.app.currentTrack, 0, SettingsCount - 1));
  ctx_.host.SetSliders(ctx_.app.volume[t], ctx_.app.pan[t]);
}

}  // namespace vesk::app
