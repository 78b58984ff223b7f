#include "app/child_windows.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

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
  const int strip = state_ < 0 || state_ > 2 ? 0 : state_;
  const wxBitmap& bitmap = strips_[strip];
  if (!bitmap.IsOk()) return;
  wxMemoryDC source;
  source.SelectObjectAsSource(bitmap);
  dc.Blit(0, 0, 32, 32, &source, 32 * cell_, 0);
}

}  // namespace vesk::app
