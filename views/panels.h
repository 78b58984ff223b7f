// Painters of the small displays around the central views: the graph's value axis, the time
// display, the level gauge with its clip lamps, the file information, the location values at
// the cursor, the L/R strip, the track heads of Multi mode and the volume/pan read-out. Each
// paints the whole of the rectangle it is given and changes nothing. GUI thread only.
#pragma once

#include <cstdint>

#include "location/model.h"
#include "views/canvas.h"

namespace vesk::views {

// Nine labels of the curve being edited ("L180" ... "R180", "90" ... "-90", "38.4" ... "0.0",
// "100.0" ... "0.0"), 10-pixel Arial, black on the panel grey.
void PaintValueAxis(Canvas& canvas, const Rect& area, int editMode);

// "H:MM:SS:mmm" of position (held to totalFrames while mode is 0) under the label of mode
// (0 normal, 1 recording while stopped, 2 recording while playing), on a dark blue or, while
// recording, dark red panel.
void PaintTimeDisplay(Canvas& canvas, const Rect& area, int64_t totalFrames, int64_t position,
                      int mode);

// Stereo gauge of two peak magnitudes (0..32767): 8-pixel segments, cyan, green then magenta,
// and a clip lamp per channel at the right end, red at full scale or while its channel's clip
// mark is lit (a full-scale peak seen since the mark was last cleared).
void PaintLevelGauge(Canvas& canvas, const Rect& area, double peakLeft, double peakRight,
                     bool clipLeft = false, bool clipRight = false);

// Name (word-wrapped, green), "<ext> Mono|Stereo", "<rate>Hz,<bits>bit" and "<h>H:<m>M:<s>S" of
// file, white on grey. Reads path, channels, sampleRate, bitsPerSample and frames.
void PaintFileInfo(Canvas& canvas, const Rect& area, const AudioFile& file);

// Azimuth, elevation and distance of the block under view.cursor, from file.location.blocks,
// in the surface's default font.
void PaintLocationInfo(Canvas& canvas, const Rect& area, const AudioFile& file,
                       const ViewState& view);

// "L" and "R" beside the waveform's two panes.
void PaintChannelLabels(Canvas& canvas, const Rect& area);

// Six rows "Track n" with their S (solo), M (mute) and 3D switches; the row of
// app.currentTrack lighter. Reads app.multitrack's solo and audible, app.spatial and
// app.currentTrack.
void PaintTrackHeads(Canvas& canvas, const Rect& area, const AppState& app);

// "Vol: %2.1lfdB" of volume / 10 and "Pan: L|R<n>%" on the button face.
void PaintVolumePan(Canvas& canvas, const Rect& area, double volume, double pan);

}  // namespace vesk::views
