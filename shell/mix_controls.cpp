#include "shell/mix_controls.h"

#include <algorithm>

namespace vesk::shell {

double StepSetting(double value, int delta, double limit) {
  return std::clamp(value - delta, -limit, limit);
}

bool ToggleSpatial(AppState& app) {
  int32_t& on = app.spatial[SingleModeSettings];
  on = on ? 0 : 1;
  return on != 0;
}

void ClearSolosAndMutes(AppState& app) {
  for (Track& track : app.multitrack.tracks) {
    track.solo = 2;
    track.audible = 1;
  }
}

int ResetSetting(AppState& app, bool volume) {
  const int entry = std::clamp(app.currentTrack, 0, SettingsCount - 1);
  (volume ? app.volume : app.pan)[static_cast<size_t>(entry)] = 0;
  return 0;
}

}  // namespace vesk::shell
