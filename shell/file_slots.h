// The commands that put audio into the file slots and take it out again: "Open audio file..."
// (2, and 6 for a dropped file), "Replace wav audio..." (10), "Close" (5), the file list's
// notifications and files dropped on the main window; with the file-list bookkeeping that the
// location info commands share. GUI thread only.
//
// Decisions beyond the plain command steps:
// - The location info path is kept per file slot (ShellState::slotLocationPath) and
//   AppState::locationPath always holds the current file's, so after switching files a save
//   never writes over another file's location info.
// - When all slots are taken (eight files and the mixdown), an open is refused with a message
//   instead of loading over the current file.
// - With eight files open, the new file is read before the current one is given up: a file
//   that fails to load leaves everything as it was. A released file's multitrack clips are
//   removed after the same question "Close" asks.
// - Rows are found by slot, not by the list's prefix search, so two files whose names share a
//   beginning ("take" and "take2") never get each other's row.
// - A Close that stops at the multitrack question after the prompt's No leaves the file's
//   edits unsaved again, as an aborted open does.
// - A replace marks the file changed and keeps its curves' undo within the new length; a clip
//   of the file whose stretch lies past the new end keeps its last block.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "shell/shell_state.h"

namespace vesk::shell {

// Open audio (2, 6): from audioPath when pathGiven is set (a drop), else from the dialog.
// Returns 1 when a file was opened, 0 otherwise.
int OpenAudioCommand(ShellContext& ctx);

// Replace wav audio (10): the current file's samples from a WAV file chosen in the dialog; its
// curves are kept and joined to the new length, and their undo is kept for every edit within
// it. The file counts as changed (its saved location info names the former audio). When the
// new audio is shorter, the breakpoints past its end are cut and the user is told how many.
// Returns 1 when replaced.
int ReplaceAudioCommand(ShellContext& ctx);

// What the user is told after a replace cut `count` breakpoints.
std::string ReplaceCutText(int count);
inline constexpr base::CatalogText ReplaceCaption{base::TrNoop("Replace wav audio")};

// Close (5): prompts, asks about multitrack clips, releases the current file and makes the
// next one current. Returns 1 when a file was closed.
int CloseCommand(ShellContext& ctx);

enum class FileListEvent {
  FocusGained,
  FocusLost,
  DoubleClick,
  SelectionChanged,
  // A click on a row, or Up/Down in the list: the selection changed and, in Single mode, the
  // file is shown at once (Multi mode keeps the row as the file the next click on a track
  // places).
  RowChosen,
  // The left button let go after a press in the list: in Multi mode over a track it places
  // the file pressed (a drag from the list).
  Released,
  Other
};

// A notification of the file list (id 10016). row is the widget's selected row for
// SelectionChanged and RowChosen, ignored otherwise.
void FileListNotify(ShellContext& ctx, FileListEvent event, int row = -1);

// Files dropped on the main window: the first one only. ".bbi" opens location info, ".wav" and
// ".mp3" open audio (the extensions exactly so, in lower case); anything else is ignored.
// Returns the command issued (1 or 6), or 0.
int DropFiles(ShellContext& ctx, const std::vector<std::string>& paths);

// ---- File list and slots, shared with the location info commands ------------------------

// Stops playback before a load: it must not read arrays that the load replaces.
void StopForLoad(ShellContext& ctx);
// The slot a new file goes to when the current file `release` (-1: none) is given up for it:
// the lowest of slots 0..7 that is free or is `release`. -1 when there is none.
int TargetSlot(const AppState& app, int release);
// No selection and no picked point in slot.
void ResetSlotSelection(AppState& app, int slot);

// The row showing slot, or -1.
int RowOfSlot(const AppState& app, const ShellState& state, int slot);
// The first row whose text begins with prefix, ignoring ASCII case (the list's own search), or
// -1.
int FindRowByPrefix(const ShellState& state, std::string_view prefix);

// Appends slot's name as a new row, records it in listRowToSlot, selects and remembers it.
void AppendFileRow(ShellContext& ctx, int slot);
// Removes a row (the rows below move up in listRowToSlot).
void DeleteFileRow(ShellContext& ctx, int row);
void SelectFileRow(ShellContext& ctx, int row);

// Makes slot current, with its own location info path.
void MakeCurrentSlot(ShellContext& ctx, int slot);

// Frees a file slot: curves, path, samples; occupied 0; openCount lowered; its row removed;
// status part 0 cleared. Clips are the caller's.
void ReleaseFileSlot(ShellContext& ctx, int slot);

// What a load into target does once the file has been read, when the slot release (or -1) makes
// room: the released slot's clips go if removeClips (AskRemoveClips said so); then the slot is
// released, or, loaded over itself, only its row and its count go.
void ReleaseForLoad(ShellContext& ctx, int release, int target, bool removeClips);

// True when a clip on any track plays slot.
bool SlotUsedOnTracks(const AppState& app, int slot);
// Asks the multitrack question when slot has clips. false: the user said No. *remove tells
// whether there are clips to remove (the caller removes them once the slot really goes).
bool AskRemoveClips(ShellContext& ctx, int slot, bool* remove);
// AskRemoveClips, then removes the slot's clips on Yes.
bool ConfirmRemoveClips(ShellContext& ctx, int slot);

// What a finished mixdown asks of the list (the mixdown command set listRowToSlot[row] = 8):
// a new row "Mixdown" when appended, then that row selected.
void ListMixdown(ShellContext& ctx, int row, bool appended);

// A history that starts again: no Undo or Redo (the waveform's undo emptied too), the menus of
// menuType applied, the interface in interfaceState.
void StartFreshHistory(ShellContext& ctx, MenuType menuType, InterfaceState interfaceState);

// The shell steps after a file became the only open one (views, transport, history, menus).
void EnterFileOpenState(ShellContext& ctx, int slot);

}  // namespace vesk::shell
