// The painter of the Position window: the listener's head seen from above (rings at 1, 2, 5
// and 10 m) and from the side (elevation −45° to 85°), each source as a dot at its place (its
// size following the 3D rate), labelled with its track in Multi mode, and the path of the
// selection (or the whole file) drawn faintly. It draws what the scene and the layout say;
// where things go is location/head_geometry.h. GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "location/head_geometry.h"
#include "location/model.h"
#include "views/canvas.h"

namespace vesk::views {

struct SourcePlace {
  double azimuthDeg = 0;    // 0..360
  double elevationDeg = 0;
  double metres = 0.3;
  double rate3D = 100;      // percent
  friend bool operator==(const SourcePlace&, const SourcePlace&) = default;
};

struct PositionDot {
  SourcePlace place;
  Rgb colour{255, 255, 0};
  int track = 0;         // 1..6 in Multi mode (drawn as its label), 0 none
  bool current = false;  // the one the mouse and the keys steer (outlined)
  friend bool operator==(const PositionDot&, const PositionDot&) = default;
};

struct PositionScene {
  std::vector<PositionDot> dots;
  std::vector<SourcePlace> path;  // the current file's path, in time order
  std::string topCaption, sideCaption;
  bool steering = false;          // a drag is writing: the current dot is outlined in red
  friend bool operator==(const PositionScene&, const PositionScene&) = default;
};

// Colours the pixel checks of the tests look for.
constexpr Rgb PositionBackground{32, 32, 48};
constexpr Rgb PositionRing{110, 110, 140};
constexpr Rgb PositionHead{230, 190, 150};
constexpr Rgb PositionPath{80, 80, 120};
constexpr Rgb PositionDotColour{255, 255, 0};  // Single mode

// The dots' colours of tracks 0..5 in Multi mode (the tracks' outline colours).
Rgb TrackDotColour(int track);

// Paints the whole window (width x height, the canvas's surface) from the scene.
void PaintPosition(Canvas& canvas, const PositionScene& scene, const head::PositionLayout& layout);

}  // namespace vesk::views
