// The shell's command dispatch and its small commands: Single and Multi, the edit-mode
// buttons, point jump, "Select all", "Version info", the keyboard, the creation steps and the
// close sequence of the main window. GUI thread only.
#pragma once

#include <string>

#include "shell/shell_state.h"

namespace vesk::shell {

// The steps of the main window's creation that are the shell's: the template list from
// `workingDir`/template, the initial menu state (0, 0, 0), interface state, clipboard flag and
// historyState 0, empty status parts.
void InitShell(ShellContext& ctx, const std::string& workingDir);

// Runs a command the shell's logic handles (file slots, location info files, templates,
// modes, edit modes, select all, version info, quit). Returns false for any other number,
// which the caller hands to its module (playback, export, curves, dialogs, ...).
bool DispatchCommand(ShellContext& ctx, int command);

// "Single" (1000) and "Multi" (1001).
void SingleCommand(ShellContext& ctx);
void MultiCommand(ShellContext& ctx);

// Help > "English" / "Japanese" (their command numbers): the language named is remembered for
// the next start and applied at once; one that cannot be remembered still applies to this run,
// and the user is told (in the new language). The item checked is the language in use.
void ChooseLanguage(ShellContext& ctx, int command);
inline constexpr base::CatalogText LanguageNotRememberedText{base::TrNoop(
    "The language could not be remembered: the settings file cannot be written.")};
inline constexpr base::CatalogText LanguageCaption{base::TrNoop("Language")};

// "Select all" (107): frames 1 .. visibleFrames - 1 of the current file.
void SelectAllCommand(ShellContext& ctx);

// Edit-mode buttons 1011, 1012, 1013, 1025.
void EditModeCommand(ShellContext& ctx, int command);

// The point-jump up-down (1032) with its change notification's delta.
void PointJumpCommand(ShellContext& ctx, int delta);

// The close message (window close box, Quit): stops playback or recording, asks the
// unsaved-changes prompt and destroys the window. Returns true when the window goes. A close
// cancelled at the prompt clears the closing flag again, so a recording that ends later is
// still offered for opening.
bool CloseMainWindow(ShellContext& ctx);

// The key-down handler: the command a key issues under the keyboard table's conditions, or 0.
int KeyDownCommand(const ShellContext& ctx, int key, bool ctrl);

// "Version info": the program's name and version.
std::string VersionText();

}  // namespace vesk::shell
