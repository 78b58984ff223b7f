/*
 * Connects the shell's procedures to the wx main window in both directions. On the way in,
 * commands go through Run to the router, which calls the handler registered for them, while drops,
 * arrows, scrolls and list events go straight to shell functions with ctx_. On the way out, the
 * shell calls back through the Ports overrides, which set the widgets or ask the playback,
 * recording and other modules. The shell state and the recording folder belong to the editor and
 * are held here by reference. Handlers are registered in the constructor, but Create has to run
 * once the menu bar exists, since it fills the Template menu and applies the menu states.
 */
#include "app/window_commands.h"

#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <cctype>

#include "app/child_windows.h"
#include "app/editor_components.h"
#include "app/language_switch.h"
#include "app/main_window.h"
#include "app/sound_devices_dialog.h"
#include "app/platform/ui_text.h"
#include "app/platform/resources.h"
#include "app/platform/window_system.h"
#include "app/position_window.h"
#include "location/location_files.h"
#include "location/message.h"
#include "shell/curve_commands.h"
#include "shell/file_slots.h"
#include "shell/hrtf_choice.h"
#include "shell/location_commands.h"
#include "shell/mix_controls.h"
#include "shell/shell_commands.h"

namespace vesk::app {

namespace {

using shell::Child;

// FromUTF8 gives an empty string when the bytes are not valid UTF-8, so a badly encoded name shows
// as blank text.
wxString Utf8(const std::string& s) { return wxString::FromUTF8(s); }

}  // namespace

// The cast is unchecked, so child must be one of the window's sliders, such as VolumeSlider or
// PanSlider.
wxSlider* WindowCommands::Slider(Child child) const {
  return static_cast<wxSlider*>(window_.ChildWindow(child));
}

namespace {

// The index of popup in the menu bar.
int MenuIndex(wxMenuBar* bar, const wxMenu* popup) {
  // Menus are matched by pointer, not by title, so a translated caption does not matter. A null
  // popup, as before Create has found the Template menu, gives wxNOT_FOUND, which the caller must
  // test before using the index.
  if (bar == nullptr || popup == nullptr) return wxNOT_FOUND;
  for (size_t i = 0; i < bar->GetMenuCount(); ++i)
    if (bar->GetMenu(i) == popup) return static_cast<int>(i);
  return wxNOT_FOUND;
}

}  // namespace

// ctx_ is built from state_, so state_ must stay declared before ctx_ in the header: members are
// initialised in declaration order, whatever the order written here. The handlers capture this and
// are registered in the body, when the router already exists.
WindowCommands::WindowCommands(MainWindow& window)
    : window_(window),
      state_(window.Editor().shell),
      ctx_{window.State(), state_, *this},
      recordingFolder_(window.Editor().recordingFolder),
      configFolder_(shell::UserConfigFolder().string()) {
  RegisterHandlers();
}

// Defaulted here rather than in the header because unique_ptr needs the complete PositionWindow to
// delete it, and the header only declares that class.
WindowCommands::~WindowCommands() = default;

void WindowCommands::Create(const std::string& runDirectory) {
  // The settings come first: the sound devices are taken from them in the next step, and the
  // remembered recording folder is looked up through the state that holds them.
  state_.remembered = base::Settings(base::Settings::DefaultPath());
  UseRememberedSoundDevices(state_.remembered, &window_,
                            [this](const std::string& note) { shell::SetStatus(ctx_, 2, note); });
  // recordingFolder_ is a reference, so both assignments write the editor's own string. With no
  // remembered folder, recordings go to runDirectory.
  recordingFolder_ = shell::RememberedFolder(state_, shell::FileKind::Recording);
  if (recordingFolder_.empty()) recordingFolder_ = runDirectory;
  shell::InitShell(ctx_, runDirectory);
  wxMenuBar* bar = window_.GetMenuBar();
  wxMenu* popup = nullptr;
  // FindItem also stores the menu that contains the placeholder in popup. Without a menu bar or
  // placeholder there is nowhere to put templates, but the Position window is still created.
  if (bar == nullptr || bar->FindItem(shell::cmd::TemplatePlaceholder, &popup) == nullptr) {
    CreatePositionWindow();
    return;
  }
  templatePopup_ = popup;
  // Top to bottom above the placeholder; the blank placeholder goes once templates stand in
  // its place, and says that there are none otherwise.
  size_t position = 0;
  // Each insertion goes one place further down, which keeps the templates in order: two of them
  // land at 0 and 1 and push the placeholder to 2. position also serves as the count, so 0
  // afterwards means that there were none.
  for (const TemplateMenuItem& item : TemplateMenuItems(state_.templates))
    popup->Insert(position++, item.command, Utf8(item.caption));
  if (position > 0) {
    popup->Destroy(shell::cmd::TemplatePlaceholder);
  } else {
    popup->SetLabel(shell::cmd::TemplatePlaceholder, platform::AppText("(no templates)"));
    popup->Enable(shell::cmd::TemplatePlaceholder, false);
  }
  // Items inserted after the states were applied start enabled: apply them again.
  ApplyMenu(state_.menu);
  // Both early and normal exits of Create end with this call, so position_ is set whichever way it
  // returns.
  CreatePositionWindow();
}

void WindowCommands::CreatePositionWindow() {
  position_ = std::make_unique<PositionWindow>(&window_, ctx_);
  // Open again once the main window stands on the screen, if it was open at the last end.
  window_.CallAfter([this] {
    // This runs later from the event loop, so position_ is tested again at that point.
    if (position_) position_->RestoreRemembered();
  });
}

void WindowCommands::RegisterHandlers() {
  using shell::Handler;
  // Three handler groups share this one function because the shell's own dispatcher tells their
  // commands apart.
  auto shellCommand = [this](int c) { return shell::DispatchCommand(ctx_, c); };
  router_.Register(Handler::Shell, shellCommand);
  router_.Register(Handler::FileSlots, shellCommand);
  router_.Register(Handler::LocationFiles, shellCommand);
  router_.Register(Handler::Curves, [this](int c) { return shell::RunCurveCommand(ctx_, c); });
  // Each of the main window's modules takes its own rows; they exist once the window has
  // attached them.
  auto modules = [this](auto run) {
    // The components are looked up at each call, not at registration, because this runs in the
    // constructor and they may be attached later. Until then the command returns false. run is
    // copied into the returned function, since the parameter is gone once modules returns.
    return [this, run](int c) {
      EditorComponents* m = window_.Components();
      return m != nullptr && run(*m, c);
    };
  };
  router_.Register(Handler::Playback, modules([](EditorComponents& m, int c) {
                     return m.Playback().HandleCommand(c);
                   }));
  router_.Register(Handler::Export, modules([](EditorComponents& m, int c) {
                     return m.Render().HandleCommand(c);
                   }));
  // HrtfSets() may be null even when the components exist; the command then counts as not handled.
  router_.Register(Handler::HrtfSets, modules([](EditorComponents& m, int c) {
                     return m.HrtfSets() != nullptr && m.HrtfSets()->HandleCommand(c);
                   }));
  router_.Register(Handler::LocationDialog, modules([](EditorComponents& m, int) {
                     m.LocationDialog().Open();
                     return true;
                   }));
  // Every command of this group except UndoWaveform opens the equalizer, so a further command
  // added to the group needs its own branch here.
  router_.Register(Handler::Equalizer, modules([](EditorComponents& m, int c) {
                     if (c == shell::cmd::UndoWaveform) m.Equalizer().UndoWaveformChange();
                     else m.Equalizer().Open();
                     return true;
                   }));
  router_.Register(Handler::Streaming, modules([](EditorComponents& m, int) {
                     m.Streaming().Open();
                     return true;
                   }));
  auto record = modules([](EditorComponents& m, int c) { return m.Recorder().HandleCommand(c); });
  router_.Register(Handler::Language, [this](int c) {
    shell::ChooseLanguage(ctx_, c);
    return true;
  });
  router_.Register(Handler::Window, [this](int c) {
    RunWindowCommand(c);
    return true;
  });
  // TransportRec needs the recorder module and returns false without it. The other three commands
  // run without the components, and an unknown number returns false.
  router_.Register(Handler::Recording, [this, record](int c) {
    if (c == shell::cmd::TransportRec) return record(c);
    if (c == shell::cmd::RecordingFolder) shell::SelectRecordingFolder(ctx_, recordingFolder_);
    else if (c == shell::cmd::RecordControl) shell::OpenRecordControl(ctx_);
    else if (c == shell::cmd::SoundDevices) ChooseSoundDevices();
    else return false;
    return true;
  });
}

void WindowCommands::Run(int command) {
  router_.Dispatch(command);
  // Saving, opening and closing change the title without always repainting.
  window_.UpdateTitle();
}

// Numbers not picked out here fall through to the mix controls, so a new window command must be
// tested before the last line.
void WindowCommands::RunWindowCommand(int command) {
  if (command == shell::cmd::ZoomIn || command == shell::cmd::ZoomOut) {
    shell::ZoomCommand(ctx_, command == shell::cmd::ZoomIn);
    return;
  }
  if (command == shell::cmd::PositionWindow) {
    // Null before Create, when the command does nothing.
    if (position_) position_->Open();
    return;
  }
  shell::MixControlCommand(ctx_, command);
}

// Translates a wx key code into the shell table's code, asks the shell for the command and runs
// it. A null focus also fails the text box test, so keys are handled when no control has the
// focus. True tells the caller to consume the key, which can happen without a command being run.
bool WindowCommands::Key(int keyCode, bool ctrl, wxWindow* focus) {
  // The distance box keeps its own keys while it is being edited; the menu's shortcuts still
  // reach their items.
  if (dynamic_cast<wxTextCtrl*>(focus) != nullptr) return false;
  // Space plays and stops as Enter does; Home and End go to the start and the end.
  int key = keyCode;
  switch (keyCode) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_SPACE:
      key = shell::KeyEnter;
      break;
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
      key = shell::KeyHome;
      break;
    case WXK_END:
    case WXK_NUMPAD_END:
      key = shell::KeyEnd;
      break;
    // Codes not listed above pass through unchanged. A raw code that happens to equal KeyHome or
    // KeyEnd is replaced by 0, otherwise an unrelated key would act as Home or End; the real keys
    // were translated in the cases above.
    default:
      // A letter or digit keeps its code; other special keys are none of the table's.
      if (keyCode == shell::KeyHome || keyCode == shell::KeyEnd) key = 0;
      break;
  }
  // 0 means that no command applies to the key in the present state. Otherwise the command takes
  // the same route as a menu choice, title update included.
  const int command = shell::KeyDownCommand(ctx_, key, ctrl);
  if (command != 0) {
    Run(command);
    return true;
  }
  // A key of the table whose condition does not hold does nothing: the menu's own shortcut
  // must not run it either.
  return ctrl && shell::IsCommandKey(key);
}

void WindowCommands::Drop(const std::string& path) {
  shell::DropFiles(ctx_, {path});
}

bool WindowCommands::Close() { return shell::CloseMainWindow(ctx_); }

void WindowCommands::Arrow(Child upDown, int delta) {
  switch (upDown) {
    case Child::PointJump:
      shell::PointJumpCommand(ctx_, delta);
      return;
    case Child::VolumeUpDown:
    case Child::PanUpDown:
      // The first argument selects the volume when true and the pan when false.
      shell::StepMixCommand(ctx_, upDown == Child::VolumeUpDown, delta);
      return;
    default:
      return;
  }
}

// The bar is reduced to a flag: true for MultiScroll, false for whatever else is passed.
void WindowCommands::Scroll(Child bar, shell::ScrollRequest request, int barWidth, int pointerX) {
  shell::ScrollCommand(ctx_, bar == Child::MultiScroll, request, barWidth, pointerX);
}


bool WindowCommands::RememberLanguage(base::Language language) {
  return platform::RememberLanguage(configFolder_, language);
}

void WindowCommands::ApplyLanguage(base::Language language) {
  ApplyLanguageAtOnce(window_, language);
}

// Unlike ApplyMenu, this does not look the item up first, so command must be an item of the menu
// bar.
void WindowCommands::CheckMenuItem(int command) {
  if (wxMenuBar* bar = window_.GetMenuBar()) bar->Check(platform::WxIdOf(command), true);
}

void WindowCommands::ChooseSoundDevices() {
  // soundDevices_ is a weak reference that becomes null when the dialog is destroyed. A second
  // request therefore raises the dialog still alive, and one after its destruction creates a new
  // one. The main window is its parent and owns it.
  if (!soundDevices_)
    soundDevices_ = new SoundDevicesDialog(&window_, state_.remembered, [this] {
      if (EditorComponents* c = window_.Components()) c->Playback().ReopenDevice();
    });
  soundDevices_->Show();
  soundDevices_->Raise();
}

bool WindowCommands::AskFolder(std::string& folder) {
  return platform::BrowseForFolder(&window_, platform::AppTextUtf8("Please select a folder"),
                                   folder);
}

bool WindowCommands::StartProgram(const std::vector<std::string>& argv) {
  return platform::StartProcess(argv);
}

// ---- Ports ----------------------------------------------------------------------------

bool WindowCommands::AskPath(shell::FileDialog which, std::string& path, int& filterIndex) {
  // A chooser set through SetPathChooser replaces the dialog entirely and leaves filterIndex as it
  // was.
  if (pathChooser_) return pathChooser_(which, path);
  const shell::FileDialogSpec& shape = shell::DialogSpec(which);
  platform::FileDialogSpec dialog;
  dialog.kind = shape.save ? platform::FileDialogKind::Save : platform::FileDialogKind::Open;
  for (const auto& [description, patterns] : shape.filters)
    dialog.filters.push_back({std::string(description), std::string(patterns)});
  dialog.title = std::string(shape.title);
  dialog.defaultExtension = std::string(shape.defaultExtension);
  dialog.mustExist = shape.mustExist;
  dialog.overwritePrompt = shape.overwritePrompt;
  dialog.maxChars = shell::DialogMaxChars;
  // The shell counts filters from 1, the dialog from 0.
  int index = std::max(0, filterIndex - 1);
  // The dialog gets a pointer to the local index, which must therefore live until RunFileDialog
  // returns. A filterIndex of 3 goes in as 2 and, if the user keeps that filter, comes back as 3;
  // a 0 is raised to the first filter and comes back as 1.
  dialog.filterIndex = &index;
  // On a cancel filterIndex keeps the caller's value.
  if (!platform::RunFileDialog(&window_, dialog, path)) return false;
  filterIndex = index + 1;
  return true;
}

void WindowCommands::ListEvent(shell::FileListEvent event) {
  // With nothing selected the row is wxNOT_FOUND (-1) and is passed on as such.
  const int row = window_.FileList()->GetSelection();
  shell::FileListNotify(ctx_, event, row);
}

void WindowCommands::ListRelease() { shell::FileListNotify(ctx_, shell::FileListEvent::Released); }

void WindowCommands::ListInsert(int row, const std::string& name) {
  wxListBox* list = window_.FileList();
  // wxListBox accepts positions from 0 to its count. In a list of 3, row 9 becomes 3 and appends,
  // and row -1 becomes 0.
  const int at = std::clamp(row, 0, static_cast<int>(list->GetCount()));
  list->Insert(Utf8(name), static_cast<unsigned>(at));
}

void WindowCommands::ListDelete(int row) {
  wxListBox* list = window_.FileList();
  // A row outside the list is ignored, because wxListBox requires a valid index.
  if (row >= 0 && row < static_cast<int>(list->GetCount())) list->Delete(static_cast<unsigned>(row));
}

void WindowCommands::ListSelect(int row) {
  wxListBox* list = window_.FileList();
  // A row outside the list, such as -1, clears the selection instead of being ignored as in
  // ListDelete.
  if (row >= 0 && row < static_cast<int>(list->GetCount())) list->SetSelection(row);
  else list->SetSelection(wxNOT_FOUND);
}

// Sets the enabled state of every item the shell lists. The result also depends on the handlers
// registered at this moment, so one registered later shows in the menu at the next call.
void WindowCommands::ApplyMenu(const shell::MenuState& menu) {
  wxMenuBar* bar = window_.GetMenuBar();
  if (bar == nullptr) return;
  for (int id : shell::MenuItemIds()) {
    // An item whose module is not attached stays greyed: choosing it would do nothing.
    const bool on = menu.Enabled(id) &&
                    (id == shell::cmd::TemplatePopup || router_.Handles(id));
    // The Template entry is a whole menu in the bar, not an item with a command, so it is exempt
    // from the router test and is enabled by its index.
    if (id == shell::cmd::TemplatePopup) {
      const int index = MenuIndex(bar, templatePopup_);
      if (index != wxNOT_FOUND) bar->EnableTop(static_cast<size_t>(index), on);
    } else if (bar->FindItem(platform::WxIdOf(id)) != nullptr) {
      bar->Enable(platform::WxIdOf(id), on);
    }
  }
}

// Makes the four toggle buttons act as one group: the button of mode is pressed and the others are
// released. SetValue sends no toggle event, so this does not come back as a click.
void WindowCommands::ShowEditMode(EditMode mode) {
  const struct {
    Child button;
    EditMode mode;
  } buttons[] = {{Child::AzimuthButton, Azimuth},
                 {Child::ElevationButton, Elevation},
                 {Child::DistanceButton, Distance},
                 {Child::Rate3DButton, Rate3D}};
  for (const auto& b : buttons)
    if (auto* toggle = dynamic_cast<wxToggleButton*>(window_.ChildWindow(b.button)))
      toggle->SetValue(b.mode == mode);
}

void WindowCommands::SetStatus(int part, const std::string& text) {
  if (window_.GetStatusBar() != nullptr) window_.SetStatusText(Utf8(text), part);
}

void WindowCommands::Invalidate(bool /*erase*/) { window_.Invalidate(); }

void WindowCommands::FocusMainWindow() { window_.FocusHome(); }

void WindowCommands::EnableFileViews(bool on) {
  // The children are used without a null test, so these five must exist before the shell calls
  // this.
  for (Child c : {Child::Waveform, Child::Graph, Child::WaveScroll, Child::PointJump,
                  Child::PointDialog})
    window_.ChildWindow(c)->Enable(on);
}

void WindowCommands::SetWaveScroll(int position, int maximum) {
  // SetScrollBar takes the maximum before the position, the reverse of this method's parameters.
  window_.SetScrollBar(Child::WaveScroll, maximum, position);
}

void WindowCommands::SetMultiScroll(int position, int maximum) {
  window_.SetScrollBar(Child::MultiScroll, maximum, position);
}

void WindowCommands::SetSlider(bool volume, int position) {
  Slider(volume ? Child::VolumeSlider : Child::PanSlider)->SetValue(position);
}

void WindowCommands::Show3D(bool on) {
  if (auto* toggle = dynamic_cast<wxToggleButton*>(window_.ChildWindow(Child::Spatial3D)))
    toggle->SetValue(on);
}

void WindowCommands::ApplyModeSwitch(shell::Mode to) { window_.ApplyModeSwitch(to); }

void WindowCommands::SetSliders(double volume, double pan) {
  // The casts drop the fraction rather than round: 74.9 puts the slider at 74.
  Slider(Child::VolumeSlider)->SetValue(static_cast<int>(volume));
  Slider(Child::PanSlider)->SetValue(static_cast<int>(pan));
}

void WindowCommands::SetMinDistanceText(const std::string& text) {
  // ChangeValue sends no text event, whereas SetValue would report the shell's own update as if
  // the user had typed it.
  window_.MinDistanceEdit()->ChangeValue(Utf8(text));
}

// Sets the window's buttons first and then lets the playback module adjust its own transport
// state. Switching on leaves Pause and Stop as they are; switching off clears them too.
void WindowCommands::EnableTransport(bool on) {
  for (Child c : {Child::Play, Child::Bgn, Child::Rew, Child::Fwd, Child::End})
    window_.Transport(c)->SetState(on ? 1 : 0);
  if (!on) {
    window_.Transport(Child::Pause)->SetState(0);
    window_.Transport(Child::Stop)->SetState(0);
  }
  EditorComponents* c = window_.Components();
  if (c == nullptr) return;
  c->Playback().EnableTransport(on, c->Recorder().Recording());
  // Stop was cleared above, but the playback module has since been told whether a recording is
  // running. Its state decides the button, so this must come after its EnableTransport.
  if (!on) window_.Transport(Child::Stop)->SetState(c->Playback().State().transport[shell::Stop]);
}

bool WindowCommands::Playing() {
  EditorComponents* c = window_.Components();
  return c && c->Playback().Playing();
}

bool WindowCommands::Recording() {
  EditorComponents* c = window_.Components();
  return c && c->Recorder().Recording();
}

void WindowCommands::StopForLoad() {
  if (EditorComponents* c = window_.Components()) c->Playback().StopForLoad();
}

void WindowCommands::ResetOutputDevice() {
  if (EditorComponents* c = window_.Components()) c->Playback().ResetDevice();
}

void WindowCommands::ClearExportTail() {
  if (EditorComponents* c = window_.Components()) c->Render().ClearExportTail();
}

void WindowCommands::CloseLocationDialog() {
  if (EditorComponents* c = window_.Components()) c->LocationDialog().Hide();
}

void WindowCommands::RefreshLocationDialog() {
  if (EditorComponents* c = window_.Components()) c->LocationDialog().ShowCursorTime();
}

void WindowCommands::DropOnMultitrack() {
  if (EditorComponents* c = window_.Components()) c->Mouse().DropOnMultitrack();
}

views::PaintInputs WindowCommands::PaintInputs() const {
  views::PaintInputs inputs;
  // Without the components the inputs keep their default values.
  if (EditorComponents* c = window_.Components()) {
    const auto& peaks = c->Playback().GaugePeaks();
    inputs.peakLeft = peaks[0];
    inputs.peakRight = peaks[1];
    inputs.timeDisplayMode = c->Playback().State().timeDisplayMode;
    // Recording replaces the playback peaks read above, so this block must stay after them.
    if (c->Recorder().Recording()) {
      inputs.recordingFrames = c->Recorder().State().clockFrames;
      // While recording the gauge shows what comes in.
      inputs.peakLeft = c->Recorder().InputPeaks().left;
      inputs.peakRight = c->Recorder().InputPeaks().right;
    }
    // The clip marks are worked out from the peaks finally chosen, input or output, so that marks
    // and gauge agree. Moving this above the recording block would feed it playback peaks during a
    // recording.
    const engine::ClipMarks& clips = c->Recorder().ShowOnGauge(
        {static_cast<int>(inputs.peakLeft), static_cast<int>(inputs.peakRight)});
    inputs.clipLeft = clips.Left();
    inputs.clipRight = clips.Right();
  }
  return inputs;
}

// Goes through Run, so a command issued by the shell also refreshes the title. It runs at once,
// possibly inside another command that has not yet returned.
void WindowCommands::IssueCommand(int command) { Run(command); }

// Works in the view's own client coordinates, where 0 lies outside the accepted range: in a view
// 200 pixels high, y from 1 to 199 counts. A hidden view is refused before its position is used.
bool WindowCommands::PointerInMultitrack() {
  wxWindow* view = window_.ChildWindow(Child::Multitrack);
  if (!view->IsShown()) return false;
  const wxPoint p = view->ScreenToClient(wxGetMousePosition());
  return p.x > 0 && p.y > 0 && p.y < view->GetClientSize().y;
}

void WindowCommands::DestroyMainWindow() {
  // Once the menu bar is detached GetMenuBar returns null, and ApplyMenu and CheckMenuItem do
  // nothing if they are still called while the window is going away.
  window_.SetMenuBar(nullptr);
  window_.Destroy();
}

}  // namespace vesk::app
