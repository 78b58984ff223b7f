// The block loop on several threads gives the bytes one thread gives: the output, the blocks
// handed to the callback, the position where it stops, and the tails it leaves.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "engine/render_loop.h"
#include "synthetic_set.h"

namespace vesk::engine {
namespace {

using testing::MakeImpulseSet;

std::unique_ptr<HrtfSet> RandomSet() {
  auto set = MakeImpulseSet({-40, 0, 40, 90}, 30, 24);
  testing::FillRandomTaps(*set, 11);
  // Must follow the random fill, because the diffused versions are averages of the taps present at
  // this moment. Settings with diffusion read them.
  BuildDiffusedVersions(*set);
  return set;
}

// Block curves that move every block (and wrap the azimuth), or stay put.
CurveSet Curves(int blockCount, bool moving, uint32_t seed) {
  if (!moving) return testing::ConstantBlocks(blockCount, 30, 0, 0.5, 100);
  CurveSet blocks = testing::ConstantBlocks(blockCount, 0, 0, 1, 100);
  std::mt19937 rng(seed);
  for (int k = 0; k < blockCount; ++k) {
    // The range goes beyond a full circle on both sides, so the azimuth has to be wrapped. The
    // elevations below likewise reach under the lowest row, at -40.
    blocks.values[ParamIndex(Azimuth)][k] = std::uniform_real_distribution<>(-20, 380)(rng);
    blocks.values[ParamIndex(Elevation)][k] = std::uniform_real_distribution<>(-45, 90)(rng);
    blocks.values[ParamIndex(Distance)][k] = std::uniform_real_distribution<>(0.2, 6)(rng);
    blocks.values[ParamIndex(Rate3D)][k] = std::uniform_int_distribution<>(0, 100)(rng);
  }
  return blocks;
}

// Fills a slot with noise lasting a whole number of blocks, with block curves to match. The same
// seed gives the same file, and the curves use seed + 1 so that they are drawn from another
// sequence.
void PutFile(AppState& app, int slot, int blockCount, uint32_t seed, bool mono, bool moving,
             int amplitude = 12000) {
  AudioFile& f = app.files[slot];
  f.occupied = 1;
  f.frames = blockCount * BlockFrames;
  f.bytes = f.frames * BytesPerFrame;
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> dist(-amplitude, amplitude);
  f.left.resize(f.frames);
  f.right.resize(f.frames);
  for (int n = 0; n < f.frames; ++n) {
    f.left[n] = static_cast<int16_t>(dist(rng));
    f.right[n] = mono ? f.left[n] : static_cast<int16_t>(dist(rng));
  }
  f.location.blocks = Curves(blockCount, moving, seed + 1);
}

std::unique_ptr<AppState> MakeApp() {
  auto app = std::make_unique<AppState>();
  InitAppState(*app);
  return app;
}

// Worker counts and run lengths that put run boundaries everywhere, and the defaults.
const LoopOptions ParallelOptions[] = {{2, 1}, {3, 2}, {7, 5}, {4, 0}, {0, 0}};

struct Rendered {
  std::vector<int16_t> output;        // what the loop stored
  std::vector<int16_t> delivered;     // the blocks the callback saw, in the order seen
  std::vector<OverlapTail> tails;     // after the loop
  LoopResult result;
};

void ExpectSame(const Rendered& a, const Rendered& b, const std::string& what) {
  EXPECT_EQ(a.result.status, b.result.status) << what;
  EXPECT_EQ(a.result.positionBytes, b.result.positionBytes) << what;
  // Comparing inside EXPECT_TRUE keeps a failure from printing whole sample vectors.
  EXPECT_TRUE(a.output == b.output) << what;
  EXPECT_TRUE(a.delivered == b.delivered) << what;
  // Stops here if the counts differ, since the loop indexes both lists by the size of the first.
  ASSERT_EQ(a.tails.size(), b.tails.size());
  for (size_t v = 0; v < a.tails.size(); ++v) {
    EXPECT_TRUE(a.tails[v].left == b.tails[v].left) << what << " tail " << v;
    EXPECT_TRUE(a.tails[v].right == b.tails[v].right) << what << " tail " << v;
  }
}

// cancelAfter: blocks after which the callback cancels (0: never).
Rendered Export(const HrtfSet& set, const EngineSettings& settings, const AppState& app,
                const LoopOptions& options, int cancelAfter = 0) {
  Rendered r;
  // Two bytes per sample. The zeros matter when a run is cancelled: whatever lies past the
  // stopping point must look the same for any number of threads.
  r.output.assign(app.files[0].bytes / 2, 0);
  OverlapTail tail;
  r.result = RenderExport(set, settings, app, 0, tail, r.output, [&](const LoopBlock& b) {
    r.delivered.insert(r.delivered.end(), b.frames, b.frames + MixSamples);
    // The block is recorded before the answer is given, so the block that cancels is still
    // delivered. With cancelAfter 6, blocks 1 to 5 return true and the sixth returns false.
    return cancelAfter == 0 || b.blocksDone < cancelAfter;
  }, options);
  r.tails = {tail};
  return r;
}

TEST(ParallelLoop, ExportIsIdenticalForEverySetting) {
  auto set = RandomSet();
  struct Case {
    const char* name;
    EngineSettings settings;
    double volume, pan, minDistance;
    bool mono, moving;
    int blocks;
  };
  const Case cases[] = {
      {"one pass, still", {0, 0}, 0, 0, 1, false, false, 23},
      {"two passes, wide, still", {0, 6}, 0, 0, 1, false, false, 23},
      {"diffusion and separation", {3, 2}, 0, 0, 1, false, true, 31},
      {"widest diffusion", {5, 4}, 0, 0, 1, false, true, 17},
      {"loud, panned left", {2, 3}, 200, -70, 1, false, true, 19},
      {"quiet, panned right", {1, 1}, -150, 100, 1, false, true, 19},
      {"small minimum distance", {0, 2}, 0, 0, 0.25, false, true, 21},
      {"large minimum distance", {4, 5}, 40, 10, 8, false, true, 21},
      {"mono source", {2, 2}, 0, 0, 1, true, true, 27},
      {"a file of one block", {2, 2}, 0, 0, 1, false, true, 1},
      {"exactly two blocks", {2, 2}, 0, 0, 1, false, true, 2},
  };
  for (const Case& c : cases) {
    auto app = MakeApp();
    // Full scale, so that the limits and saturations are reached too.
    PutFile(*app, 0, c.blocks, 100 + c.blocks, c.mono, c.moving,
            c.volume > 100 ? 32767 : 12000);
    app->volume[SingleModeSettings] = c.volume;
    app->pan[SingleModeSettings] = c.pan;
    app->files[0].minDistance = c.minDistance;
    // One thread sets the reference that the parallel settings are measured against.
    const Rendered one = Export(*set, c.settings, *app, {1, 0});
    for (const LoopOptions& o : ParallelOptions)
      ExpectSame(one, Export(*set, c.settings, *app, o),
                 std::string(c.name) + " threads " + std::to_string(o.threads) + " run " +
                     std::to_string(o.blocksPerRun));
  }
}

TEST(ParallelLoop, CancelStopsAtTheSameBlockWithTheSameTail) {
  auto set = RandomSet();
  auto app = MakeApp();
  PutFile(*app, 0, 40, 5, false, true);
  // The first block, two neighbouring counts in the middle, and the last but one of 40. With runs
  // of two blocks, 6 ends on a run boundary and 7 falls inside a run.
  for (int cancelAfter : {1, 6, 7, 39}) {
    const Rendered one = Export(*set, {2, 3}, *app, {1, 0}, cancelAfter);
    // The block in which the callback cancels counts as done. Workers may have got further by
    // then, but the output and the tail must not show it.
    EXPECT_EQ(one.result.positionBytes, cancelAfter * BlockBytes);
    for (const LoopOptions& o : ParallelOptions)
      ExpectSame(one, Export(*set, {2, 3}, *app, o, cancelAfter),
                 "cancel after " + std::to_string(cancelAfter) + " threads " +
                     std::to_string(o.threads));
  }
}

// A file longer than the ring of finished runs and a callback that stalls now and then: the
// workers wait for free slots and go on, and every block still arrives once, in order.
TEST(ParallelLoop, ASlowCallbackHoldsTheWorkersBackWithoutLosingBlocks) {
  auto set = MakeImpulseSet({0, 90}, 30, 8);
  auto app = MakeApp();
  PutFile(*app, 0, 5000, 21, false, true);
  const Rendered one = Export(*set, {1, 3}, *app, {1, 0});
  Rendered many;
  many.output.assign(app->files[0].bytes / 2, 0);
  OverlapTail tail;
  // Follows the chain of positions: a block must start where the one before it said the next would
  // be, so a lost, repeated or swapped block fails at once.
  int32_t expected = 0;
  many.result = RenderExport(*set, {1, 3}, *app, 0, tail, many.output, [&](const LoopBlock& b) {
    EXPECT_EQ(b.positionBytes, expected);
    expected = b.nextBytes;
    many.delivered.insert(many.delivered.end(), b.frames, b.frames + MixSamples);
    // Pauses at blocks 1000, 2000 and so on up to 5000, which gives the workers time to run ahead
    // of the callback.
    if (b.blocksDone % 1000 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return true;
  }, {4, 1});
  many.tails = {tail};
  ExpectSame(one, many, "slow callback");
}

Rendered Mixdown(const HrtfSet& set, const AppState& app, const LoopOptions& options,
                 int cancelAfter = 0) {
  Rendered r;
  const size_t capacity = static_cast<size_t>(MixdownCapacityFrames(app.multitrack));
  std::vector<int16_t> left(capacity), right(capacity);
  std::array<OverlapTail, TrackCount> tails;
  // Every track starts with a different left tail, from -250 on track 0 in steps of 100 to 250 on
  // track 5. Tails exchanged between tracks or dropped would therefore change the result.
  for (int t = 0; t < TrackCount; ++t) tails[t].left.fill(static_cast<int16_t>(100 * t - 250));
  r.result = RenderMixdown(set, {2, 3}, app, tails, left, right, [&](const LoopBlock& b) {
    r.delivered.insert(r.delivered.end(), b.frames, b.frames + MixSamples);
    return cancelAfter == 0 || b.blocksDone < cancelAfter;
  }, options);
  r.output = left;
  // Left and right are joined into one vector so that ExpectSame can compare a mixdown like an
  // export.
  r.output.insert(r.output.end(), right.begin(), right.end());
  r.tails.assign(tails.begin(), tails.end());
  return r;
}

// Six tracks: gaps between clips (a spatial track's tail waits across them), overlapping
// clips, in-points, solo, mute, dry tracks, volumes and pans, a mono file.
std::unique_ptr<AppState> Multitrack() {
  auto app = MakeApp();
  PutFile(*app, 0, 12, 1, false, true);
  PutFile(*app, 1, 9, 2, true, true);
  PutFile(*app, 2, 6, 3, false, false);
  PutFile(*app, 3, 30, 4, false, true, 32767);
  auto& tracks = app->multitrack.tracks;
  auto clip = [&](int t, int slot, int32_t start, int32_t in, int32_t length) {
    Track& track = tracks[t];
    // Appends at the current count and then raises it. There is no check for a full track, and
    // overlapping clips are accepted as given.
    const int i = track.clipCount++;
    track.slot[i] = slot;
    track.start[i] = start;
    track.inPoint[i] = in;
    track.length[i] = length;
  };
  clip(0, 0, 0, 0, 12 * 1024);
  // The first clip ends at frame 12288, so the silence before 20000 spans 7712 frames, with seven
  // whole blocks in it.
  clip(0, 1, 20000, 500, 8 * 1024);  // after a gap of several blocks
  clip(1, 3, 3000, 1024, 25 * 1024);
  clip(2, 2, 0, 0, 6 * 1024);
  // The first clip runs to frame 6144, so the two sound together for 2144 frames.
  clip(2, 2, 4000, 0, 6 * 1024);     // overlaps the first
  clip(3, 1, 9000, 0, 9 * 1024);
  clip(4, 0, 0, 2048, 10 * 1024);
  clip(5, 3, 1024, 0, 30 * 1024);
  for (int t = 0; t < TrackCount; ++t) {
    // Track 2, the one with the overlapping clips, is the dry one. The volumes below run from -60
    // to 90 and the pans from -80 to 95, so both quiet and loud tracks and both sides are covered.
    app->spatial[t] = t == 2 ? 0 : 1;
    app->volume[t] = -60.0 + 30 * t;
    app->pan[t] = -80.0 + 35 * t;
  }
  return app;
}

TEST(ParallelLoop, MixdownIsIdenticalWithSoloMuteAndSpatialFlags) {
  auto set = RandomSet();
  struct Case {
    const char* name;
    void (*change)(AppState&);
  };
  const Case cases[] = {
      {"all tracks", [](AppState&) {}},
      {"track 3 muted", [](AppState& a) { a.multitrack.tracks[3].audible = 0; }},
      {"solo on tracks 1 and 5",
       [](AppState& a) {
         // The solo pair is made by clearing the flag on the other four tracks. Tracks 1 and 5
         // keep the value InitAppState gave them.
         for (int t : {0, 2, 3, 4}) a.multitrack.tracks[t].solo = 0;
       }},
      {"no track in 3D",
       [](AppState& a) {
         for (int t = 0; t < TrackCount; ++t) a.spatial[t] = 0;
       }},
  };
  for (const Case& c : cases) {
    auto app = Multitrack();
    // Applied to a freshly built project, so one case does not affect the next.
    c.change(*app);
    const Rendered one = Mixdown(*set, *app, {1, 0});
    for (const LoopOptions& o : ParallelOptions)
      ExpectSame(one, Mixdown(*set, *app, o),
                 std::string(c.name) + " threads " + std::to_string(o.threads) + " run " +
                     std::to_string(o.blocksPerRun));
    // With runs of two blocks an odd count stops inside a run, so part of a finished run has to be
    // discarded.
    for (int cancelAfter : {3, 11})
      ExpectSame(Mixdown(*set, *app, {1, 0}, cancelAfter), Mixdown(*set, *app, {3, 2}, cancelAfter),
                 std::string(c.name) + " cancelled after " + std::to_string(cancelAfter));
  }
}

}  // namespace
}  // namespace vesk::engine
