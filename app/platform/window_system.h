// Thin adapters over wx for what the shell asks of the window system: message boxes, the
// open and save dialogs, the folder browser, dropped files, timers by id, starting another
// program and the scroll events of sliders and scroll bars. All strings are UTF-8. GUI thread only.
#pragma once

#include <wx/event.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "location/message.h"

namespace vesk::platform {

// --- Message boxes ---------------------------------------------------------------------------

// A modal message box with owner (nullptr: none), caption, buttons and icon. Returns the
// pressed button as one of vesk::AnswerOk, AnswerYes, AnswerNo, AnswerCancel; closing a
// Yes/No box without choosing counts as No, and an OK box always answers OK.
int ShowMessageBox(wxWindow* owner, const std::string& text, const std::string& caption,
                   MessageButtons buttons, MessageIcon icon);

// Installs message boxes as the core's message function. owner is asked for the owner window
// each time (it may return nullptr).
void InstallMessageBoxes(std::function<wxWindow*()> owner);

// The answer for a wx dialog result under the given buttons (exposed for tests).
int AnswerFromDialogResult(int wxResult, MessageButtons buttons);

// --- Open and save dialogs -----------------------------------------------------------------

struct FileFilter {
  std::string description;  // "wav audio(*.wav)"
  std::string patterns;     // "*.wav" or "*.wav;*.mp3"
};

enum class FileDialogKind { Open, Save };

struct FileDialogSpec {
  FileDialogKind kind = FileDialogKind::Open;
  std::vector<FileFilter> filters;
  std::string title;
  std::string defaultExtension;  // ".bbi": added to a chosen name without an extension
  bool mustExist = false;        // open: the file must exist
  bool overwritePrompt = false;  // save: ask before replacing an existing file
  // The filter index (0-based) shown first and stored back after OK. Dialogs that share one
  // index point to the same int.
  int* filterIndex = nullptr;
  size_t maxChars = 256;  // longest path accepted (characters)
};

// The wildcard string wx takes for filters ("desc|pat|desc|pat").
std::string MakeWildcard(const std::vector<FileFilter>& filters);
// name with extension appended when name has none (ext ".bbi" or "bbi"; empty: unchanged).
std::string WithDefaultExtension(const std::string& name, const std::string& ext);
// The name a save dialog returns for the chosen filter: a filter of one pattern "*.flac"
// makes the extension ".flac" (another filter's extension is replaced, a missing one added);
// "*.*" and patterns of several extensions leave the default extension's rule.
std::string WithFilterExtension(const std::string& name, const std::vector<FileFilter>& filters,
                                int filterIndex, const std::string& defaultExtension);

// Shows the dialog, started in path's folder (a save dialog also offers path's name). On OK
// sets path and returns true; on cancel (or a path longer than
// maxChars, after telling the user) returns false and leaves path alone.
bool RunFileDialog(wxWindow* owner, const FileDialogSpec& request, std::string& path);

// The folder browser, started in folder: file-system folders only. On OK sets folder and
// returns true.
bool BrowseForFolder(wxWindow* owner, const std::string& title, std::string& folder);

// --- Dropped files -------------------------------------------------------------------------

// Makes window accept files dropped on it; onDrop gets the first file's path, after the drop
// has finished (so it may open dialogs).
void AcceptDroppedFiles(wxWindow* window, std::function<void(const std::string& path)> onDrop);

// --- Timers by id --------------------------------------------------------------------------

// Timers that deliver wxEVT_TIMER events with their id to one owner until killed.
class TimerTable {
 public:
  explicit TimerTable(wxEvtHandler* owner) : owner_(owner) {}
  // Starts timer id with the period, or restarts it with the new period.
  void Set(int id, int periodMs);
  void Kill(int id);
  bool IsRunning(int id) const;
  void KillAll();

 private:
  wxEvtHandler* owner_;
  std::map<int, std::unique_ptr<wxTimer>> timers_;
};

// --- Process start -------------------------------------------------------------------------

// Starts the program argv[0] (looked up in PATH) with the other elements as its arguments,
// without a shell, and does not wait for it. True when the program started.
bool StartProcess(const std::vector<std::string>& argv);

// --- Scroll events -------------------------------------------------------------------------

// What a slider or scroll bar reports, whatever wx event carried it: a step of a line or a
// page, the thumb dragged or dropped, a jump to either end, and the end of a drag or key press.
enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbTrack, ThumbRelease, Top, Bottom, End };

// The code of a wx scroll event type (wxEVT_SCROLL_CHANGED and any other: End).
ScrollCode ScrollCodeOf(wxEventType type);

// Binds (or unbinds) handler to every scroll event type on window.
template <class Owner>
void BindScrollEvents(wxEvtHandler* window, void (Owner::*handler)(wxScrollEvent&), Owner* owner,
                      bool bind = true) {
  for (const wxEventTypeTag<wxScrollEvent>& type :
       {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
        wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
        wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED}) {
    if (bind)
      window->Bind(type, handler, owner);
    else
      window->Unbind(type, handler, owner);
  }
}

}  // namespace vesk::platform
