// The volume and pan arrows and reset buttons, "3D" and "All": what each does to the model's
// settings, and the same as the window's commands (the control set and the views repainted
// through the host). GUI thread only; no state of its own.
#pragma once

#include "location/model.h"
#include "shell/shell_state.h"

namespace vesk::shell {

// The volume (limit 200) and pan (limit 100) arrows: value - delta within -limit .. limit.
double StepSetting(double value, int delta, double limit);
constexpr double VolumeLimit = 200;
constexpr double PanLimit = 100;

// "3D": toggles the Single-mode 3D switch and returns its new state.
bool ToggleSpatial(AppState& app);

// "All": no track soloed, every track audible.
void ClearSolosAndMutes(AppState& app);

// The reset buttons "0": the volume (or the pan) of the selected track, or of Single mode,
// back to 0. Returns the slider's new position.
int ResetSetting(AppState& app, bool volume);

// The volume (or pan) arrow of the current track: the setting steps by delta and its slider
// follows.
void StepMixCommand(ShellContext& ctx, bool volume, int delta);
// "3D", the reset buttons "0" and "All" (commands Spatial3D, VolumeReset, PanReset and
// ClearSolos); false for any other command.
bool MixControlCommand(ShellContext& ctx, int command);

}  // namespace vesk::shell
