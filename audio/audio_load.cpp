/*
 * Brings one audio file into a slot through the WAV reader, the MP3 importer or the conversion,
 * whichever the name, the first bytes and the mode call for. The first two leave raw samples in
 * state.buffer for StoreSamples, while the conversion fills the slot itself. The routes that
 * succeed then meet to set the path and, outside Reopen, the curves, so these change only once the
 * samples are in place.
 */
#include "audio/audio_load.h"

#include <filesystem>

#include "audio/convert_load.h"
#include "audio/mp3_import.h"
#include "location/message.h"

namespace vesk::audio {

// Takes the part from the last dot of the file name: "a/b.tar.mp3" gives ".mp3", but a name that
// is just ".mp3" has no extension.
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

  // A working copy, written back to state.format only after StoreSamples succeeds, so a failed
  // load does not disturb the format kept for the next one.
  WaveFormat format = state.format;
  int32_t count = 0;
  state.note.clear();
  const ConvertStore convertMode = mode == LoadMode::Open      ? ConvertStore::Open
                                   : mode == LoadMode::Replace ? ConvertStore::Replace
                                                               : ConvertStore::Reopen;
  const bool mp3 = mode != LoadMode::Replace && IsMp3Path(path);
  const Reader reader = mp3 ? Reader::Wav : ChooseReaderForFile(path);
  if (reader == Reader::M4a) {
    ShowMessage(M4aRefusedText, WavErrorCaption, MessageButtons::Ok, MessageIcon::None);
    return LoadFailed;
  }
  if (reader == Reader::Convert) {
    if (!LoadConvertedFile(file, view, path, convertMode, &state.note)) return LoadFailed;
  } else if (mp3) {
    count = ImportMp3(path, format, state.buffer);
    // Decoded at the file's own rate: anything but 44.1 kHz is converted, not played as
    // 44.1 kHz frames.
    if (count > 0 && format.samplesPerSec != SampleRate) {
      const bool done = LoadConvertedPcm(file, view, state.buffer.data,
                                         static_cast<int>(format.samplesPerSec), format.channels,
                                         convertMode, path, &state.note) == 1;
      ReleaseLoadBuffer(state.buffer);
      if (!done) return LoadFailed;
      // A negative count marks samples the conversion has already put in the slot, so the storing
      // step below leaves them alone.
      count = -1;
    }
  } else if (mode == LoadMode::Reopen) {
    count = ReadWavFile(path, format, state.buffer, file.bytes);
  } else {
    // A file chosen to be opened that is not there is an error, not silence.
    bool cannotOpen = false;
    count = ReadWavFile(path, format, state.buffer, 0, &cannotOpen);
    if (cannotOpen) ShowMessage(Mp3OpenFailedText, "", MessageButtons::Ok, MessageIcon::Warning);
  }
  const StoreMode storeMode = mode == LoadMode::Open      ? StoreMode::Open
                              : mode == LoadMode::Replace ? StoreMode::Replace
                                                          : StoreMode::Reopen;
  // This test has to come before the one for zero: after Reader::Convert count is still 0, and a
  // finished conversion would be reported as failed.
  if (reader == Reader::Convert || count < 0) {
    // Stored by the conversion.
  } else if (count == 0) {
    ReleaseLoadBuffer(state.buffer);
    return LoadFailed;
  } else if (!StoreSamples(file, view, state.buffer, format, count, storeMode)) {
    // Only a reopened mono project can claim more than the loaded audio fits.
    ReleaseLoadBuffer(state.buffer);
    ShowMessage(AudioTooLargeText, WavErrorCaption);
    return LoadFailed;
  } else {
    state.format = format;
    // Samples stored as read have no source format, and the slot may still carry the text of a
    // converted file loaded earlier.
    file.sourceFormat.clear();
  }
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

// The state ends with the call, so its note is lost and the format of an earlier load has no
// effect.
int LoadAudioFile(AppState& app, int slot, const std::string& path, LoadMode mode) {
  LoadState state;
  return LoadAudioFile(app, slot, path, state, mode);
}

}  // namespace vesk::audio
