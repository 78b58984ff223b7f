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
      playback_(playback),
      ownExportTail_(exportTail ? nullptr : std::make_unique<engine::OverlapTail>()),
      exportTail_(exportTail ? exportTail : ownExportTail_.get()),
      ownTrackTails_(std::make_unique<std::array<engine::OverlapTail, TrackCount>>()) {}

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

void RenderCommands::StopPlayback() {
  // Playback would move the render slot's cursor under the loop.
  if (playback_ && playback_->State().transport[shell::Stop] != 0)
    playback_->HandleCommand(shell::CmdStop);
}

int RenderCommands::RunWithProgress(
    const std::string& dialogName, int blocks, const std::string& target,
    const std::function<int(const engine::BlockCallback&)>& render) {
  running_ = true;
  int result = shell::ExportNothing;
  {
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
    result = render(callback);
  }
  running_ = false;
  return result;
}

int RenderCommands::Export(const std::string* path) {
  if (running_) return shell::ExportNothing;
  const int slot = shell::CurrentFileSlot(ctx_.app);
  if (slot < 0 || ctx_.app.multiMode) return shell::ExportNothing;
  if (path) {
    ctx_.state.audioPath = *path;
  } else if (!shell::AskFilePath(ctx_, shell::FileDialog::Export, ctx_.state.audioPath,
                                 ctx_.state.exportFilter)) {
    return shell::ExportNothing;
  }
  StopPlayback();
  const double minDistance = ctx_.state.settings.minDistance;
  const engine::EngineSettings settings = ctx_.state.settings.Engine();
  const std::string target = ctx_.state.audioPath;
  // A path given without the dialog (a test's) takes its type from its name.
  const shell::ExportFormat format =
      shell::ExportFormatFor(path ? 0 : ctx_.state.exportFilter, target);
  const int blocks = ctx_.app.files[static_cast<size_t>(slot)].bytes / BlockBytes;
  const int result = RunWithProgress("PROGDIAL", blocks, target, [&](const engine::BlockCallback& cb) {
    return shell::ExportCurrentFile(ctx_.app, set_, settings, minDistance, *exportTail_,
                                    target, cb, {}, format);
  });
  if (result == shell::ExportDone) shell::SetStatus(ctx_, 0, target);
  ctx_.host.Invalidate(false);
  return result;
}

int RenderCommands::Mixdown() {
  if (running_) return shell::ExportNothing;
  if (!ctx_.app.multiMode) return shell::ExportNothing;
  const int32_t totalBytes = engine::MixdownBytes(ctx_.app.multitrack);
  if (totalBytes <= 0) return shell::ExportNothing;
  StopPlayback();
  const double minDistance = ctx_.state.settings.minDistance;
  const engine::EngineSettings settings = ctx_.state.settings.Engine();
  auto& tails = playback_ ? playback_->State().trackTails : *ownTrackTails_;
  shell::MixdownListChange change;
  const int blocks = (totalBytes + BlockBytes - 1) / BlockBytes;
  const int result =
      RunWithProgress("PROGDIAL_MIXDOWN", blocks, "Mixdown", [&](const engine::BlockCallback& cb) {
        return shell::MixdownTracks(ctx_.app, set_, settings, minDistance, tails, cb, &change);
      });
  if (result != shell::ExportDone) {
    ctx_.host.Invalidate(false);
    return result;
  }
  shell::SetStatus(ctx_, 0, "");
  const ViewState& view = ctx_.app.views[MixdownSlot];
  ctx_.host.SetWaveScroll(view.viewStart, std::max(0, view.totalFrames - view.visibleFrames));
  ctx_.state.audioPath.clear();
  shell::ListMixdown(ctx_, change.row, change.appended);
  ctx_.host.Invalidate(false);
  return result;
}

}  // namespace vesk::app
