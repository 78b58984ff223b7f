// The location file commands as far as they need no window: the template list and its menu
// order, applying a template (ids 502..565), Import location info (id 9), Save location info
// (ids 3 and 4, after the shell has chosen the path) and the unsaved-changes prompt. The file
// dialogs, the edit box, menus, status bar and redraws are the shell's.
//
// GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/text.h"
#include "location/model.h"

namespace vesk {

constexpr int TemplateMenuId = 500;
constexpr int EmptyTemplateItemId = 501;
constexpr int FirstTemplateCommand = 502;
constexpr int MaxTemplates = 64;

inline constexpr base::CatalogText UnsavedLocationText{
    base::TrNoop("The location info has been changed. Save it?")};
inline constexpr base::CatalogText ConfirmCaption{base::TrNoop("Confirm")};

struct TemplateEntry {
  std::string path;     // workingDir/template/<file name>
  std::string caption;  // the file name without folder and extension
};

// The regular files matching *.btp (extension in any case) in workingDir/template, at most 64,
// in the order of their names (case folded). Template k has the command FirstTemplateCommand + k.
std::vector<TemplateEntry> ListTemplates(const std::string& workingDir);

struct TemplateMenuItem {
  int command;
  std::string caption;
};

// The Template menu from top to bottom, above the empty item 501: sorted by name as
// ListTemplates found them, so the menu reads like the folder.
std::vector<TemplateMenuItem> TemplateMenuItems(const std::vector<TemplateEntry>& templates);

// Template command: applies template (command - 502) to the current slot in template mode.
// Returns what ReadLocationText returned; locationSaved becomes 0 once the file was opened, and
// the change is one history entry per curve it changed, undone and redone together.
// A command outside the list, or a file that cannot be opened, changes nothing and returns 0.
int ApplyTemplate(AppState& app, const std::vector<TemplateEntry>& templates, int command);

// Import location info into the current slot: a path containing ".txt" or ".btp" is read as
// location text (import mode), anything else as a binaural info file (curves and minDistance
// only, then joined to the slot's length and its history cleared). A file that cannot be opened
// or read leaves the slot's curves as they were. When the curves were replaced, historyState
// becomes 0 and locationSaved 0 (they are saved nowhere yet, so Close and Quit must ask). Returns 1 when a binaural info file was read, otherwise what the reader returned
// (0 or -4); -1 when no file slot is current.
int ImportLocationInfo(AppState& app, const std::string& path);

// Save location info of the current slot to path: minDistance from the edit box's text (its
// first 29 characters, as a real; text that is no number gives 0), then WriteBinaryInfo. On
// success locationPath becomes path and locationSaved 1; on failure both stay and 0 is returned
// (the shell tells the user; *detail, when given, says why). Returns 1 on success.
int SaveLocationInfo(AppState& app, const std::string& path, const std::string& minDistanceText,
                     base::WriteResult* detail = nullptr);

// The unsaved-changes prompt. With locationSaved 1 it asks nothing and returns 1 (go on).
// Otherwise it asks (Yes, No, Cancel): Yes runs save and goes on only if locationSaved became
// 1; No sets locationSaved to 1 and goes on; Cancel stops. Returns 1 to go on, 0 to stop.
int PromptUnsavedLocation(AppState& app, const std::function<void()>& save);

}  // namespace vesk
