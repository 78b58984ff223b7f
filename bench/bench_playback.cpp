// One playback refill: six tracks in Multi mode, three of them rendered in 3D with the KEMAR
// set (the others mixed dry), limited into one output buffer. Run from build/bin, where the
// build puts hrtf/head01.bir.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "engine/hrtf_set.h"
#include "location/model.h"
#include "shell/playback.h"

namespace {

using namespace vesk;

// Discards the output, so no sound device is needed and none adds to the measured time.
struct NullDevice : shell::PlaybackOutput {
  void Write(int, const int16_t*) override {}
  void Reset() override {}
  void Pause() override {}
  void Restart() override {}
};

struct NullHost : shell::Ports {
  void EnterPlayingState() override {}
  void EnterStoppedState() override {}
  void Invalidate(bool) override {}
  void SetWaveScroll(int, int) override {}
};

void BM_RefillSixVoicesThreeIn3D(benchmark::State& state) {
  auto set = std::make_unique<engine::HrtfSet>();
  // Anything but 0 is a failed read; the benchmark is then skipped, since the 3D voices need the
  // set.
  if (engine::ReadHrtfSet(VESK_RUN_DIR "/hrtf/head01.bir", *set) != 0) {
    state.SkipWithError("no HRTF set in the run folder: build the project first");
    return;
  }
  auto app = std::make_unique<AppState>();
  InitAppState(*app);
  const int frames = 60 * SampleRate / BlockFrames * BlockFrames;
  for (int s = 0; s < TrackCount; ++s) {
    AudioFile& f = app->files[s];
    f.occupied = 1;
    f.frames = frames;
    f.bytes = frames * BytesPerFrame;
    f.left.resize(frames);
    f.right.resize(frames);
    // A cheap generator seeded per track, so the tracks differ but repeat from run to run. The
    // shifts keep the top 12 and 11 bits: left lies in 0..4095 and right in 0..2047.
    uint32_t noise = 12345u + s;
    for (int n = 0; n < frames; ++n) {
      noise = noise * 1664525u + 1013904223u;
      f.left[n] = static_cast<int16_t>(noise >> 20);
      f.right[n] = static_cast<int16_t>(noise >> 21);
    }
    ViewState& v = app->views[s];
    v.totalFrames = v.visibleFrames = frames;
    v.totalBytes = v.visibleBytes = f.bytes;
    CreateDefaultLocation(v, f.location.points, f.location.blocks, s);
    Track& t = app->multitrack.tracks[s];
    // One clip per track, taken from the slot of the same number and as long as the file, so all
    // the tracks sound together.
    t.clipCount = 1;
    t.slot[0] = s;
    t.outPoint[0] = t.length[0] = frames;
  }
  app->multiMode = 1;
  app->currentSlot = MultitrackSlot;

  NullDevice device;
  NullHost host;
  auto pb = std::make_unique<shell::Playback>();
  const shell::RenderSettings settings;  // separation 30: two passes
  shell::PlaybackContext ctx{*app, *set, host, device, settings};
  std::array<double, 2> peaks{};
  std::array<int16_t, shell::OutputBufferSamples> out{};
  ViewState& timeline = app->views[MultitrackSlot];
  for (auto _ : state) {
    shell::RenderPlaybackBlock(*pb, ctx, out.data(), peaks);
    // The cursor is moved here by one block per refill, so each iteration renders new audio. The
    // modulus wraps it before the last 16384 bytes, keeping every refill's start clear of the end
    // of the tracks.
    timeline.cursorBytes = (timeline.cursorBytes + BlockBytes) % (frames * BytesPerFrame - 16384);
    benchmark::DoNotOptimize(out.data());
  }
  // Checks the load itself: with another number of 3D voices the time would not be comparable, so
  // it is reported as an error.
  if (pb->voices3D != 3) state.SkipWithError("expected three voices in 3D");
}
BENCHMARK(BM_RefillSixVoicesThreeIn3D)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
