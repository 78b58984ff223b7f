#include "location/conversion.h"

#include <algorithm>
#include <cmath>

#include "location/model.h"

namespace vesk {

int ClampGraph(int g) { return std::clamp(g, GraphMin, GraphMax); }

// The expressions are written so that C++ evaluates them exactly as the stored values were
// made: integer constants keep the arithmetic in float, constants with a decimal point promote
// to double. Do not "simplify" them.
double GraphToParam(int param, float g) {
  switch (param) {
    case Azimuth: {
      double a = std::floor((5000 - g) * 38 / 1000 + 0.5);
      return a < 0 ? a + 360 : a;
    }
    case Elevation: {
      double e = std::floor((5000 - g) * 18 / 1000 + 0.5);
      return e < -45 ? -45 : e;
    }
    case Distance: {
      if (g >= 8750) return 0.3;
      float exponent = (10000 - g) / 1250 - 1;
      float power = std::pow(2.0f, exponent);
      return 0.3 * power;
    }
    case Rate3D: {
      if (g <= 270) return 100;
      if (g <= 5000) return 100 - std::floor(g * 25 / 5000);
      if (g <= 7500) return 75 - std::floor((g - 5000) * 25 / 2500);
      if (g <= 8750) return 50 - std::floor((g - 7500) * 25 / 1250);
      if (g < 9750) return 25 - std::floor((g - 8750) * 25 / 1250);
      return 0;
    }
    default:
      return 0;
  }
}

int ParamToGraph(int param, float v) {
  float g = 0;
  switch (param) {
    case Azimuth:
      if (v > 180) v = v - 360;
      g = std::trunc(5000 - v * 1000 / 38);
      break;
    case Elevation:
      g = std::trunc(5000 - v * 1000 / 18);
      break;
    case Distance: {
      float ratio = v / 0.3;
      float lnRatio = std::log(static_cast<double>(ratio));
      float ln2 = std::log(2.0);
      g = std::trunc(10000 - (lnRatio / ln2 + 1) * 1250);
      break;
    }
    case Rate3D:
      if (v >= 75)
        g = std::trunc((100 - v) * 5000 / 25);
      else if (v >= 50)
        g = std::trunc((75 - v) * 2500 / 25 + 5000);
      else if (v >= 25)
        g = std::trunc((50 - v) * 1250 / 25 + 7500);
      else
        g = std::trunc((25 - v) * 1250 / 25 + 8750);
      break;
    default:
      return GraphMin;
  }
  // NaN or a huge value (a distance of 0 gives +inf) must not reach the int conversion.
  if (std::isnan(g)) return GraphMax;  // the log of a distance below 0
  if (g < GraphMin) return GraphMin;
  if (g > GraphMax) return GraphMax;
  return static_cast<int>(g);
}

int GraphFromMouse(int y, int height) {
  if (height <= 0) return GraphMin;
  return ClampGraph(static_cast<int>(static_cast<long long>(y) * 10000 / height));
}

}  // namespace vesk
