// The plugin's audio path without LV2: host blocks of any size in, the export's 1024-frame
// blocks rendered from the stream, host blocks out, 2047 frames later.
//
// A block of output frames f .. f + 1023 needs source frames f .. f + 2047 (the renderer's
// window), so it is rendered the moment frame f + 2047 comes in and its first frame leaves in
// the same call: the latency is 2047 frames at every block size. Floats become 16-bit samples
// as x * 32768 rounded to nearest and limited, and come back as s / 32768, so a host that
// feeds samples / 32768 gets exactly what the export writes.
//
// Audio thread: Process() neither allocates, locks, logs nor reads a file. Everything it uses
// is allocated by the constructor.
#pragma once

#include <array>
#include <cstdint>

#include "engine/hrtf_set.h"
#include "engine/mixing.h"
#include "engine/renderer.h"
#include "location/model.h"

namespace vesk::plugin {

constexpr int LatencyFrames = engine::WindowFrames - 1;

// The controls as the host sets them (degrees, metres, percent).
struct Controls {
  float azimuthDeg = 0;      // -180 .. 180, positive = left
  float elevationDeg = 0;    // -45 .. 85
  float distanceM = 1.0f;    // 0.3 .. 10
  float mixPercent = 100;    // the 3D rate, 0 .. 100
  float minDistanceM = 1.0f; // 0.1 .. 10
  float diffusionDeg = 0;    // one of 0, 10, 30, 60, 90, 120
  float separationDeg = 30;  // one of 0, 10, 30, 60, 90, 120, 180
};

// The block values a curve drawn flat at each control's value gives (curves are stored in graph
// units, so a typed 5 m renders as 5.0015 m in the editor and in the export: the plugin hears
// the same), and the list positions of the two angles (the nearest listed angle).
struct BlockValues {
  double azimuth = 0, elevation = 0, distance = 1, rate = 100;
  double minDistance = 1;
  engine::EngineSettings settings;
};
BlockValues ToBlockValues(const Controls& controls);

// Float to sample: x * 32768 rounded to nearest, limited to -32768 .. 32767 (NaN: 0).
int16_t ToSample(float x);

class BlockStream {
 public:
  BlockStream();

  // Back to the state after construction: no input seen, silence until the first block.
  void Reset();

  // Runs frames frames of the host's buffers through the renderer with set (may be empty:
  // then the rendered share is silence). The buffers may be the same memory (in place).
  // controls are read whenever a block is rendered in this call.
  void Process(const engine::HrtfSet& set, const Controls& controls, const float* inLeft,
               const float* inRight, float* outLeft, float* outRight, uint32_t frames);

  int64_t blocksRendered() const { return blocksRendered_; }

 private:
  void RenderNext(const engine::HrtfSet& set, const Controls& controls);
  void Emit(float* outLeft, float* outRight, uint32_t at, uint32_t count);

  // Source frames: [1024, 3072) the window being filled. A block after the first is rendered
  // as frame 1024 of these 3072 (so that it is windowed as a block inside a file); [0, 1024)
  // is never read.
  std::array<int16_t, engine::WindowFrames + engine::RenderFrames> left_{}, right_{};
  int fill_ = 0;  // frames of the window filled
  std::array<int16_t, engine::MixSamples> block_{};  // the last rendered block, interleaved
  int emitted_ = 0;  // frames of block_ handed out
  int64_t blocksRendered_ = 0;
  engine::OverlapTail tail_;
  engine::MixBlocks mix_;
  CurveSet curves_;  // three entries per curve, all at the block's values
  engine::RenderScratchPtr scratch_;
};

}  // namespace vesk::plugin
