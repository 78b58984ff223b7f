// An HRTF set for the host's sampling rate: a SOFA file converted at that rate (as the export
// converts it at 44.1 kHz), or a .bir set (44.1 kHz) with its responses resampled to that rate
// with libsoxr; then the diffused versions built from those. Either way a response keeps its
// length in time and its level. The only place the plugin talks to libsoxr.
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

// Loads path (".sofa" converted at rate, anything else read as a binary set and resampled) for
// rate and builds the diffused versions. At 44.1 kHz the set is the one vesk-render loads. On
// failure error says why and set is left as it was.
bool LoadHrtfSetForRate(const std::filesystem::path& path, double rate, engine::HrtfSet& set,
                        std::string& error);

}  // namespace vesk::plugin
