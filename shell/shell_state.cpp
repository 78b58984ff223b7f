/*
 * Supplies the file dialogs' contents and starting paths, remembers a folder per kind of file, and
 * turns edits of the render controls into settings. AskFilePath joins the dialog half:
 * DialogStartPath builds the initial name, the host asks, and the chosen folder is stored under
 * FolderKey. The distance half keeps the typed text apart from the committed one, so
 * MinDistanceEdited can apply a valid text at once while CommitMinDistance later accepts it or
 * goes back. Menu and status changes are stored in ShellState before the host shows them.
 */
#include "shell/shell_state.h"

#include <filesystem>
#include <system_error>

#include "base/number.h"
#include "base/text.h"
#include "location/min_distance.h"

namespace vesk::shell {

using base::TrNoop;

FileDialogSpec DialogSpec(FileDialog which) {
  // English keys; the copy handed out carries the current language's texts.
  static const FileDialogSpec specs[] = {
      {FileDialog::OpenAudio,
       false,
       {{TrNoop("all supported media"),
         "*.wav;*.mp3;*.flac;*.ogg;*.oga;*.opus;*.aif;*.aiff;*.aifc;*.caf;*.rf64"},
        {TrNoop("wav audio(*.wav)"), "*.wav"},
        {TrNoop("mp3 audio(*.mp3)"), "*.mp3"},
        {TrNoop("flac audio(*.flac)"), "*.flac"},
        {TrNoop("ogg / opus audio(*.ogg; *.opus)"), "*.ogg;*.oga;*.opus"},
        {TrNoop("aiff audio(*.aif; *.aiff; *.aifc)"), "*.aif;*.aiff;*.aifc"},
        {TrNoop("All Files(*.*)"), "*.*"}},
       TrNoop("Open audio file"),
       true,
       false,
       ""},
      {FileDialog::OpenLocation,
       false,
       {{TrNoop("binaural info(*.bbi)"), "*.bbi"}, {TrNoop("All Files(*.*)"), "*.*"}},
       TrNoop("Load location info"),
       true,
       false,
       ""},
      {FileDialog::ImportLocation,
       false,
       {{TrNoop("binaural info(*.bbi; *.txt; *.btp)"), "*.bbi;*.txt;*.btp"},
        {TrNoop("All Files(*.*)"), "*.*"}},
       TrNoop("Load location info"),
       true,
       false,
       ""},
      {FileDialog::SaveLocation,
       true,
       {{TrNoop("binaural info(*.bbi)"), "*.bbi"}, {TrNoop("All Files(*.*)"), "*.*"}},
       TrNoop("Save as"),
       false,
       true,
       ".bbi"},
      {FileDialog::Export,
       true,
       // In the order of ExportFormat; the chosen type decides the file's extension.
       {{TrNoop("WAV 44.1 kHz 16-bit"), "*.wav"},
        {TrNoop("WAV 48 kHz 16-bit"), "*.wav"},
        {TrNoop("FLAC 44.1 kHz"), "*.flac"},
        {TrNoop("FLAC 48 kHz"), "*.flac"},
        {TrNoop("All Files(*.*)"), "*.*"}},
       TrNoop("Export WAV audio"),
       false,
       true,
       ".wav"},
  };
  // The index is the enum value itself and the which field is not compared, so the table must stay
  // in the order of FileDialog.
  FileDialogSpec dialog = specs[static_cast<int>(which)];
  dialog.title = base::Tr(dialog.title.data());
  // Only the captions are translated; the patterns in second are left as they are, since
  // DialogStartPath reads an extension out of them.
  for (auto& filter : dialog.filters) filter.first = base::Tr(filter.first.data());
  return dialog;
}

// Opening, importing and saving location info share one kind, so a folder chosen in one of these
// dialogs is where the other two start.
FileKind KindOf(FileDialog which) {
  switch (which) {
    case FileDialog::OpenAudio: return FileKind::Audio;
    case FileDialog::OpenLocation:
    case FileDialog::ImportLocation:
    case FileDialog::SaveLocation: return FileKind::Location;
    case FileDialog::Export: return FileKind::Export;
  }
  return FileKind::Audio;
}

// These strings are the keys under which folders are stored; renaming one makes the folder
// remembered under the old key unreachable.
std::string_view FolderKey(FileKind kind) {
  switch (kind) {
    case FileKind::Audio: return "folder.audio";
    case FileKind::Location: return "folder.location";
    case FileKind::Export: return "folder.export";
    case FileKind::Recording: return "folder.recording";
  }
  return "folder.audio";
}

namespace {

namespace fs = std::filesystem;

// The error_code overload makes a missing or unreadable path answer false instead of throwing.
bool IsFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(fs::path(path), ec);
}

// Works on the text alone: a bare name such as "a.wav" has no parent and gives an empty string,
// which IsFolder then rejects.
std::string FolderOf(const std::string& path) {
  if (path.empty()) return {};
  return fs::path(path).parent_path().string();
}

// An empty name still adds the separator, so "/music" becomes "/music/"; without a folder the name
// stands alone.
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return (fs::path(folder) / name).string();
}

}  // namespace

// A folder that is gone reads as empty but its entry is kept, so it counts again once the folder
// is back.
std::string RememberedFolder(const ShellState& state, FileKind kind) {
  std::string folder = state.remembered.Get(FolderKey(kind));
  return IsFolder(folder) ? folder : std::string();
}

void RememberFolder(ShellState& state, FileKind kind, const std::string& folder) {
  if (folder.empty()) return;
  state.remembered.Set(FolderKey(kind), folder);
}

std::string DialogStartPath(const AppState& app, const ShellState& state, FileDialog which,
                            const std::string& current, int filterIndex) {
  const FileKind kind = KindOf(which);
  const int slot = EditedFileSlot(app, state);
  const AudioFile* file = slot >= 0 ? &app.files[static_cast<size_t>(slot)] : nullptr;
  std::string folder = RememberedFolder(state, kind);
  // The remembered folder wins; the edited audio file's own folder is used only while there is
  // none.
  if (folder.empty() && file && IsFolder(FolderOf(file->path))) folder = FolderOf(file->path);
  switch (which) {
    case FileDialog::OpenAudio:
    case FileDialog::OpenLocation:
    case FileDialog::ImportLocation:
      // The folder of the path in use comes last, after the remembered folder and the audio
      // file's.
      if (folder.empty() && IsFolder(FolderOf(current))) folder = FolderOf(current);
      // Appending an empty name leaves a trailing separator, which marks the path as a folder and
      // not a file name.
      return folder.empty() ? std::string() : (fs::path(folder) / "").string();
    case FileDialog::SaveLocation:
      // The file's own location info is where a save belongs.
      if (!current.empty() && fs::path(current).is_absolute()) return current;
      // The extension is appended to the name as it stands: "take" gives "take.bbi". With no file
      // or no name only the folder is offered.
      return file && !file->name.empty() ? Join(folder, file->name + ".bbi") : Join(folder, "");
    case FileDialog::Export: {
      std::string ext = ".wav";
      // Binding to a member of the returned temporary keeps the whole spec alive until the end of
      // this block.
      const auto& filters = DialogSpec(which).filters;
      // filterIndex counts from 1, so 3 reads element 2; an index outside the list keeps ".wav".
      if (filterIndex >= 1 && filterIndex <= static_cast<int>(filters.size())) {
        const std::string_view pattern = filters[static_cast<size_t>(filterIndex - 1)].second;
        // The search starts after "*.", so "*.flac" passes, while "*.*" or a list of several
        // patterns has another star there and keeps ".wav".
        if (pattern.size() > 2 && pattern.find_first_of("*?", 2) == std::string_view::npos)
          ext = std::string(pattern.substr(1));  // "*.flac" -> ".flac"
      }
      return file && !file->name.empty() ? Join(folder, file->name + "_binaural" + ext)
                                         : Join(folder, "");
    }
  }
  return current;
}

bool AskFilePath(ShellContext& ctx, FileDialog which, std::string& path, int& filterIndex) {
  // The dialog works on a copy, so cancelling leaves the caller's path untouched.
  std::string chosen = DialogStartPath(ctx.app, ctx.state, which, path, filterIndex);
  if (!ctx.host.AskPath(which, chosen, filterIndex)) return false;
  path = chosen;
  const std::string folder = FolderOf(chosen);
  // A choice whose folder does not exist is still returned, but does not replace the remembered
  // folder.
  if (IsFolder(folder)) RememberFolder(ctx.state, KindOf(which), folder);
  return true;
}

void SetMenu(ShellContext& ctx, MenuType type, int clipboard, int undo) {
  ApplyMenuState(ctx.state.menu, ctx.app, type, clipboard, undo);
  ctx.host.ApplyMenu(ctx.state.menu);
}

void SetStatus(ShellContext& ctx, int part, const std::string& text) {
  // A part outside the status array is neither stored nor shown.
  if (part < 0 || part >= static_cast<int>(ctx.state.status.size())) return;
  // The stored copy is read again: CommitMinDistance looks at part 1 to tell whether its own
  // refusal is still showing.
  ctx.state.status[static_cast<size_t>(part)] = text;
  ctx.host.SetStatus(part, text);
}

// A result other than -1 can index app.files without another check. The slot must hold a file, not
// merely be in range.
int CurrentFileSlot(const AppState& app) {
  const int s = app.currentSlot;
  if (s < 0 || s >= FileSlotCount) return -1;
  return app.files[static_cast<size_t>(s)].occupied == 1 ? s : -1;
}

namespace {

bool ValidMinDistanceText(const std::string& text, double& metres) {
  return base::ParseNumber(text, metres) && MinDistanceInRange(metres);
}

}  // namespace

// The committed text is left alone here. Typing "12x" over "3" applies 12 on the way and keeps it
// at the "x", until CommitMinDistance goes back to 3.
void MinDistanceEdited(ShellContext& ctx, const std::string& text) {
  RenderSettings& s = ctx.state.settings;
  s.minDistanceTyped = text;
  double metres = 0;
  if (ValidMinDistanceText(text, metres)) UseMinDistance(s, text);
}

std::string MinDistanceRefusal(const std::string& typed, const std::string& restored) {
  // Parsed again below only to choose the wording: 2000 is a number but out of range, "abc" is not
  // a number.
  double metres = 0;
  if (ValidMinDistanceText(typed, metres)) return {};
  // Short: status part 1 shows some thirty characters, the cause first.
  const char* text = base::ParseNumber(typed, metres)
                         ? base::Tr("Minimum distance \"{1}\" is out of range. Above 0, at most "
                                    "1000 (set back to {2})")
                         : base::Tr("Minimum distance \"{1}\" is not a number. Above 0, at most "
                                    "1000 (set back to {2})");
  return base::Fill(text, {typed, restored});
}

bool CommitMinDistance(ShellContext& ctx) {
  RenderSettings& s = ctx.state.settings;
  // Typing back to the committed text needs no work either, as MinDistanceEdited has already
  // applied it.
  if (s.minDistanceTyped == s.minDistanceCommitted) return true;  // nothing new was typed
  // Built before the texts are reset below, because the message names both the refused text and
  // the restored one.
  const std::string refusal = MinDistanceRefusal(s.minDistanceTyped, s.minDistanceCommitted);
  if (refusal.empty()) {
    // From now on this is the value a later refusal goes back to.
    s.minDistanceCommitted = s.minDistanceTyped;
    UseMinDistance(s, s.minDistanceTyped);
    // A refusal shown before is answered now.
    if (ctx.state.status[1].rfind(base::Tr("Minimum distance"), 0) == 0) SetStatus(ctx, 1, "");
    return true;
  }
  // Back to the value before this editing, also where a prefix of the text was a distance.
  s.minDistanceTyped = s.minDistanceCommitted;
  // If "50x" was typed over "3", the valid prefixes "5" and "50" have already taken effect; this
  // undoes them.
  UseMinDistance(s, s.minDistanceCommitted);
  ctx.host.SetMinDistanceText(s.minDistanceText);
  SetStatus(ctx, 1, refusal);
  return false;
}

void DiffusionChosen(ShellContext& ctx, int index) {
  // The size is cast to int so that a negative index compares as negative.
  if (index >= 0 && index < static_cast<int>(DiffusionItems.size()))
    ctx.state.settings.diffusionIndex = index;
}

void SeparationChosen(ShellContext& ctx, int index) {
  if (index >= 0 && index < static_cast<int>(SeparationItems.size()))
    ctx.state.settings.separationIndex = index;
}

int EditedFileSlot(const AppState& app, const ShellState& state) {
  // Curves are edited in Single mode only: in Multi mode (where a mixdown may have made slot 8
  // current) the edits belong to the file Single mode shows.
  if (app.multiMode == 1 && state.savedSlot >= 0 && state.savedSlot < FileSlotCount &&
      app.files[static_cast<size_t>(state.savedSlot)].occupied == 1)
    return state.savedSlot;
  // Also reached in Multi mode when the saved slot is out of range or no longer holds a file.
  return CurrentFileSlot(app);
}

// Looks at the slots and not at currentSlot, so it is true even while the current slot is empty.
bool AnyFileOpen(const AppState& app) {
  for (const AudioFile& f : app.files)
    if (f.occupied == 1) return true;
  return false;
}

}  // namespace vesk::shell
