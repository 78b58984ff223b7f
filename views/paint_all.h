// The main window's views painted in their fixed order, for the paint handler.
//
// Single mode, with the current slot's view: both rulers, the waveform, the location graph;
// then every slot's dirty flag is cleared; the value axis; the file information and location
// values when a file is open; the L/R strip; the time display; the volume/pan read-out of the
// Single-mode settings; the level gauge.
// Multi mode, with the timeline's view (slot 9): both rulers, the multitrack; then slot 9's
// dirty flag is cleared; the track heads; the time display; the read-out of currentTrack; the
// level gauge. The transport bar is the shell's own.
// GUI thread only.
#pragma once

#include <cstdint>

#include "location/model.h"
#include "views/canvas.h"
#include "views/geometry.h"
#include "views/view_caches.h"

namespace vesk::views {

// What the views show that the model does not hold: playback's and recording's values.
struct PaintInputs {
  int timeDisplayMode = 0;  // 0 normal, 1 recording while stopped, 2 recording while playing
  double peakLeft = 0, peakRight = 0;  // of output buffer GaugeBuffer(last returned index)
  int64_t recordingFrames = 0;  // the running recording's length: mode 1 shows it
  bool clipLeft = false, clipRight = false;  // the gauge's clip marks
};

// The output buffer whose peaks the gauge shows: three behind the one just returned, which is
// about what is being heard.
inline int GaugeBuffer(int lastReturnedBuffer) { return (lastReturnedBuffer + 3) % 10; }

// Paints every view into its rectangle of rects (surface coordinates) and clears the dirty
// flags as described above; the only change it makes to app.
void PaintAll(Canvas& canvas, const ViewRects& rects, AppState& app, ViewCaches& caches,
              const PaintInputs& inputs);

}  // namespace vesk::views
