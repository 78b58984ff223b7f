#include "app/child_windows.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

#include <algorithm>

namespace vesk::app {

ViewWindow::ViewWindow(wxWindow* parent, int id, const wxString& name, FrameSource source)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize,
               wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE, name),
      source_(std::move(source)) {
  // Everything is drawn by the blit: no background erase, no flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &ViewWindow::OnPaint, this);
}

void ViewWindow::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  wxDC& frame = source_();
  const wxPoint at = GetPosition();
  const wxSize size = GetClientSize();
  dc.Blit(0, 0, size.x, size.y, &frame, at.x, at.y);
}

TransportButton::TransportButton(wxWindow* parent, int id, const wxString& name, int cell)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(32, 32), wxBORDER_NONE, name), cell_(cell) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &TransportButton::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &TransportButton::OnDown, this);
  // A quick second click arrives as a double click: it is a click like any other.
  Bind(wxEVT_LEFT_DCLICK, &TransportButton::OnDown, this);
  Bind(wxEVT_MOTION, &TransportButton::OnMotion, this);
  Bind(wxEVT_LEFT_UP, &TransportButton::OnUp, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    pressed_ = false;
    SetInside(false);
  });
}

void TransportButton::SetInside(bool inside) {
  if (inside == inside_) return;
  inside_ = inside;
  Refresh(false);
}

void TransportButton::OnDown(wxMouseEvent&) {
  pressed_ = true;
  if (!HasCapture()) CaptureMouse();
  inside_ = false;
  SetInside(true);
}

void TransportButton::OnMotion(wxMouseEvent& event) {
  if (pressed_) SetInside(GetClientRect().Contains(event.GetPosition()));
}

void TransportButton::OnUp(wxMouseEvent& event) {
  if (!pressed_) return;
  pressed_ = false;
  if (HasCapture()) ReleaseMouse();
  const bool click = GetClientRect().Contains(event.GetPosition());
  SetInside(false);
  // Moving off the control before letting go cancels the click, as with any button.
  if (!click) return;
  wxCommandEvent command(wxEVT_BUTTON, GetId());
  command.SetEventObject(this);
  ProcessWindowEvent(command);
}

void TransportButton::SetStrips(const wxBitmap* strips) {
  strips_ = strips;
  Refresh(false);
}

void TransportButton::SetState(int state) {
  if (state == state_) return;
  state_ = state;
  Refresh(false);
}

void TransportButton::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (strips_ == nullptr) return;
  const bool pressed = Pressed();
  const int strip = pressed ? 2 : state_ < 0 || state_ > 2 ? 0 : state_;
  const wxBitmap& bitmap = strips_[strip];
  if (!bitmap.IsOk()) return;
  wxMemoryDC source;
  source.SelectObjectAsSource(bitmap);
  if (!pressed) {
    dc.Blit(0, 0, 32, 32, &source, 32 * cell_, 0);
    return;
  }
  // Pressed: the active cell one pixel down and right, under a dark top and left edge.
  dc.Blit(1, 1, 31, 31, &source, 32 * cell_, 0);
  dc.SetPen(wxPen(wxColour(64, 64, 64)));
  dc.DrawLine(0, 0, 32, 0);
  dc.DrawLine(0, 0, 0, 32);
}

UpDownControl::UpDownControl(wxWindow* parent, int id, bool vertical,
                             std::function<void(int delta)> onDelta)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "upDown"),
      vertical_(vertical),
      onDelta_(std::move(onDelta)),
      repeat_(this) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &UpDownControl::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &UpDownControl::OnDown, this);
  Bind(wxEVT_LEFT_DCLICK, &UpDownControl::OnDown, this);
  Bind(wxEVT_LEFT_UP, &UpDownControl::OnUp, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    repeat_.Stop();
    held_ = 0;
  });
  Bind(wxEVT_TIMER, &UpDownControl::OnRepeat, this);
}

int UpDownControl::DeltaAt(const wxPoint& p) const {
  const wxSize size = GetClientSize();
  // Up (top half) and right (right half) step by -1.
  if (vertical_) return p.y < size.y / 2 ? -1 : 1;
  return p.x >= size.x / 2 ? -1 : 1;
}

void UpDownControl::OnDown(wxMouseEvent& event) {
  if (!IsEnabled()) return;
  held_ = DeltaAt(event.GetPosition());
  if (!HasCapture()) CaptureMouse();
  onDelta_(held_);
  repeat_.Start(400, wxTIMER_ONE_SHOT);
}

void UpDownControl::OnUp(wxMouseEvent&) {
  repeat_.Stop();
  held_ = 0;
  if (HasCapture()) ReleaseMouse();
}

void UpDownControl::OnRepeat(wxTimerEvent&) {
  if (held_ == 0) return;
  onDelta_(held_);
  repeat_.Start(60, wxTIMER_ONE_SHOT);
}

void UpDownControl::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxSize size = GetClientSize();
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  const wxColour edge = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
  const wxColour ink = IsEnabled() ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)
                                   : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
  dc.SetPen(wxPen(edge));
  dc.SetBrush(wxBrush(face));
  const wxRect first = vertical_ ? wxRect(0, 0, size.x, size.y / 2) : wxRect(0, 0, size.x / 2, size.y);
  const wxRect second = vertical_ ? wxRect(0, size.y / 2, size.x, size.y - size.y / 2)
                                  : wxRect(size.x / 2, 0, size.x - size.x / 2, size.y);
  dc.DrawRectangle(first);
  dc.DrawRectangle(second);
  dc.SetPen(wxPen(ink));
  dc.SetBrush(wxBrush(ink));
  // A small triangle in each half: up/down or left/right.
  auto triangle = [&dc](const wxRect& r, int dx, int dy) {
    const int cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    const int k = std::max(1, std::min(r.width, r.height) / 4);
    wxPoint p[3];
    if (dy != 0) {
      p[0] = wxPoint(cx - k, cy - dy * k / 2);
      p[1] = wxPoint(cx + k, cy - dy * k / 2);
      p[2] = wxPoint(cx, cy + dy * k / 2 + dy);
    } else {
      p[0] = wxPoint(cx - dx * k / 2, cy - k);
      p[1] = wxPoint(cx - dx * k / 2, cy + k);
      p[2] = wxPoint(cx + dx * k / 2 + dx, cy);
    }
    dc.DrawPolygon(3, p);
  };
  if (vertical_) {
    triangle(first, 0, -1);
    triangle(second, 0, 1);
  } else {
    triangle(first, -1, 0);
    triangle(second, 1, 0);
  }
}

StartSize::StartSize(wxTopLevelWindow* window, wxSize outer) : window_(window), outer_(outer) {
  settle_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Settled(); });
  window_->Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
    e.Skip();
    if (e.IsShown() && settling_) settle_.StartOnce(500);
  });
  window_->Bind(wxEVT_SIZE, &StartSize::OnSize, this);
}

void StartSize::Apply() {
  settling_ = true;
  // What the menu bar, the status bar and the decorations known so far take from the window.
  const wxSize chrome = window_->GetSize() - window_->GetClientSize();
  window_->SetClientSize(outer_ - chrome);
}

void StartSize::OnSize(wxSizeEvent& event) {
  event.Skip();
  if (!settling_ || !window_->IsShown()) return;
  if (window_->GetSize() == outer_) {
    // Back at the asked size after the decorations came: placed.
    if (corrected_) Settled();
    return;
  }
  // The decorations became known and the window grew by them: back to the asked outer size,
  // once the event is through (GTK takes no new size from inside its own size handling).
  window_->CallAfter([this] {
    if (settling_ && window_->GetSize() != outer_) {
      corrected_ = true;
      window_->SetSize(outer_);
    }
  });
}

void StartSize::Settled() {
  settling_ = false;
  settle_.Stop();
}

}  // namespace vesk::app
