// The main window's hearing and editing components in one place: playback, export and mixdown,
// the mouse on the seven editing controls and the location edit dialog, built over the main
// window's children and its shell context; each takes its own commands (the window's command
// rows name the module).
//
// Attach (at the end of the main window's constructor, once the children, the shell context
// and the HRTF set exist):
//   components_ = std::make_unique<EditorComponents>(
//       this, commands_->Context(), hrtfSet, [this](shell::Child c) { return ChildWindow(c); });
// The window's Ports forwards to it: Playing, StopForLoad, ResetOutputDevice
// (Playback().ResetDevice), EnableTransport, ClearExportTail (Render()), CloseLocationDialog
// (LocationDialog().Hide), RefreshLocationDialog (LocationDialog().ShowCursorTime),
// Recording (Recorder().Recording()) and DropOnMultitrack (Mouse()); the gauge paints
// Playback().GaugePeaks(), and the transport controls follow Playback().OnTransportChanged.
// The components hold the children by weak reference, so the window may destroy its children
// before this. GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/eq_dialog.h"
#include "app/hrtf_menu.h"
#include "app/location_dialog_window.h"
#include "app/mouse_handlers.h"
#include "app/playback_controller.h"
#include "app/recording_window.h"
#include "app/render_commands.h"
#include "app/stream_dialog.h"
#include "shell/editor_state.h"
#include "shell/layout.h"

namespace vesk::app {

class EditorComponents {
 public:
  // child: the main window's child of a role (nullptr where it has none).
  EditorComponents(wxWindow* owner, shell::ShellContext& ctx, const engine::HrtfSet& set,
                   const std::function<wxWindow*(shell::Child)>& child,
                   platform::DeviceBackend backend = platform::DeviceBackend::Default,
                   shell::Editor* editor = nullptr);
  ~EditorComponents();

  // The "HRTF set" submenu of owner (a frame) over the run folder's hrtf/. set is the object
  // given to the constructor: a new set is swapped into it in place, never while playback, an
  // export or a mixdown reads it. Call HrtfSets()->Start() once the default set is loaded.
  void AttachHrtfSets(engine::HrtfSet& set, const std::string& runDirectory);
  HrtfMenu* HrtfSets() { return hrtf_.get(); }

  PlaybackController& Playback() { return *playback_; }
  RenderCommands& Render() { return *render_; }
  MouseHandlers& Mouse() { return *mouse_; }
  LocationDialogWindow& LocationDialog() { return *dialog_; }
  RecordingWindow& Recorder() { return *recording_; }
  EqualizerWindow& Equalizer() { return *equalizer_; }
  StreamDialogWindow& Streaming() { return *stream_; }

 private:
  std::unique_ptr<PlaybackController> playback_;
  std::unique_ptr<RenderCommands> render_;
  std::unique_ptr<MouseHandlers> mouse_;
  std::unique_ptr<LocationDialogWindow> dialog_;
  std::unique_ptr<RecordingWindow> recording_;
  std::unique_ptr<EqualizerWindow> equalizer_;
  std::unique_ptr<HrtfMenu> hrtf_;
  std::unique_ptr<StreamDialogWindow> stream_;
  wxWindow* owner_;
  shell::Editor* editor_;
};

}  // namespace vesk::app
