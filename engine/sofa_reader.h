// Reading head-related impulse responses from a SOFA file (AES69, convention
// SimpleFreeFieldHRIR). The only place that talks to libmysofa.
#pragma once

#include <string>
#include <vector>

#include "engine/hrtf_grid.h"

namespace vesk::engine {

struct SofaResponses {
  double fileRate = 0;                     // sampling rate as stored in the file
  std::vector<Measurement> measurements;   // editor convention (azimuth toward the left)
  std::vector<std::vector<float>> left;    // per measurement, at the rate asked, delays applied
  std::vector<std::vector<float>> right;
  std::vector<int> kemarNearest;           // nearest measurement of each KemarGrid() direction
};

// Reads path, its responses resampled to rate (Hz; the editor's sets are at 44.1 kHz). Returns
// false with a message in error when the file cannot be read, is not a SOFA file, or does not
// hold FIR responses of two ears.
bool ReadSofaFile(const std::string& path, SofaResponses& out, std::string& error,
                  double rate = ResponseRate);

}  // namespace vesk::engine
