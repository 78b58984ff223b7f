// The mouse on the seven editing controls of the main window: the location curve graph
// ("BinInfo"), the waveform ("WavInfo" of Single mode) and the strip below it ("PBToggleB"),
// the volume and pan sliders, the multitrack area and the track header column. Each handler
// turns a wx mouse event into client coordinates, calls one procedure of location/graph_gesture.h
// or location/clip_edit.h, and repaints, gives the focus back or asks a question as the
// procedure's result says.
//
// Pointer confinement: wx cannot clip the cursor, so a press captures the mouse (moves and the
// release keep coming to the control when the pointer leaves it) and every position is clamped
// to the control's client rectangle, which is what the procedures would see under a confined
// pointer. A lost capture ends the gesture as a release would.
//
// GUI thread only. The handlers are bound to the given windows with Bind and unbound by the
// destructor; a window destroyed first is forgotten when it goes (its destroy event).
//
// Attach (in the main window's constructor, after the children and the playback controller):
//   MouseTargets targets;
//   targets.graph = ChildWindow(Child::Graph);  ... (one line per control)
//   mouse_ = std::make_unique<MouseHandlers>(ctx, targets, playback_.get());
// The file list's drop onto the multitrack (Ports::DropOnMultitrack) calls
// mouse_->DropOnMultitrack().
#pragma once

#include <array>

#include "shell/shell_state.h"

class wxMouseEvent;
class wxMouseCaptureLostEvent;
class wxWindowDestroyEvent;
class wxCommandEvent;
class wxSlider;
class wxWindow;

namespace vesk::app {

class PlaybackController;

struct MouseTargets {
  wxWindow* graph = nullptr;        // "BinInfo"
  wxWindow* waveform = nullptr;     // "WavInfo" of Single mode
  wxWindow* toggleStrip = nullptr;  // "PBToggleB"
  wxSlider* volume = nullptr;
  wxSlider* pan = nullptr;
  wxWindow* multitrack = nullptr;   // "WavInfo" of Multi mode
  wxWindow* trackHeads = nullptr;   // "TrackLabel" of Multi mode
};


class MouseHandlers {
 public:
  // Any target may be null (that control gets no handler). playback may be null.
  MouseHandlers(shell::ShellContext& ctx, const MouseTargets& targets,
                PlaybackController* playback);
  ~MouseHandlers();
  MouseHandlers(const MouseHandlers&) = delete;
  MouseHandlers& operator=(const MouseHandlers&) = delete;

  // A left-button release in the multitrack area without a press before it (the file list's
  // drop): places the dragged file at the pointer.
  void DropOnMultitrack();

 private:
  // One entry per event type for every control (so Unbind matches Bind); each dispatches on
  // the event's window.
  void OnLeftDown(wxMouseEvent& e);
  void OnLeftUp(wxMouseEvent& e);
  void OnMotion(wxMouseEvent& e);
  void OnRightUp(wxMouseEvent& e);
  void OnCaptureLost(wxMouseCaptureLostEvent& e);
  void OnSliderChanged(wxCommandEvent& e);
  void OnDestroy(wxWindowDestroyEvent& e);

  void Capture(wxWindow* w);
  void Release();
  void GraphRelease();
  void StripRelease(bool toggle);
  void StoreSliderValue(bool volume);
  void MultiRelease(int x, int y);
  void SetSlidersFromTrack();
  void Repaint();
  void Focus();
  void ForEachTarget(void (MouseHandlers::*f)(wxWindow*));
  // Calls op(event type, handler) for every event taken from a control: binding and unbinding
  // walk the same list.
  template <class Op>
  static void ForEachEvent(Op op);
  void BindTo(wxWindow* w);
  void UnbindFrom(wxWindow* w);

  shell::ShellContext& ctx_;
  MouseTargets t_;
  PlaybackController* playback_;
  // Which control holds the capture for the gesture in progress (nullptr: none).
  wxWindow* captured_ = nullptr;
};

}  // namespace vesk::app
