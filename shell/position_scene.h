// What the Position window shows and steers, read from the model: the dots at the displayed
// cursor (the play cursor while playing), the faint path, and the file and frame a drag or a
// key writes. The window calls these on its own timer, never from the device's thread.
// GUI thread only.
#pragma once

#include <cstdint>

#include "location/model.h"
#include "shell/shell_state.h"
#include "views/position_view.h"

namespace vesk::shell {

// Single mode: the current file's dot at its cursor and its path over the selection (or the
// whole file). Multi mode: a dot for each track with a clip under the multitrack cursor, in the
// track's colour and labelled with its number (the current track's outlined), and the path of
// the current track's file. Values are those the renderer reads (the block at the cursor).
views::PositionScene BuildPositionScene(const AppState& app);

// The file and frame the window steers: the current file at its cursor, or in Multi mode the
// file of the current track's clip under the multitrack cursor at the clip's frame there.
// slot -1 when there is none.
struct SteerTarget {
  int slot = -1;
  int32_t frame = 0;
};
SteerTarget PositionTarget(const AppState& app);

// The unsaved mark after the window changed slot's curves: the file being edited carries it
// in locationSaved, any other (a track's file in Multi mode) in its own flag.
void MarkSteered(AppState& app, ShellState& state, int slot);

// Texts of the window.
inline constexpr base::CatalogText PositionTitle{base::TrNoop("Position")};
inline constexpr base::CatalogText PositionTopCaption{base::TrNoop("Seen from above")};
inline constexpr base::CatalogText PositionSideCaption{base::TrNoop("Side (elevation)")};

}  // namespace vesk::shell
