#include "shell/location_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "audio/convert_load.h"
#include "audio/mp3_import.h"
#include "audio/wav_reader.h"
#include "base/text.h"
#include "location/binary_info.h"
#include "location/clip_edit.h"
#include "location/history.h"
#include "location/location_files.h"
#include "location/message.h"
#include "shell/file_slots.h"
#include "shell/playback.h"
#include "shell/shell_commands.h"

namespace vesk::shell {

namespace {

constexpr base::CatalogText ImportOpenFailedText{base::TrNoop("Opening the file failed.")};

void RefusalFull() {
  ShowMessage(SlotsFullText, ProgramName, MessageButtons::Ok, MessageIcon::Warning);
}

// AppState::locationPath follows the file the shell would save.
void SyncLocationPath(ShellContext& ctx) {
  const int slot = EditedFileSlot(ctx.app, ctx.state);
  ctx.app.locationPath =
      slot >= 0 ? ctx.state.slotLocationPath[static_cast<size_t>(slot)] : std::string();
}

// Whether path opens as a regular file (O_NONBLOCK: a FIFO must not hang the open).
bool CanOpenAsFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

void AfterCurvesRead(ShellContext& ctx) {
  StartFreshHistory(ctx, MenuFileOpen, InterfaceFileOpen);
  ctx.host.Invalidate(true);
}

}  // namespace

std::string FormatMinDistance(double metres) {
  char text[64];
  std::snprintf(text, sizeof text, "%2.1f", metres);
  return text;
}

void ShowMinDistance(ShellContext& ctx, double metres) {
  UseMinDistance(ctx.state.settings, FormatMinDistance(metres));
  ctx.state.settings.minDistanceTyped = ctx.state.settings.minDistanceText;
  ctx.state.settings.minDistanceCommitted = ctx.state.settings.minDistanceText;
  ctx.host.SetMinDistanceText(ctx.state.settings.minDistanceText);
}

std::string MissingAudioText(const std::string& path, int32_t frames) {
  const int seconds = frames / SampleRate;
  char length[32];
  std::snprintf(length, sizeof length, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return base::Fill(base::Tr("The audio file is missing or cannot be opened.\n{1}\nThe location info "
                            "is kept over silence of its saved length ({2}). Saving keeps the "
                            "audio file's path as it was."),
                    {path, length});
}

int ReloadAudio(AudioFile& file, ViewState& view, audio::LoadState& load, bool* missing) {
  if (missing) *missing = false;
  if (!CanOpenAsFile(file.path)) {
    // Silence of the stored length, built in the slot's arrays at once: a zero-filled load
    // buffer of the same length beside them would double the peak for nothing. The stored
    // length is already the stereo one, so the source's channel count does not scale it.
    const int64_t total = audio::SlotBytesFor(file.bytes, 2);
    if (file.bytes < 0 || total > audio::MaxSlotBytes) {
      ShowMessage(audio::AudioTooLargeText, audio::WavErrorCaption);
      return 0;
    }
    const auto frames = static_cast<size_t>(total / BytesPerFrame);
    std::vector<int16_t>(frames, 0).swap(file.left);
    std::vector<int16_t>(frames, 0).swap(file.right);
    file.bytes = static_cast<int32_t>(total);
    file.frames = static_cast<int32_t>(frames);
    file.occupied = 1;
    audio::ShowNewFile(view, file.bytes);
    if (missing) *missing = true;
    return 1;
  }
  WaveFormat format = load.format;
  int32_t count = 0;
  load.note.clear();
  // A file converted when it was opened is converted again the same way, to the same samples.
  if (audio::IsMp3Path(file.path)) {
    count = audio::ImportMp3(file.path, format, load.buffer);
    if (count > 0 && format.samplesPerSec != SampleRate) {
      const int done = audio::LoadConvertedPcm(file, view, load.buffer.data,
                                               static_cast<int>(format.samplesPerSec),
                                               format.channels, audio::ConvertStore::Reopen,
                                               file.path, &load.note);
      audio::ReleaseLoadBuffer(load.buffer);
      return done;
    }
  } else if (const audio::Reader reader = audio::ChooseReaderForFile(file.path);
             reader == audio::Reader::Convert) {
    return audio::LoadConvertedFile(file, view, file.path, audio::ConvertStore::Reopen,
                                    &load.note);
  } else if (reader == audio::Reader::M4a) {
    ShowMessage(audio::M4aRefusedText, audio::WavErrorCaption);
    return 0;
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
  file.sourceFormat.clear();
  return 1;
}

void SyncSavedFlag(ShellContext& ctx) {
  AppState& app = ctx.app;
  ShellState& st = ctx.state;
  const int slot = EditedFileSlot(app, st);
  if (slot == st.flagSlot) return;
  if (st.flagSlot >= 0 && st.flagSlot < FileSlotCount &&
      app.files[static_cast<size_t>(st.flagSlot)].occupied == 1)
    st.unsavedSlot[static_cast<size_t>(st.flagSlot)] = app.locationSaved == 0 ? 1 : 0;
  app.locationSaved =
      slot >= 0 && slot < FileSlotCount && st.unsavedSlot[static_cast<size_t>(slot)] ? 0 : 1;
  st.flagSlot = slot;
}

void ForgetSavedFlag(ShellContext& ctx, int slot) {
  ShellState& st = ctx.state;
  if (slot < 0 || slot >= FileSlotCount) return;
  st.unsavedSlot[static_cast<size_t>(slot)] = 0;
  // The flag in AppState spoke for the released curves; the next file edited brings its own.
  if (st.flagSlot == slot) st.flagSlot = -1;
}

bool AskToSaveEveryFile(ShellContext& ctx) {
  AppState& app = ctx.app;
  ShellState& st = ctx.state;
  SyncSavedFlag(ctx);
  if (AskToSaveChanges(ctx) == PromptAnswer::Cancelled) return false;
  for (int slot = 0; slot < FileSlotCount; ++slot) {
    if (app.files[static_cast<size_t>(slot)].occupied != 1 ||
        st.unsavedSlot[static_cast<size_t>(slot)] == 0 || slot == EditedFileSlot(app, st))
      continue;
    // Show the file the question is about.
    if (app.multiMode == 1) {
      st.savedSlot = slot;
    } else {
      MakeCurrentSlot(ctx, slot);
      SelectFileRow(ctx, RowOfSlot(app, st, slot));
      app.views[static_cast<size_t>(slot)].dirty = 1;
      // Undo and Redo follow the file shown, also when the quit is cancelled here.
      UpdateHistoryState(app);
      SetMenu(ctx, MenuNone, MenuNone, app.historyState);
    }
    SyncSavedFlag(ctx);
    ctx.host.Invalidate(false);
    if (AskToSaveChanges(ctx) == PromptAnswer::Cancelled) return false;
  }
  return true;
}

PromptAnswer AskToSaveChanges(ShellContext& ctx) {
  AppState& app = ctx.app;
  SyncSavedFlag(ctx);
  if (app.locationSaved != 0) return PromptAnswer::NotAsked;
  // Nothing open that could be saved: there is nothing to lose either.
  if (EditedFileSlot(app, ctx.state) < 0) {
    app.locationSaved = 1;
    return PromptAnswer::NotAsked;
  }
  bool saved = false;
  const int goOn =
      PromptUnsavedLocation(app, [&] { saved = SaveLocationCommand(ctx, false) == 1; });
  if (!goOn) return PromptAnswer::Cancelled;
  return saved ? PromptAnswer::Saved : PromptAnswer::Discarded;
}

int SaveLocationCommand(ShellContext& ctx, bool saveAs) {
  AppState& app = ctx.app;
  ShellState& st = ctx.state;
  const int slot = EditedFileSlot(app, st);
  if (slot < 0) return 0;
  // Ctrl+S may come while the box is still being typed in: what is saved is a valid value.
  CommitMinDistance(ctx);
  std::string path = st.slotLocationPath[static_cast<size_t>(slot)];
  if (saveAs || !FileExists(path)) {
    if (!AskFilePath(ctx, FileDialog::SaveLocation, path, st.saveFilter) || path.empty())
      return 0;
  }
  // In Multi mode the prompt saves the file Single mode shows, which is then not current.
  const int current = app.currentSlot;
  app.currentSlot = slot;
  base::WriteResult detail;
  const int written = SaveLocationInfo(app, path, ctx.state.settings.minDistanceText, &detail);
  app.currentSlot = current;
  if (written != 1) {
    // The edits are not on disk: the prompt must keep guarding them.
    std::string text = SaveFailedText.c_str();
    if (!detail.ok()) text += "\n" + detail.Reason();
    ShowMessage(text + "\n" + path, SaveFailedCaption, MessageButtons::Ok, MessageIcon::Warning);
    SyncLocationPath(ctx);
    return 0;
  }
  st.slotLocationPath[static_cast<size_t>(slot)] = path;
  SyncLocationPath(ctx);
  SetStatus(ctx, 0, path);
  return 1;
}

int OpenLocationCommand(ShellContext& ctx) {
  AppState& app = ctx.app;
  ShellState& st = ctx.state;
  Ports& host = ctx.host;
  // A drop leaves its path in locationPath; take it before the prompt's save rewrites that.
  const bool dropped = st.pathGiven;
  st.pathGiven = false;
  std::string path = dropped ? app.locationPath : std::string();
  SyncLocationPath(ctx);

  if (app.openCount > MaxOpenFiles) {
    RefusalFull();
    return 0;
  }
  StopForLoad(ctx);
  const bool full = app.openCount == MaxOpenFiles;
  const int release = full ? EditedFileSlot(app, st) : -1;
  bool discarded = false;
  if (release >= 0) {
    const PromptAnswer answer = AskToSaveChanges(ctx);
    if (answer == PromptAnswer::Cancelled) return 0;
    discarded = answer == PromptAnswer::Discarded;
  }
  auto fail = [&] {
    if (discarded) app.locationSaved = 0;
    SyncLocationPath(ctx);
    return 0;
  };

  if (!dropped) {
    path = app.locationPath;
    if (!AskFilePath(ctx, FileDialog::OpenLocation, path, st.openLocationFilter)) return fail();
  }
  if (path.empty()) return fail();

  if (app.multiMode == 1) SingleCommand(ctx);

  const int target = TargetSlot(app, release);
  if (target < 0) {
    RefusalFull();
    return fail();
  }
  bool removeClips = false;
  if (!AskRemoveClips(ctx, release, &removeClips)) return fail();

  host.ResetOutputDevice();
  bool audioMissing = false;
  const AudioReloader reload = [&st, &audioMissing](AudioFile& file, ViewState& view) {
    return ReloadAudio(file, view, st.load, &audioMissing);
  };
  if (ReadBinaryInfo(path, app, target, BinaryTarget::WholeSlot, reload) != 1) {
    audio::ReleaseLoadBuffer(st.load.buffer);
    return fail();
  }

  ReleaseForLoad(ctx, release, target, removeClips);
  if (app.openCount < MaxOpenFiles) ++app.openCount;
  AudioFile& file = app.files[static_cast<size_t>(target)];
  file.occupied = 1;
  ClearHistory(file.history);
  ResetSlotSelection(app, target);
  // The file opened is the one a following Save writes (and Save as offers).
  st.slotLocationPath[static_cast<size_t>(target)] = path;
  MakeCurrentSlot(ctx, target);
  ShowMinDistance(ctx, file.minDistance);
  st.audioPath.clear();
  SetStatus(ctx, 0, app.locationPath);
  AppendFileRow(ctx, target);

  host.ClearExportTail();
  app.multiMode = 0;
  host.ApplyModeSwitch(Mode::Single);
  const ViewState& view = app.views[static_cast<size_t>(target)];
  host.SetWaveScroll(0, std::max(0, view.totalFrames - view.visibleFrames));
  host.EnableFileViews(true);
  host.EnableTransport(true);
  AfterCurvesRead(ctx);
  host.ResetOutputDevice();
  audio::ReleaseLoadBuffer(st.load.buffer);
  // Said once the file is in place, so the window behind the note shows what it speaks of.
  if (audioMissing)
    ShowMessage(MissingAudioText(file.path, file.frames), LocationNoteCaption, MessageButtons::Ok,
                MessageIcon::Warning);
  return 1;
}

int ImportLocationCommand(ShellContext& ctx) {
  AppState& app = ctx.app;
  ShellState& st = ctx.state;
  const int slot = CurrentFileSlot(app);
  if (slot < 0) return 0;
  StopForLoad(ctx);
  const PromptAnswer answer = AskToSaveChanges(ctx);
  if (answer == PromptAnswer::Cancelled) return 0;
  // An import that goes no further leaves the curves as they were, and unsaved if they were.
  auto abort = [&] {
    if (answer == PromptAnswer::Discarded) app.locationSaved = 0;
    return 0;
  };

  std::string path = st.importPath;
  if (!AskFilePath(ctx, FileDialog::ImportLocation, path, st.openLocationFilter) || path.empty())
    return abort();
  st.importPath = path;

  // The former curves stay until a file has actually been read (the readers replace them only
  // then), so a file that cannot be read never leaves the slot without curves.
  const bool text =
      path.find(".txt") != std::string::npos || path.find(".btp") != std::string::npos;
  if (text && !std::ifstream(std::filesystem::path(path)).is_open()) {
    ShowMessage(ImportOpenFailedText, FileOpenErrorCaption, MessageButtons::Ok,
                MessageIcon::Warning);
    return abort();
  }
  const int result = ImportLocationInfo(app, path);
  if (!text) {
    if (result != 1) return abort();  // the reader has told the user
    ShowMinDistance(ctx, app.files[static_cast<size_t>(slot)].minDistance);
  } else if (result < 0) {
    return abort();  // a faulty text file: the reader has told the user
  }
  app.selectedPoint[static_cast<size_t>(slot)] = 0;
  AfterCurvesRead(ctx);
  return 1;
}

int ApplyTemplateCommand(ShellContext& ctx, int command) {
  const int k = command - cmd::FirstTemplate;
  if (k < 0 || k >= static_cast<int>(ctx.state.templates.size())) return 0;
  const int slot = CurrentFileSlot(ctx.app);
  if (slot < 0) return 0;
  ApplyTemplate(ctx.app, ctx.state.templates, command);
  ctx.app.selectedPoint[static_cast<size_t>(slot)] = 0;
  UpdateHistoryState(ctx.app);
  SetMenu(ctx, MenuNone, MenuNone, ctx.app.historyState);
  ctx.host.Invalidate(false);
  return 1;
}

}  // namespace vesk::shell
