// Graph units (breakpoint values: 0 at the top of the graph, 10,000 at the bottom, stored within
// 270..9,750) and parameter units (degrees, metres, percent). Files store graph units and the
// renderer reads parameter units, so both directions are exact to the last unit: the float
// steps, floors and truncations below are part of the format.
#pragma once

namespace vesk {

constexpr int GraphMin = 270;
constexpr int GraphMax = 9750;

// Clamps a graph value to 270..9,750.
int ClampGraph(int g);

// Graph units to parameter value. g is taken in single precision.
double GraphToParam(int param, float g);

// Parameter value to graph units, clamped to 270..9,750. v is taken in single precision.
int ParamToGraph(int param, float v);

// A mouse position y in a graph of client height h: y * 10000 / h, clamped.
int GraphFromMouse(int y, int height);

}  // namespace vesk
