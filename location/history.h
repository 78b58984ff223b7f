// The undo rings of the curve edits: recording an entry, Undo (command 101) and Redo (102), the
// historyState value that says which of the two are offered, and the edit-mode switch that
// recomputes it (commands 1011, 1012, 1013, 1025).
//
// An entry is acted on only when it was recorded and is in the matching state (in effect for
// undo, undone for redo), and only when the curve still holds what the entry expects at its
// index: an entry that no longer fits (the curve was replaced since) is dropped instead of
// being applied, so undo and redo never delete the first or last breakpoint, never act past
// the last one and never break the time order.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "base/command_numbers.h"
#include "location/model.h"

namespace vesk {

// Entry kinds.
constexpr int32_t EditDeleted = 0;
constexpr int32_t EditInserted = 1;
constexpr int32_t EditChanged = 2;

// Entry states (EditHistory::Ring::state).
constexpr int32_t EntryEmpty = 0;
constexpr int32_t EntryDone = 1;
constexpr int32_t EntryUndone = 2;

// historyState values.
constexpr int32_t OfferNone = 0;
constexpr int32_t OfferUndo = 1;
constexpr int32_t OfferRedo = 2;
constexpr int32_t OfferBoth = 3;

// Edit-mode buttons.
constexpr int CommandModeAzimuth = cmd::ModeAzimuth;
constexpr int CommandModeElevation = cmd::ModeElevation;
constexpr int CommandModeDistance = cmd::ModeDistance;
constexpr int CommandModeRate3D = cmd::ModeRate3D;

struct HistoryEntry {
  int32_t index = 0;
  int32_t kind = EditChanged;
  double undoValue = 0;
  int32_t undoTime = 0;
  int32_t linked = 0;
  double redoValue = 0;
  int32_t redoTime = 0;
};

// Advances pos, writes e there (in effect), makes it the newest entry and drops every undone
// entry, so nothing is redone past a new edit. The ring overwrites its oldest entry when full.
void RecordEdit(EditHistory::Ring& ring, const HistoryEntry& e);

// Drops the undone entries (no redo after a new edit, even one that recorded nothing).
void DropRedo(EditHistory::Ring& ring);

// Empties all four rings (positions 0, no entry recorded). Use it wherever a slot's history is
// cleared: zeroing pos and top alone would leave old entries in effect.
void ClearHistory(EditHistory& history);

// The historyState value of one ring: Undo when the entry at pos is in effect, except that an
// undo which brought pos back to 0 ends the chain (pos 0 offers Undo only as the newest entry,
// after the ring has wrapped); Redo when the entry after pos is undone.
int32_t HistoryOffer(const EditHistory::Ring& ring);

// Sets app.historyState for the current slot and editMode (0 when no file slot is current).
void UpdateHistoryState(AppState& app);

// Undo: reverts the entry at pos, and the older entries of the same kind while they are linked
// (one cut or paste), resampling after each. Returns the number of entries reverted; sets
// app.historyState from the ring. slot 0..8, param 1..4.
int UndoEdit(AppState& app, int slot, int param);

// Redo: writes again the entry after pos, and the next ones while the one just redone is
// linked and pos has not reached the newest entry. Returns the number of entries redone; sets
// app.historyState from the ring.
int RedoEdit(AppState& app, int slot, int param);

// Status-bar text of an edit mode 1..4 (UTF-8); "" for anything else.
std::string EditModeText(int mode);

// Edit-mode buttons: sets editMode for command 1011, 1012, 1013 or 1025 and recomputes
// historyState for the newly chosen curve. Returns the status text to show ("" and no change
// for any other command). The shell applies the menu state, gives the focus back and redraws.
std::string SwitchEditMode(AppState& app, int command);

}  // namespace vesk
