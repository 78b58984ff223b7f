#include "app/render_commands.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <chrono>

#include "app/playback_controller.h"
#include "app/progress_dialog.h"
#include "shell/commands.h"
#include "shell/export.h"
#include "shell/file_slots.h"

namespace vesk::app {

namespace {

// Pumping the queue costs more than rendering a block; a pass every 20 ms of wall time keeps
// painting and Cancel as prompt as a pass per block.
constexpr auto PumpInterval = std::chrono::milliseconds(20);

// Handles what waits in the queue. Yield(true) refuses to nest, so an event handled here that
// pumps again (another dialog's loop) cannot recurse into this render.
void Pump() {
  if (wxTheApp) wxTheApp->Yield(true);
}

}  // namespace

RenderCommands::RenderCommands(wxWindow* owner, shell::ShellContext& ctx,
                               const engine::HrtfSet& set, PlaybackController* playback,
                               engine::OverlapTail* exportTail)
    : owner_(owner),
      ctx_(ctx),
      set_(set),
      ownExportTail_(exportTail ? nullptr : std::make_unique<engine::OverlapTail>()),
      exportTail_(exportTail ? exportTail : ownExportTail_.get()),
      ownTrackTails_(playback ? nullptr
                              : std::make_unique<std::array<engine::OverlapTail, TrackCount>>()),
      rctx_{ctx_, set_, *exportTail_, playback ? playback->State().trackTails : *ownTrackTails_,
            *this, running_} {}

RenderCommands::~RenderCommands() = default;

bool RenderCommands::HandleCommand(int command) {
  if (command == shell::cmd::Export) {
    Export();
    return true;
  }
  if (command == shell::cmd::Mixdown) {
    Mixdown();
    return true;
  }
  return false;
}

int RenderCommands::RunWithProgress(const std::string& dialogName, int blocks,
                                    const std::string& target, const shell::RenderRun& render) {
  ProgressDialog progress(owner_.get(), dialogName, blocks, target);
  wxWindowDisabler others(progress.Window());
  auto lastPump = std::chrono::steady_clock::now();
  const engine::BlockCallback callback = [&](const engine::LoopBlock& block) {
    progress.Progress(block.blocksDone);
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPump >= PumpInterval || block.nextBytes >= block.totalBytes) {
      lastPump = now;
      Pump();
    }
    if (onBlock_) {
      onBlock_(block);
      Pump();
    }
    return !progress.Cancelled();
  };
  return render(callback);
}

int RenderCommands::Export(const std::string* path) { return shell::ExportCommand(rctx_, path); }

int RenderCommands::Mixdown() { return shell::MixdownCommand(rctx_); }

}  // namespace vesk::app
