// "Export to wav file..." (command 7) and "Audio mixdown..." (command 11) in the editor: the
// progress dialog and the per-block callback that keeps the window alive. The commands (their
// guards, the prompt, playback stopped, the status and the list afterwards), rendering, writing
// and filling slot 8 are the shell's (shell/export.h).
//
// While a render runs every other top-level window is disabled (the progress dialog stays
// usable), so no close, open, replace, edit or play can change or release the data being
// rendered; the callback pumps the event queue so the windows still paint and Cancel works.
// Playback is stopped before a render starts. GUI thread only.
//
// Attach (in the main window's constructor):
//   render_ = std::make_unique<RenderCommands>(this, ctx, hrtfSet, playback_.get(),
//                                              diffusionCombo, separationCombo);
// and hand it the commands: `if (render_->HandleCommand(command)) return;`.
#pragma once

#include <wx/window.h>
// wx/weakref.h uses std::is_base_of without including its header.
#include <type_traits>
#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/hrtf_set.h"
#include "engine/render_loop.h"
#include "shell/export.h"
#include "shell/shell_state.h"

namespace vesk::app {

class PlaybackController;

class RenderCommands : private shell::Ports {
 public:
  // owner: the main window (dialogs' parent). playback may be null (then the mixdown keeps
  // its own six tail pairs). The settings come from the shell state.
  // exportTail: the editor's export tail pair (one of its own when null).
  RenderCommands(wxWindow* owner, shell::ShellContext& ctx, const engine::HrtfSet& set,
                 PlaybackController* playback, engine::OverlapTail* exportTail = nullptr);
  ~RenderCommands() override;

  // Commands 7 and 11; false for any other number. A render asked for while one runs does
  // nothing.
  bool HandleCommand(int command);

  // The commands' work. Export asks for the path unless `path` is given. Each returns the
  // shell's result code (shell::ExportDone, ExportNothing, ExportCancelled, ExportWriteFailed).
  int Export(const std::string* path = nullptr);
  int Mixdown();

  bool Running() const { return running_; }
  // Opening a file clears the export voice's tail pair.
  void ClearExportTail() { exportTail_->Clear(); }

  // Called after each block has been pumped (tests drive Cancel from here).
  void OnBlock(std::function<void(const engine::LoopBlock&)> f) { onBlock_ = std::move(f); }

 private:
  // The progress dialog `dialogName` with the other windows off; target: what label 7003
  // names (the export's path; the mixdown's row).
  int RunWithProgress(const std::string& dialogName, int blocks, const std::string& target,
                      const shell::RenderRun& render) override;

  wxWeakRef<wxWindow> owner_;
  shell::ShellContext& ctx_;
  const engine::HrtfSet& set_;
  std::unique_ptr<engine::OverlapTail> ownExportTail_;
  engine::OverlapTail* exportTail_;
  std::unique_ptr<std::array<engine::OverlapTail, TrackCount>> ownTrackTails_;
  bool running_ = false;
  shell::RenderCommandContext rctx_;
  std::function<void(const engine::LoopBlock&)> onBlock_;
};

}  // namespace vesk::app
