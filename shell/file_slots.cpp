#include "shell/file_slots.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>

#include "audio/lean_load.h"
#include "audio/wav_reader.h"
#include "base/text.h"
#include "location/clip_edit.h"
#include "location/history.h"
#include "location/message.h"
#include "shell/location_commands.h"
#include "shell/shell_commands.h"

namespace vesk::shell {

void StopForLoad(ShellContext& ctx) {
  if (!ctx.host.Playing()) return;
  ctx.host.StopForLoad();
  if (ctx.state.interfaceState == InterfacePlaying) {
    ctx.state.interfaceState = InterfaceStopped;
    SetMenu(ctx, MenuStopped, MenuNone, MenuNone);
  }
}

int TargetSlot(const AppState& app, int release) {
  for (int s = 0; s < MaxOpenFiles; ++s)
    if (app.files[static_cast<size_t>(s)].occupied != 1 || s == release) return s;
  return -1;
}

void ResetSlotSelection(AppState& app, int slot) {
  ViewState& v = app.views[static_cast<size_t>(slot)];
  v.selecting = 0;
  v.anchor = v.anchorBytes = 0;
  v.selectionEnd = v.selectionEndBytes = 0;
  app.selectedPoint[static_cast<size_t>(slot)] = 0;
}

int RowOfSlot(const AppState& app, const ShellState& state, int slot) {
  const int rows = std::min<int>(static_cast<int>(state.fileRows.size()), FileSlotCount);
  for (int r = 0; r < rows; ++r)
    if (app.listRowToSlot[static_cast<size_t>(r)] == slot) return r;
  return -1;
}

int FindRowByPrefix(const ShellState& state, std::string_view prefix) {
  auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
  for (size_t r = 0; r < state.fileRows.size(); ++r) {
    const std::string& text = state.fileRows[r];
    if (text.size() < prefix.size()) continue;
    bool same = true;
    for (size_t i = 0; i < prefix.size() && same; ++i)
      same = lower(static_cast<unsigned char>(text[i])) ==
             lower(static_cast<unsigned char>(prefix[i]));
    if (same) return static_cast<int>(r);
  }
  return -1;
}

void SelectFileRow(ShellContext& ctx, int row) {
  if (row < 0 || row >= static_cast<int>(ctx.state.fileRows.size())) return;
  ctx.state.selectedRow = row;
  ctx.host.ListSelect(row);
}

void AppendFileRow(ShellContext& ctx, int slot) {
  ShellState& st = ctx.state;
  const int row = static_cast<int>(st.fileRows.size());
  if (row >= FileSlotCount) return;  // cannot happen: one row per occupied slot
  st.fileRows.push_back(ctx.app.files[static_cast<size_t>(slot)].name);
  ctx.app.listRowToSlot[static_cast<size_t>(row)] = slot;
  ctx.host.ListInsert(row, st.fileRows.back());
  st.rememberedRow = row;
  SelectFileRow(ctx, row);
}

void DeleteFileRow(ShellContext& ctx, int row) {
  ShellState& st = ctx.state;
  const int rows = static_cast<int>(st.fileRows.size());
  if (row < 0 || row >= rows) return;
  st.fileRows.erase(st.fileRows.begin() + row);
  auto& map = ctx.app.listRowToSlot;
  for (int r = row; r + 1 < FileSlotCount; ++r)
    map[static_cast<size_t>(r)] = map[static_cast<size_t>(r + 1)];
  map[FileSlotCount - 1] = 0;
  ctx.host.ListDelete(row);
  if (st.selectedRow == row) {
    st.selectedRow = -1;
  } else if (st.selectedRow > row) {
    --st.selectedRow;
  }
}

void MakeCurrentSlot(ShellContext& ctx, int slot) {
  const bool other = ctx.app.currentSlot != slot;
  ctx.app.currentSlot = slot;
  ctx.app.locationPath = slot >= 0 && slot < FileSlotCount
                             ? ctx.state.slotLocationPath[static_cast<size_t>(slot)]
                             : std::string();
  SyncSavedFlag(ctx);
  // The first part names the shown file's location info, not a path of the file before.
  if (other) SetStatus(ctx, 0, ctx.app.locationPath);
}

void ReleaseFileSlot(ShellContext& ctx, int slot) {
  AppState& app = ctx.app;
  AudioFile& f = app.files[static_cast<size_t>(slot)];
  if (f.occupied != 1) return;
  const int row = RowOfSlot(app, ctx.state, slot);
  ReleaseLocation(f.location.points, f.location.blocks);
  f.path.clear();
  f.name.clear();
  f.left = {};
  f.right = {};
  f.occupied = 0;
  if (app.openCount > 0) --app.openCount;
  ctx.state.slotLocationPath[static_cast<size_t>(slot)].clear();
  ForgetSavedFlag(ctx, slot);
  ResetSlotSelection(app, slot);
  SetStatus(ctx, 0, "");
  DeleteFileRow(ctx, row);
}

void ReleaseForLoad(ShellContext& ctx, int release, int target, bool removeClips) {
  AppState& app = ctx.app;
  if (removeClips) {
    RemoveClipsOfSlot(app.multitrack, release);
    app.views[MultitrackSlot].dirty = 1;
  }
  if (release < 0) return;
  if (release != target) {
    ReleaseFileSlot(ctx, release);
  } else {
    // Loaded over the released file: its row, its count and its unsaved edits go.
    DeleteFileRow(ctx, RowOfSlot(app, ctx.state, release));
    ForgetSavedFlag(ctx, release);
    if (app.openCount > 0) --app.openCount;
  }
}

bool SlotUsedOnTracks(const AppState& app, int slot) {
  for (const Track& t : app.multitrack.tracks) {
    const int n = std::clamp(t.clipCount, 0, MaxClips);
    for (int i = 0; i < n; ++i)
      if (t.slot[static_cast<size_t>(i)] == slot) return true;
  }
  return false;
}

bool AskRemoveClips(ShellContext& ctx, int slot, bool* remove) {
  *remove = false;
  if (slot < 0 || !SlotUsedOnTracks(ctx.app, slot)) return true;
  if (ShowMessage(UsedInMultitrackText, ConfirmCaption, MessageButtons::YesNo) != AnswerYes)
    return false;
  *remove = true;
  return true;
}

bool ConfirmRemoveClips(ShellContext& ctx, int slot) {
  bool remove = false;
  if (!AskRemoveClips(ctx, slot, &remove)) return false;
  if (remove) {
    RemoveClipsOfSlot(ctx.app.multitrack, slot);
    ctx.app.views[MultitrackSlot].dirty = 1;
  }
  return true;
}

void ListMixdown(ShellContext& ctx, int row, bool appended) {
  ShellState& st = ctx.state;
  // A mixdown is audio loaded into its slot: the equalizer's undo ends here as for any load.
  DiscardWaveformUndo(st.waveformUndo);
  SetUndoMenuState(st.menu, 0);
  ctx.host.ApplyMenu(st.menu);
  if (appended && static_cast<int>(st.fileRows.size()) == row) {
    st.fileRows.push_back(ctx.app.files[MixdownSlot].name);
    ctx.host.ListInsert(row, st.fileRows.back());
  }
  st.slotLocationPath[MixdownSlot].clear();
  ForgetSavedFlag(ctx, MixdownSlot);
  if (ctx.app.currentSlot == MixdownSlot) ctx.app.locationPath.clear();
  st.rememberedRow = row;
  SelectFileRow(ctx, row);
}

void StartFreshHistory(ShellContext& ctx, MenuType menuType, InterfaceState interfaceState) {
  ctx.app.historyState = 0;
  SetMenu(ctx, menuType, MenuNone, 0);
  DiscardWaveformUndo(ctx.state.waveformUndo);
  SetUndoMenuState(ctx.state.menu, 0);
  ctx.host.ApplyMenu(ctx.state.menu);
  ctx.state.interfaceState = interfaceState;
}

void EnterFileOpenState(ShellContext& ctx, int slot) {
  ctx.host.EnableFileViews(true);
  ctx.host.EnableTransport(true);
  ClearHistory(ctx.app.files[static_cast<size_t>(slot)].history);
  ctx.app.historyState = 0;
  SetMenu(ctx, MenuFileOpen, MenuNone, 0);
  ctx.state.interfaceState = InterfaceFileOpen;
}

int OpenAudioCommand(ShellContext& ctx) {
  AppState& app = ctx.app;
  ShellState& st = ctx.state;
  Ports& host = ctx.host;
  // Eight files and the mixdown: there is no slot to open into, and loading over the current
  // file would leave it listed with another file's samples.
  if (app.openCount > MaxOpenFiles) {
    st.pathGiven = false;
    ShowMessage(SlotsFullText, ProgramName, MessageButtons::Ok, MessageIcon::Warning);
    return 0;
  }
  StopForLoad(ctx);
  const bool full = app.openCount == MaxOpenFiles;
  bool discarded = false;
  if (full) {
    const PromptAnswer answer = AskToSaveChanges(ctx);
    if (answer == PromptAnswer::Cancelled) {
      st.pathGiven = false;
      return 0;
    }
    discarded = answer == PromptAnswer::Discarded;
  }
  auto keepUnsaved = [&] {
    if (discarded) app.locationSaved = 0;
  };

  std::string path;
  if (st.pathGiven) {
    st.pathGiven = false;
    path = st.audioPath;
  } else {
    path = st.audioPath;
    if (!AskFilePath(ctx, FileDialog::OpenAudio, path, st.openAudioFilter) || path.empty()) {
      keepUnsaved();
      return 0;
    }
    st.audioPath = path;
  }
  if (path.empty()) return 0;

  if (app.multiMode == 1) SingleCommand(ctx);

  const int release = full ? CurrentFileSlot(app) : -1;
  const int target = full ? TargetSlot(app, release) : FindFreeSlot(app);
  if (target < 0 || (app.files[static_cast<size_t>(target)].occupied == 1 && target != release)) {
    ShowMessage(SlotsFullText, ProgramName, MessageButtons::Ok, MessageIcon::Warning);
    keepUnsaved();
    return 0;
  }
  bool removeClips = false;
  if (!AskRemoveClips(ctx, release, &removeClips)) {
    keepUnsaved();
    return 0;
  }

  host.ResetOutputDevice();
  // Read into the target first: a file that fails to load leaves every slot as it was.
  // Straight into an empty slot, without a second copy of a long file.
  if (audio::LoadAudioFileLean(app, target, path, &st.load) != audio::LoadOk) {
    if (target != release) {
      AudioFile& f = app.files[static_cast<size_t>(target)];
      f.left = {};
      f.right = {};
    }
    st.audioPath.clear();
    keepUnsaved();
    return 0;
  }

  ReleaseForLoad(ctx, release, target, removeClips);
  // Loaded over the current file: its status goes as a released slot's does.
  if (release >= 0 && release == target) SetStatus(ctx, 0, "");
  // A new file starts with a history, selection and picked point of its own.
  ClearHistory(app.files[static_cast<size_t>(target)].history);
  ResetSlotSelection(app, target);
  st.slotLocationPath[static_cast<size_t>(target)].clear();
  MakeCurrentSlot(ctx, target);
  if (app.openCount < MaxOpenFiles) ++app.openCount;

  const ViewState& view = app.views[static_cast<size_t>(target)];
  host.ClearExportTail();
  host.SetWaveScroll(0, std::max(0, view.totalFrames - view.visibleFrames));
  DiscardWaveformUndo(st.waveformUndo);
  SetUndoMenuState(st.menu, 0);
  if (app.openCount == 1) {
    EnterFileOpenState(ctx, target);
  } else {
    app.historyState = 0;
    SetMenu(ctx, MenuNone, MenuNone, 0);
  }

  app.locationPath.clear();
  st.audioPath.clear();
  AppendFileRow(ctx, target);
  // Said once: what the file was before it was converted.
  if (!st.load.note.empty()) SetStatus(ctx, 0, st.load.note);
  host.Invalidate(true);
  return 1;
}

int ReplaceAudioCommand(ShellContext& ctx) {
  AppState& app = ctx.app;
  ShellState& st = ctx.state;
  Ports& host = ctx.host;
  const int slot = CurrentFileSlot(app);
  if (slot < 0) return 0;
  StopForLoad(ctx);

  std::string path = st.audioPath;
  if (!AskFilePath(ctx, FileDialog::OpenAudio, path, st.openAudioFilter) || path.empty()) return 0;
  host.ResetOutputDevice();
  // The breakpoints as they were, to tell how many the new length cuts.
  std::array<CurvePoints, ParamCount> before;
  for (int p = 0; p < ParamCount; ++p)
    before[static_cast<size_t>(p)] =
        TakeCurve(app.files[static_cast<size_t>(slot)].location.points, p + 1);
  if (audio::LoadAudioFile(app, slot, path, st.load, audio::LoadMode::Replace) !=
      audio::LoadOk) {
    st.audioPath.clear();
    return 0;
  }
  const int32_t length = app.views[static_cast<size_t>(slot)].totalFrames;
  int cut = 0;
  std::array<int32_t, ParamCount> formerEnds{};
  for (int p = 0; p < ParamCount; ++p) {
    const CurvePoints& c = before[static_cast<size_t>(p)];
    for (size_t i = 1; i + 1 < c.times.size(); ++i) cut += c.times[i] >= length ? 1 : 0;
    formerEnds[static_cast<size_t>(p)] = c.times.empty() ? -1 : c.times.back();
  }

  const int row = RowOfSlot(app, st, slot);
  if (row >= 0) {
    st.fileRows[static_cast<size_t>(row)] = app.files[static_cast<size_t>(slot)].name;
    host.ListDelete(row);
    host.ListInsert(row, st.fileRows[static_cast<size_t>(row)]);
    st.rememberedRow = row;
    SelectFileRow(ctx, row);
  }
  ViewState& view = app.views[static_cast<size_t>(slot)];
  view.cursor = view.cursorBytes = 0;
  ResetSlotSelection(app, slot);
  // Clips keep playing within the new length.
  for (Track& t : app.multitrack.tracks) {
    const int n = std::clamp(t.clipCount, 0, MaxClips);
    for (int i = 0; i < n; ++i) {
      if (t.slot[static_cast<size_t>(i)] != slot) continue;
      auto& in = t.inPoint[static_cast<size_t>(i)];
      auto& out = t.outPoint[static_cast<size_t>(i)];
      // A clip whose stretch lies past the new end keeps the last block: a clip of no length
      // could never be clicked again, nor removed.
      in = std::min(in, std::max(0, view.totalFrames - BlockFrames));
      out = std::min(out, view.totalFrames);
      if (out - in < BlockFrames) out = std::min(view.totalFrames, in + BlockFrames);
      t.length[static_cast<size_t>(i)] = out - in;
    }
  }
  app.views[MultitrackSlot].dirty = 1;

  // The curves' own undo goes on within the new length; the waveform's ends with its samples.
  FitHistoryToLength(app.files[static_cast<size_t>(slot)].history, formerEnds, length, slot);
  StartFreshHistory(ctx, MenuFileOpen, InterfaceFileOpen);
  UpdateHistoryState(app);
  SetMenu(ctx, MenuNone, MenuNone, app.historyState);
  // The saved location info, if any, names the former audio and holds the former curves.
  app.locationSaved = 0;
  st.audioPath.clear();
  host.Invalidate(true);
  host.ResetOutputDevice();
  if (cut > 0) ShowMessage(ReplaceCutText(cut), ReplaceCaption, MessageButtons::Ok,
                           MessageIcon::Information);
  return 1;
}

std::string ReplaceCutText(int count) {
  return base::Fill(base::Tr("The new audio is shorter, so {1} breakpoints of the location info "
                            "after its end were removed. They cannot be restored."),
                    {std::to_string(count)});
}

int CloseCommand(ShellContext& ctx) {
  AppState& app = ctx.app;
  ShellState& st = ctx.state;
  Ports& host = ctx.host;
  const int slot = CurrentFileSlot(app);
  if (slot < 0) return 0;
  const PromptAnswer answer = AskToSaveChanges(ctx);
  if (answer == PromptAnswer::Cancelled) return 0;
  if (!ConfirmRemoveClips(ctx, slot)) {
    // The file stays open: its edits are unsaved again, so a later Close or Quit still asks.
    if (answer == PromptAnswer::Discarded) app.locationSaved = 0;
    return 0;
  }
  app.views[MultitrackSlot].dirty = 1;

  const int row = RowOfSlot(app, st, slot);
  ReleaseFileSlot(ctx, slot);
  if (row >= 0) st.rememberedRow = row;
  if (st.waveformUndo.slot == slot) {  // the samples it would restore are gone
    DiscardWaveformUndo(st.waveformUndo);
    SetUndoMenuState(st.menu, 0);
    host.ApplyMenu(st.menu);
  }

  if (!AnyFileOpen(app)) {
    host.CloseLocationDialog();
    host.EnableFileViews(false);
    ClearHistory(app.files[static_cast<size_t>(slot)].history);
    host.EnableTransport(false);
    StartFreshHistory(ctx, MenuNothingOpen, InterfaceNothingOpen);
    app.locationPath.clear();
  } else {
    const int next = NextOccupiedSlot(app, slot);
    MakeCurrentSlot(ctx, next);
    app.views[static_cast<size_t>(next)].dirty = 1;
    SelectFileRow(ctx, RowOfSlot(app, st, next));
    // Undo and Redo follow the file now shown.
    UpdateHistoryState(app);
    SetMenu(ctx, MenuNone, MenuNone, app.historyState);
  }
  st.audioPath.clear();
  host.Invalidate(false);
  return 1;
}

void FileListNotify(ShellContext& ctx, FileListEvent event, int row) {
  AppState& app = ctx.app;
  ShellState& st = ctx.state;
  const int rows = static_cast<int>(st.fileRows.size());
  switch (event) {
    case FileListEvent::FocusGained:
      st.rememberedRow = st.selectedRow;
      app.draggedSlot = st.selectedRow >= 0 && st.selectedRow < rows
                            ? app.listRowToSlot[static_cast<size_t>(st.selectedRow)]
                            : -1;
      return;
    case FileListEvent::FocusLost:
      // In Single mode the highlight goes back to the file shown (a single click picks a file
      // for the multitrack, a double click shows it); in Multi mode the row clicked stays
      // highlighted as the file the next click on a track places. The row of the file shown,
      // not the one remembered at focus: the toolkit may report the focus after the press
      // has already moved the selection.
      if (app.draggedSlot != -1 && !app.multiMode) {
        const int shown = RowOfSlot(app, st, app.currentSlot);
        SelectFileRow(ctx, shown >= 0 ? shown : st.rememberedRow);
      }
      return;
    case FileListEvent::DoubleClick: {
      if (st.selectedRow < 0 || st.selectedRow >= rows) return;
      app.multiMode = 0;
      ctx.host.ApplyModeSwitch(Mode::Single);
      const int slot = app.listRowToSlot[static_cast<size_t>(st.selectedRow)];
      MakeCurrentSlot(ctx, slot);
      st.rememberedRow = st.selectedRow;
      app.views[static_cast<size_t>(slot)].dirty = 1;
      // Only a track is kept for Multi mode; the Single-mode entry is never one.
      if (app.currentTrack >= 0 && app.currentTrack < TrackCount) st.savedTrack = app.currentTrack;
      app.currentTrack = SingleModeSettings;
      UpdateHistoryState(app);
      // While playing the menus stay as playback set them: closing or replacing the file
      // being played is not offered.
      const MenuType type = ctx.host.Playing() ? MenuNone
                       : AnyFileOpen(app) ? MenuFileOpen
                                          : MenuNothingOpen;
      SetMenu(ctx, type, MenuNone, app.historyState);
      ctx.host.SetSliders(app.volume[SingleModeSettings], app.pan[SingleModeSettings]);
      ctx.host.Invalidate(false);
      return;
    }
    case FileListEvent::SelectionChanged:
      if (row >= -1 && row < rows) st.selectedRow = row;
      // A press on a row takes the focus before it changes the selection: the file to place
      // is the row pressed, not the one selected before.
      if (row >= 0 && row < rows) app.draggedSlot = app.listRowToSlot[static_cast<size_t>(row)];
      [[fallthrough]];
    case FileListEvent::Other:
      if (ctx.host.PointerInMultitrack()) ctx.host.DropOnMultitrack();
      return;
    case FileListEvent::RowChosen:
      FileListNotify(ctx, FileListEvent::SelectionChanged, row);
      if (!app.multiMode) FileListNotify(ctx, FileListEvent::DoubleClick);
      return;
    case FileListEvent::Released:
      if (app.multiMode && app.draggedSlot != -1 && ctx.host.PointerInMultitrack())
        ctx.host.DropOnMultitrack();
      return;
  }
}

int DropFiles(ShellContext& ctx, const std::vector<std::string>& paths) {
  if (paths.empty()) return 0;
  const std::string& path = paths.front();
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return 0;
  const std::string_view ext = std::string_view(path).substr(dot);
  if (ext == ".bbi") {
    ctx.app.locationPath = path;
    ctx.state.pathGiven = true;
    DispatchCommand(ctx, cmd::OpenLocation);
    return cmd::OpenLocation;
  }
  // The extensions the open dialog lists, in lower case as ever.
  constexpr std::string_view Audio[] = {".wav", ".mp3", ".flac", ".ogg", ".oga", ".opus",
                                        ".aif", ".aiff", ".aifc", ".caf", ".rf64"};
  if (std::find(std::begin(Audio), std::end(Audio), ext) != std::end(Audio)) {
    ctx.state.audioPath = path;
    ctx.state.pathGiven = true;
    DispatchCommand(ctx, cmd::OpenAudioDropped);
    return cmd::OpenAudioDropped;
  }
  return 0;
}

}  // namespace vesk::shell
