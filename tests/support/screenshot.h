// Screenshots taken in-process: what a window shows on the screen, read back from the X
// server through a screen device context (menus, controls and painted views alike).
#pragma once

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/image.h>
#include <wx/window.h>

namespace vesk::test {

// The rectangle of the screen, or an invalid image when it is empty.
inline wxImage GrabScreen(const wxRect& r) {
  if (r.IsEmpty()) return wxImage();
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  const wxSize size = r.GetSize();
  const wxPoint at = r.GetPosition();
  wxBitmap shot(size.x, size.y, 24);
  {
    wxScreenDC screen;
    wxMemoryDC to(shot);
    to.Blit(0, 0, size.x, size.y, &screen, at.x, at.y);
  }
  return shot.ConvertToImage();
}

// What a frame shows on the screen inside its decorations: the menu bar, the client area and
// the status bar; an invalid image when it is not shown.
inline wxImage GrabWindow(const wxFrame& frame) {
  if (!frame.IsShownOnScreen()) return wxImage();
  wxRect r(frame.ClientToScreen(wxPoint(0, 0)), frame.GetClientSize());
  if (const wxMenuBar* bar = frame.GetMenuBar()) r.Union(bar->GetScreenRect());
  if (const wxStatusBar* status = frame.GetStatusBar()) r.Union(status->GetScreenRect());
  return GrabScreen(r);
}

}  // namespace vesk::test
