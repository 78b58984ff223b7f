// Small models for the painter tests: a file of known samples in slot 0, laid out as the main
// window does for its client size.
#pragma once

#include <memory>

#include "location/model.h"
#include "tests/support/test_file.h"
#include "views/geometry.h"

namespace vesk::views::test {

// A stereo file of frames frames in slot 0, whole file in view, with the default curves.
// Samples are filled by sample(frame, channel).
template <typename F>
std::unique_ptr<AppState> MakeApp(int frames, int graphWidth, F sample) {
  auto app = std::make_unique<AppState>();
  InitAppState(*app);
  app->graphWidth = graphWidth;
  test_support::PutTestFile(*app, 0, frames, sample).path = "/music/take one.wav";
  ViewState& v = app->views[0];
  v.viewStart = v.cursor = 0;
  v.dirty = 1;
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
