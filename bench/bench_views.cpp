// Painting the main window's views at 950 x 800 with a 10-minute file into the in-memory
// surface. The repaint with dirty 0 (the cursor moving during playback) must stay well under
// 5 ms; the rebuild after a zoom or scroll is measured beside it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "location/model.h"
#include "views/paint_all.h"
#include "views/raster_canvas.h"

namespace {

using namespace vesk;
using namespace vesk::views;

constexpr int Width = 950, Height = 800;
constexpr int Frames = 10 * 60 * SampleRate;

std::unique_ptr<AppState> MakeTenMinuteApp() {
  auto app = std::make_unique<AppState>();
  InitAppState(*app);
  app->graphWidth = Width - 272;
  AudioFile& f = app->files[0];
  f.occupied = 1;
  f.path = "/music/ten minutes.wav";
  f.frames = Frames;
  f.bytes = Frames * BytesPerFrame;
  f.left.resize(Frames);
  f.right.resize(Frames);
  for (int i = 0; i < Frames; ++i) {
    const double s = std::sin(i * 0.01) * std::sin(i * 0.00001);
    f.left[i] = static_cast<int16_t>(20000 * s);
    f.right[i] = static_cast<int16_t>(-15000 * s);
  }
  ViewState& v = app->views[0];
  v.totalFrames = v.visibleFrames = Frames;
  v.totalBytes = v.visibleBytes = Frames * BytesPerFrame;
  CreateDefaultLocation(v, f.location.points, f.location.blocks, 0);
  // Curves with a few hundred breakpoints each.
  CurveSet& p = f.location.points;
  for (int c = 0; c < ParamCount; ++c) {
    const int n = 300;
    for (int i = 0; i < n; ++i) {
      p.times[c][i] = static_cast<int32_t>(static_cast<int64_t>(Frames) * i / (n - 1));
      p.values[c][i] = 2000 + 1500 * c + 1000 * std::sin(i * 0.3 + c);
    }
    p.count[c] = n;
  }
  app->openCount = 1;
  // Multi mode: the file on every track, twice.
  for (Track& t : app->multitrack.tracks) {
    for (int j = 0; j < 2; ++j) {
      t.start[j] = j * (Frames + 441000);
      t.slot[j] = 0;
      t.inPoint[j] = 0;
      t.outPoint[j] = t.length[j] = Frames;
    }
    t.clipCount = 2;
  }
  app->views[MultitrackSlot].visibleFrames = MultitrackFrames / 2;
  return app;
}

void PaintLoop(benchmark::State& state, int multiMode, bool dirty) {
  auto app = MakeTenMinuteApp();
  app->multiMode = multiMode;
  auto caches = std::make_unique<ViewCaches>();
  const ViewRects rects = LayoutViewRects(Width, Height);
  RasterCanvas canvas(Width, Height);
  PaintInputs inputs{0, 20000, 30000};
  PaintAll(canvas, rects, *app, *caches, inputs);  // builds the caches
  int cursor = 0;
  for (auto _ : state) {
    cursor = (cursor + 4410) % Frames;
    app->views[0].cursor = app->views[MultitrackSlot].cursor = cursor;
    if (dirty) {
      for (ViewState& v : app->views) v.dirty = 1;
    }
    canvas.ClearTexts();
    PaintAll(canvas, rects, *app, *caches, inputs);
    benchmark::DoNotOptimize(canvas.Pixel(300, 100));
  }
}

void BM_PaintSingleCached(benchmark::State& state) { PaintLoop(state, 0, false); }
void BM_PaintMultiCached(benchmark::State& state) { PaintLoop(state, 1, false); }
void BM_PaintSingleRebuild(benchmark::State& state) { PaintLoop(state, 0, true); }
void BM_PaintMultiRebuild(benchmark::State& state) { PaintLoop(state, 1, true); }

BENCHMARK(BM_PaintSingleCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintMultiCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintSingleRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintMultiRebuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
