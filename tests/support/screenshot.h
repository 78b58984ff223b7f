// Screenshots taken in-process: what a window shows on the screen, read back from the X
// server (menus, controls and painted views alike).
#pragma once

#include <gdk/gdk.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/image.h>
#include <wx/window.h>

namespace vesk::test {

// The rectangle of the screen, or an invalid image when it is empty. Read from the X server
// each time (a screen device context's copy can hand back an earlier picture).
inline wxImage GrabScreen(const wxRect& r) {
  if (r.IsEmpty()) return wxImage();
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), r.x, r.y, r.width, r.height);
  if (pixbuf == nullptr) return wxImage();
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
  const unsigned char* pixels = gdk_pixbuf_get_pixels(pixbuf);
  wxImage image(w, h, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = pixels + y * stride + x * channels;
      image.SetRGB(x, y, p[0], p[1], p[2]);
    }
  g_object_unref(pixbuf);
  return image;
}

// The part of the screen a frame shows inside its decorations: the menu bar, the client area
// and the status bar.
inline wxRect FrameContentOnScreen(const wxFrame& frame) {
  wxRect r(frame.ClientToScreen(wxPoint(0, 0)), frame.GetClientSize());
  if (const wxMenuBar* bar = frame.GetMenuBar()) r.Union(bar->GetScreenRect());
  if (const wxStatusBar* status = frame.GetStatusBar()) r.Union(status->GetScreenRect());
  return r;
}

// Where the frame's client area begins in GrabWindow's picture.
inline wxPoint ClientOriginInGrab(const wxFrame& frame) {
  return frame.ClientToScreen(wxPoint(0, 0)) - FrameContentOnScreen(frame).GetPosition();
}

// What a frame shows on the screen inside its decorations; an invalid image when it is not
// shown.
inline wxImage GrabWindow(const wxFrame& frame) {
  if (!frame.IsShownOnScreen()) return wxImage();
  return GrabScreen(FrameContentOnScreen(frame));
}

}  // namespace vesk::test
