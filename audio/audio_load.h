// Loading an audio file into a slot in one call: choose the reader by the file name, read,
// store the samples, set path and name, and give the slot its curves. The shell's open and
// replace commands, the project loader and vesk-render use it instead of repeating the steps.
//
// Threads: GUI thread (the readers may show a message).
#pragma once

#include <string>

#include "audio/wav_reader.h"
#include "location/model.h"

namespace vesk::audio {

// Results of LoadAudioFile.
constexpr int LoadOk = 1;
constexpr int LoadFailed = 0;  // a message was shown, except for an MP3 file whose first
                               // bytes are no frame header (rejected silently)

// The extension of the file name in `path` ("" when there is none; ".mp3" for "a/b.mp3").
std::string FileExtension(const std::string& path);
// The file name without folder and extension ("b" for "a/b.mp3").
std::string FileStem(const std::string& path);
// The MP3 importer reads a file exactly when its extension is ".mp3" (lower case; ".MP3"
// goes to the WAV reader).
bool IsMp3Path(const std::string& path);

// Sets path (UTF-8), pathBytes 520 and name.
void SetFilePath(AudioFile& file, const std::string& path);

enum class LoadMode {
  // "Open audio file": MP3 or WAV by extension; default curves, minDistance 1.0. A file that
  // cannot be opened is reported with Mp3OpenFailedText.
  Open,
  // "Replace wav audio": always the WAV reader; `format` stored as stereo; the existing curves
  // are joined to the new length (FitLocationToLength); cursor 0.
  Replace,
  // A project's audio loaded again: MP3 or WAV by extension; channels, sampleRate,
  // bitsPerSample and format stay as the caller set them from the project; a missing file
  // loads as silence of the slot's current `bytes`; curves are left to the caller.
  Reopen,
};

// The shell's load state: the load format persists between loads (a missing file in Reopen
// mode keeps the format of the previous load) and the buffer is reused.
struct LoadState {
  WaveFormat format = InitialLoadFormat();
  LoadBuffer buffer;
  // What the last load converted, for the status bar ("converted from 48 kHz 24-bit"), or "".
  std::string note;
};

// Loads `path` into app.files[slot] and app.views[slot] (slot 0..8) and sets occupied. A WAV
// file of 44.1 kHz 16-bit PCM goes to the WAV reader, an MP3 file (by name) to the MP3
// importer; anything else, and an MP3 of another rate, is converted (audio/convert_load.h). On
// LoadFailed the slot is untouched (the caller may release its arrays, as the open command
// does). openCount, the file list and the output device are the caller's.
int LoadAudioFile(AppState& app, int slot, const std::string& path, LoadState& state,
                  LoadMode mode = LoadMode::Open);
// The same with a fresh LoadState.
int LoadAudioFile(AppState& app, int slot, const std::string& path,
                  LoadMode mode = LoadMode::Open);

}  // namespace vesk::audio
