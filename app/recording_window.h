// Recording in the editor: the REC command (5008) over the shell's recording control, the
// recorder on the machine's default input, the recording clock (timer 13589 on the main
// window) and the REC and Stop controls' looks. The logic is the shell's (shell/recording.h);
// this class connects it to the recorder, the window's timer and its transport controls.
//
// Thread contexts: everything here runs on the GUI thread; the recorder writes the file on its
// own thread (platform/input_recorder.h), and the GUI thread handles no sample data.
#pragma once

#include <wx/timer.h>
#include <wx/window.h>
// wx/weakref.h uses std::is_base_of without including its header.
#include <type_traits>
#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <string>

#include "app/platform/input_recorder.h"
#include "engine/levels.h"
#include "shell/recording.h"

namespace vesk::app {

class PlaybackController;

class RecordingWindow : public shell::Ports {
 public:
  // owner: the main window (its timer events); rec, stop: the transport controls; state: the
  // editor's recording state (one of its own when null).
  RecordingWindow(wxWindow* owner, shell::ShellContext& ctx, PlaybackController& playback,
                  wxWindow* rec, wxWindow* stop, shell::Recording* state = nullptr);
  // A recording still running is stopped and kept at its temporary name.
  ~RecordingWindow() override;
  RecordingWindow(const RecordingWindow&) = delete;
  RecordingWindow& operator=(const RecordingWindow&) = delete;

  // The REC command (the program's number 5008). False for any other.
  bool HandleCommand(int command);
  bool Recording() const { return rec_.flag == 1; }
  const shell::Recording& State() const { return rec_; }

  // Where recordings go (the window's recording folder); the working directory until set.
  void SetFolderSource(std::function<std::string()> folder) { folder_ = std::move(folder); }
  // The UTC clock of the names (tests fix it).
  void SetClock(std::function<audio::RecordingTime()> clock) { clock_ = std::move(clock); }
  // Where the file stops growing (tests use small limits); takes effect at the next start.
  void SetSizeLimit(uint64_t maxDataBytes);

  // The level gauge: while recording it shows the input's peaks (refreshed every
  // GaugeRefreshMs); its clip marks, lit by any full-scale peak it shows, stay until the gauge
  // is clicked or a recording starts.
  static constexpr int GaugeTimerId = 13590;
  static constexpr int GaugeRefreshMs = 50;
  void SetGauge(wxWindow* gauge);
  engine::StereoPeaks InputPeaks() const { return inputPeaks_; }
  // Marks what the gauge shows now and returns its clip marks.
  const engine::ClipMarks& ShowOnGauge(engine::StereoPeaks shown);
  void ClearClipMarks();
  // How often the gauge has been given fresh input peaks (tests measure the refresh rate).
  int GaugeRefreshes() const { return gaugeRefreshes_; }

  // shell::Ports, recording.
  std::string Folder() override;
  audio::RecordingTime Now() override;
  void StartTimer() override;
  void KillTimer() override;
  void ShowRecButton(bool pressed) override;
  void ShowStop(int state) override;

 private:
  class Device;
  void OnTick(wxTimerEvent& event);
  void OnGaugeTick(wxTimerEvent& event);

  wxWindow* owner_;
  shell::ShellContext& ctx_;
  PlaybackController& playback_;
  wxWeakRef<wxWindow> recButton_;
  wxWeakRef<wxWindow> stopButton_;
  wxTimer timer_;
  wxTimer gaugeTimer_;
  wxWeakRef<wxWindow> gauge_;
  engine::StereoPeaks inputPeaks_;
  engine::ClipMarks clipMarks_;
  int gaugeRefreshes_ = 0;
  std::unique_ptr<shell::Recording> ownState_;
  shell::Recording& rec_;
  std::unique_ptr<Device> device_;
  std::unique_ptr<shell::RecordingContext> rctx_;
  std::function<std::string()> folder_;
  std::function<audio::RecordingTime()> clock_;
};

}  // namespace vesk::app
