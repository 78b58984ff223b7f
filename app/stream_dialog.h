// The modeless streaming dialog ("STREAMDLG"): three sliders place the sound card's input,
// a fourth chooses how many buffers it runs behind, Start/stop, "Apply 3D" and Reset. The
// logic is shell/streaming.h; this class turns the controls' notifications into its calls,
// shows what it returns, and drives the input and output devices for it. GUI thread only.
//
// Attach as one of the editor's components; command 309 calls Open(). The dialog and its
// session live from Open to the dialog's close, so a new opening starts from the initial
// values; destroying this closes the devices first.
#pragma once

#include <wx/timer.h>
#include <wx/window.h>
// wx/weakref.h uses std::is_base_of without including its header.
#include <type_traits>
#include <wx/weakref.h>

#include <memory>

#include "engine/hrtf_set.h"
#include "shell/streaming.h"

class wxCloseEvent;
class wxCommandEvent;
class wxDialog;
class wxScrollEvent;
class wxSlider;
class wxWindowDestroyEvent;

namespace vesk::app {

// Control numbers of "STREAMDLG".
namespace stream_dlg {
constexpr int StartStop = 20001, Apply3D = 20002, Azimuth = 20010, Elevation = 20011,
              Distance = 20012, BufferSize = 20013, AzimuthValue = 20014,
              ElevationValue = 20015, DistanceValue = 20016, Reset = 20020;
}  // namespace stream_dlg

class SoundStreamDevices;

class StreamDialogWindow {
 public:
  StreamDialogWindow(wxWindow* parent, const engine::HrtfSet& set);
  ~StreamDialogWindow();
  StreamDialogWindow(const StreamDialogWindow&) = delete;
  StreamDialogWindow& operator=(const StreamDialogWindow&) = delete;

  // Command 309: creates and shows the dialog, or brings the open one to the front.
  void Open();
  // The close box: streaming stops, both devices are reset and closed, the dialog ends.
  void Close();
  bool Shown() const;
  // The interface language changed: the dialog's texts in the new one, the settings and a
  // running stream kept.
  void Relabel();
  wxDialog* Dialog() const { return dialog_; }
  // The open dialog's session (nullptr when closed), for tests that watch the blocks.
  shell::StreamSession* Session() { return session_.get(); }
  // Live input is being rendered with the current HRTF set.
  bool Streaming() const { return session_ && session_->Running(); }
  // Input frames the device lost since the dialog opened because no buffer was queued for
  // them (the GUI thread held up longer than the buffers in use last); for tests.
  uint64_t InputFramesDropped() const;
  wxSlider* Slider(int id) const;
  // Below the controls: the devices in use ("Input: ...", "Output: ...") and the input and
  // output level gauges with their clip marks (a click on them clears the marks).
  static constexpr const char* DevicesName = "streamDevices";
  static constexpr const char* LevelsName = "streamLevels";
  static constexpr int LevelRefreshMs = 50;
  static constexpr int LevelsHeight = 72;  // two gauges of 32 pixels, 8 between
  static constexpr int LevelsLabelWidth = 64;
  wxWindow* Levels() const { return levels_; }
  const shell::StreamLevels& ShownLevels() const { return shown_; }
  // How often the gauges have been given fresh levels (tests measure the refresh rate).
  int LevelRefreshes() const { return levelRefreshes_; }

 private:
  void Show();  // the controls from the session
  void OnButton(wxCommandEvent& e);
  void OnCheck(wxCommandEvent& e);
  void OnScroll(wxScrollEvent& e);
  void OnWatch(wxTimerEvent& e);
  void OnClose(wxCloseEvent& e);
  void OnDestroy(wxWindowDestroyEvent& e);
  void AddDeviceViews();
  void ShowDevices();
  void PaintLevels();

  wxWeakRef<wxWindow> parent_;
  const engine::HrtfSet& set_;
  wxDialog* dialog_ = nullptr;
  std::unique_ptr<SoundStreamDevices> devices_;
  std::unique_ptr<shell::StreamSession> session_;
  wxTimer watch_;
  wxTimer levelTimer_;
  wxWindow* levels_ = nullptr;
  wxWindow* devicesText_ = nullptr;
  shell::StreamLevels shown_;
  int levelRefreshes_ = 0;
};

}  // namespace vesk::app
