// Breakpoint operations on one curve of one slot: placing (by index, at the mouse, at the
// cursor), setting a value from the mouse, deleting, and copying, cutting and pasting a range,
// with the history entries that cut and paste record. The Edit menu commands Copy (104),
// Cut (103) and Paste (105) are at the end.
//
// Every operation keeps the curve whole: times ascending, the first point at 0 and the last at
// the length (neither ever deleted), values 270..9,750, at most MaxPoints points. A request
// that would break that does nothing.
//
// GUI thread only.
#pragma once

#include <cstdint>

#include "location/model.h"

namespace vesk {

// Request and result of PlacePoint and DeletePoint.
// Request: index >= 0 acts on that breakpoint (direct mode; kind 0 inserts, 2 overwrites, with
// value and time), MouseRequest locates it at view.lastMouseX, CursorRequest at view.cursor.
// Result: index acted on (-1: nothing placed, for a delete 0: nothing deleted); kind 1 new
// breakpoint, 2 existing one hit or overwritten, 0 inserted (direct) or deleted; value and
// time the breakpoint had before (0 and the new time for a mouse or cursor insertion, 0 and 0
// for a direct insertion).
struct PointEdit {
  int32_t index = 0;
  int32_t kind = 0;
  double value = 0;
  int32_t time = 0;
};

constexpr int32_t MouseRequest = -1;
constexpr int32_t CursorRequest = -100;
constexpr int32_t DirectInsert = 0;
constexpr int32_t DirectOverwrite = 2;

// In cursor mode lastMouseY carries a parameter value; this one means the bottom edge (an
// azimuth of 180 entered from the right).
constexpr int32_t CursorBottomEdge = -180;

// visibleFrames / graphWidth, at least 1 (a view zoomed in past one frame per pixel, or no
// width yet, still maps each pixel to its own frame instead of everything to viewStart).
int FramesPerPixel(const ViewState& view, int graphWidth);

// True when points holds a usable curve for param (1..4): at least two points, arrays as large
// as the count.
bool CurveUsable(const CurveSet& points, int param);

// Places or adjusts a breakpoint. Mouse mode: time viewStart + framesPerPixel * lastMouseX,
// value lastMouseY * 10000 / clientHeight. Cursor mode: time cursor (cursor - 1 at the end),
// value ParamToGraph(lastMouseY) (CursorBottomEdge: 9,750). A breakpoint within 2.5 frames per
// pixel of the time is adjusted (the earlier one when both are), otherwise one is inserted;
// a click at or past the end adjusts the last breakpoint. Blocks are not resampled here.
PointEdit PlacePoint(int param, CurveSet& points, int clientHeight, const ViewState& view,
                     int graphWidth, const PointEdit& request);

// Writes lastMouseY * 10000 / clientHeight (clamped) to breakpoint index; the result carries
// the index and the new value (index -1: no such breakpoint).
PointEdit SetValueFromMouse(int param, CurveSet& points, int clientHeight, const ViewState& view,
                            int index);

// Deletes a breakpoint: direct mode at request.index, mouse mode the one within the tolerance
// of lastMouseX. The first and the last breakpoint are never deleted. Result: index, kind 0,
// value and time of the deleted breakpoint; all zero when nothing was deleted.
PointEdit DeletePoint(int param, CurveSet& points, const ViewState& view, int graphWidth,
                      const PointEdit& request);

// Copies the breakpoints from index 1 on whose times lie in anchor..selectionEnd into the
// clipboard curve, with times relative to anchor. Returns the number copied.
int CopyRange(int param, const CurveSet& points, CurveSet& clipboard, const ViewState& view);

// CopyRange, then removes the copied breakpoints except the last breakpoint of the curve, each
// with a linked history entry (a cut of HistoryDepth breakpoints or more: one entry of the whole
// curve, so that it can be undone at all). Returns the number removed.
int CutRange(int param, CurveSet& points, CurveSet& blocks, CurveSet& clipboard,
             EditHistory& history, const ViewState& view);

// Pastes the clipboard curve at the cursor: each entry lands at cursor + its time. The stretch
// from the first to the last landing time is replaced (the breakpoints within it go, the pasted
// ones come in); nothing outside it changes. Entries that would land on or before the first
// breakpoint, or at or past the last one or the end of the file, are left out. The whole paste
// is one history entry, so one undo gives back the curve as it was. Afterwards anchor is the
// cursor and selectionEnd the last pasted time. Returns the number of clipboard entries pasted.
int PasteRange(int param, const CurveSet& clipboard, CurveSet& points, CurveSet& blocks,
               ViewState& view, EditHistory& history);

// Edit menu Copy, Cut and Paste for the current slot and editMode. Cut and Paste set
// locationSaved to 0 and historyState from the ring. They return what the operation returned,
// or -1 when no file slot with curves is current. The clipboard flag, the menu states and the
// redraw are the shell's.
int CopyCommand(AppState& app);
int CutCommand(AppState& app);
int PasteCommand(AppState& app);

}  // namespace vesk
