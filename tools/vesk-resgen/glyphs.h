// The drawings: the transport strips (nine 32 x 32 cells in the order Bgn, Rew, Play, Pause,
// Stop, Fwd, End, Rep, REC) in three states, and the program icon.
#pragma once

#include "png.h"

namespace vesk::resgen {

constexpr int CellSize = 32;
constexpr int CellCount = 9;

// state 0 disabled (flat, grey glyphs), 1 enabled (raised, dark glyphs), 2 active (sunken,
// dark face with lit glyphs).
Image DrawTransportStrip(int state);

Image DrawIcon(int size);

}  // namespace vesk::resgen
