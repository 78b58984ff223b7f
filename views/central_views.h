// Painters of the editor's central area: the two time rulers, the waveform of the current
// file, its location graph with the four curves, and the multitrack that replaces both in
// Multi mode. Each paints the whole of the rectangle it is given (a child window's area on the
// surface; pass {0, 0, w, h} when the surface is that window's own bitmap) and reads only the
// model, except that the waveform and multitrack painters rebuild their column caches.
// GUI thread only.
#pragma once

#include "location/model.h"
#include "views/canvas.h"
#include "views/view_caches.h"

namespace vesk::views {

// Fills area with the panel grey (125, 125, 125).
void FillPanelBackground(Canvas& canvas, const Rect& area);

// One time ruler for view: panel grey, labelled ticks every step ("%1.2f" in the step's unit,
// 10-pixel Arial, black on the view's rulerBackground), minor ticks half way between.
// Reads view.viewStart, view.visibleFrames, view.rulerBackground and graphWidth.
void PaintTimeRuler(Canvas& canvas, const Rect& area, const ViewState& view, int graphWidth);
// Both rulers: the one above the waveform (or multitrack) and the one under the graph.
void PaintTimeRulers(Canvas& canvas, const Rect& upper, const Rect& lower, const ViewState& view,
                     int graphWidth);

// The waveform of slot (0..8): left channel in the upper pane, right in the lower, each column
// the min-max of its frames with an outline joining the minima and the maxima, the selection
// when view.selecting is 1, the cursor line. Reads app.views[slot], app.files[slot] (samples
// only when the cache is rebuilt: the view's dirty flag is 1 or cache was built for another
// view or height) and app.graphWidth. At most CacheColumns columns carry a waveform.
void PaintWaveform(Canvas& canvas, const Rect& area, const AppState& app, int slot,
                   WaveformCache& cache);

// Rebuilds cache for file shown by view in a window of the given height. Reads only the frames
// of the view; frames missing from the sample arrays count as silence.
void RebuildWaveformCache(const AudioFile& file, const ViewState& view, int graphWidth,
                          int height, WaveformCache& cache);

// The location graph of slot: background, selection, centre line, grid, the four breakpoint
// curves in the colours of app.editMode with the edited one drawn last, markers (the last
// point's to its left), the cursor. Reads app.files[slot].location.points, app.views[slot],
// app.editMode and app.graphWidth.
void PaintLocationGraph(Canvas& canvas, const Rect& area, const AppState& app, int slot);

// The multitrack: six rows, each clip as a filled run with white edges and the mono min-max of
// its source, the cursor. Reads app.multitrack, the sample arrays of the clips' slots (only when
// the cache is rebuilt), app.views[MultitrackSlot] and app.graphWidth.
void PaintMultitrack(Canvas& canvas, const Rect& area, const AppState& app,
                     MultitrackCache& cache);

// Rebuilds the column caches and clip maps of all six tracks for a view of the given height.
void RebuildMultitrackCache(const AppState& app, int height, MultitrackCache& cache);

}  // namespace vesk::views
