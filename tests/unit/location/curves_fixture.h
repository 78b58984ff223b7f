// Small fixtures of the curve tests: an AppState with one open file of a given length, and
// helpers to set and read a curve.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "location/conversion.h"
#include "location/message.h"
#include "location/model.h"
#include "location/resample.h"

namespace vesk::testing {

struct Point {
  int32_t time;
  double value;
  bool operator==(const Point&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Point& p) {
  return os << "(" << p.time << ", " << p.value << ")";
}

// Slot 0 holds a file of `frames` frames with default curves; the whole file is visible in a
// graph `width` pixels wide.
inline std::unique_ptr<AppState> MakeApp(int32_t frames, int width = 250) {
  auto app = std::make_unique<AppState>();
  InitAppState(*app);
  app->graphWidth = width;
  app->currentSlot = 0;
  app->openCount = 1;
  AudioFile& f = app->files[0];
  f.occupied = 1;
  f.path = "/tmp/a.wav";
  f.name = "a";
  f.frames = frames;
  f.bytes = frames * BytesPerFrame;
  f.left.assign(frames, 0);
  f.right.assign(frames, 0);
  ViewState& v = app->views[0];
  v.totalFrames = v.visibleFrames = frames;
  v.totalBytes = v.visibleBytes = frames * BytesPerFrame;
  CreateDefaultLocation(v, f.location.points, f.location.blocks, 0);
  return app;
}

inline std::vector<Point> Curve(const AppState& app, int param, int slot = 0) {
  const CurveSet& pts = app.files[slot].location.points;
  const int p = ParamIndex(param);
  std::vector<Point> out;
  for (int i = 0; i < pts.count[p]; ++i) out.push_back({pts.times[p][i], pts.values[p][i]});
  return out;
}

// Replaces a curve (first point at 0, last at the length) and rebuilds its blocks.
inline void SetCurve(AppState& app, int param, const std::vector<Point>& points, int slot = 0) {
  CurveSet& pts = app.files[slot].location.points;
  const int p = ParamIndex(param);
  pts.count[p] = static_cast<int32_t>(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    pts.times[p][i] = points[i].time;
    pts.values[p][i] = points[i].value;
  }
  RebuildBlocks(param, pts, app.files[slot].location.blocks);
}

// Every curve invariant: at least two points, ascending times, first at 0, last at the length,
// values within the stored range.
inline ::testing::AssertionResult CurveWhole(const AppState& app, int param, int slot = 0) {
  const CurveSet& pts = app.files[slot].location.points;
  const int p = ParamIndex(param);
  const int n = pts.count[p];
  if (n < 2) return ::testing::AssertionFailure() << "count " << n;
  if (pts.times[p][0] != 0) return ::testing::AssertionFailure() << "first at " << pts.times[p][0];
  if (pts.times[p][n - 1] != app.views[slot].totalFrames)
    return ::testing::AssertionFailure() << "last at " << pts.times[p][n - 1];
  for (int i = 1; i < n; ++i)
    if (pts.times[p][i] <= pts.times[p][i - 1])
      return ::testing::AssertionFailure() << "order broken at " << i << ": "
                                           << pts.times[p][i - 1] << " then " << pts.times[p][i];
  for (int i = 0; i < n; ++i)
    if (pts.values[p][i] < GraphMin || pts.values[p][i] > GraphMax)
      return ::testing::AssertionFailure() << "value " << pts.values[p][i] << " at " << i;
  return ::testing::AssertionSuccess();
}

// Records every message shown while it lives.
struct MessageRecorder {
  struct Shown {
    std::string text, caption;
  };
  std::vector<Shown> shown;
  int answer = AnswerOk;
  MessageFunction previous;

  MessageRecorder() {
    previous = SetMessageFunction([this](const std::string& text, const std::string& caption,
                                         MessageButtons, MessageIcon) {
      shown.push_back({text, caption});
      return answer;
    });
  }
  ~MessageRecorder() { SetMessageFunction(std::move(previous)); }
};

}  // namespace vesk::testing
