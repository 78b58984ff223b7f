/*
 * Paints the main window in one of two arrangements, chosen by app.multiMode: the current slot's
 * views or the timeline's. Each painter gets its own rectangle and the part of app it shows, while
 * playback and recording values come in through PaintInputs. Dirty flags are cleared between the
 * central views and the panels, and the level gauge is painted last in both arrangements.
 */
#include "views/paint_all.h"

#include <algorithm>

#include "views/central_views.h"
#include "views/panels.h"

namespace vesk::views {
namespace {

// While recording with playback stopped the display counts the recording's own length.
int64_t TimeShown(const ViewState& view, const PaintInputs& inputs) {
  // Mode 2 takes the cursor just as mode 0 does.
  return inputs.timeDisplayMode == 1 ? inputs.recordingFrames : view.cursor;
}

}  // namespace

void PaintAll(Canvas& canvas, const ViewRects& rects, AppState& app, ViewCaches& caches,
              const PaintInputs& inputs) {
  if (app.multiMode == 0) {
    // Held to 0..SlotCount - 1 because it indexes app.views; the waveform caches and app.files
    // need the narrower FileSlotCount test made below.
    const int slot = std::clamp(app.currentSlot, 0, SlotCount - 1);
    const ViewState& view = app.views[slot];
    PaintTimeRulers(canvas, rects.upperRuler, rects.lowerRuler, view, app.graphWidth);
    static WaveformCache unused;  // a current slot without a file has no cache of its own
    WaveformCache& cache = slot < FileSlotCount ? caches.waveform[slot] : unused;
    PaintWaveform(canvas, rects.waveform, app, slot, cache);
    PaintLocationGraph(canvas, rects.graph, app, slot);
    // Cleared only after the waveform and the graph are painted, so both still see the flags as
    // they were set.
    for (ViewState& v : app.views) v.dirty = 0;
    PaintValueAxis(canvas, rects.valueAxis, app.editMode);
    if (app.openCount > 0 && slot < FileSlotCount) {
      PaintFileInfo(canvas, rects.fileInfo, app.files[slot]);
      PaintLocationInfo(canvas, rects.locationValues, app.files[slot], view);
    }
    PaintChannelLabels(canvas, rects.channelStrip);
    PaintTimeDisplay(canvas, rects.timeDisplay, view.totalFrames, TimeShown(view, inputs),
                     inputs.timeDisplayMode);
    PaintVolumePan(canvas, rects.volumePan, app.volume[SingleModeSettings],
                   app.pan[SingleModeSettings]);
  } else {
    ViewState& view = app.views[MultitrackSlot];
    PaintTimeRulers(canvas, rects.upperRuler, rects.lowerRuler, view, app.graphWidth);
    PaintMultitrack(canvas, rects.multitrack, app, caches.multitrack);
    view.dirty = 0;
    PaintTrackHeads(canvas, rects.trackHeads, app);
    PaintTimeDisplay(canvas, rects.timeDisplay, view.totalFrames, TimeShown(view, inputs),
                     inputs.timeDisplayMode);
    // A currentTrack below 0 reads the settings of track 0, one too large reads the last entry.
    const int track = std::clamp(app.currentTrack, 0, SettingsCount - 1);
    PaintVolumePan(canvas, rects.volumePan, app.volume[track], app.pan[track]);
  }
  PaintLevelGauge(canvas, rects.levelGauge, inputs.peakLeft, inputs.peakRight, inputs.clipLeft,
                  inputs.clipRight);
}

}  // namespace vesk::views
