/*
 * Renders live stereo input at one location by windowed overlap-add. Each 1024-frame window is
 * mixed to mono, convolved with one pair of ear responses and attenuated; its first half is added
 * to the carried tail for output and its second half becomes the next tail. An input block yields
 * two windows, the first reaching back into the previous block, so blocks must arrive in order
 * with the same StreamState.
 */
#include "engine/stream.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/block_steps.h"
#include "engine/convolve.h"
#include "engine/renderer.h"

namespace vesk::engine {

namespace {

constexpr int FrontPad = 128;  // zeros before the window, as the kernels read them
static_assert(FrontPad >= PaddingBefore(StreamTaps));

// StreamBlock writes input only from FrontPad on, so the zeros ahead of the window last from call
// to call.
struct alignas(64) StreamScratch {
  double input[FrontPad + StreamFrames] = {};
  double yLeft[StreamFrames] = {};
  double yRight[StreamFrames] = {};
};

// Allocated on a thread's first call and reused after that.
StreamScratch& ThreadScratch() {
  thread_local std::unique_ptr<StreamScratch> scratch = std::make_unique<StreamScratch>();
  return *scratch;
}

}  // namespace

const std::array<double, StreamFrames>& StreamWindow() {
  static const std::array<double, StreamFrames> window = SineSquaredWindow<StreamFrames>();
  return window;
}

void StreamBlock(const HrtfSet& set, const int16_t* input, int16_t* output,
                 const StreamLocation& location, StreamTail& tail, double minDistance) {
  StreamScratch& s = ThreadScratch();
  const auto& w = StreamWindow();
  double* x = s.input + FrontPad;
  // Averages the two channels: 1000 and 2000 at n = 511, where the window is 1, give 1500.
  for (int n = 0; n < StreamFrames; ++n)
    x[n] = (input[2 * n] + input[2 * n + 1]) * 0.5 * w[n];

  // Silence still passes through the loop below, so the last tail is played out and then replaced
  // by zeros.
  if (set.rowCount < 1) {
    std::fill(s.yLeft, s.yLeft + StreamFrames, 0.0);
    std::fill(s.yRight, s.yRight + StreamFrames, 0.0);
  } else {
    // Angles are truncated to whole degrees, so 359.9 becomes 359.
    const int elevation = SaturateToInt32(location.elevation);
    const int azimuth = WrapAzimuth(SaturateToInt32(location.azimuth));
    const Direction dir = FindDirection(set, elevation, azimuth);
    // A set with shorter responses is convolved over the taps it has.
    const int taps = std::min(StreamTaps, set.tapCount[dir.row][dir.index]);
    ConvolvePairPadded(x, StreamFrames, set.irLeft[0][dir.row][dir.index].data(),
                       set.irRight[0][dir.row][dir.index].data(), taps, s.yLeft, s.yRight);
    DistanceGain(location.distance, minDistance, s.yLeft, StreamFrames);
    DistanceGain(location.distance, minDistance, s.yRight, StreamFrames);
  }

  // Dividing by 10/11 raises the level by a tenth: a head of 1000 with a tail of 200 gives 1300.
  // The tail is already scaled when stored, so it is added undivided.
  const double D = OnePassDivisor;
  for (int m = 0; m < StreamHalf; ++m) {
    const double headL = Quantise(s.yLeft[m]);
    const double headR = Quantise(s.yRight[m]);
    output[2 * m] = Limit16(headL / D + tail.left[m]);
    output[2 * m + 1] = Limit16(headR / D + tail.right[m]);
    // Must follow the output lines, which still need the old tail at m.
    tail.left[m] = Limit16(Quantise(s.yLeft[StreamHalf + m]) / D);
    tail.right[m] = Limit16(Quantise(s.yRight[StreamHalf + m]) / D);
  }
}

void ProcessStreamInput(const HrtfSet& set, StreamState& state, const int16_t* input,
                        int16_t* slot, const StreamLocation& location, bool process3D) {
  constexpr int Samples = 2 * StreamFrames;
  // The bypass leaves the state alone, so previousBlock and tail keep what the last 3D block left.
  if (!process3D) {
    std::memcpy(slot, input, Samples * sizeof(int16_t));
    return;
  }
  // Window 1 straddles the previous block and this one; window 2 is this block, read from its
  // copy so that slot may be the input buffer itself.
  int16_t window[Samples];
  // Takes the last 512 frames of the old block before the third copy overwrites them.
  std::memcpy(window, state.previousBlock.data() + Samples / 2, Samples / 2 * sizeof(int16_t));
  std::memcpy(window + Samples / 2, input, Samples / 2 * sizeof(int16_t));
  std::memcpy(state.previousBlock.data(), input, Samples * sizeof(int16_t));
  StreamBlock(set, window, slot, location, state.tail);
  StreamBlock(set, state.previousBlock.data(), slot + Samples / 2, location, state.tail);
}

}  // namespace vesk::engine
