// The streaming processor: live input rendered at one direction and distance, in windows of
// 1024 frames that start 512 frames apart (two windows per input block of 1024 frames), each
// giving 512 output frames. One pass, HRTF version 0, at most 128 taps, no attenuation up to
// 3 m. Runs on the GUI thread inside the streaming dialog's notifications; no allocation.
#pragma once

#include <array>
#include <cstdint>

#include "engine/hrtf_set.h"

namespace vesk::engine {

constexpr int StreamFrames = 1024;      // frames of one input block and of one window
constexpr int StreamHalf = 512;         // output frames per window
constexpr int StreamTaps = 128;
constexpr double StreamMinDistance = 3.0;

struct StreamLocation {
  double azimuth = 0;      // degrees, 0 .. 360
  double elevation = 0;    // degrees, -45 .. 90
  double distance = 0.3;   // metres, 0.3 .. 10
};

// The streaming carry-over: 512 samples per ear.
struct StreamTail {
  std::array<int16_t, StreamHalf> left{};
  std::array<int16_t, StreamHalf> right{};
};

// w[n] = sin^2(pi (n + 1) / 1024), n = 0 .. 1023.
const std::array<double, StreamFrames>& StreamWindow();

// Renders one window: input 1024 interleaved stereo frames (2048 samples), output 512
// interleaved frames (1024 samples); tail is replaced by the carry-over for the next window.
void StreamBlock(const HrtfSet& set, const int16_t* input, int16_t* output,
                 const StreamLocation& location, StreamTail& tail,
                 double minDistance = StreamMinDistance);

// What the streaming dialog keeps between input blocks.
struct StreamState {
  std::array<int16_t, 2 * StreamFrames> previousBlock{};  // last block processed in 3D
  StreamTail tail;
  void Clear() {
    previousBlock.fill(0);
    tail = StreamTail{};
  }
};

// One completed input block (1024 interleaved frames) into one ring slot (1024 interleaved
// frames). process3D (Apply 3D on and not the first block after Start): window 1 = second half
// of the previous block + first half of this one -> first half of the slot; this block becomes
// the previous block; window 2 = this block -> second half of the slot. Otherwise the block is
// copied unchanged.
void ProcessStreamInput(const HrtfSet& set, StreamState& state, const int16_t* input,
                        int16_t* slot, const StreamLocation& location, bool process3D);

}  // namespace vesk::engine
