#include "app/playback_controller.h"

#include <wx/window.h>


#include "app/platform/sound_events.h"
#include "shell/commands.h"
#include "shell/transport_states.h"

namespace vesk::app {

// The window side of playback: the shell context's menus and controls.
class PlaybackController::Host : public shell::Ports {
 public:
  explicit Host(PlaybackController& owner) : c_(owner) {}

  void EnterPlayingState() override {
    shell::EnterPlayingState(c_.ctx_);
    c_.NotifyTransport();
  }
  void EnterStoppedState() override {
    shell::EnterStoppedState(c_.ctx_, c_.waveformUndoFlag_ ? c_.waveformUndoFlag_() : 0);
    c_.NotifyTransport();
  }
  void Invalidate(bool erase) override { c_.ctx_.host.Invalidate(erase); }
  void SetWaveScroll(int position, int rangeMax) override {
    c_.ctx_.host.SetWaveScroll(position, rangeMax);
  }
  bool Recording() override { return c_.ctx_.host.Recording(); }
  void IssueCommand(int command) override { c_.ctx_.host.IssueCommand(command); }

 private:
  PlaybackController& c_;
};

// The ten output headers over the playback buffers, on the adapter's device.
class PlaybackController::Output : public shell::PlaybackOutput {
 public:
  explicit Output(PlaybackController& owner) : c_(owner) {}

  void Write(int index, const int16_t* samples) override {
    if (index < 0 || index >= shell::OutputBufferCount) return;
    platform::BufferHeader& h = c_.headers_[static_cast<size_t>(index)];
    // The device only reads the samples; the header type is shared with input.
    h.data = reinterpret_cast<uint8_t*>(const_cast<int16_t*>(samples));
    h.bytes = shell::OutputBufferSamples * sizeof(int16_t);
    if (!(h.state.load() & platform::HeaderPrepared)) c_.device_.Prepare(h);
    // Silence played since the previous write means the queue ran dry before this block came.
    const uint64_t starved = c_.device_.BytesStarved();
    if (c_.refilling_) {
      ++c_.refills_;
      if (starved != c_.starvedAtWrite_) ++c_.lateRefills_;
    }
    c_.device_.Write(h);
    c_.starvedAtWrite_ = c_.device_.BytesStarved();
  }
  void Reset() override {
    // At the natural end every buffer has come back and nothing is queued: a reset would only
    // cut off what the sound server still holds, the last tens of milliseconds of the file.
    bool queued = false;
    for (const platform::BufferHeader& h : c_.headers_)
      if (h.state.load() & platform::HeaderQueued) queued = true;
    if (queued) c_.device_.Reset();
  }
  void Pause() override { c_.device_.Pause(); }
  void Restart() override { c_.device_.Restart(); }

 private:
  PlaybackController& c_;
};

PlaybackController::PlaybackController(wxEvtHandler* owner, shell::ShellContext& ctx,
                                       const engine::HrtfSet& set,
                                       platform::DeviceBackend backend, shell::Playback* state)
    : owner_(owner),
      ctx_(ctx),
      set_(set),
      pbStorage_(state ? nullptr : std::make_unique<shell::Playback>()),
      pb_(state ? *state : *pbStorage_),
      host_(std::make_unique<Host>(*this)),
      output_(std::make_unique<Output>(*this)) {
  pctx_ = std::make_unique<shell::PlaybackContext>(
      shell::PlaybackContext{ctx_.app, set_, *host_, *output_, ctx_.state.settings});
  for (size_t i = 0; i < headers_.size(); ++i) {
    headers_[i].user = i;
    headers_[i].bytes = shell::OutputBufferSamples * sizeof(int16_t);
    headers_[i].data = reinterpret_cast<uint8_t*>(pb_.buffers[i].data());
  }
  owner_->Bind(platform::EVT_SOUND_OUTPUT_DONE, &PlaybackController::OnBufferDone, this);
  // Opened once for the life of the window; the adapter falls back to its paced null device,
  // so the cursor and the gauges run without a sound card too.
  backend_ = backend;
  device_.Open(platform::PostBufferNotices(owner_, platform::EVT_SOUND_OUTPUT_DONE), backend);
  for (platform::BufferHeader& h : headers_) device_.Prepare(h);
}

PlaybackController::~PlaybackController() {
  device_.Close();
  owner_->Unbind(platform::EVT_SOUND_OUTPUT_DONE, &PlaybackController::OnBufferDone, this);
}

bool PlaybackController::HandleCommand(int command) {
  const bool handled = shell::TransportCommand(pb_, *pctx_, command);
  if (handled) NotifyTransport();
  return handled;
}

void PlaybackController::OnBufferDone(wxThreadEvent& event) {
  platform::BufferHeader* header = platform::NoticeHeader(event);
  int index = -1;
  for (size_t i = 0; i < headers_.size(); ++i)
    if (header == &headers_[i]) index = static_cast<int>(i);
  if (index < 0) {
    event.Skip();  // another device of the same window
    return;
  }
  // A notice that was still on its way when its header was queued again (a stop's reset, then
  // play at once) belongs to the earlier round; the new round brings its own notice. Refilling
  // now would advance the render position for a buffer the device refuses.
  if (header->state.load() & platform::HeaderQueued) return;
  const std::array<int, shell::TransportCount> before = pb_.transport;
  // Only a refill of running playback has a deadline; the loop's restart queues a new start.
  refilling_ = !pb_.stopped;
  shell::RefillBuffer(pb_, *pctx_, index);
  refilling_ = false;
  if (pb_.transport != before) NotifyTransport();
}

void PlaybackController::StopForLoad() {
  if (shell::StopForLoad(pb_, *pctx_)) NotifyTransport();
}

void PlaybackController::ResetDevice() { device_.Reset(); }

void PlaybackController::ReopenDevice() {
  StopForLoad();
  // Every header comes back before the close; their notices find nothing queued to refill.
  device_.Close();
  device_.Open(platform::PostBufferNotices(owner_, platform::EVT_SOUND_OUTPUT_DONE), backend_);
  for (platform::BufferHeader& h : headers_) device_.Prepare(h);
}

void PlaybackController::EnableTransport(bool on, bool recording) {
  if (on) {
    shell::EnableTransport(pb_);
  } else {
    shell::DisableTransport(pb_, recording);
  }
  NotifyTransport();
}

void PlaybackController::NotifyTransport() {
  if (transportChanged_) transportChanged_(pb_.transport);
}

}  // namespace vesk::app
