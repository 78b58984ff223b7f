// The "Sound devices..." dialog (Recording menu): the input and output devices PortAudio and
// the sound server offer, by host API and name, the system default marked; OK makes the choice
// the one every later open uses (playback, the equalizer preview, streaming, recording) and
// remembers it in the settings file. Also what start-up does with the remembered choice, and
// the status note of a chosen device that has gone. GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/listbox.h>

#include <functional>
#include <string>
#include <vector>

#include "app/platform/sound_device.h"
#include "base/settings.h"


namespace vesk::app {

// The settings keys of the choice (an entry's id; empty or missing: the system default).
inline constexpr const char* InputDeviceKey = "input_device";
inline constexpr const char* OutputDeviceKey = "output_device";

// Start-up: the remembered choice becomes the devices' choice, and a fallback shows note
// (called on the GUI thread, later, with the note's text) whenever an open finds the chosen
// device gone.
void UseRememberedSoundDevices(const base::Settings& settings, wxWindow* owner,
                               std::function<void(const std::string& note)> note);

// The note of a chosen device that was not there ("... is not available: the default ...").
std::string DeviceFallbackNote(platform::DeviceDirection direction, const std::string& id);

// How a device shows in the lists and the streaming dialog: "<host API>: <name>", the sound
// server's description first, "(system default)" after the default's.
std::string DeviceLabel(const platform::SoundDeviceEntry& entry);

// Modeless, one at a time: OK makes the choice and closes, Cancel (or Escape, the close box)
// closes it changing nothing. It destroys itself when closed.
class SoundDevicesDialog : public wxDialog {
 public:
  // Control names, for tests and the screen reader.
  static constexpr const char* DialogName = "SOUNDDEVICES";
  static constexpr const char* InputListName = "inputDevices";
  static constexpr const char* OutputListName = "outputDevices";

  // chosen: called after OK has made a new choice (playback's device opens again on it).
  SoundDevicesDialog(wxWindow* owner, base::Settings& settings, std::function<void()> chosen = {});

  wxListBox* List(platform::DeviceDirection direction) const {
    return direction == platform::DeviceDirection::Input ? inputs_ : outputs_;
  }
  // The entry a row stands for (row 0: the system default, an empty id).
  const platform::SoundDeviceEntry* Entry(platform::DeviceDirection direction, int row) const;

 private:
  void Fill(platform::DeviceDirection direction);
  void Apply();

  base::Settings& settings_;
  std::function<void()> chosen_;
  wxListBox* inputs_ = nullptr;
  wxListBox* outputs_ = nullptr;
  std::vector<platform::SoundDeviceEntry> entries_[2];  // input, output; [0] of each: the default
};

}  // namespace vesk::app
