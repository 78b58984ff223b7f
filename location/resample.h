#pragma once

#include "location/model.h"

namespace vesk {

// Recomputes the block values of the two segments that meet at breakpoint i of curve param:
// linear interpolation in graph units, then the graph-to-parameter conversion. In the segment
// before i a block gets the value at the end of its block, in the segment after i the value at
// its start, so the result depends on which breakpoint was resampled last.
// A segment shorter than one block (1,024 frames) gives its blocks the later breakpoint's value.
void ResampleAround(int i, int param, const CurveSet& points, CurveSet& blocks);

// Resamples around every breakpoint from the first to the last.
void RebuildBlocks(int param, const CurveSet& points, CurveSet& blocks);

}  // namespace vesk
