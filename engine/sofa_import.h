// SOFA file -> HRTF set in one call: what `vesk-hrtf convert`, `vesk-render --hrtf FILE.sofa`
// and the editor's import all run, so the three give the same taps for the same file.
#pragma once

#include <filesystem>
#include <string>

#include "engine/hrtf_grid.h"
#include "engine/hrtf_set.h"

namespace vesk::engine {

struct SofaOptions {
  int taps = DefaultTaps;   // 1..512
  double gainDb = 0;        // -120..120
  bool forceKemar = false;  // sample onto the KEMAR grid even when the file's rows fit
  double rate = ResponseRate;  // Hz the responses are resampled to (a plugin host's rate)
};

struct SofaConversion {
  bool ok = false;
  std::string error;  // why the file was refused (ok false)
  bool tooLarge = false;  // refused for a grid beyond the set's limits (forceKemar takes it)
  std::string note;   // a remark on a converted file: the KEMAR-grid fallback and its reason
};

// Reads path (resampled to options.rate, 44.1 kHz unless told; delays applied), forms rows of
// equal elevation or samples the KEMAR grid when the measurements do not form rows, and fills
// set (version 0 only, no diffused versions). A grid too large for a set is refused unless forceKemar is given. On
// failure set may hold part of the conversion: convert into a scratch set.
SofaConversion ConvertSofaFile(const std::filesystem::path& path, const SofaOptions& options,
                               HrtfSet& set);

// True for a name ending in ".sofa" (any case).
bool IsSofaPath(const std::filesystem::path& path);

// A set from a file as the tools and the editor take one: a ".sofa" file converted in memory
// with the default options, anything else read as a binary set. The diffused versions are
// built unless told not to. On failure error says why and set is left empty.
bool LoadHrtfSetFile(const std::filesystem::path& path, HrtfSet& set, std::string& error,
                     bool buildDiffused = true);

}  // namespace vesk::engine
