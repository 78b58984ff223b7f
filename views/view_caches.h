// The column caches of the waveform and multitrack views: per column, the pixel rows of the
// minimum and maximum sample drawn there, so that a repaint without a change of view reads no
// sample. Owned by the caller (the main window keeps one ViewCaches for the whole run); the
// painters write them. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "location/model.h"
#include "views/geometry.h"

namespace vesk::views {

// Marks a column without content (and, in a clip map, no clip).
constexpr int16_t NoColumn = -32767;

// What a cache was built for. A cache is rebuilt when the view's dirty flag is set, and also
// when the view it was built for differs from the one painted (a slot that becomes current
// after others were painted at a new size keeps no stale picture).
struct CacheKey {
  bool valid = false;
  int32_t viewStart = 0, visibleFrames = 0, graphWidth = 0, height = 0, frames = 0;
  friend bool operator==(const CacheKey&, const CacheKey&) = default;
};

// One channel's columns. The entry after the last drawn column is kept so that the outline of
// the last column and the multitrack's inclusive column loop never read past the cache.
struct ColumnCache {
  std::vector<int16_t> yMin = std::vector<int16_t>(CacheColumns + 1, NoColumn);
  std::vector<int16_t> yMax = std::vector<int16_t>(CacheColumns + 1, NoColumn);
};

struct WaveformCache {
  ColumnCache left, right;
  int columns = 0;  // columns holding content (fewer than the graph in step mode)
  CacheKey key;
};

struct TrackCache {
  ColumnCache columns;
  std::vector<int16_t> clip = std::vector<int16_t>(CacheColumns + 1, NoColumn);
};

struct MultitrackCache {
  std::array<TrackCache, TrackCount> tracks;
  CacheKey key;
};

struct ViewCaches {
  std::array<WaveformCache, FileSlotCount> waveform;  // slots 0..8
  MultitrackCache multitrack;
};

}  // namespace vesk::views
