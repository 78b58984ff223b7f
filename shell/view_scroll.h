// The scroll bars and the zoom buttons of the views: what a scroll request or a zoom does to a
// view and the bar's setting that follows, and the two as the window's commands (the bar set
// and the views repainted through the host). GUI thread only; no state of its own.
#pragma once

#include "location/model.h"
#include "shell/shell_state.h"

namespace vesk::shell {

// A horizontal scroll bar as these procedures see it: positions 0 .. maximum, at position.
struct ScrollBarSetting {
  bool set = false;  // false: leave the bar as it is
  int maximum = 0;
  int position = 0;
};

// The bar of a view: range 0 .. totalFrames - visibleFrames, at viewStart. (The zoom buttons
// of the program always set a range of visibleFrames .. totalFrames at visibleFrames +
// viewStart, which puts the thumb at the same place; one form serves both.)
ScrollBarSetting ScrollBarFor(const ViewState& view);

enum class ScrollRequest { LineLeft, LineRight, PageLeft, PageRight, ThumbTrack, Other };

// Moves view for one scroll request of its bar: lines are 10 and pages 50 pixels' worth of
// frames (visibleFrames / graphWidth per pixel); thumb tracking follows the pointer at
// pointerX in a bar barWidth pixels wide (28-pixel arrows at each end). The start stays within
// 0 .. totalFrames - visibleFrames. Sets dirty. The bar is set unless a line, page or thumb
// request moved nothing.
ScrollBarSetting ScrollView(ViewState& view, int graphWidth, ScrollRequest request,
                            int barWidth = 0, int pointerX = 0);

// "+": halves visibleFrames while a pixel holds more than 44 frames, around the cursor.
// "-": doubles it up to the whole length, around the cursor. Both set dirty and return the
// bar's new setting.
ScrollBarSetting ZoomIn(ViewState& view, int graphWidth);
ScrollBarSetting ZoomOut(ViewState& view, int graphWidth);

// A scroll request on the wave view's bar (multitrack false) or the multitrack's, barWidth
// pixels wide with the pointer at pointerX: a bar of the hidden group moves nothing.
void ScrollCommand(ShellContext& ctx, bool multitrack, ScrollRequest request, int barWidth,
                   int pointerX);
// "+" (in) and "-" on the view shown; the keys go back to the main window.
void ZoomCommand(ShellContext& ctx, bool in);

}  // namespace vesk::shell
