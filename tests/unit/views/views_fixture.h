// Small models for the painter tests: a file of known samples in slot 0, laid out as the main
// window does for its client size.
#pragma once

#include <memory>

#include "location/model.h"
#include "views/geometry.h"

namespace vesk::views::test {

// A stereo file of frames frames in slot 0, whole file in view, with the default curves.
// Samples are filled by sample(frame, channel).
template <typename F>
std::unique_ptr<AppState> MakeApp(int frames, int graphWidth, F sample) {
  auto app = std::make_unique<AppState>();
  InitAppState(*app);
  app->graphWidth = graphWidth;
  AudioFile& f = app->files[0];
  f.occupied = 1;
  f.path = "/music/take one.wav";
  f.frames = frames;
  f.bytes = frames * BytesPerFrame;
  f.left.resize(frames);
  f.right.resize(frames);
  for (int i = 0; i < frames; ++i) {
    f.left[i] = static_cast<int16_t>(sample(i, 0));
    f.right[i] = static_cast<int16_t>(sample(i, 1));
  }
  ViewState& v = app->views[0];
  v.totalFrames = v.visibleFrames = frames;
  v.totalBytes = v.visibleBytes = frames * BytesPerFrame;
  v.viewStart = v.cursor = 0;
  v.dirty = 1;
  CreateDefaultLocation(v, f.location.points, f.location.blocks, 0);
  app->openCount = 1;
  return app;
}

inline std::unique_ptr<AppState> MakeApp(int frames, int graphWidth) {
  return MakeApp(frames, graphWidth, [](int, int) { return 0; });
}

// Sets curve param to the given breakpoints (frames, graph units).
inline void SetCurve(AppState& app, int param, std::initializer_list<std::pair<int, double>> pts) {
  CurveSet& c = app.files[0].location.points;
  const int i = ParamIndex(param);
  int n = 0;
  for (const auto& [t, v] : pts) {
    c.times[i][n] = t;
    c.values[i][n] = v;
    ++n;
  }
  c.count[i] = n;
}

}  // namespace vesk::views::test
