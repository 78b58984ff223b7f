// Real-time playback in the editor: owns the transport state (shell::Playback), opens the output
// device once, keeps the ten output buffers on it and turns every "buffer done" notice into one
// refill. The logic is the shell's (shell/playback.h); this class only connects it to the sound
// device adapter, the window's event queue and the window's menus and controls.
//
// Thread contexts: everything here runs on the GUI thread. The device's notifier thread only
// posts EVT_SOUND_OUTPUT_DONE to the owner window (sound_events.h), so refills arrive in the
// order the device returned the buffers and never overlap a command or a paint.
//
// Attach (in the main window's constructor, after the shell context exists):
//   playback_ = std::make_unique<PlaybackController>(this, ctx, hrtfSet);
// and hand it the transport commands: `if (playback_->HandleCommand(command)) return;`.
#pragma once

#include <wx/event.h>
#include <wx/window.h>
// wx/weakref.h uses std::is_base_of without including its header.
#include <type_traits>
#include <wx/weakref.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/platform/sound_device.h"
#include "engine/hrtf_set.h"
#include "shell/playback.h"
#include "shell/shell_state.h"

class wxThreadEvent;

namespace vesk::app {

class PlaybackController {
 public:
  // owner: the window whose event queue receives the device's notices (the main window).
  // ctx: the shell context (menus, interface state, scroll bar, the rendering settings).
  // state: the editor's playback state (the controller keeps one of its own when null).
  PlaybackController(wxEvtHandler* owner, shell::ShellContext& ctx, const engine::HrtfSet& set,
                     platform::DeviceBackend backend = platform::DeviceBackend::Default,
                     shell::Playback* state = nullptr);
  // Closes the device (its pending notices are delivered first and dropped).
  ~PlaybackController();
  PlaybackController(const PlaybackController&) = delete;
  PlaybackController& operator=(const PlaybackController&) = delete;

  // The transport commands: menu ids 301..308 and control numbers 5000..5007 (the program's
  // numbers, not wx ids). Returns false for any other number.
  bool HandleCommand(int command);

  // Called after every command and refill that may have changed the transport states, so the
  // window can repaint its transport controls (states 0 disabled, 1 enabled, 2 active).
  void OnTransportChanged(std::function<void(const std::array<int, shell::TransportCount>&)> f) {
    transportChanged_ = std::move(f);
  }
  // The equalizer's undo flag, applied to "Undo waveform change" when playback stops.
  void OnWaveformUndoFlag(std::function<int()> f) { waveformUndoFlag_ = std::move(f); }

  // What the Ports of the main window forwards here.
  // Rendering, playing out the rendered tail, or paused.
  bool Playing() const { return shell::PlaybackActive(pb_); }
  // A load replaces arrays that playback reads: playback ends at once, levels cleared.
  void StopForLoad();
  void ResetDevice();
  // The output chosen anew (Recording > Sound devices...): playback stops as for a load and the
  // device is opened again, on the new choice.
  void ReopenDevice();
  // First file opened / last file closed (while recording Stop stays on).
  void EnableTransport(bool on, bool recording = false);
  // A press on a time ruler during playback: playback goes on from the pressed position.
  void RestartDrain() {
    shell::RestartDrain(pb_, *pctx_);
    NotifyTransport();
  }

  const std::array<double, 2>& GaugePeaks() const { return shell::GaugePeaks(pb_); }
  shell::Playback& State() { return pb_; }
  const shell::Playback& State() const { return pb_; }
  // True when the null device stands in for a sound card.
  bool UsingNullDevice() const { return device_.IsNull(); }
  uint64_t BytesPlayed() const { return device_.BytesPlayed(); }
  // Refills that queued a rendered block, and those of them that came too late: the device had
  // run out of queued buffers and played silence before the block arrived.
  uint64_t Refills() const { return refills_; }
  uint64_t LateRefills() const { return lateRefills_; }

 private:
  class Host;
  class Output;

  void OnBufferDone(wxThreadEvent& event);
  void NotifyTransport();

  wxEvtHandler* owner_;
  shell::ShellContext& ctx_;
  const engine::HrtfSet& set_;
  // Large (ten 4 KiB buffers, the mix blocks, fifteen tail pairs): on the heap when owned.
  std::unique_ptr<shell::Playback> pbStorage_;
  shell::Playback& pb_;
  platform::OutputDevice device_;
  platform::DeviceBackend backend_ = platform::DeviceBackend::Default;
  std::array<platform::BufferHeader, shell::OutputBufferCount> headers_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<Output> output_;
  std::unique_ptr<shell::PlaybackContext> pctx_;
  std::function<void(const std::array<int, shell::TransportCount>&)> transportChanged_;
  std::function<int()> waveformUndoFlag_;
  bool refilling_ = false;       // a rendering refill is writing (not a command's first fill)
  uint64_t starvedAtWrite_ = 0;  // the device's starved bytes just after the last write
  uint64_t refills_ = 0;
  uint64_t lateRefills_ = 0;
};

}  // namespace vesk::app
