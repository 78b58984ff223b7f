// What the rendering controls hold: each control writes its value here when it changes, and
// playback, export and mixdown read it from here, never from a widget. GUI thread only.
#pragma once

#include <string>
#include <string_view>

#include "engine/renderer.h"
#include "shell/layout.h"

namespace vesk::shell {

struct RenderSettings {
  // The minimum-distance box's last valid text (a number above 0, at most 1000): what playback,
  // export and saving use. The box may hold something else while it is being typed in.
  std::string minDistanceText = "1.0";
  // minDistanceText in metres, written with it: a refill reads the number, never the text.
  double minDistance = 1.0;
  std::string minDistanceTyped = "1.0";      // what the box holds
  std::string minDistanceCommitted = "1.0";  // its text when its editing last ended
  int diffusionIndex = DiffusionInitial;
  int separationIndex = SeparationInitial;

  engine::EngineSettings Engine() const {
    engine::EngineSettings s;
    s.diffusionIndex = diffusionIndex;
    s.separationIndex = separationIndex;
    return s;
  }
};

// The minimum-attenuation-distance box's text in metres: at most 29 characters read, leading
// blanks skipped, the longest decimal number at the start (0 when there is none or it is not
// finite), whatever the process's locale.
double MinDistanceFromText(std::string_view text);

// Puts text in use as the minimum distance (minDistanceText and its number).
inline void UseMinDistance(RenderSettings& s, const std::string& text) {
  s.minDistanceText = text;
  s.minDistance = MinDistanceFromText(text);
}

}  // namespace vesk::shell
