// Native controls in the small rectangles of the main window's layout. GTK themes give a
// drop-down list a minimum height of about 34 pixels; the layout gives it a 20-pixel slot
// between two labels, so the list covered the label below it. GUI thread only.
#pragma once

class wxWindow;

namespace vesk::platform {

// Drops the theme's minimum height and vertical padding of control and everything inside it,
// so that its best height is about its text's. Call once after creating the control.
void MakeCompact(wxWindow* control);

}  // namespace vesk::platform

namespace vesk::platform {

// A vertical gain slider whose top is +max and bottom -max (tenths of a decibel, position 0 at
// the top, 2 * max at the bottom): a mark stands at the 0 dB centre line; neither the theme's
// fill from the top end (which made a full cut look like a full boost) nor the raw position is
// drawn.
void MakeGainSlider(wxWindow* slider, int maxTenths);

}  // namespace vesk::platform
