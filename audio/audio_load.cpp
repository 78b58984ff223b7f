#include "audio/audio_load.h"

#include <filesystem>

#include "audio/mp3_import.h"
#include "location/message.h"

namespace vesk::audio {

std::string FileExtension(const std::string& path) {
  return std::filesystem::path(path).extension().string();
}

std::string FileStem(const std::string& path) {
  return std::filesystem::path(path).stem().string();
}

bool IsMp3Path(const std::string& path) { return FileExtension(path) == ".mp3"; }

void SetFilePath(AudioFile& file, const std::string& path) {
  file.path = path;
  file.pathBytes = OpenedPathBytes;
  file.name = FileStem(path);
}

int LoadAudioFile(AppState& app, int slot, const std::string& path, LoadState& state,
                  LoadMode mode) {
  if (slot < 0 || slot >= FileSlotCount) return LoadFailed;
  AudioFile& file = app.files[static_cast<size_t>(slot)];
  ViewState& view = app.views[static_cast<size_t>(slot)];

  WaveFormat format = state.format;
  int32_t count = 0;
  if (mode != LoadMode::Replace && IsMp3Path(path)) {
    count = ImportMp3(path, format, state.buffer);
  } else if (mode == LoadMode::Reopen) {
    count = ReadWavFile(path, format, state.buffer, file.bytes);
  } else {
    // A file chosen to be opened that is not there is an error, not silence.
    bool cannotOpen = false;
    count = ReadWavFile(path, format, state.buffer, 0, &cannotOpen);
    if (cannotOpen) ShowMessage(Mp3OpenFailedText, "", MessageButtons::Ok, MessageIcon::Warning);
  }
  if (count <= 0) {
    ReleaseLoadBuffer(state.buffer);
    return LoadFailed;
  }

  const StoreMode storeMode = mode == LoadMode::Open      ? StoreMode::Open
                              : mode == LoadMode::Replace ? StoreMode::Replace
                                                          : StoreMode::Reopen;
  if (!StoreSamples(file, view, state.buffer, format, count, storeMode)) {
    // Only a reopened mono project can claim more than the loaded audio fits.
    ReleaseLoadBuffer(state.buffer);
    ShowMessage(AudioTooLargeText, WavErrorCaption);
    return LoadFailed;
  }
  state.format = format;
  SetFilePath(file, path);

  LocationInfo& location = file.location;
  if (mode == LoadMode::Open) {
    CreateDefaultLocation(view, location.points, location.blocks, slot);
    file.minDistance = 1.0;
  } else if (mode == LoadMode::Replace) {
    // A slot without curves gets the defaults; otherwise the curves follow the new length.
    if (location.points.count[0] < 2 || location.points.times[0].empty())
      CreateDefaultLocation(view, location.points, location.blocks, slot);
    else
      FitLocationToLength(view, location.points, location.blocks, slot);
  }
  return LoadOk;
}

int LoadAudioFile(AppState& app, int slot, const std::string& path, LoadMode mode) {
  LoadState state;
  return LoadAudioFile(app, slot, path, state, mode);
}

}  // namespace vesk::audio
