/*
 * Shows where the source stands around the listener at the cursor, and lets the mouse and the keys
 * move it. Open makes the frame and starts a timer; a tick builds a scene from the model and
 * repaints only when it differs from the last one. A drag runs from BeginSteer through SteerAt to
 * EndDrag, while a key press makes a single nudge; both finish in AfterEdit, which brings the undo
 * menu and the main graph up to date. frame_ and view_ are null while no window exists.
 */
#include "app/position_window.h"

#include <wx/cursor.h>
#include <wx/dcclient.h>
#include <wx/frame.h>

#include <algorithm>
#include <cstdio>

#include "app/platform/ui_text.h"
#include "location/conversion.h"
#include "location/history.h"
#include "shell/position_scene.h"
#include "shell/shell_commands.h"
#include "shell/curve_commands.h"

namespace vesk::app {

namespace {

constexpr int FollowMs = 25;        // 40 repaints a second at most while the cursor moves
constexpr int PlaceQuietMs = 500;   // the place is written once moving or sizing has paused
constexpr int DistanceKeyStep = 125;  // graph units: a tenth of a doubling of distance
constexpr char OpenKey[] = "position.open";
constexpr char PlaceKey[] = "position.place";
const wxSize DefaultSize(480, 330);
const wxSize SmallestSize(300, 200);

}  // namespace

PositionWindow::PositionWindow(wxWindow* parent, shell::ShellContext& ctx)
    : parent_(parent), ctx_(ctx) {
  // Both handlers capture this, so the destructor stops the timers before it does anything else.
  timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
  placeTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { RememberPlace(); });
}

PositionWindow::~PositionWindow() {
  timer_.Stop();
  placeTimer_.Stop();
  // Null when the window was never made, or when OnDestroy has already seen it go, for example
  // with its parent.
  if (!frame_) return;
  // wx deletes a frame some time after Destroy, so it can outlive this object. The handlers that
  // point here are therefore unbound first, and the list has to match the binds in Create.
  wxFrame* frame = frame_;
  frame_ = nullptr;
  // Closing with the editor: the window stays remembered as it was (open or closed).
  frame->Unbind(wxEVT_CHAR_HOOK, &PositionWindow::OnKey, this);
  frame->Unbind(wxEVT_MOVE, &PositionWindow::OnMove, this);
  frame->Unbind(wxEVT_CLOSE_WINDOW, &PositionWindow::OnClose, this);
  frame->Unbind(wxEVT_DESTROY, &PositionWindow::OnDestroy, this);
  if (view_) {
    view_->Unbind(wxEVT_PAINT, &PositionWindow::OnPaint, this);
    view_->Unbind(wxEVT_SIZE, &PositionWindow::OnViewSize, this);
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION})
      view_->Unbind(type, &PositionWindow::OnMouse, this);
    view_->Unbind(wxEVT_MOUSE_CAPTURE_LOST, &PositionWindow::OnCaptureLost, this);
    // wx expects a window to give back the mouse capture before it is destroyed.
    if (view_->HasCapture()) view_->ReleaseMouse();
  }
  view_ = nullptr;
  frame->Destroy();
}

void PositionWindow::Create() {
  // A second Open keeps the existing frame. After OnDestroy has cleared frame_, a new one is built
  // as long as the parent lives.
  if (frame_ || !parent_) return;
  int x = -1, y = -1, w = DefaultSize.x, h = DefaultSize.y;
  const std::string place = ctx_.state.remembered.Get(PlaceKey);
  // A short text can fill some values before sscanf gives up: "10,20" sets x and y and returns 2.
  // So all four go back to the defaults, where -1,-1 lets the system place the window.
  if (std::sscanf(place.c_str(), "%d,%d,%d,%d", &x, &y, &w, &h) != 4) {
    x = y = -1;
    w = DefaultSize.x;
    h = DefaultSize.y;
  }
  // A remembered size of 100 x 100 opens as 300 x 200.
  w = std::max(w, SmallestSize.x);
  h = std::max(h, SmallestSize.y);
  frame_ = new wxFrame(parent_.get(), wxID_ANY, platform::AppText(shell::PositionTitle.English()),
                       wxPoint(x, y), wxSize(w, h),
                       wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR);
  frame_->SetName("PositionWindow");
  frame_->SetMinClientSize(SmallestSize);
  view_ = new wxWindow(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
  view_->SetName("PositionView");
  // Leaves the background to OnPaint, so nothing is erased before the picture is drawn.
  view_->SetBackgroundStyle(wxBG_STYLE_PAINT);
  view_->Bind(wxEVT_PAINT, &PositionWindow::OnPaint, this);
  view_->Bind(wxEVT_SIZE, &PositionWindow::OnViewSize, this);
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION})
    view_->Bind(type, &PositionWindow::OnMouse, this);
  view_->Bind(wxEVT_MOUSE_CAPTURE_LOST, &PositionWindow::OnCaptureLost, this);
  // The hook on the frame sees a key before the focused child does; OnKey skips the event when it
  // has no use for it.
  frame_->Bind(wxEVT_CHAR_HOOK, &PositionWindow::OnKey, this);
  frame_->Bind(wxEVT_MOVE, &PositionWindow::OnMove, this);
  frame_->Bind(wxEVT_CLOSE_WINDOW, &PositionWindow::OnClose, this);
  frame_->Bind(wxEVT_DESTROY, &PositionWindow::OnDestroy, this);
}

void PositionWindow::OnViewSize(wxSizeEvent& e) {
  e.Skip();
  // Makes the next paint build a fresh scene instead of reusing the last one.
  painted_ = false;
  view_->Refresh(false);
  // StartOnce begins the wait again on each event: sizing for two seconds writes the place once,
  // half a second after the last step.
  placeTimer_.StartOnce(PlaceQuietMs);
}

void PositionWindow::OnMove(wxMoveEvent& e) {
  e.Skip();
  placeTimer_.StartOnce(PlaceQuietMs);
}

// wx requires a window that captures the mouse to handle losing it. The drag ends by the same path
// as a release.
void PositionWindow::OnCaptureLost(wxMouseCaptureLostEvent&) { EndDrag(); }

void PositionWindow::OnClose(wxCloseEvent& e) {
  // The close box only hides the frame, so the next Open shows the same one. A close that cannot
  // be refused goes on to wx, which destroys the frame, and OnDestroy then clears the pointers.
  if (e.CanVeto()) {
    e.Veto();
    Hide();
  } else {
    e.Skip();
  }
}

void PositionWindow::OnDestroy(wxWindowDestroyEvent& e) {
  e.Skip();
  // Destroy events travel up from child windows, so the end of the view arrives here too and must
  // not count as the end of the frame.
  if (e.GetEventObject() != frame_) return;
  timer_.Stop();
  placeTimer_.Stop();
  frame_ = nullptr;
  view_ = nullptr;
}

void PositionWindow::Open() {
  Create();
  if (!frame_) return;
  // The title follows the language chosen since the window was made.
  frame_->SetTitle(platform::AppText(shell::PositionTitle.English()));
  frame_->Show();
  frame_->Raise();
  painted_ = false;
  view_->Refresh(false);
  timer_.Start(FollowMs);
  ctx_.state.remembered.Set(OpenKey, "1");
}

void PositionWindow::Hide() {
  // The drag is finished while the view is still shown, so its edit gets its undo entry in the
  // menu and the capture is released.
  if (steer_.active) EndDrag();
  timer_.Stop();
  if (frame_) {
    // Must come before Hide, because RememberPlace writes nothing for a hidden frame.
    RememberPlace();
    frame_->Hide();
  }
  ctx_.state.remembered.Set(OpenKey, "0");
}

bool PositionWindow::Shown() const { return frame_ && frame_->IsShown(); }

void PositionWindow::RestoreRemembered() {
  if (ctx_.state.remembered.Get(OpenKey) == "1") Open();
}

void PositionWindow::RememberPlace() {
  // A hidden or minimized frame has no place worth keeping, so the last one written stays.
  if (!frame_ || !frame_->IsShown() || frame_->IsIconized()) return;
  const wxRect r = frame_->GetRect();
  // Four ints of at most 11 characters, three commas and the final zero need 48 bytes.
  char text[64];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d", r.x, r.y, r.width, r.height);
  ctx_.state.remembered.Set(PlaceKey, text);
}

head::PositionLayout PositionWindow::Layout() const {
  const wxSize s = view_ ? view_->GetClientSize() : wxSize(1, 1);
  return head::LayoutPosition(s.x, s.y);
}

void PositionWindow::Tick() {
  if (!frame_ || !frame_->IsShown()) return;
  ++ticks_;
  // During playback the cursor moves on under a resting pointer, so the held point is written
  // again at each new frame.
  if (steer_.active && steer_.playing) SteerAt(dragPoint_);
  // The main window's graph shows what the drag wrote, as often as this window repaints.
  if (steered_) {
    // Several mouse moves between two ticks cost the main window one repaint.
    steered_ = false;
    ctx_.host.Invalidate(false);
  }
  // An edit made while playing offers Undo once playback has stopped (the stopped menu state
  // alone leaves the item as playback set it).
  if (menuAfterPlay_ && ctx_.state.interfaceState != shell::InterfacePlaying) {
    menuAfterPlay_ = false;
    shell::ApplyHistoryMenu(ctx_);
  }
  Repaint();
}

void PositionWindow::Repaint() {
  if (!view_) return;
  views::PositionScene scene = shell::BuildPositionScene(ctx_.app);
  // Set before the comparison below, so that starting or ending a drag counts as a change even
  // when the dots have not moved.
  scene.steering = steer_.active;
  // The title follows a change of the interface language.
  const wxString title = platform::AppText(shell::PositionTitle.English());
  if (frame_ && frame_->GetTitle() != title) frame_->SetTitle(title);
  if (painted_ && scene == scene_) return;
  scene_ = std::move(scene);
  // Painted now: a refresh left to the toolkit's frame clock waits behind the main window's
  // own painting while playing, and the dot would lag the cursor.
  view_->Refresh(false);
  view_->Update();
}

void PositionWindow::OnPaint(wxPaintEvent&) {
  // Made before the early return, because wx wants a paint DC in each paint handler even when
  // nothing is drawn.
  wxPaintDC dc(view_);
  const wxSize s = view_->GetClientSize();
  if (s.x <= 0 || s.y <= 0) return;
  // With painted_ set, scene_ is what Repaint has just stored, and it is drawn as it is.
  if (!painted_) {
    scene_ = shell::BuildPositionScene(ctx_.app);
    scene_.steering = steer_.active;
  }
  canvas_.Begin(s.x, s.y);
  views::PaintPosition(canvas_, scene_, head::LayoutPosition(s.x, s.y));
  canvas_.Present(dc);
  painted_ = true;
  ++paints_;
}

void PositionWindow::OnMouse(wxMouseEvent& e) {
  const wxPoint p = e.GetPosition();
  if (e.LeftDown()) {
    view_->SetFocus();
    // A drag still open at a new press never got its release; it is closed first so that two edits
    // do not run together.
    if (steer_.active) EndDrag();
    const head::PositionLayout layout = Layout();
    const int which = head::ViewAt(layout, p.x, p.y);
    const shell::SteerTarget target = shell::PositionTarget(ctx_.app);
    if (which == 0 || target.slot < 0) return;
    std::array<bool, ParamCount> writes{};
    // The top view gives angle and distance at once, so one drag there writes two curves; the side
    // view writes elevation alone. SteerAt has to fill the same curves as are claimed here.
    if (which == 1) {
      writes[ParamIndex(Azimuth)] = writes[ParamIndex(Distance)] = true;
    } else {
      writes[ParamIndex(Elevation)] = true;
    }
    if (!BeginSteer(steer_, ctx_.app, target.slot, writes, ctx_.host.Playing())) return;
    dragView_ = which;
    dragPoint_ = p;
    // The graph shows (and Undo reverts) the curve being steered. The focus stays here.
    if (!ctx_.app.multiMode) {
      const std::string text =
          SwitchEditMode(ctx_.app, which == 1 ? cmd::ModeAzimuth : cmd::ModeElevation);
      ctx_.host.ShowEditMode(ctx_.app.editMode);
      if (!text.empty()) shell::SetStatus(ctx_, 2, text);
    }
    // With the capture, moves and the release still arrive when the pointer leaves the view.
    if (!view_->HasCapture()) view_->CaptureMouse();
    // A press without any movement already places the source.
    SteerAt(p);
    Repaint();
  } else if (e.Dragging() && steer_.active) {
    // The curves follow every move; the pictures follow on the timer.
    dragPoint_ = p;
    SteerAt(p);
  } else if (e.LeftUp() && steer_.active) {
    // The release point is written before the session ends, as it may differ from the last move.
    dragPoint_ = p;
    SteerAt(p);
    EndDrag();
  } else if (e.Moving()) {
    // Over the steered dot the pointer says it can be taken; elsewhere in a view it aims.
    const head::PositionLayout layout = Layout();
    bool onDot = false;
    for (const views::PositionDot& dot : scene_.dots) {
      if (!dot.current) continue;
      onDot = head::HitsDot(head::TopPoint(layout.top, dot.place.azimuthDeg, dot.place.metres),
                            head::DotRadius(dot.place.rate3D), p.x, p.y) ||
              head::HitsDot(head::SidePoint(layout.side, dot.place.elevationDeg, dot.place.metres),
                            head::DotRadius(dot.place.rate3D), p.x, p.y);
    }
    const bool inView = head::ViewAt(layout, p.x, p.y) != 0 && !scene_.dots.empty();
    view_->SetCursor(onDot ? wxCursor(wxCURSOR_HAND)
                           : inView ? wxCursor(wxCURSOR_CROSS) : wxNullCursor);
  }
}

void PositionWindow::SteerAt(wxPoint p) {
  if (!steer_.active) return;
  // Asked anew for each point, since the frame under the cursor changes during playback.
  const shell::SteerTarget target = shell::PositionTarget(ctx_.app);
  // The drag belongs to the file it started on (a Multi-mode cursor may leave the clip).
  if (target.slot != steer_.slot) return;
  const head::PositionLayout layout = Layout();
  std::array<std::optional<int>, ParamCount> values{};
  if (dragView_ == 1) {
    const head::TopPolar polar = head::TopPolarAt(layout.top, p.x, p.y);
    values[ParamIndex(Azimuth)] = ParamToGraph(Azimuth, static_cast<float>(polar.azimuthDeg));
    values[ParamIndex(Distance)] = ParamToGraph(Distance, static_cast<float>(polar.metres));
  } else {
    values[ParamIndex(Elevation)] =
        ParamToGraph(Elevation, static_cast<float>(head::SideElevationAt(layout.side, p.x, p.y)));
  }
  SteerTo(steer_, ctx_.app, target.frame, values);
  steered_ = true;
}

void PositionWindow::EndDrag() {
  if (view_ && view_->HasCapture()) view_->ReleaseMouse();
  if (!steer_.active) return;
  // Copied before EndSteer closes the session, because AfterEdit still needs the slot.
  const int slot = steer_.slot;
  const bool changed = vesk::EndSteer(steer_, ctx_.app) > 0;
  dragView_ = 0;
  AfterEdit(slot, changed);
}

// The common end of a drag and a key nudge. Without a change the file is not marked, but the menu
// and both pictures are still refreshed. During playback the menu is set again by the first tick
// after it stops.
void PositionWindow::AfterEdit(int slot, bool changed) {
  if (changed) shell::MarkSteered(ctx_.app, ctx_.state, slot);
  if (ctx_.state.interfaceState == shell::InterfacePlaying) menuAfterPlay_ = true;
  shell::ApplyHistoryMenu(ctx_);
  ctx_.host.Invalidate(false);
  Repaint();
}

void PositionWindow::OnKey(wxKeyEvent& e) {
  const int code = e.GetKeyCode();
  const double step = e.ShiftDown() ? 10.0 : 1.0;
  // Stays 0 for keys that edit nothing. Shift makes angle steps ten times larger, so Shift+Left
  // gives 10 instead of 1, but Page Up gives 125 either way.
  int param = 0;
  double delta = 0;
  switch (code) {
    case WXK_LEFT: case WXK_NUMPAD_LEFT: param = Azimuth; delta = step; break;
    case WXK_RIGHT: case WXK_NUMPAD_RIGHT: param = Azimuth; delta = -step; break;
    case WXK_UP: case WXK_NUMPAD_UP: param = Elevation; delta = step; break;
    case WXK_DOWN: case WXK_NUMPAD_DOWN: param = Elevation; delta = -step; break;
    case WXK_PAGEUP: case WXK_NUMPAD_PAGEUP: param = Distance; delta = DistanceKeyStep; break;
    case WXK_PAGEDOWN: case WXK_NUMPAD_PAGEDOWN: param = Distance; delta = -DistanceKeyStep; break;
    case WXK_ESCAPE:
      Hide();
      return;
    default:
      break;
  }
  if (param != 0) {
    if (steer_.active) return;  // a drag is writing these curves
    const shell::SteerTarget target = shell::PositionTarget(ctx_.app);
    if (target.slot < 0) return;
    // The key writes at the frame the window shows (a track's clip frame in Multi mode).
    ViewState& view = ctx_.app.views[static_cast<size_t>(target.slot)];
    // The nudge works at the view's cursor, so the cursor is lent the target frame and put back
    // before AfterEdit rebuilds the scene.
    const int32_t cursor = view.cursor;
    view.cursor = target.frame;
    if (!ctx_.app.multiMode) {
      const int mode = param == Azimuth ? cmd::ModeAzimuth
                       : param == Elevation ? cmd::ModeElevation : cmd::ModeDistance;
      const std::string text = SwitchEditMode(ctx_.app, mode);
      ctx_.host.ShowEditMode(ctx_.app.editMode);
      if (!text.empty()) shell::SetStatus(ctx_, 2, text);
    }
    const bool changed = NudgeAtCursor(ctx_.app, target.slot, param, delta) > 0;
    view.cursor = cursor;
    AfterEdit(target.slot, changed);
    return;
  }
  // The main window's keys (Enter, Ctrl+Z, Ctrl+Y, ...) work here too.
  int key = code;
  switch (code) {
    case WXK_RETURN: case WXK_NUMPAD_ENTER: case WXK_SPACE: key = shell::KeyEnter; break;
    case WXK_HOME: case WXK_NUMPAD_HOME: key = shell::KeyHome; break;
    case WXK_END: case WXK_NUMPAD_END: key = shell::KeyEnd; break;
    default:
      // Another key whose wx code equals the shell's number for Home or End would be taken for it,
      // so it is turned into 0.
      if (code == shell::KeyHome || code == shell::KeyEnd) key = 0;
      break;
  }
  const int command = shell::KeyDownCommand(ctx_, key, e.ControlDown());
  if (command != 0) {
    ctx_.host.IssueCommand(command);
    return;
  }
  e.Skip();
}

}  // namespace vesk::app
