#include "shell/location_commands.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "audio/mp3_import.h"
#include "audio/wav_reader.h"
#include "location/binary_info.h"
#include "location/history.h"
#include "location/location_text.h"
#include "location/message.h"
#include "shell/file_slots.h"
#include "shell/shell_commands.h"

namespace vesk::shell {

namespace {

inline constexpr char ImportOpenFailedText[] = "ファイルのオープンに失敗しました。";

void StopForLoad(ShellContext& ctx) {
  if (!ctx.host.Playing()) return;
  ctx.host.StopForLoad();
  if (ctx.state.interfaceState == InterfacePlaying) {
    ctx.state.interfaceState = InterfaceStopped;
    SetMenu(ctx, MenuStopped, MenuNone, MenuNone);
  }
}

void RefusalFull() {
  ShowMessage(SlotsFullText, ProgramName, MessageButtons::Ok, MessageIcon::Warning);
}

// AppState::locationPath follows the file the shell would save.
void SyncLocationPath(ShellContext& ctx) {
  const int slot = EditedFileSlot(ctx.app, ctx.state);
  ctx.app.locationPath =
      slot >= 0 ? ctx.state.slotLocationPath[static_cast<size_t>(slot)] : std::string();
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

void ResetSlotSelection(AppState& app, int slot) {
  ViewState& v = app.views[static_cast<size_t>(slot)];
  v.selecting = 0;
  v.anchor = v.anchorBytes = 0;
  v.selectionEnd = v.selectionEndBytes = 0;
  app.selectedPoint[static_cast<size_t>(slot)] = 0;
}

void AfterCurvesRead(ShellContext& ctx) {
  ctx.app.historyState = 0;
  SetMenu(ctx, MenuFileOpen, MenuNone, 0);
  ctx.host.ClearWaveformUndo();
  SetUndoMenuState(ctx.state.menu, 0);
  ctx.host.ApplyMenu(ctx.state.menu);
  ctx.state.interfaceState = InterfaceFileOpen;
  ctx.host.Invalidate(true);
}

}  // namespace

std::string FormatMinDistance(double metres) {
  char text[64];
  std::snprintf(text, sizeof text, "%2.1f", metres);
  return text;
}

double ParseMinDistance(const std::string& text) {
  const std::string head = text.substr(0, 29);
  size_t i = 0;
  while (i < head.size() && std::isspace(static_cast<unsigned char>(head[i]))) ++i;
  bool negative = false;
  if (i < head.size() && (head[i] == '+' || head[i] == '-')) {
    negative = head[i] == '-';
    ++i;
  }
  double value = 0;
  const char* first = head.data() + i;
  const auto result = std::from_chars(first, head.data() + head.size(), value);
  if (result.ec != std::errc() || result.ptr == first) return 0;
  return negative ? -value : value;
}

int ReloadAudio(AudioFile& file, ViewState& view, audio::LoadState& load) {
  WaveFormat format = load.format;
  int32_t count = 0;
  if (audio::IsMp3Path(file.path)) {
    count = audio::ImportMp3(file.path, format, load.buffer);
  } else {
    count = audio::ReadWavFile(file.path, format, load.buffer, file.bytes);
  }
  if (count <= 0) {
    audio::ReleaseLoadBuffer(load.buffer);
    return 0;
  }
  if (!audio::StoreSamples(file, view, load.buffer, format, count, audio::StoreMode::Reopen)) {
    audio::ReleaseLoadBuffer(load.buffer);
    ShowMessage(audio::AudioTooLargeText, audio::WavErrorCaption);
    return 0;
  }
  load.format = format;
  return 1;
}

PromptAnswer AskToSaveChanges(ShellContext& ctx) {
  AppState& app = ctx.app;
  if (app.locationSaved != 0) return PromptAnswer::NotAsked;
  // Nothing open that could be saved: there is nothing to lose either.
  if (EditedFileSlot(app, ctx.state) < 0) {
    app.locationSaved = 1;
    return PromptAnswer::NotAsked;
  }
  const int answer =
      ShowMessage(UnsavedChangesText, ConfirmCaption, MessageButtons::YesNoCancel);
  if (answer == AnswerYes) {
    SaveLocationCommand(ctx, false);
    return app.locationSaved != 0 ? PromptAnswer::Saved : PromptAnswer::Cancelled;
  }
  if (answer == AnswerNo) {
    app.locationSaved = 1;
    return PromptAnswer::Discarded;
  }
  return PromptAnswer::Cancelled;
}

int SaveLocationCommand(ShellContext& ctx, bool saveAs) {
  AppState& app = ctx.app;
  ShellState& st = ctx.state;
  const int slot = EditedFileSlot(app, st);
  if (slot < 0) return 0;
  std::string path = st.slotLocationPath[static_cast<size_t>(slot)];
  if (saveAs || !FileExists(path)) {
    if (!ctx.host.AskPath(FileDialog::SaveLocation, path, st.saveFilter) || path.empty())
      return 0;
  }
  app.files[static_cast<size_t>(slot)].minDistance = ParseMinDistance(ctx.host.MinDistanceText());
  if (WriteBinaryInfo(path, app, slot) != 1) {
    // The edits are not on disk: the prompt must keep guarding them.
    ShowMessage(SaveFailedText, SaveFailedCaption, MessageButtons::Ok, MessageIcon::Warning);
    return 0;
  }
  st.slotLocationPath[static_cast<size_t>(slot)] = path;
  SyncLocationPath(ctx);
  SetStatus(ctx, 0, path);
  app.locationSaved = 1;
  return 1;
}

int OpenLocationCommand(ShellContext& ctx) {
  AppState& app = ctx.app;
  ShellState& st = ctx.state;
  ShellHost& host = ctx.host;
  StopForLoad(ctx);

  if (app.openCount > MaxOpenFiles) {
    st.pathGiven = false;
    SyncLocationPath(ctx);
    RefusalFull();
    return 0;
  }
  const bool full = app.openCount == MaxOpenFiles;
  const int release = full ? EditedFileSlot(app, st) : -1;
  bool discarded = false;
  if (release >= 0) {
    const PromptAnswer answer = AskToSaveChanges(ctx);
    if (answer == PromptAnswer::Cancelled) {
      st.pathGiven = false;
      SyncLocationPath(ctx);
      return 0;
    }
    discarded = answer == PromptAnswer::Discarded;
  }
  auto fail = [&] {
    if (discarded) app.locationSaved = 0;
    SyncLocationPath(ctx);
    return 0;
  };

  std::string path;
  if (st.pathGiven) {
    st.pathGiven = false;
    path = app.locationPath;  // the dropped file
  } else {
    path = app.locationPath;
    if (!host.AskPath(FileDialog::OpenLocation, path, st.openLocationFilter)) return fail();
  }
  SyncLocationPath(ctx);
  if (path.empty()) return fail();

  if (app.multiMode == 1) SingleCommand(ctx);

  int target = -1;
  for (int s = 0; s < MaxOpenFiles && target < 0; ++s)
    if (app.files[static_cast<size_t>(s)].occupied != 1 || s == release) target = s;
  if (target < 0) {
    RefusalFull();
    return fail();
  }
  if (release >= 0 && !ConfirmRemoveClips(ctx, release)) return fail();

  host.ResetOutputDevice();
  const AudioReloader reload = [&st](AudioFile& file, ViewState& view) {
    return ReloadAudio(file, view, st.load);
  };
  if (ReadBinaryInfo(path, app, target, BinaryTarget::WholeSlot, reload) != 1) {
    audio::ReleaseLoadBuffer(st.load.buffer);
    return fail();
  }

  if (release >= 0) {
    if (release != target) {
      ReleaseFileSlot(ctx, release);
    } else {
      DeleteFileRow(ctx, RowOfSlot(app, st, release));
      if (app.openCount > 0) --app.openCount;
    }
  }
  if (app.openCount < MaxOpenFiles) ++app.openCount;
  AudioFile& file = app.files[static_cast<size_t>(target)];
  file.occupied = 1;
  ClearHistory(file.history);
  ResetSlotSelection(app, target);
  // Opening empties the path, so a following Save asks for a name.
  st.slotLocationPath[static_cast<size_t>(target)].clear();
  MakeCurrentSlot(ctx, target);
  host.SetMinDistanceText(FormatMinDistance(file.minDistance));
  st.audioPath.clear();
  SetStatus(ctx, 0, app.locationPath);
  AppendFileRow(ctx, target);

  host.ClearExportTail();
  host.SetOutputHeaders();
  app.multiMode = 0;
  host.ApplyModeSwitch(Mode::Single);
  const ViewState& view = app.views[static_cast<size_t>(target)];
  host.SetWaveScroll(0, std::max(0, view.totalFrames - view.visibleFrames));
  host.EnableFileViews(true);
  host.EnableTransport(true);
  app.historyState = 0;
  SetMenu(ctx, MenuFileOpen, MenuNone, 0);
  host.ClearWaveformUndo();
  SetUndoMenuState(st.menu, 0);
  host.ApplyMenu(st.menu);
  st.interfaceState = InterfaceFileOpen;
  host.Invalidate(true);
  host.ResetOutputDevice();
  audio::ReleaseLoadBuffer(st.load.buffer);
  return 1;
}

int ImportLocationCommand(ShellContext& ctx) {
  AppState& app = ctx.app;
  ShellState& st = ctx.state;
  const int slot = CurrentFileSlot(app);
  if (slot < 0) return 0;
  StopForLoad(ctx);
  if (AskToSaveChanges(ctx) == PromptAnswer::Cancelled) return 0;

  std::string path = st.importPath;
  if (!ctx.host.AskPath(FileDialog::ImportLocation, path, st.openLocationFilter) || path.empty())
    return 0;
  st.importPath = path;

  // The former curves stay until a file has actually been read (the readers replace them only
  // then), so a file that cannot be read never leaves the slot without curves.
  if (path.find(".txt") != std::string::npos || path.find(".btp") != std::string::npos) {
    bool opened = false;
    ReadLocationText(path, app, slot, TextMode::Import, &opened);
    if (!opened) {
      ShowMessage(ImportOpenFailedText, FileOpenErrorCaption, MessageButtons::Ok,
                  MessageIcon::Warning);
      return 0;
    }
  } else {
    if (ReadBinaryInfo(path, app, slot, BinaryTarget::CurvesOnly) != 1) return 0;
    AudioFile& file = app.files[static_cast<size_t>(slot)];
    ctx.host.SetMinDistanceText(FormatMinDistance(file.minDistance));
    FitLocationToLength(app.views[static_cast<size_t>(slot)], file.location.points,
                        file.location.blocks, slot);
    ClearHistory(file.history);
  }
  app.selectedPoint[static_cast<size_t>(slot)] = 0;
  AfterCurvesRead(ctx);
  return 1;
}

int BuildTemplateList(ShellState& state, const std::string& folder) {
  namespace fs = std::filesystem;
  state.templates.clear();
  std::vector<fs::path> found;
  std::error_code ec;
  const fs::path dir(folder);
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".btp") found.push_back(it->path());
  }
  // Directory order differs between file systems; name order keeps the menu the same.
  std::sort(found.begin(), found.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  if (found.size() > static_cast<size_t>(MaxTemplates)) found.resize(MaxTemplates);
  for (const fs::path& p : found)
    state.templates.push_back({p.string(), p.stem().string()});
  return static_cast<int>(state.templates.size());
}

std::vector<TemplateMenuItem> TemplateMenuItems(const ShellState& state) {
  std::vector<TemplateMenuItem> items;
  const int n = std::min<int>(static_cast<int>(state.templates.size()), MaxTemplates);
  for (int k = n - 1; k >= 0; --k)
    items.push_back({cmd::FirstTemplate + k, state.templates[static_cast<size_t>(k)].caption});
  return items;
}

int ApplyTemplateCommand(ShellContext& ctx, int command) {
  const int k = command - cmd::FirstTemplate;
  if (k < 0 || k >= static_cast<int>(ctx.state.templates.size())) return 0;
  const int slot = CurrentFileSlot(ctx.app);
  if (slot < 0) return 0;
  bool opened = false;
  ReadLocationText(ctx.state.templates[static_cast<size_t>(k)].path, ctx.app, slot,
                   TextMode::Template, &opened);
  if (!opened) return 0;  // a template that has gone: nothing happens
  ctx.app.locationSaved = 0;
  ctx.app.selectedPoint[static_cast<size_t>(slot)] = 0;
  UpdateHistoryState(ctx.app);
  SetMenu(ctx, MenuNone, MenuNone, ctx.app.historyState);
  ctx.host.Invalidate(false);
  return 1;
}

}  // namespace vesk::shell
