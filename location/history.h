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

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/command_numbers.h"
#include "location/model.h"

namespace vesk {

// Entry kinds.
constexpr int32_t EditDeleted = 0;
constexpr int32_t EditInserted = 1;
constexpr int32_t EditChanged = 2;
constexpr int32_t EditReplaced = 3;  // a stretch of the curve replaced (paste, template)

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

// The breakpoints of one curve, as a kind 3 entry keeps them.
struct CurvePoints {
  std::vector<int32_t> times;
  std::vector<double> values;
  bool operator==(const CurvePoints&) const = default;
};
CurvePoints TakeCurve(const CurveSet& points, int param);

// Records one kind 3 entry for the change of param's curve from `before` to what `points`
// holds now: one undo puts back exactly `before`. stamp (from NewStamp, or 0) ties together the
// entries one command recorded in several rings. Returns 1, or 0 when the curve is unchanged
// (nothing recorded).
int RecordCurveChange(EditHistory::Ring& ring, const CurvePoints& before, const CurveSet& points,
                      int param, int32_t stamp = 0);
int32_t NewStamp(EditHistory& history);

// Keeps a slot's history usable after its audio was replaced by one of `length` frames and its
// curves, which ended at formerEnds (by param - 1), fitted to it (FitLocationToLength). For a
// curve that became shorter the redo entries go, and so do the entries about breakpoints at or
// past the new end (those breakpoints are gone); the rest stay undoable, in order. Returns how
// many entries in effect were dropped.
int FitHistoryToLength(EditHistory& history, const std::array<int32_t, ParamCount>& formerEnds,
                       int32_t length, int slot);

// Empties all four rings (positions 0, no entry recorded). Use it wherever a slot's history is
// cleared: zeroing pos and top alone would leave old entries in effect.
void ClearHistory(EditHistory& history);

// The historyState value of one ring: Undo when the entry at pos is in effect (after the ring
// has wrapped, every one of its entries is undone in turn, newest first); Redo when the entry
// after pos is undone.
int32_t HistoryOffer(const EditHistory::Ring& ring);

// Sets app.historyState for the current slot and editMode (0 when no file slot is current).
void UpdateHistoryState(AppState& app);

// Undo: reverts the entry at pos, and the older entries of the same kind while they are linked
// (one cut), resampling after each; a kind 3 entry with a stamp also reverts the entries of
// that stamp that are the newest in the other curves' rings. Returns the number of entries
// reverted in param's ring; sets app.historyState from the ring. slot 0..8, param 1..4.
int UndoEdit(AppState& app, int slot, int param);

// Redo: writes again the entry after pos, and the next ones while they belong to the same
// command (linked entries of the same kind, as Undo groups them); stamped entries in the other
// rings come back with it. Returns the number of entries redone in param's ring; sets
// app.historyState from the ring.
int RedoEdit(AppState& app, int slot, int param);

// Status-bar text of an edit mode 1..4 (UTF-8); "" for anything else.
std::string EditModeText(int mode);

// Edit-mode buttons: sets editMode for command 1011, 1012, 1013 or 1025 and recomputes
// historyState for the newly chosen curve. Returns the status text to show ("" and no change
// for any other command). The shell applies the menu state, gives the focus back and redraws.
std::string SwitchEditMode(AppState& app, int command);

}  // namespace vesk
