// The range of the minimum attenuation distance, one check for every way a value comes in:
// the main window's box, a binaural info file, vesk-render's --min-distance.
#pragma once

#include <cmath>

#include "base/text.h"

namespace vesk {

constexpr double DefaultMinDistance = 1.0;  // metres
constexpr double MaxMinDistance = 1000.0;   // metres

// Above 0 and at most 1000 m. Zero, negative, infinite or NaN distances switch the distance
// attenuation off or make it meaningless.
inline bool MinDistanceInRange(double metres) {
  return std::isfinite(metres) && metres > 0 && metres <= MaxMinDistance;
}

// Why a value is refused, for messages.
inline constexpr base::CatalogText MinDistanceRangeText{
    base::TrNoop("a number above 0 and at most 1000 (metres)")};

}  // namespace vesk
