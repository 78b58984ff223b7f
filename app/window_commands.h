// The main window's side of the shell's procedures: it implements Ports over the wx
// widgets (dialogs, file list, menu bar, status bar, child controls) and hands every command
// number, key, drop, arrow and scroll event to the one procedure that handles it. GUI thread
// only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>
// wx/weakref.h uses std::is_base_of without including its header.
#include <type_traits>
#include <wx/weakref.h>

#include "shell/commands.h"
#include "shell/file_slots.h"
#include "shell/layout.h"
#include "shell/shell_state.h"
#include "shell/view_scroll.h"
#include "views/paint_all.h"

class wxSlider;
class wxWindow;

class wxMenu;

namespace vesk::app {

class MainWindow;
class SoundDevicesDialog;
class PositionWindow;

class WindowCommands : public shell::Ports {
 public:
  explicit WindowCommands(MainWindow& window);
  ~WindowCommands() override;

  shell::ShellState& State() { return state_; }
  shell::ShellContext& Context() { return ctx_; }
  // The Position window (Playback > "Position window"); null before Create.
  PositionWindow* Position() { return position_.get(); }

  // Creation, once the menu bar and the status bar exist: the Template menu from
  // runDirectory/template, the menu states of a window with nothing open, empty status parts.
  void Create(const std::string& runDirectory);

  // A command number from a menu item, control, key, drop or another handler, run by the
  // module registered for its row.
  void Run(int command);
  // Where a module of the window (the equalizer, streaming, recording, ...) takes its rows'
  // commands; registering also enables their menu items.
  shell::CommandRouter& Router() { return router_; }
  // A key-down: true when it issued a command (the key is then consumed).
  bool Key(int keyCode, bool ctrl, wxWindow* focus);
  void Drop(const std::string& path);
  // The close sequence (it destroys the window); false keeps the window open.
  bool Close();
  // An up-down arrow of the point jump, the volume or the pan.
  void Arrow(shell::Child upDown, int delta);
  void Scroll(shell::Child bar, shell::ScrollRequest request, int barWidth, int pointerX);
  // Where recordings go: the working directory at launch until the user chooses a folder.
  const std::string& RecordingFolder() const { return recordingFolder_; }
  // The open "Sound devices" dialog, or nullptr.
  SoundDevicesDialog* SoundDevices() const { return soundDevices_.get(); }
  // Where Help > Language remembers its choice (the user's configuration folder unless a test
  // gives its own).
  void SetConfigFolder(std::string folder) { configFolder_ = std::move(folder); }
  // A notification of the file list.
  void ListEvent(shell::FileListEvent event);
  // The left button let go after a press in the file list: over a track of the multitrack it
  // places the file pressed (a drag from the list).
  void ListRelease();
  views::PaintInputs PaintInputs() const;

  // Stands in for the file dialogs (tests): gets the dialog and the name buffer, returns false
  // for a cancel. An empty function restores the dialogs.
  using PathChooser = std::function<bool(shell::FileDialog which, std::string& path)>;
  void SetPathChooser(PathChooser chooser) { pathChooser_ = std::move(chooser); }

  // Ports.
  bool AskPath(shell::FileDialog which, std::string& path, int& filterIndex) override;
  void ListInsert(int row, const std::string& name) override;
  void ListDelete(int row) override;
  void ListSelect(int row) override;
  void ApplyMenu(const shell::MenuState& menu) override;
  void SetStatus(int part, const std::string& text) override;
  void ShowEditMode(EditMode mode) override;
  void Invalidate(bool erase) override;
  void FocusMainWindow() override;
  void EnableFileViews(bool on) override;
  void SetWaveScroll(int position, int maximum) override;
  void SetMultiScroll(int position, int maximum) override;
  void SetSlider(bool volume, int position) override;
  void Show3D(bool on) override;
  void ApplyModeSwitch(shell::Mode to) override;
  void SetSliders(double volume, double pan) override;
  void SetMinDistanceText(const std::string& text) override;
  void EnableTransport(bool on) override;
  bool Playing() override;
  bool Recording() override;
  void StopForLoad() override;
  void ResetOutputDevice() override;
  void ClearExportTail() override;
  void CloseLocationDialog() override;
  void RefreshLocationDialog() override;
  void DropOnMultitrack() override;
  void IssueCommand(int command) override;
  bool PointerInMultitrack() override;
  void DestroyMainWindow() override;
  bool AskFolder(std::string& folder) override;
  bool StartProgram(const std::vector<std::string>& argv) override;
  bool RememberLanguage(base::Language language) override;
  void ApplyLanguage(base::Language language) override;
  void CheckMenuItem(int command) override;

 private:
  void RegisterHandlers();
  void RunWindowCommand(int command);
  void CreatePositionWindow();
  wxSlider* Slider(shell::Child child) const;
  void ChooseSoundDevices();

  MainWindow& window_;
  shell::ShellState& state_;  // the editor's shell state
  shell::ShellContext ctx_;
  std::string& recordingFolder_;  // the editor's
  wxWeakRef<SoundDevicesDialog> soundDevices_;  // the open "Sound devices" dialog
  std::string configFolder_;
  PathChooser pathChooser_;
  wxMenu* templatePopup_ = nullptr;  // the menu bar's Template menu
  shell::CommandRouter router_;
  std::unique_ptr<PositionWindow> position_;
};

}  // namespace vesk::app
