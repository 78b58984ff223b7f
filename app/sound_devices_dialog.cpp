/*
 * Fills two list boxes with the machine's input and output devices and turns the selected rows
 * into the platform layer's device choice and the saved settings. Fill builds one entry list per
 * direction that runs row for row with its list box, and Entry leads from a selected row back to
 * the device's id. Nothing is chosen or saved until OK calls Apply. The free functions put the
 * saved choice back at start-up, pass on the notice of a fallback and make the texts that name a
 * device.
 */
#include "app/sound_devices_dialog.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/platform/ui_text.h"

// wx/weakref.h uses std::is_base_of without including its header.
#include <type_traits>
#include <wx/weakref.h>

namespace vesk::app {

using platform::DeviceDirection;
using platform::SoundDeviceEntry;

namespace {

size_t Side(DeviceDirection d) { return d == DeviceDirection::Input ? 0 : 1; }

}  // namespace

void UseRememberedSoundDevices(const base::Settings& settings, wxWindow* owner,
                               std::function<void(const std::string& note)> note) {
  platform::ChooseSoundDevice(DeviceDirection::Input, settings.Get(InputDeviceKey));
  platform::ChooseSoundDevice(DeviceDirection::Output, settings.Get(OutputDeviceKey));
  // The platform layer keeps the handler, which may outlast the window. The weak reference turns
  // null when the window is destroyed, and a later notice is then dropped.
  wxWeakRef<wxWindow> window(owner);
  platform::SetDeviceFallbackNotice(
      [window, note = std::move(note)](DeviceDirection direction, const std::string& id) {
        // Opens happen inside commands; the note comes once the command is done.
        if (window) window->CallAfter([note, direction, id] { note(DeviceFallbackNote(direction, id)); });
      });
}

std::string DeviceFallbackNote(DeviceDirection direction, const std::string& id) {
  return base::Fill(direction == DeviceDirection::Input
                        ? base::Tr("The input device {1} is not available: the default input is used.")
                        : base::Tr("The output device {1} is not available: the default output is used."),
                    {id});
}

std::string DeviceLabel(const SoundDeviceEntry& e) {
  // With host API "ALSA", name "hw:0" and description "Speakers" this gives "ALSA: Speakers
  // (hw:0)"; with no description it gives "ALSA: hw:0".
  std::string label = e.hostApi + ": " + (e.description.empty() ? e.name : e.description + " (" + e.name + ")");
  if (e.isDefault) label = base::Fill(base::Tr("{1} (system default)"), {label});
  return label;
}

SoundDevicesDialog::SoundDevicesDialog(wxWindow* owner, base::Settings& settings,
                                       std::function<void()> chosen)
    : wxDialog(owner, wxID_ANY, platform::AppText("Sound devices"), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, DialogName),
      settings_(settings),
      chosen_(std::move(chosen)) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  const auto list = [&](const char* caption, const char* name) {
    column->Add(new wxStaticText(this, wxID_ANY, platform::AppText(caption)), 0,
                wxLEFT | wxRIGHT | wxTOP, 10);
    auto* box = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(520, 150), 0, nullptr,
                              wxLB_SINGLE, wxDefaultValidator, name);
    // Proportion 1 on both boxes shares out the extra height when the dialog is resized; the
    // captions keep theirs.
    column->Add(box, 1, wxEXPAND | wxALL, 10);
    return box;
  };
  inputs_ = list(base::TrNoop("&Input (recording, streaming):"), InputListName);
  outputs_ = list(base::TrNoop("&Output (playback, equalizer preview, streaming):"), OutputListName);
  column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(column);
  Fill(DeviceDirection::Input);
  Fill(DeviceDirection::Output);
  // The dialog is modeless, so it ends with Destroy, not EndModal. Apply has to run first because
  // it reads the selections from the list boxes.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    if (e.GetId() == wxID_OK) Apply();
    if (e.GetId() == wxID_OK || e.GetId() == wxID_CANCEL) Destroy();
    else e.Skip();
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
  SetEscapeId(wxID_CANCEL);
  CentreOnParent();
}

// Each row is appended together with its entry, so a row's number is also its index in entries. A
// row added without an entry would make Apply choose the wrong device.
void SoundDevicesDialog::Fill(DeviceDirection direction) {
  wxListBox* list = List(direction);
  std::vector<SoundDeviceEntry>& entries = entries_[Side(direction)];
  entries.clear();
  // First the system default itself, which follows the desktop's choice.
  SoundDeviceEntry def;
  def.name = platform::AppTextUtf8("System default");
  entries.push_back(def);
  list->Append(platform::AppText("System default"));
  for (SoundDeviceEntry& e : platform::ListSoundDevices(direction)) {
    list->Append(wxString::FromUTF8(DeviceLabel(e)));
    entries.push_back(std::move(e));
  }
  const std::string chosen = platform::ChosenSoundDevice(direction);
  int selection = 0;
  // Starts at 1 because row 0 is the default, which also stays selected when nothing was chosen.
  for (size_t i = 1; i < entries.size(); ++i)
    if (entries[i].id == chosen) selection = static_cast<int>(i);
  if (selection == 0 && !chosen.empty()) {
    // Remembered but not there now: kept unless the user picks another.
    SoundDeviceEntry gone;
    gone.id = chosen;
    entries.push_back(gone);
    list->Append(wxString::FromUTF8(base::Fill(base::Tr("{1} (not available)"), {chosen})));
    // With the default and two devices listed, the absent device becomes row 3.
    selection = static_cast<int>(entries.size() - 1);
  }
  list->SetSelection(selection);
}

// Null when no row is selected (wxNOT_FOUND is -1) or the row is past the end. The pointer leads
// into entries_ and holds until Fill runs again for that direction.
const SoundDeviceEntry* SoundDevicesDialog::Entry(DeviceDirection direction, int row) const {
  const std::vector<SoundDeviceEntry>& entries = entries_[Side(direction)];
  if (row < 0 || static_cast<size_t>(row) >= entries.size()) return nullptr;
  return &entries[static_cast<size_t>(row)];
}

void SoundDevicesDialog::Apply() {
  for (DeviceDirection d : {DeviceDirection::Input, DeviceDirection::Output}) {
    const SoundDeviceEntry* e = Entry(d, List(d)->GetSelection());
    if (!e) continue;
    platform::ChooseSoundDevice(d, e->id);
    settings_.Set(d == DeviceDirection::Input ? InputDeviceKey : OutputDeviceKey, e->id);
  }
  // Called once, after both directions are set, so whatever it reopens finds the complete new
  // choice.
  if (chosen_) chosen_();
}

}  // namespace vesk::app
