// The commands around location info files: the unsaved-changes prompt, "Save location info"
// (4), "Save location info as..." (3), "Open location info..." (1), "Import location info..."
// (9), the Template menu (502..565). Reading and writing the files is the location folder's
// (binary_info.h, location_text.h); these procedures add the dialogs, the slot bookkeeping and
// the window steps. GUI thread only.
//
// Decisions beyond the plain command steps:
// - A save that cannot write the file says so and leaves locationSaved as it was (0 when there
//   were unsaved edits), so the prompt still guards them.
// - "Open location info..." in Multi mode goes back to Single mode right after its dialog, as
//   "Open audio file..." does; it never touches the 3D switches.
// - Answering No to the prompt and then cancelling the dialog restores the unsaved state; a
//   cancel after no question (or after a save) leaves locationSaved alone.
// - An import whose file cannot be opened keeps the slot's curves and says so; an import that
//   stops after the prompt's No leaves the edits unsaved again. An import that went through
//   marks the file changed: its new curves are in no saved file yet.
// - Quit shows each file it asks about with its own Undo and Redo, so a Cancel leaves the
//   menus right for the file shown.
#pragma once

#include <string>
#include <vector>

#include "shell/shell_state.h"

namespace vesk::shell {

enum class PromptAnswer {
  NotAsked,   // nothing unsaved
  Saved,      // Yes, and the save went through
  Discarded,  // No: locationSaved is now 1
  Cancelled,  // Cancel, or Yes with the save dialog cancelled or the save failed
};

// The unsaved-changes prompt for the file being edited. The asking command goes on unless the
// answer is Cancelled.
PromptAnswer AskToSaveChanges(ShellContext& ctx);

// The same prompt for every open file whose curves changed, the file being edited first, each
// of the others shown (selected in the file list) while it is asked about. False: a Cancel, or
// a save that did not go through; the caller stops.
bool AskToSaveEveryFile(ShellContext& ctx);

// Hands AppState::locationSaved over to the file being edited now, keeping the previous file's
// flag in ShellState::unsavedSlot. Called wherever the edited file may have changed.
void SyncSavedFlag(ShellContext& ctx);
// A slot whose curves were released or replaced by a load starts with nothing unsaved.
void ForgetSavedFlag(ShellContext& ctx, int slot);

// Save (saveAs false): to the current file's location info path when it names an existing
// file, else through the save dialog. Save as: always the dialog. Returns 1 when written.
int SaveLocationCommand(ShellContext& ctx, bool saveAs);

// Open location info (1): from locationPath when pathGiven is set (a dropped ".bbi"), else from
// the dialog. Loads the audio the file names. Returns 1 when a file was opened.
int OpenLocationCommand(ShellContext& ctx);

// Import location info (9): ".txt"/".btp" (anywhere in the path) as location text, anything
// else as a binaural info file's curves, into the current file. Returns 1 when read.
int ImportLocationCommand(ShellContext& ctx);

// The Template popup's items come from ListTemplates and TemplateMenuItems
// (location/location_files.h) over ShellState::templates.

// Template item 502 + k: applies template k to the current file. Returns 1 when applied.
int ApplyTemplateCommand(ShellContext& ctx, int command);

// The minimum-distance edit box's text after a read ("%2.1f"); MinDistanceFromText
// (shell/playback.h) reads it back.
std::string FormatMinDistance(double metres);
// A value read from a file: the setting and the box show it.
void ShowMinDistance(ShellContext& ctx, double metres);



// Loads the audio a binaural info file names into `file` and `view`. Audio that cannot be
// opened (gone, moved, a folder now, no permission) loads as silence of the stored file.bytes,
// put straight into the slot's arrays, and *missing becomes true. Returns 1, or 0 after the
// reader's message.
int ReloadAudio(AudioFile& file, ViewState& view, audio::LoadState& load, bool* missing = nullptr);

// The note after a binaural info file opened over silence: the audio path that could not be
// opened, the length kept, and that saving keeps the path.
std::string MissingAudioText(const std::string& path, int32_t frames);

}  // namespace vesk::shell
