/*
 * Tests the two offline render loops, the export of one file and the mixdown of the tracks,
 * together with the choice of the clip heard at a timeline position. The sources are seeded noise
 * at a constant direction, so the expected samples come from direct calls of RenderBlock or from
 * the source itself. Such reference calls have to run in block order, because a wet block adds the
 * overlap tail of the one before and leaves its own. A block with fewer than 2048 frames left is
 * expected dry.
 */
#include "engine/render_loop.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/convolve.h"
#include "synthetic_set.h"

namespace vesk::engine {
namespace {

using testing::ConstantBlocks;
using testing::MakeImpulseSet;

// Unity impulses at delay 0: the wet block of a source is 1.1 x its windowed sum.
std::unique_ptr<HrtfSet> UnitySet() {
  auto set = MakeImpulseSet({0, 90}, 90, 4);
  for (int r = 0; r < set->rowCount; ++r)
    for (int i = 0; i < set->directionCount[r]; ++i) {
      set->irLeft[0][r][i].assign(4, 0.0);
      set->irRight[0][r][i].assign(4, 0.0);
      // A tap of 65538 cancels the renderer's division by 65538, so a sample of 500 quantises to
      // 500 and leaves the output stage as 550.
      set->irLeft[0][r][i][0] = 65538;
      set->irRight[0][r][i][0] = 65538;
    }
  return set;
}

// Fills a slot with noise that depends only on the seed. Under unity impulses peaks of 9000 become
// 9900, which stays clear of the 16-bit limits. The rate goes into the location blocks; 0 makes
// the file play dry.
void PutFile(AppState& app, int slot, int blocks, uint32_t seed, double rate = 100) {
  AudioFile& f = app.files[slot];
  f.occupied = 1;
  f.frames = blocks * BlockFrames;
  f.bytes = f.frames * BytesPerFrame;
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> dist(-9000, 9000);
  f.left.resize(f.frames);
  f.right.resize(f.frames);
  for (int n = 0; n < f.frames; ++n) {
    f.left[n] = static_cast<int16_t>(dist(rng));
    f.right[n] = static_cast<int16_t>(dist(rng));
  }
  f.location.blocks = ConstantBlocks(blocks, 0, 0, 0.3, rate);
}

std::unique_ptr<AppState> MakeApp() {
  auto app = std::make_unique<AppState>();
  InitAppState(*app);
  return app;
}

TEST(RenderExport, WholeFileFirstBlockStoredLastBlocksDry) {
  auto set = UnitySet();
  auto app = MakeApp();
  PutFile(*app, 2, 6, 1);
  const AudioFile& file = app->files[2];
  const EngineSettings settings{0, 3};

  // What the loop must produce: RenderBlock from a clean tail for the blocks with 2048 frames
  // left, the source itself for the last one.
  std::vector<int16_t> expected(file.bytes / 2);
  // One tail runs through the reference blocks in ascending order; a new one per block would lose
  // the second half of the window before.
  OverlapTail clean;
  for (int k = 0; k < 6; ++k) {
    std::array<int16_t, 1024> l{}, r{};
    // Six blocks are 24576 bytes. At k = 4 there are 8192 left, just the 2048 frames a window
    // reads, so the block is rendered; at k = 5 only 4096 are left and it stays dry.
    const bool rendered = file.bytes - k * 4096 >= 8192;
    if (rendered)
      RenderBlock(*set, settings, k * 1024, file.left, file.right, l.data(), r.data(),
                  file.location.blocks, clean, file.minDistance);
    for (int m = 0; m < 1024; ++m) {
      // The dry block takes the source alone, without the tail that block 4 left behind.
      expected[2 * (k * 1024 + m)] = rendered ? l[m] : file.left[k * 1024 + m];
      expected[2 * (k * 1024 + m) + 1] = rendered ? r[m] : file.right[k * 1024 + m];
    }
  }

  OverlapTail tail;
  tail.left.fill(1234);  // cleared before the loop
  // Prefilled so that samples the loop failed to write would show up against the expected ones.
  std::vector<int16_t> output(file.bytes / 2, 77);
  std::vector<int32_t> positions;
  auto result = RenderExport(*set, settings, *app, 2, tail, output, [&](const LoopBlock& b) {
    positions.push_back(b.positionBytes);
    EXPECT_EQ(b.blockCount, 6);
    // The count already includes the block being reported: it is 1 at position 0.
    EXPECT_EQ(b.blocksDone, static_cast<int32_t>(positions.size()));
    EXPECT_EQ(b.nextBytes, b.positionBytes + 4096);
    // Positions count bytes and the samples have two each, so position 4096 is element 2048 of the
    // interleaved samples.
    EXPECT_TRUE(std::equal(b.frames, b.frames + 2048, expected.begin() + b.positionBytes / 2));
    return true;
  });
  EXPECT_EQ(result.status, LoopStatus::Done);
  EXPECT_EQ(result.positionBytes, file.bytes);
  EXPECT_EQ(result.totalBytes, file.bytes);
  EXPECT_EQ(positions, (std::vector<int32_t>{0, 4096, 8192, 12288, 16384, 20480}));
  EXPECT_EQ(output, expected);
  EXPECT_NE(output[0], 0);  // the first frames are the file's own
}

TEST(RenderExport, VolumeAndPanOfSingleModeAndCancel) {
  auto set = UnitySet();
  auto app = MakeApp();
  PutFile(*app, 0, 4, 2, 0);  // 3D rate 0: dry only
  // Full pan to the left silences the right channel and leaves the left at its own level.
  app->pan[SingleModeSettings] = -100;
  app->volume[0] = 200;  // a track's entry: not used by an export
  OverlapTail tail;
  std::vector<int16_t> output(app->files[0].bytes / 2, 5);
  int calls = 0;
  auto result = RenderExport(*set, {0, 0}, *app, 0, tail, output, [&](const LoopBlock&) {
    // True on the first call and false on the second, so the loop stops with two blocks accounted
    // for, 2 x 4096 = 8192 bytes.
    return ++calls < 2;
  });
  EXPECT_EQ(result.status, LoopStatus::Cancelled);
  EXPECT_EQ(result.positionBytes, 8192);
  for (int n = 0; n < 2048; ++n) {
    ASSERT_EQ(output[2 * n], app->files[0].left[n]);
    ASSERT_EQ(output[2 * n + 1], 0);
  }
  for (size_t i = 4096; i < output.size(); ++i) ASSERT_EQ(output[i], 0);  // zeroed, not reached

  // Slot 5 was not filled, so there is nothing to export.
  EXPECT_EQ(RenderExport(*set, {0, 0}, *app, 5, tail, output, {}).status, LoopStatus::Nothing);
}

// Every instruction-set variant of the loop gives the same file.
TEST(RenderExport, SameOutputOnEveryPath) {
  auto set = MakeImpulseSet({-40, 0, 40, 90}, 5);
  testing::FillRandomTaps(*set, 8);
  BuildDiffusedVersions(*set);
  auto app = MakeApp();
  PutFile(*app, 0, 8, 9, 70);
  app->volume[SingleModeSettings] = 35;
  app->pan[SingleModeSettings] = 20;
  // The selected path outlives this test, so the one in force is saved and put back after the
  // loop.
  const ConvolutionPath before = ActiveConvolutionPath();
  std::vector<std::vector<int16_t>> outputs;
  for (auto path : {ConvolutionPath::Portable, ConvolutionPath::Avx2, ConvolutionPath::Avx512}) {
    // A path that cannot be selected adds no output, so there may be fewer than three files to
    // compare.
    if (!SetConvolutionPath(path)) continue;
    OverlapTail tail;
    outputs.emplace_back(app->files[0].bytes / 2);
    RenderExport(*set, {2, 2}, *app, 0, tail, outputs.back(), {});
  }
  SetConvolutionPath(before);
  for (const auto& o : outputs) EXPECT_EQ(o, outputs[0]);
}

TEST(SelectClip, FirstCoveringClipThenLaterOverlappingOnes) {
  Track track;
  track.clipCount = 3;
  // Clip 0: frames 0..2048; clip 1: 1024..4096 (overlaps 0); clip 2: 8192..9216.
  const int32_t starts[3] = {0, 1024, 8192}, lengths[3] = {2048, 3072, 1024};
  for (int i = 0; i < 3; ++i) {
    track.start[i] = starts[i];
    track.length[i] = lengths[i];
  }
  struct Case {
    int32_t bytes;
    int clip;
  };
  // Positions are bytes, four per frame, and a clip's end still counts as covered: clip 1 ends at
  // frame 4096, so byte 16384 selects it and 16385 gives -1. At byte 4096 clips 0 and 1 both cover
  // the position and the later one wins.
  const Case cases[] = {{0, 0},      {4095, 0},  {4096, 1},  {8192, 1}, {16384, 1},
                        {16385, -1}, {32767, -1}, {32768, 2}, {36864, 2}, {36865, -1}};
  for (const auto& c : cases) EXPECT_EQ(SelectClip(track, c.bytes), c.clip) << c.bytes;
}

TEST(RenderMixdown, ClipsAtTheirTimelinePositions) {
  auto set = UnitySet();
  auto app = MakeApp();
  PutFile(*app, 0, 4, 3);
  PutFile(*app, 1, 8, 4);
  PutFile(*app, 3, 4, 6);
  auto& tracks = app->multitrack.tracks;
  for (int t = 0; t < TrackCount; ++t) app->spatial[t] = 0;
  // Track 0: file 0 from timeline frame 0.
  tracks[0].clipCount = 1;
  tracks[0].slot[0] = 0;
  tracks[0].length[0] = 4096;
  // Track 1: file 1 from its frame 1024, placed at timeline frame 1500 (inside block 1), so it
  // is heard from block 2 on at the matching offset.
  tracks[1].clipCount = 1;
  tracks[1].slot[0] = 1;
  tracks[1].start[0] = 1500;
  tracks[1].inPoint[0] = 1024;
  tracks[1].length[0] = 4096;
  app->volume[1] = -200;  // x 0.1
  // Track 2 muted, track 4 silenced by a solo elsewhere: neither is heard.
  for (int t : {2, 4}) {
    tracks[t].clipCount = 1;
    tracks[t].slot[0] = 3;
    tracks[t].length[0] = 4096;
  }
  tracks[2].audible = 0;
  tracks[4].solo = 0;

  EXPECT_EQ(MixdownBytes(app->multitrack), (1500 + 4096) * 4);
  // Track 1 ends last, at frame 5596. The buffers hold whole blocks, so 5.46 blocks become 6, or
  // 6144 frames.
  const int32_t capacity = MixdownCapacityFrames(app->multitrack);
  EXPECT_EQ(capacity, 6 * 1024);
  std::vector<int16_t> left(capacity), right(capacity);
  std::array<OverlapTail, TrackCount> tails;
  auto result = RenderMixdown(*set, {0, 0}, *app, tails, left, right, {});
  EXPECT_EQ(result.status, LoopStatus::Done);
  EXPECT_EQ(result.positionBytes, 6 * 4096);

  const auto& a = app->files[0];
  const auto& b = app->files[1];
  const double g = VolumeGain(-200);
  for (int n = 0; n < capacity; ++n) {
    int32_t l = n < 4096 ? a.left[n] : 0;
    int32_t r = n < 4096 ? a.right[n] : 0;
    const int block = n / 1024;
    // The choice made at a block's first frame holds for the whole block. Block 2 starts at file
    // frame 2048 - 1500 + 1024 = 1572, and block 5 plays to its end although the clip stops at
    // timeline frame 5596.
    if (block >= 2) {
      // Block k of the timeline reads file 1 from (k * 1024 - 1500) + 1024 on.
      const int src = block * 1024 - 1500 + 1024 + n % 1024;
      l += VolPan(src < b.frames ? b.left[src] : 0, g, 100);
      r += VolPan(src < b.frames ? b.right[src] : 0, g, 100);
    }
    ASSERT_EQ(left[n], std::clamp(l, -32767, 32767)) << n;
    ASSERT_EQ(right[n], std::clamp(r, -32767, 32767)) << n;
  }
}

TEST(RenderMixdown, SpatialTrackKeepsItsTailAndRendersWhileRoomRemains) {
  auto set = UnitySet();
  auto app = MakeApp();
  PutFile(*app, 0, 3, 7);
  auto& track = app->multitrack.tracks[0];
  track.clipCount = 1;
  track.slot[0] = 0;
  track.length[0] = 3 * 1024;
  app->spatial[0] = 1;
  std::array<OverlapTail, TrackCount> tails;
  tails[0].left.fill(100);  // carried over from earlier playback: kept, not cleared
  // Copied before the mixdown, which changes the tails it is given.
  OverlapTail reference = tails[0];
  std::vector<int16_t> left(3 * 1024), right(3 * 1024);
  RenderMixdown(*set, {0, 0}, *app, tails, left, right, {});
  const auto& f = app->files[0];
  std::array<int16_t, 1024> l{}, r{};
  // This call uses up the old tail and leaves the one that the call for frame 1024 needs, so the
  // two cannot be swapped.
  RenderBlock(*set, {0, 0}, 0, f.left, f.right, l.data(), r.data(), f.location.blocks,
              reference, f.minDistance);
  EXPECT_TRUE(std::equal(l.begin(), l.end(), left.begin()));  // block 0, from the old tail
  RenderBlock(*set, {0, 0}, 1024, f.left, f.right, l.data(), r.data(), f.location.blocks,
              reference, f.minDistance);
  EXPECT_TRUE(std::equal(l.begin(), l.end(), left.begin() + 1024));
  // Block 2 has 1024 frames left: dry, at full level.
  EXPECT_TRUE(std::equal(f.left.begin() + 2048, f.left.end(), left.begin() + 2048));
}

TEST(RenderMixdown, NothingWithoutClips) {
  auto set = UnitySet();
  auto app = MakeApp();
  std::array<OverlapTail, TrackCount> tails;
  // Without clips the mix has no length, so empty buffers are enough.
  EXPECT_EQ(RenderMixdown(*set, {0, 0}, *app, tails, {}, {}, {}).status, LoopStatus::Nothing);
  EXPECT_EQ(MixdownBytes(app->multitrack), 0);
}

}  // namespace
}  // namespace vesk::engine
