// An HRTF set for the host's sampling rate: the set as the export loads it (a .bir set, or a
// SOFA file converted at 44.1 kHz), its responses resampled to the host's rate with libsoxr,
// then the diffused versions built from those. The only place the plugin talks to libsoxr.
//
// Not for the audio thread: it reads files and allocates (the plugin's worker, instantiate and
// state restore call it).
#pragma once

#include <filesystem>
#include <string>

#include "engine/hrtf_set.h"

namespace vesk::plugin {

// Resamples every version-0 response of set from 44.1 kHz to rate (a response of n taps
// becomes ceil(n * rate / 44100) taps, at most 512), scaled by 44100 / rate so that levels stay
// as they were. Clears the diffused versions. Returns false with error set when libsoxr fails
// or the result is not a valid set (set is then left as it was).
bool ResampleHrtfSet(engine::HrtfSet& set, double rate, std::string& error);

// Loads path (".sofa" converted, anything else read as a binary set) for rate and builds the
// diffused versions. On failure error says why and set is left as it was.
bool LoadHrtfSetForRate(const std::filesystem::path& path, double rate, engine::HrtfSet& set,
                        std::string& error);

}  // namespace vesk::plugin
