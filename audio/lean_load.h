// Loading a long WAV file without a second copy of it in memory: the header from the first
// megabyte, then the samples read piece by piece straight into the slot's arrays (the general
// reader holds the whole file image while it splits it, twice the file's size at the peak).
// vesk-render loads its input this way.
//
// Threads: GUI thread or a tool's main thread (the readers may show a message).
#pragma once

#include <string>

#include "audio/audio_load.h"
#include "location/model.h"

namespace vesk::audio {

// LoadAudioFile(app, slot, path, LoadMode::Open) with the same results and messages. An empty
// slot and a WAV file whose "fmt " and "data" chunks start within its first megabyte are read
// directly; anything else (MP3, a slot in use, a short file, a chunk further in) goes through
// LoadAudioFile.
// With `state`, the general loads use it (its load format and conversion note) as
// LoadAudioFile(app, slot, path, *state, LoadMode::Open) does.
int LoadAudioFileLean(AppState& app, int slot, const std::string& path,
                      LoadState* state = nullptr);

}  // namespace vesk::audio
