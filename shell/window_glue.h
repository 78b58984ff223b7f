// What the main window's small controls do to the model: the scroll bars, the zoom buttons, the
// point-jump arrows, the volume and pan arrows and reset buttons, "3D", "All" and the Edit
// menu's curve commands. Each is one
// call from the wx handler, which then applies what it returns to the control and repaints.
// GUI thread only; no state of its own.
#pragma once

#include "base/text.h"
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

// The point-jump arrows: delta < 0 moves the cursor of the current slot to the first
// breakpoint of the editMode curve after it, delta > 0 to the one before the first breakpoint
// (from the second on) at or after it. Returns false when the cursor stays.
bool JumpToPoint(AppState& app, int delta);

// The volume (limit 200) and pan (limit 100) arrows: value - delta within -limit .. limit.
double StepSetting(double value, int delta, double limit);
constexpr double VolumeLimit = 200;
constexpr double PanLimit = 100;

// "3D": toggles the Single-mode 3D switch and returns its new state.
bool ToggleSpatial(AppState& app);

// "All": no track soloed, every track audible.
void ClearSolosAndMutes(AppState& app);

// The Edit menu's curve commands on the current file and editMode curve: Undo (101), Redo
// (102), Cut (103), Copy (104), Paste (105), with the clipboard flag, the Undo/Redo items set
// from historyState and a redraw. Returns false for any other command, and does nothing when
// no file is current.
bool RunCurveCommand(ShellContext& ctx, int command);

// The shell's side of playback starting and ending: the playing menu state with "Undo waveform
// change" greyed and interface state 4; or the stopped menu state, that item from the
// equalizer's undo flag and interface state 5. Both apply the menu to the window.
void EnterPlayingState(ShellContext& ctx);
void EnterStoppedState(ShellContext& ctx, int waveformUndoFlag);

// The release that ends a range-strip gesture (the waveform, or the lower ruler when toggle):
// the selection is put in order and, while stopped, the menu offers Cut and Copy or not and the
// interface state says selection made or changed. The location dialog shows the new cursor.
void FinishStripGesture(ShellContext& ctx, bool toggle);

// A right-click on the multitrack at (x, y) of a view height pixels tall: the clip under the
// pointer is offered for removal with the question and removed on Yes. Returns true when a
// clip was removed.
bool OfferClipRemoval(ShellContext& ctx, int x, int y, int height);
inline constexpr base::CatalogText RemoveClipText{
    base::TrNoop("The selected clip will be removed from the track. Continue?")};
inline constexpr base::CatalogText RemoveClipCaption{base::TrNoop("Confirm")};

// The reset buttons "0": the volume (or the pan) of the selected track, or of Single mode,
// back to 0. Returns the slider's new position.
int ResetSetting(AppState& app, bool volume);

// The Undo and Redo items follow historyState after a curve edit by mouse or by the location
// dialog (while playing the menus stay as playback set them).
void ApplyHistoryMenu(ShellContext& ctx);

}  // namespace vesk::shell
