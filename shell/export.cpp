/*
 * Renders the current file to disk or the tracks into the mixdown slot, and wraps both in the
 * guards and list updates of their menu commands. ExportCommand and MixdownCommand check the
 * state, stop playback, copy the settings and run the render inside the progress dialog.
 * ExportCurrentFile streams blocks to a writer and commits at the end, while MixdownTracks
 * collects them in memory and installs them once the loop has finished. Both report through the
 * same result codes, and both move the cursor of the view they render from.
 */
#include "shell/export.h"

#include <algorithm>
#include <vector>

#include "audio/wav_writer.h"
#include "base/text.h"
#include "location/message.h"
#include "shell/file_slots.h"

namespace vesk::shell {

namespace {

// The cursor stays where the render loop stopped. ExportDone when the loop finished.
int LoopOutcome(ViewState& view, const engine::LoopResult& result) {
  // Set for every outcome, so after a cancel the cursor shows how far the render came.
  view.cursorBytes = result.positionBytes;
  view.cursor = result.positionBytes / BytesPerFrame;
  if (result.status == engine::LoopStatus::Cancelled) return ExportCancelled;
  return result.status == engine::LoopStatus::Done ? ExportDone : ExportNothing;
}

}  // namespace

audio::OutputChoice OutputChoiceOf(ExportFormat format) {
  switch (format) {
    case ExportFormat::Wav48: return {audio::OutputKind::Wav, 48000};
    case ExportFormat::Flac44: return {audio::OutputKind::Flac, 44100};
    case ExportFormat::Flac48: return {audio::OutputKind::Flac, 48000};
    // Leaves the switch for the shared return below, which also serves any value outside the
    // enumerators.
    case ExportFormat::Wav44: break;
  }
  return {audio::OutputKind::Wav, 44100};
}

ExportFormat ExportFormatFor(int filterIndex, const std::string& path) {
  // Relies on the enumerators standing in the dialog's order: filter 3 becomes value 2, Flac44.
  // ExportCommand passes 0 for a given path, which falls through to the name.
  if (filterIndex >= 1 && filterIndex <= 4) return static_cast<ExportFormat>(filterIndex - 1);
  return audio::OutputKindForPath(path) == audio::OutputKind::Flac ? ExportFormat::Flac44
                                                                   : ExportFormat::Wav44;
}

void StoreMinDistance(AppState& app, double minDistance) {
  for (AudioFile& f : app.files) f.minDistance = minDistance;
}

int ExportCurrentFile(AppState& app, const engine::HrtfSet& set,
                      const engine::EngineSettings& settings, double minDistance,
                      engine::OverlapTail& exportTail, const std::string& path,
                      const engine::BlockCallback& onBlock, const engine::LoopOptions& options,
                      ExportFormat format) {
  const int slot = app.currentSlot;
  if (slot < 0 || slot >= FileSlotCount || app.files[slot].occupied != 1) return ExportNothing;
  StoreMinDistance(app, minDistance);
  AudioFile& file = app.files[slot];
  ViewState& view = app.views[slot];
  // The render starts from the beginning of the file, wherever the cursor stood.
  view.cursor = view.cursorBytes = 0;
  audio::RenderedOutput output;
  auto failed = [&] {
    ShowMessage(output.StatusText() + "\n" + path, base::Tr("Export error"), MessageButtons::Ok,
                MessageIcon::Warning);
    return ExportWriteFailed;
  };
  // Each block goes to the file as it is rendered; the file appears under its name only
  // when the whole export is written.
  if (output.Open(path, OutputChoiceOf(format),
                  static_cast<uint64_t>(std::max(0, file.bytes)) / BytesPerFrame) != audio::WriteOk)
    return failed();
  const engine::LoopResult result = engine::RenderExport(
      set, settings, app, slot, exportTail, {},
      [&](const engine::LoopBlock& block) {
        // The last block may be partly filled: with 1808 bytes remaining of a longer block, 904
        // samples of two bytes each are written.
        const auto bytes = static_cast<size_t>(
            std::min<int64_t>(BlockBytes, int64_t{block.totalBytes} - block.positionBytes));
        // Written before progress is reported. Returning false ends the loop, and no further block
        // is rendered for a file that cannot be completed.
        if (!output.Write(std::span(block.frames, bytes / 2))) return false;
        return !onBlock || onBlock(block);
      },
      options);
  // A failed write and a Cancel both end the loop by returning false, so the writer's own status
  // is what tells them apart and has to be asked first.
  if (output.Status() != audio::WriteOk) {
    // Called for the cursor alone; its result is dropped in favour of the write failure.
    LoopOutcome(view, result);
    return failed();
  }
  // Leaves before Commit, so a cancelled export puts no file under the target name.
  if (const int outcome = LoopOutcome(view, result); outcome != ExportDone) return outcome;

  file.format = audio::OutputFormat();
  // Committing can still fail after all blocks were written, and then ends in the same message as
  // a failed block.
  if (output.Commit() != audio::WriteOk) return failed();
  return ExportDone;
}

// Works in three steps: render into scratch arrays, find the list row of the mixdown slot, then
// fill that slot and make it current. The slot is not touched before the render has succeeded.
int MixdownTracks(AppState& app, const engine::HrtfSet& set,
                  const engine::EngineSettings& settings, double minDistance,
                  std::array<engine::OverlapTail, TrackCount>& trackTails,
                  const engine::BlockCallback& onBlock, MixdownListChange* list,
                  const engine::LoopOptions& options) {
  const int32_t totalBytes = engine::MixdownBytes(app.multitrack);
  if (totalBytes <= 0) return ExportNothing;
  StoreMinDistance(app, minDistance);

  // Render into scratch arrays: a cancelled mixdown must not destroy the previous one.
  const size_t capacity = static_cast<size_t>(engine::MixdownCapacityFrames(app.multitrack));
  std::vector<int16_t> left(capacity, 0), right(capacity, 0);
  // Taken before currentSlot changes below, so the cursor that moves during the render belongs to
  // the view that was current at the start.
  ViewState& renderView = app.views[app.currentSlot];
  renderView.cursor = renderView.cursorBytes = 0;
  const engine::LoopResult result =
      engine::RenderMixdown(set, settings, app, trackTails, left, right, onBlock, options);
  if (const int outcome = LoopOutcome(renderView, result); outcome != ExportDone) return outcome;

  // The row that already shows slot 8, if any. (A text search for "Mixdown" could find a
  // user's file of that name instead and leave the mixdown unlisted.)
  const int rowCount = std::clamp(app.openCount, 0, FileSlotCount);
  int row = -1;
  if (app.files[MixdownSlot].occupied == 1)
    for (int r = 0; r < rowCount && row < 0; ++r)
      if (app.listRowToSlot[r] == MixdownSlot) row = r;

  AudioFile& mix = app.files[MixdownSlot];
  const bool wasEmpty = mix.occupied != 1;
  app.currentSlot = MixdownSlot;
  // Only a first mixdown raises the count; a later one replaces the samples of a slot already
  // counted.
  if (wasEmpty) {
    mix.occupied = 1;
    ++app.openCount;
  }
  // The former curves are released before CreateDefaultLocation stores new ones in the same
  // fields.
  ReleaseLocation(mix.location.points, mix.location.blocks);

  const int32_t frames = totalBytes / BytesPerFrame;
  ViewState& view = app.views[MixdownSlot];
  // Visible and total lengths are equal, so the whole mixdown is in view.
  view.totalFrames = view.visibleFrames = frames;
  view.totalBytes = view.visibleBytes = totalBytes;
  view.viewStart = view.viewStartBytes = 0;
  view.cursor = view.cursorBytes = 0;
  view.selecting = 0;
  view.dirty = 1;

  mix.path = "Mixdown.wav";
  mix.pathBytes = MixdownPathBytes;
  mix.name = "Mixdown";
  mix.channels = 2;
  mix.sampleRate = SampleRate;
  mix.bitsPerSample = 16;
  mix.format = audio::OutputFormat();
  mix.sourceFormat.clear();
  // The length comes from totalBytes, not from the arrays, which are sized by
  // MixdownCapacityFrames.
  mix.frames = frames;
  mix.bytes = totalBytes;
  mix.left = std::move(left);
  mix.right = std::move(right);
  CreateDefaultLocation(view, mix.location.points, mix.location.blocks, MixdownSlot);
  app.locationPath.clear();

  MixdownListChange change;
  if (row >= 0) {
    change.row = row;
  } else {
    change.row = std::clamp(rowCount, 0, FileSlotCount - 1);
    app.listRowToSlot[change.row] = MixdownSlot;
    change.appended = true;
  }
  if (list) *list = change;
  return ExportDone;
}

namespace {

// Playback would move the render slot's cursor under the loop; Stop ends a recording too.
void StopPlayback(ShellContext& ctx) {
  if (ctx.host.Playing() || ctx.host.Recording()) ctx.host.IssueCommand(cmd::Stop);
}

// The flag is up exactly while the dialog runs, whatever the result. An export or mixdown asked
// for in that time sees it and returns ExportNothing.
int RunWithProgress(RenderCommandContext& ctx, const std::string& dialogName, int blocks,
                    const std::string& target, const RenderRun& render) {
  ctx.running = true;
  const int result = ctx.progress.RunWithProgress(dialogName, blocks, target, render);
  ctx.running = false;
  return result;
}

}  // namespace

int ExportCommand(RenderCommandContext& ctx, const std::string* path) {
  ShellContext& sc = ctx.shell;
  if (ctx.running) return ExportNothing;
  const int slot = CurrentFileSlot(sc.app);
  if (slot < 0 || sc.app.multiMode) return ExportNothing;
  if (path) {
    sc.state.audioPath = *path;
  } else if (!AskFilePath(sc, FileDialog::Export, sc.state.audioPath, sc.state.exportFilter)) {
    return ExportNothing;
  }
  // Comes after the prompt, so dismissing the prompt leaves playback running.
  StopPlayback(sc);
  const double minDistance = sc.state.settings.minDistance;
  const engine::EngineSettings settings = sc.state.settings.Engine();
  // Copied, like the distance and the engine settings, so that the render and the status text keep
  // this target even if audioPath changes meanwhile.
  const std::string target = sc.state.audioPath;
  const ExportFormat format = ExportFormatFor(path ? 0 : sc.state.exportFilter, target);
  const int blocks = sc.app.files[static_cast<size_t>(slot)].bytes / BlockBytes;
  const int result =
      RunWithProgress(ctx, "PROGDIAL", blocks, target, [&](const engine::BlockCallback& cb) {
        return ExportCurrentFile(sc.app, ctx.set, settings, minDistance, ctx.exportTail, target,
                                 cb, {}, format);
      });
  if (result == ExportDone) SetStatus(sc, 0, target);
  // Redrawn after a cancel or failure too, because the cursor has moved.
  sc.host.Invalidate(false);
  return result;
}

int MixdownCommand(RenderCommandContext& ctx) {
  ShellContext& sc = ctx.shell;
  if (ctx.running) return ExportNothing;
  if (!sc.app.multiMode) return ExportNothing;
  // Asked here as well as in MixdownTracks, so that an empty multitrack neither stops playback nor
  // opens the dialog.
  const int32_t totalBytes = engine::MixdownBytes(sc.app.multitrack);
  if (totalBytes <= 0) return ExportNothing;
  StopPlayback(sc);
  const double minDistance = sc.state.settings.minDistance;
  const engine::EngineSettings settings = sc.state.settings.Engine();
  // Filled in by MixdownTracks only on ExportDone, hence read only past the return below.
  MixdownListChange change;
  // Rounded up, so a partly filled last block counts: BlockBytes + 1 bytes make 2 blocks.
  const int blocks = (totalBytes + BlockBytes - 1) / BlockBytes;
  const int result = RunWithProgress(
      ctx, "PROGDIAL_MIXDOWN", blocks, "Mixdown", [&](const engine::BlockCallback& cb) {
        return MixdownTracks(sc.app, ctx.set, settings, minDistance, ctx.trackTails, cb, &change);
      });
  if (result != ExportDone) {
    sc.host.Invalidate(false);
    return result;
  }
  SetStatus(sc, 0, "");
  const ViewState& view = sc.app.views[MixdownSlot];
  sc.host.SetWaveScroll(view.viewStart, std::max(0, view.totalFrames - view.visibleFrames));
  sc.state.audioPath.clear();
  // Has to follow the render, since a new row takes its text from the slot's name. It also drops
  // the equalizer's undo record.
  ListMixdown(sc, change.row, change.appended);
  sc.host.Invalidate(false);
  return result;
}

}  // namespace vesk::shell
