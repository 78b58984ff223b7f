// The procedures of the main window's small controls, by job: the views' scroll bars and zoom
// (view_scroll.h), the volume, pan, "3D" and "All" controls (mix_controls.h), the curve
// commands and point jumps (curve_commands.h), the menus as playback starts and ends
// (transport_states.h) and the ends of mouse gestures (gesture_endings.h). Include the one
// needed; this header gathers them for code not yet moved to them.
#pragma once

#include "shell/curve_commands.h"
#include "shell/gesture_endings.h"
#include "shell/mix_controls.h"
#include "shell/transport_states.h"
#include "shell/view_scroll.h"
