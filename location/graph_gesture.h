// The mouse gestures of the location curve graph ("BinInfo") as procedures over the model:
// press, move with the button held, release, right-click. The window only confines the pointer,
// passes its position (client coordinates, already inside the client rectangle) and the client
// size, gives the focus back and redraws when a procedure returns 1.
//
// They act on the editMode curve of currentSlot; the location edit dialog drives them through
// insertAtCursor (press and right-click then act at the cursor, with the value it left in
// lastMouseY).
//
// GUI thread only.
#pragma once

#include "location/model.h"

namespace vesk {

// Frames between a breakpoint released at an azimuth edge and its companion at the other edge.
constexpr int WrapCompanionFrames = 1024;

// Left button down: places or hits a breakpoint (mouse or cursor mode), selects it and records
// the edit. Returns 1 when a breakpoint was placed or hit.
int GraphPress(AppState& app, int x, int y, int clientWidth, int clientHeight);

// Mouse move with the button held: the selected breakpoint's value follows the pointer.
// Returns 1 when a value changed.
int GraphMove(AppState& app, int x, int y, int clientWidth, int clientHeight);

// Left button up after a press this graph took: resamples around the selected breakpoint,
// completes its history entry and applies the azimuth wrap: an inner breakpoint released at the
// top edge (+180 degrees) gets a companion at the bottom edge (or the reverse) 1,024 frames
// later, or halfway to the next breakpoint when that is nearer; with no frame between the two
// no companion is added. Returns 1 when the curve changed.
int GraphRelease(AppState& app, int clientWidth, int clientHeight);

// Right button up: deletes the breakpoint under the pointer (at the cursor for the dialog)
// unless it is the first or last one, records it and resamples. Returns 1 when one was deleted.
int GraphRightClick(AppState& app, int x, int y, int clientWidth, int clientHeight);

}  // namespace vesk
