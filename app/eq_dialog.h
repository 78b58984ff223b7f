// The modeless graphic equalizer dialog ("EQDLG"): fifteen vertical sliders, Preview (a
// toggle, played on the dialog's own output device, independent of playback), OK, Cancel and
// Reset. The dialog's logic (band values, kernel, OK with its undo record, the preview's
// blocks) is shell/equalizer.h; this class turns slider and button events into calls of it and
// moves preview buffers through the device. GUI thread only.
//
// Attach (EditorComponents): command 602 calls Open(), command 110 UndoWaveformChange().
#pragma once

#include <wx/window.h>

class wxStaticText;
// wx/weakref.h uses std::is_base_of without including its header.
#include <type_traits>
#include <wx/weakref.h>

#include <array>
#include <memory>
#include <vector>

#include "app/platform/sound_device.h"
#include "shell/eq_dialog_logic.h"
#include "shell/shell_state.h"

class wxCloseEvent;
class wxCommandEvent;
class wxDialog;
class wxScrollEvent;
class wxThreadEvent;
class wxWindowDestroyEvent;

namespace vesk::app {

// Control numbers of "EQDLG".
namespace eq_dlg {
constexpr int FirstSlider = 1;  // sliders 1 .. 15, band 0 .. 14
constexpr int Ok = 0, Preview = 16, Cancel = 17, Reset = 18;
}  // namespace eq_dlg

class EqualizerWindow {
 public:
  // state: the editor's equalizer state (one of its own when null).
  EqualizerWindow(wxWindow* parent, shell::ShellContext& ctx,
                  platform::DeviceBackend backend = platform::DeviceBackend::Default,
                  shell::EqualizerState* state = nullptr);
  ~EqualizerWindow();
  EqualizerWindow(const EqualizerWindow&) = delete;
  EqualizerWindow& operator=(const EqualizerWindow&) = delete;

  // Command 602: a fresh dialog with every band at 0 dB, or the open one brought to the front.
  // Nothing while no file is open in Single mode or playback runs.
  void Open();
  // Command 110: puts back the samples from before the last OK.
  void UndoWaveformChange();

  bool Shown() const;
  // The interface language changed: the dialog's texts in the new one, the bands kept.
  void Relabel();
  bool Previewing() const { return state_.previewing || device_.IsOpen(); }
  wxDialog* Dialog() const { return dialog_; }
  const shell::EqualizerState& State() const { return state_; }
  // Bytes the preview device has taken so far in this preview, and in all of the last one
  // stopped (tests).
  uint64_t PreviewBytes() const { return device_.IsOpen() ? device_.BytesPlayed() : 0; }
  uint64_t LastPreviewBytes() const { return lastPreviewBytes_; }
  bool UsingNullDevice() const { return device_.IsOpen() && device_.IsNull(); }

 private:
  // The sliders and the state as a new dialog shows them; keepValues keeps the bands set
  // earlier in the run (false: all at 0 dB, as Reset asks).
  void Initialise(bool keepValues);
  void ShowGains();
  void StartPreview();
  void StopPreview();
  void Ok();
  void End();  // OK, Cancel, close box: the preview stops and the dialog goes
  void SetPreviewLabel(bool playing);
  void OnButton(wxCommandEvent& e);
  void OnScroll(wxScrollEvent& e);
  void OnBufferDone(wxThreadEvent& e);
  void OnClose(wxCloseEvent& e);
  void OnDestroy(wxWindowDestroyEvent& e);

  wxWeakRef<wxWindow> parent_;
  shell::ShellContext& ctx_;
  platform::DeviceBackend backend_;
  wxDialog* dialog_ = nullptr;
  std::unique_ptr<shell::EqualizerState> ownState_;
  shell::EqualizerState& state_;
  // The gain labels under the sliders (owned by the dialog).
  std::array<wxStaticText*, eq::BandCount> gains_{};

  platform::OutputDevice device_;
  std::array<platform::BufferHeader, eq::PreviewBuffers> headers_;
  std::array<std::vector<int16_t>, eq::PreviewBuffers> buffers_;
  // Notices of a stopped preview may still be queued; each preview has its own number.
  uintptr_t session_ = 0;
  uint64_t lastPreviewBytes_ = 0;
};

}  // namespace vesk::app
