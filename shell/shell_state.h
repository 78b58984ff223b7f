// The shell's own state beside the AppState (interface state, file list rows, menu, paths,
// the remembered dialog filters) and the one window interface through which the shell's
// procedures use the window system, Ports: questions, file dialogs, the controls, menus and
// status, repaints and the output device. The wx main window implements Ports; tests implement
// it with fakes. GUI thread only.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/audio_load.h"
#include "audio/recording.h"
#include "base/settings.h"
#include "base/text.h"
#include "engine/render_loop.h"
#include "location/location_files.h"
#include "location/model.h"
#include "shell/commands.h"
#include "shell/eq_dialog_logic.h"
#include "shell/layout.h"
#include "shell/render_settings.h"

namespace vesk::shell {

// ---- File dialogs -----------------------------------------------------------------------

enum class FileDialog { OpenAudio, OpenLocation, ImportLocation, SaveLocation, Export };

struct FileDialogSpec {
  FileDialog which;
  bool save;                   // a save dialog (else open)
  std::vector<std::pair<std::string_view, std::string_view>> filters;  // caption, patterns
  std::string_view title;
  bool mustExist;              // open dialogs: the file must exist; read-only box hidden
  bool overwritePrompt;        // save dialogs
  std::string_view defaultExtension;  // "" none, else ".bbi" / ".wav"
};
FileDialogSpec DialogSpec(FileDialog which);

// Every dialog accepts at most this many characters.
constexpr int DialogMaxChars = 256;

// ---- Remembered folders ------------------------------------------------------------------

// The kinds of file whose dialogs remember their folder apart (in the settings file): audio
// opened or replaced, location info opened, imported or saved, exports, and recordings.
enum class FileKind { Audio, Location, Export, Recording };
FileKind KindOf(FileDialog which);
// The settings key of a kind's folder ("folder.audio", ...).
std::string_view FolderKey(FileKind kind);

// ---- Texts ------------------------------------------------------------------------------

// The unsaved-changes prompt's text and caption are the location folder's; the multitrack
// question shares the caption.
using vesk::ConfirmCaption;
using vesk::UnsavedLocationText;
inline constexpr base::CatalogText UsedInMultitrackText{base::TrNoop(
    "This file is used in the multitrack. Closing it removes it from the multitrack. Continue?")};
// An open refused because eight files and the mixdown fill every slot.
inline constexpr base::CatalogText SlotsFullText{
    base::TrNoop("No more files can be opened. Please close a file first.")};
// A binaural info file that could not be written.
inline constexpr base::CatalogLabel SaveFailedText{
    base::TrNoop("The location info could not be saved. Please check the folder it is saved to.")};
inline constexpr base::CatalogText SaveFailedCaption{base::TrNoop("File save error")};
inline constexpr char ProgramName[] = "Vesk";

// ---- Shell state ------------------------------------------------------------------------

struct ShellState {
  InterfaceState interfaceState = InterfaceNothingOpen;
  RenderSettings settings;
  int clipboardFull = 0;
  int rememberedRow = 0;
  int savedTrack = 0;  // currentTrack kept across Single/Multi switches
  int savedSlot = 0;   // currentSlot kept across Single/Multi switches
  bool pathGiven = false;  // the next open takes its path from audioPath / locationPath
  std::string audioPath;   // the audio file to open or replace, the export target
  std::string importPath;  // "Import location info..."
  bool closing = false;    // the main window is being closed (recording reads it)

  // The location info file of each file slot: AppState::locationPath is always the current
  // slot's entry, so a save can never write one file's curves over another file's.
  std::array<std::string, FileSlotCount> slotLocationPath;

  // Curves changed since the file's last load or save, one flag per file: AppState::
  // locationSaved speaks for the file being edited (flagSlot), the others keep theirs here, so
  // switching files never hands one file's unsaved edits to another or forgets them.
  std::array<uint8_t, FileSlotCount> unsavedSlot{};
  int flagSlot = -1;

  // The file list as the program keeps it: one row per occupied slot, by name; the list
  // widget mirrors it (Ports::List*).
  std::vector<std::string> fileRows;
  int selectedRow = -1;

  MenuState menu;
  std::array<std::string, 3> status;  // status bar parts

  // Remembered filter indices: the audio dialog's own; open and import location info share
  // one; save location info and export share one.
  int openAudioFilter = 1;
  int openLocationFilter = 1;
  int saveFilter = 1;
  // The export dialog's file type (counted from 1), kept apart from saveFilter: the two
  // dialogs no longer list the same filters.
  int exportFilter = 1;

  audio::LoadState load;  // the load format persists between loads

  // What is remembered between runs (memory only unless the app gives it the settings file).
  base::Settings remembered;

  WaveformUndo waveformUndo;  // "Undo waveform change": dropped whenever audio is loaded

  // Templates found at start-up, sorted by name as the menu shows them.
  std::vector<TemplateEntry> templates;
};

// ---- The window system ------------------------------------------------------------------

// One render run under the progress dialog: returns the render's result code.
using RenderRun = std::function<int(const engine::BlockCallback&)>;

// The window as the shell sees it, for every shell module (the file procedures, playback,
// recording, the HRTF choice, export and mixdown). Default implementations do nothing (and
// answer "cancel"), so a fake implements only what a test looks at.
class Ports {
 public:
  virtual ~Ports() = default;

  // A file dialog; path is the name buffer (its content is the initial name and receives the
  // choice), filterIndex the remembered filter (1-based), updated on OK. false: cancelled.
  virtual bool AskPath(FileDialog /*which*/, std::string& /*path*/, int& /*filterIndex*/) {
    return false;
  }

  // The file list widget, mirroring ShellState::fileRows.
  virtual void ListInsert(int /*row*/, const std::string& /*name*/) {}
  virtual void ListDelete(int /*row*/) {}
  virtual void ListSelect(int /*row*/) {}

  virtual void ApplyMenu(const MenuState& /*menu*/) {}  // item states, then the menu bar redrawn
  virtual void SetStatus(int /*part*/, const std::string& /*text*/) {}
  // The edit-mode buttons: the one of mode looks pressed, the other three raised.
  virtual void ShowEditMode(EditMode /*mode*/) {}
  virtual void Invalidate(bool /*erase*/) {}
  virtual void FocusMainWindow() {}

  // The waveform view, location graph, waveform scroll bar, point-jump up-down and "P".
  virtual void EnableFileViews(bool /*on*/) {}
  virtual void SetWaveScroll(int /*position*/, int /*maximum*/) {}
  virtual void SetMultiScroll(int /*position*/, int /*maximum*/) {}
  virtual void ApplyModeSwitch(Mode /*to*/) {}  // ModeSwitchChanges(to) on the children
  virtual void SetSliders(double /*volume*/, double /*pan*/) {}
  // One of the two sliders (the volume's or the pan's) shows position.
  virtual void SetSlider(bool /*volume*/, int /*position*/) {}
  virtual void Show3D(bool /*on*/) {}  // the "3D" toggle's look
  // The minimum-distance box shows a value the program set (RenderSettings has it already).
  virtual void SetMinDistanceText(const std::string& /*text*/) {}

  // Playback and the output device.
  virtual bool Playing() { return false; }
  virtual bool Recording() { return false; }
  // Playback ends at once for a load: stopped set, peak levels cleared.
  virtual void StopForLoad() {}
  virtual void ResetOutputDevice() {}
  virtual void ClearExportTail() {}
  // Play, Bgn, Rew, Fwd, End and the play mode enabled (first file) or, with Pause and Stop,
  // disabled (last file closed; REC keeps its state).
  virtual void EnableTransport(bool /*on*/) {}
  // A command the shell issues to a module it does not own (stop 302 on a mode switch).
  virtual void IssueCommand(int /*command*/) {}

  virtual void CloseLocationDialog() {}
  virtual void RefreshLocationDialog() {}

  // The file list's drag onto the multitrack: is the pointer inside the multitrack view, and
  // the left-button release that drops the dragged file there.
  virtual bool PointerInMultitrack() { return false; }
  virtual void DropOnMultitrack() {}

  // The close sequence's last step: the menu detached and the main window destroyed.
  virtual void DestroyMainWindow() {}

  // Playback's menu states. Playing: "Undo waveform change" disabled, interface state 4, menu
  // bar redrawn. Stopped: the undo menu state from the equalizer's undo flag, interface state 5.
  virtual void EnterPlayingState() {}
  virtual void EnterStoppedState() {}

  // Recording: the folder recordings go to, the clock of their names (UTC), the recording
  // clock's timer (RecordingTimerId every RecordingTickMs), the REC button's look and the Stop
  // control (it follows Playback::transport[Stop]).
  virtual std::string Folder() { return {}; }
  virtual audio::RecordingTime Now() { return audio::RecordingTimeNow(); }
  virtual void StartTimer() {}
  virtual void KillTimer() {}
  virtual void ShowRecButton(bool /*pressed*/) {}
  virtual void ShowStop(int /*state*/) {}
  // The folder chooser, starting from folder (which receives the choice); false: cancelled.
  virtual bool AskFolder(std::string& /*folder*/) { return false; }
  // Help > the interface language: remembered for the next start (false when the settings
  // file cannot be written); applied at once to the window and its open dialogs; the menu
  // item of the language in use checked.
  virtual bool RememberLanguage(base::Language /*language*/) { return false; }
  virtual void ApplyLanguage(base::Language /*language*/) {}
  virtual void CheckMenuItem(int /*command*/) {}
  // Starts a program of the desktop (argv[0] looked up on the path) without waiting for it;
  // false when it cannot be started.
  virtual bool StartProgram(const std::vector<std::string>& /*argv*/) { return false; }

  // The HRTF choice: the open dialog for ".sofa" files (false when cancelled); whether
  // playback, an export or a mixdown runs (the set must not change now); the list or the
  // current set changed (the submenu is rebuilt); status part 2, the set in use; status part
  // 0, a remark at start-up (the remembered set could not be used).
  virtual bool AskSofaPath(std::string& /*path*/) { return false; }
  virtual bool Rendering() { return false; }
  virtual void SetsChanged() {}
  virtual void SetHrtfStatus(const std::string& /*text*/) {}
  virtual void ShowStartNote(const std::string& /*text*/) {}

  // Export and mixdown: runs render under the progress dialog dialogName (blocks steps, naming
  // target) with every other window disabled. The callback it hands the render shows each
  // block's progress, keeps the windows painting and returns false once Cancel was pressed.
  // Returns what render returned; without a dialog the render runs to its end.
  virtual int RunWithProgress(const std::string& /*dialogName*/, int /*blocks*/,
                              const std::string& /*target*/, const RenderRun& render) {
    return render([](const engine::LoopBlock&) { return true; });
  }
};

struct ShellContext {
  AppState& app;
  ShellState& state;
  Ports& host;
};

// Applies the menu-state function to state.menu and hands the result to the host.
void SetMenu(ShellContext& ctx, MenuType type, int clipboard, int undo);
void SetStatus(ShellContext& ctx, int part, const std::string& text);

// The folder last used for kind, when it still exists; else empty.
std::string RememberedFolder(const ShellState& state, FileKind kind);
// Remembers folder for kind (and writes the settings file).
void RememberFolder(ShellState& state, FileKind kind, const std::string& folder);
// What a dialog starts from: open dialogs the remembered folder of their kind (ending in '/',
// no name); "Save location info" the file's own location path when it has one, else the audio
// file's name with ".bbi"; export the audio file's name with "_binaural" and the extension of
// the filter shown first (filterIndex, 1-based; ".wav" for "All Files"). A name goes into the
// remembered folder, or the audio file's own folder before any was remembered.
std::string DialogStartPath(const AppState& app, const ShellState& state, FileDialog which,
                            const std::string& current, int filterIndex = 1);
// The file dialog of which, started from DialogStartPath; on OK path is the choice and its
// folder is remembered for the kind. false: cancelled (path unchanged).
bool AskFilePath(ShellContext& ctx, FileDialog which, std::string& path, int& filterIndex);

// The current slot as a file slot 0..8 holding a file, or -1.
int CurrentFileSlot(const AppState& app);
// The file slot whose location info the shell saves: the current file, or in Multi mode the
// file that Single mode will show again.
int EditedFileSlot(const AppState& app, const ShellState& state);

// The user's edits of the minimum-distance box and choices in the two lists become the
// settings (an index outside its list changes nothing). A distance takes effect as it is
// typed whenever the text is a valid one; anything else waits for CommitMinDistance.
void MinDistanceEdited(ShellContext& ctx, const std::string& text);
// The editing of the box ended (it lost the focus, Enter or Escape, a save): a text that is not
// a number above 0 and at most 1000 is refused, the box goes back to the value it held when its
// editing last ended (or a file set it) and status part 1 says why. Returns false when it
// refused.
bool CommitMinDistance(ShellContext& ctx);
// Why a text was refused (empty for a valid one), naming the value it went back to.
std::string MinDistanceRefusal(const std::string& typed, const std::string& restored);
void DiffusionChosen(ShellContext& ctx, int index);
void SeparationChosen(ShellContext& ctx, int index);
bool AnyFileOpen(const AppState& app);

}  // namespace vesk::shell
