// The filter bank the editor loads at start-up: for every cutoff a low-pass kernel and its
// complementary high-pass kernel, windowed-sinc designs of 128 taps in 16-bit sample scale.
#pragma once

#include "engine/filter_set.h"

namespace vesk::tools {

constexpr int FilterTaps = 128;
constexpr int FilterRate = 44100;
// Cutoffs in Hz: 100, 200, ... 20,000.
constexpr int FirstCutoffHz = 100;
constexpr int CutoffStepHz = 100;
constexpr int CutoffCount = 200;

// Fills kernel (FilterTaps values) with a Blackman-windowed sinc low-pass of unit gain at DC,
// times scale. The filter is symmetric about tap 63 over taps 0..126; tap 127 is zero, so the
// high-pass twin (a unit impulse at tap 63 minus the low-pass) is linear-phase too.
void DesignLowpass(int cutoffHz, double scale, double* kernel);
void DesignHighpass(int cutoffHz, double scale, double* kernel);

// The whole bank, taps already multiplied by 32767 as the binary set holds them.
void BuildFilterBank(engine::FilterSet& set);

}  // namespace vesk::tools
