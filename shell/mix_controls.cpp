/*
 * Each command here changes the mix settings in the model first, then has the host bring the
 * slider, 3D display or views into line with the stored values.
 */
#include "shell/mix_controls.h"

#include <algorithm>

#include "shell/commands.h"

namespace vesk::shell {

double StepSetting(double value, int delta, double limit) {
  // Delta is subtracted, so a negative one raises the value: 195 with delta -10 gives 205, held to
  // 200 for volume.
  return std::clamp(value - delta, -limit, limit);
}

bool ToggleSpatial(AppState& app) {
  int32_t& on = app.spatial[SingleModeSettings];
  // Must be exactly 1 when on, since playback compares the switch with 1.
  on = on ? 0 : 1;
  return on != 0;
}

void ClearSolosAndMutes(AppState& app) {
  for (Track& track : app.multitrack.tracks) {
    // Playback skips a track when either field is 0, so these values hold none back.
    track.solo = 2;
    track.audible = 1;
  }
}

int ResetSetting(AppState& app, bool volume) {
  const int entry = std::clamp(app.currentTrack, 0, SettingsCount - 1);
  (volume ? app.volume : app.pan)[static_cast<size_t>(entry)] = 0;
  return 0;
}

void StepMixCommand(ShellContext& ctx, bool volume, int delta) {
  AppState& app = ctx.app;
  double& value = (volume ? app.volume : app.pan)[app.currentTrack];
  value = StepSetting(value, delta, volume ? VolumeLimit : PanLimit);
  // The cast drops any fraction for the slider only; the model keeps it.
  ctx.host.SetSlider(volume, static_cast<int>(value));
  ctx.host.Invalidate(false);
}

bool MixControlCommand(ShellContext& ctx, int command) {
  switch (command) {
    case cmd::Spatial3D:
      ctx.host.Show3D(ToggleSpatial(ctx.app));
      ctx.host.FocusMainWindow();
      return true;
    case cmd::VolumeReset:
    case cmd::PanReset: {
      const bool volume = command == cmd::VolumeReset;
      ctx.host.SetSlider(volume, ResetSetting(ctx.app, volume));
      ctx.host.FocusMainWindow();
      ctx.host.Invalidate(false);
      return true;
    }
    case cmd::ClearSolos:
      ClearSolosAndMutes(ctx.app);
      ctx.host.FocusMainWindow();
      ctx.host.Invalidate(false);
      return true;
    default:
      return false;
  }
}

}  // namespace vesk::shell
