#include "app/platform/window_system.h"

#include <gtk/gtk.h>

#include <spawn.h>
#include <sys/wait.h>

#include <wx/dirdlg.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include <thread>

#include "app/platform/ui_text.h"

extern char** environ;

namespace vesk::platform {

// --- Message boxes ---------------------------------------------------------------------------

int AnswerFromDialogResult(int wxResult, MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok: return AnswerOk;
    case MessageButtons::YesNo: return wxResult == wxID_YES ? AnswerYes : AnswerNo;
    case MessageButtons::YesNoCancel:
      if (wxResult == wxID_YES) return AnswerYes;
      if (wxResult == wxID_NO) return AnswerNo;
      return AnswerCancel;
  }
  return AnswerCancel;
}

int ShowMessageBox(wxWindow* owner, const std::string& text, const std::string& caption,
                   MessageButtons buttons, MessageIcon icon) {
  long style = 0;
  switch (buttons) {
    case MessageButtons::Ok: style |= wxOK; break;
    case MessageButtons::YesNo: style |= wxYES_NO; break;
    case MessageButtons::YesNoCancel: style |= wxYES_NO | wxCANCEL; break;
  }
  switch (icon) {
    case MessageIcon::None: style |= wxICON_NONE; break;
    case MessageIcon::Information: style |= wxICON_INFORMATION; break;
    case MessageIcon::Warning: style |= wxICON_WARNING; break;
    case MessageIcon::Error: style |= wxICON_ERROR; break;
  }
  // Without an owner the box stands alone; wx would otherwise borrow the top window.
  if (!owner) style |= wxDIALOG_NO_PARENT;
  wxMessageDialog dialog(owner, wxString::FromUTF8(text), wxString::FromUTF8(caption), style);
  // The buttons speak the interface's language, whatever the toolkit's own locale.
  dialog.SetYesNoCancelLabels(AppText("&Yes"), AppText("&No"), AppText("Cancel"));
  dialog.SetOKLabel(AppText("OK"));
  return AnswerFromDialogResult(dialog.ShowModal(), buttons);
}

void InstallMessageBoxes(std::function<wxWindow*()> owner) {
  SetMessageFunction([owner = std::move(owner)](const std::string& text, const std::string& caption,
                                                MessageButtons buttons, MessageIcon icon) {
    return ShowMessageBox(owner ? owner() : nullptr, text, caption, buttons, icon);
  });
}

// --- Open and save dialogs -----------------------------------------------------------------

std::string MakeWildcard(const std::vector<FileFilter>& filters) {
  std::string w;
  for (const FileFilter& f : filters) {
    if (!w.empty()) w += '|';
    w += f.description + '|' + f.patterns;
  }
  return w;
}

std::string WithDefaultExtension(const std::string& name, const std::string& ext) {
  if (ext.empty() || ext == ".") return name;
  const size_t slash = name.find_last_of('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.find('.') != std::string::npos && base.back() != '.') return name;
  std::string e = ext[0] == '.' ? ext.substr(1) : ext;
  if (!base.empty() && base.back() == '.') return name + e;
  return name + "." + e;
}

namespace {
// ".flac" for "*.flac"; "" for "*.*", several patterns or anything else.
std::string SingleExtension(const std::string& patterns) {
  if (patterns.size() < 3 || patterns.compare(0, 2, "*.") != 0 ||
      patterns.find_first_of(";*", 1) != std::string::npos)
    return "";
  return patterns.substr(1);
}
}  // namespace

std::string WithFilterExtension(const std::string& name, const std::vector<FileFilter>& filters,
                                int filterIndex, const std::string& defaultExtension) {
  if (filterIndex < 0 || filterIndex >= static_cast<int>(filters.size()))
    return WithDefaultExtension(name, defaultExtension);
  const std::string ext = SingleExtension(filters[static_cast<size_t>(filterIndex)].patterns);
  if (ext.empty()) return WithDefaultExtension(name, defaultExtension);
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) {
    const std::string current = name.substr(dot);
    if (current == ext) return name;
    for (const FileFilter& f : filters)
      if (SingleExtension(f.patterns) == current) return name.substr(0, dot) + ext;
  }
  return WithDefaultExtension(name, ext);
}

namespace {
// A save dialog's name follows the file type chosen in it, as the user watches: choosing
// "FLAC 48 kHz" turns "take.wav" into "take.flac" in the name field.
struct FollowFilter {
  const FileDialogSpec* request;
};

void OnFilterChanged(GObject* object, GParamSpec*, gpointer data) {
  const auto* follow = static_cast<const FollowFilter*>(data);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(object);
  GtkFileFilter* chosen = gtk_file_chooser_get_filter(chooser);
  GSList* all = gtk_file_chooser_list_filters(chooser);
  const int index = chosen ? g_slist_index(all, chosen) : -1;
  g_slist_free(all);
  gchar* current = gtk_file_chooser_get_current_name(chooser);
  if (!current) return;
  const std::string name = current;
  g_free(current);
  if (index < 0 || name.empty()) return;
  const std::string renamed =
      WithFilterExtension(name, follow->request->filters, index, follow->request->defaultExtension);
  if (renamed != name) gtk_file_chooser_set_current_name(chooser, renamed.c_str());
}
}  // namespace

bool RunFileDialog(wxWindow* owner, const FileDialogSpec& request, std::string& path) {
  long style = request.kind == FileDialogKind::Open ? wxFD_OPEN : wxFD_SAVE;
  if (request.mustExist) style |= wxFD_FILE_MUST_EXIST;
  // The overwrite question is ours, not the toolkit's: the toolkit asks about the name as
  // typed and then adds the filter's extension, so "take" could replace "take.bbi" unasked.
  // path is where the dialog starts: a folder (ending in '/') or a file name to offer.
  const wxFileName start(wxString::FromUTF8(path));
  wxFileDialog dialog(owner, wxString::FromUTF8(request.title), start.GetPath(),
                      request.kind == FileDialogKind::Save ? start.GetFullName() : wxString(),
                      wxString::FromUTF8(MakeWildcard(request.filters)), style);
  if (request.filterIndex && *request.filterIndex >= 0 &&
      *request.filterIndex < static_cast<int>(request.filters.size()))
    dialog.SetFilterIndex(*request.filterIndex);
  FollowFilter follow{&request};
  gulong handler = 0;
  if (request.kind == FileDialogKind::Save && GTK_IS_FILE_CHOOSER(dialog.GetHandle()))
    handler = g_signal_connect(dialog.GetHandle(), "notify::filter", G_CALLBACK(OnFilterChanged),
                               &follow);
  struct Disconnect {
    GtkWidget* widget;
    gulong handler;
    ~Disconnect() {
      if (handler) g_signal_handler_disconnect(widget, handler);
    }
  } disconnect{dialog.GetHandle(), handler};
  for (;;) {
    if (dialog.ShowModal() != wxID_OK) return false;
    std::string chosen = dialog.GetPath().utf8_string();
    if (request.kind == FileDialogKind::Save) {
      chosen = WithFilterExtension(chosen, request.filters, dialog.GetFilterIndex(),
                                   request.defaultExtension);
      if (request.overwritePrompt && wxFileName::FileExists(wxString::FromUTF8(chosen))) {
        const int answer = ShowMessageBox(
            owner, wxFileName(wxString::FromUTF8(chosen)).GetFullName().utf8_string() +
                       AppTextUtf8(" already exists.\nDo you want to replace it?"),
            request.title, MessageButtons::YesNo, MessageIcon::Warning);
        if (answer != AnswerYes) continue;
      }
    }
    if (wxString::FromUTF8(chosen).length() > request.maxChars) {
      ShowMessageBox(owner, AppTextUtf8("The file path is too long."), request.title, MessageButtons::Ok,
                     MessageIcon::Warning);
      return false;
    }
    if (request.filterIndex) *request.filterIndex = dialog.GetFilterIndex();
    path = chosen;
    return true;
  }
}

namespace {

// Return in the folder chooser's typed location: a folder other than the one shown is entered
// (as a file dialog does) instead of being chosen at once; the folder shown is chosen.
gboolean EnterTypedFolder(GtkWidget* dialog, GdkEventKey* event, gpointer) {
  if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter) return FALSE;
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
  if (!focus || !GTK_IS_ENTRY(focus)) return FALSE;
  wxString typed = wxString::FromUTF8(gtk_entry_get_text(GTK_ENTRY(focus)));
  if (typed.empty()) return FALSE;
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gchar* shown = gtk_file_chooser_get_current_folder(chooser);
  const wxString current = shown ? wxString::FromUTF8(shown) : wxString();
  g_free(shown);
  if (typed.StartsWith("~")) typed = wxGetHomeDir() + typed.Mid(1);
  wxFileName target = wxFileName::DirName(typed);
  if (!target.IsAbsolute()) target.MakeAbsolute(current);
  target.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
  if (!target.DirExists()) return FALSE;
  if (target.SameAs(wxFileName::DirName(current))) {
    // The chooser went into it while it was typed: only the text is left, and the chooser
    // would read it as a name inside that folder. Return again chooses the folder.
    gtk_entry_set_text(GTK_ENTRY(focus), "");
    return TRUE;
  }
  // The chooser empties its location entry itself when it changes folder (it may even replace
  // it): the entry is not touched after this.
  gtk_file_chooser_set_current_folder(chooser, target.GetFullPath().utf8_str());
  return TRUE;
}

}  // namespace

bool BrowseForFolder(wxWindow* owner, const std::string& title, std::string& folder) {
  wxDirDialog dialog(owner, wxString::FromUTF8(title), wxString::FromUTF8(folder),
                     wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  // It opens in the folder itself (not in its parent, nor in "Recent").
  if (GtkWidget* chooser = dialog.GetHandle(); chooser && GTK_IS_FILE_CHOOSER(chooser)) {
    if (!folder.empty() && wxFileName::DirExists(wxString::FromUTF8(folder)))
      gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder.c_str());
    g_signal_connect(chooser, "key-press-event", G_CALLBACK(EnterTypedFolder), nullptr);
  }
  if (dialog.ShowModal() != wxID_OK) return false;
  folder = dialog.GetPath().utf8_string();
  return true;
}

// --- Scroll events -------------------------------------------------------------------------

ScrollCode ScrollCodeOf(wxEventType type) {
  if (type == wxEVT_SCROLL_LINEUP) return ScrollCode::LineUp;
  if (type == wxEVT_SCROLL_LINEDOWN) return ScrollCode::LineDown;
  if (type == wxEVT_SCROLL_PAGEUP) return ScrollCode::PageUp;
  if (type == wxEVT_SCROLL_PAGEDOWN) return ScrollCode::PageDown;
  if (type == wxEVT_SCROLL_THUMBTRACK) return ScrollCode::ThumbTrack;
  if (type == wxEVT_SCROLL_THUMBRELEASE) return ScrollCode::ThumbRelease;
  if (type == wxEVT_SCROLL_TOP) return ScrollCode::Top;
  if (type == wxEVT_SCROLL_BOTTOM) return ScrollCode::Bottom;
  return ScrollCode::End;
}

// --- Dropped files -------------------------------------------------------------------------

namespace {

class FirstFileDropTarget : public wxFileDropTarget {
 public:
  FirstFileDropTarget(wxWindow* window, std::function<void(const std::string&)> onDrop)
      : window_(window), onDrop_(std::move(onDrop)) {}

  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
    if (files.empty()) return false;
    // Finish the drag first: the command may run a dialog or a long load.
    window_->CallAfter([fn = onDrop_, path = files[0].utf8_string()] { fn(path); });
    return true;
  }

 private:
  wxWindow* window_;
  std::function<void(const std::string&)> onDrop_;
};

}  // namespace

void AcceptDroppedFiles(wxWindow* window, std::function<void(const std::string& path)> onDrop) {
  window->SetDropTarget(new FirstFileDropTarget(window, std::move(onDrop)));
}

// --- Timers by id --------------------------------------------------------------------------

void TimerTable::Set(int id, int periodMs) {
  auto& timer = timers_[id];
  if (!timer) timer = std::make_unique<wxTimer>(owner_, id);
  timer->Start(periodMs);
}

void TimerTable::Kill(int id) {
  auto it = timers_.find(id);
  if (it != timers_.end()) it->second->Stop();
}

bool TimerTable::IsRunning(int id) const {
  auto it = timers_.find(id);
  return it != timers_.end() && it->second->IsRunning();
}

void TimerTable::KillAll() {
  for (auto& [id, timer] : timers_) timer->Stop();
}

// --- Process start -------------------------------------------------------------------------

bool StartProcess(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return false;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp reports a program that cannot be run (not found, not executable) as an error,
  // which a fork and exec could only tell after the fact.
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  // Reap it when it ends, so it does not linger as a zombie.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace vesk::platform
