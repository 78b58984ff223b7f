/*
 * Connects the shell's recording logic to the platform's input recorder, the Rec and Stop buttons
 * and the level gauge. HandleCommand toggles recording; from then on one timer drives
 * RecordingTick, which can also end it, and a second takes input peaks for the gauge while
 * rec_.flag is 1. Both timers send their events to the owner window, where they are told apart by
 * id.
 */
#include "app/recording_window.h"

#include <unistd.h>

#include "app/child_windows.h"
#include "app/platform/ui_text.h"
#include "app/playback_controller.h"

namespace vesk::app {

// The shell's recorder over the platform's.
class RecordingWindow::Device : public shell::Recorder {
 public:
  explicit Device(uint64_t limit) : recorder_(std::make_unique<platform::InputRecorder>(limit)) {}

  int Start(const std::string& folder, std::string& error) override {
    std::string why;
    const int r = recorder_->Start(folder, why);
    // Only -1 gets a message here; any other result goes back to the shell as it is.
    if (r == -1) error = platform::AppTextUtf8("Cannot open the recording device.") + "\n" + why;
    return r;
  }
  shell::RecorderResult Stop(int tailMs) override {
    const platform::InputRecorder::Result r = recorder_->Stop(tailMs);
    shell::RecorderResult out;
    out.status = r.status;
    out.tempPath = r.tempPath;
    out.dataBytes = r.dataBytes;
    return out;
  }
  int Status() override { return recorder_->Status(); }
  engine::StereoPeaks TakePeaks() { return recorder_->TakePeaks(); }
  bool Running() const { return recorder_->Running(); }
  // The limit is fixed when a recorder is built, so a new one replaces the old. The Device itself
  // stays, and with it what rctx_ was given.
  void SetLimit(uint64_t limit) { recorder_ = std::make_unique<platform::InputRecorder>(limit); }

 private:
  std::unique_ptr<platform::InputRecorder> recorder_;
};

RecordingWindow::RecordingWindow(wxWindow* owner, shell::ShellContext& ctx,
                                 PlaybackController& playback, wxWindow* rec, wxWindow* stop,
                                 shell::Recording* state)
    : owner_(owner),
      ctx_(ctx),
      playback_(playback),
      recButton_(rec),
      stopButton_(stop),
      timer_(owner, shell::RecordingTimerId),
      gaugeTimer_(owner, GaugeTimerId),
      ownState_(state ? nullptr : std::make_unique<shell::Recording>()),
      rec_(state ? *state : *ownState_),
      device_(std::make_unique<Device>(audio::MaxRecordingDataBytes)) {
  // Built in the body because it needs device_ and the playback state to exist already.
  rctx_ = std::make_unique<shell::RecordingContext>(
      shell::RecordingContext{ctx_, playback_.State(), *device_, *this});
  owner_->Bind(wxEVT_TIMER, &RecordingWindow::OnTick, this, shell::RecordingTimerId);
  owner_->Bind(wxEVT_TIMER, &RecordingWindow::OnGaugeTick, this, GaugeTimerId);
}

RecordingWindow::~RecordingWindow() {
  timer_.Stop();
  gaugeTimer_.Stop();
  // The owner may live longer than this object, so its handlers must not keep pointing here.
  owner_->Unbind(wxEVT_TIMER, &RecordingWindow::OnGaugeTick, this, GaugeTimerId);
  owner_->Unbind(wxEVT_TIMER, &RecordingWindow::OnTick, this, shell::RecordingTimerId);
}

bool RecordingWindow::HandleCommand(int command) {
  if (command != shell::CmdRec) return false;
  const bool starting = rec_.flag == 0;
  if (starting) {
    ClearClipMarks();
    // Taken and dropped, so that peaks left from before do not appear as the first level of the
    // new recording.
    device_->TakePeaks();
  }
  shell::ToggleRecording(rec_, *rctx_);
  // Read again after the toggle, since a start can fail; the gauge timer runs only if recording
  // really began.
  if (rec_.flag == 1) {
    gaugeTimer_.Start(GaugeRefreshMs);
  } else {
    gaugeTimer_.Stop();
    inputPeaks_ = {};
  }
  return true;
}

void RecordingWindow::SetGauge(wxWindow* gauge) {
  gauge_ = gauge;
  // A click on the gauge clears the clip marks, and Skip lets its normal handling go on.
  if (gauge) gauge->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
    ClearClipMarks();
    e.Skip();
  });
}

const engine::ClipMarks& RecordingWindow::ShowOnGauge(engine::StereoPeaks shown) {
  clipMarks_.Feed(shown);
  return clipMarks_;
}

void RecordingWindow::ClearClipMarks() {
  if (!clipMarks_.Any()) return;
  clipMarks_.Clear();
  owner_->Refresh(false);
}

void RecordingWindow::OnGaugeTick(wxTimerEvent& event) {
  if (event.GetId() != GaugeTimerId) {
    event.Skip();
    return;
  }
  // A tick that arrives outside a recording must not bring back levels that were just cleared.
  if (rec_.flag != 1) return;
  inputPeaks_ = device_->TakePeaks();
  ++gaugeRefreshes_;
  ctx_.host.Invalidate(false);
}

void RecordingWindow::SetSizeLimit(uint64_t maxDataBytes) {
  // Ignored while recording, because setting the limit would destroy the running recorder.
  if (!device_->Running()) device_->SetLimit(maxDataBytes);
}

std::string RecordingWindow::Folder() {
  if (folder_) return folder_();
  char cwd[4096];
  // If getcwd fails, for instance on a path longer than the buffer, the relative "." still names
  // the current folder.
  return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string(".");
}

audio::RecordingTime RecordingWindow::Now() {
  return clock_ ? clock_() : audio::RecordingTimeNow();
}

void RecordingWindow::StartTimer() { timer_.Start(shell::RecordingTickMs); }

void RecordingWindow::KillTimer() { timer_.Stop(); }

void RecordingWindow::ShowRecButton(bool pressed) {
  // The cast gives null for a missing button or another kind of window, and the call then does
  // nothing.
  if (auto* b = dynamic_cast<TransportButton*>(recButton_.get())) b->SetState(pressed ? 2 : 1);
}

void RecordingWindow::ShowStop(int state) {
  if (auto* b = dynamic_cast<TransportButton*>(stopButton_.get())) b->SetState(state);
}

void RecordingWindow::OnTick(wxTimerEvent& event) {
  if (event.GetId() != shell::RecordingTimerId) {
    event.Skip();
    return;
  }
  shell::RecordingTick(rec_, *rctx_);
  // A recorder that stopped by itself has been stopped and saved by the tick.
  if (rec_.flag != 1) {
    gaugeTimer_.Stop();
    inputPeaks_ = {};
  }
}

}  // namespace vesk::app
