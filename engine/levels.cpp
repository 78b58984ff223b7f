/*
 * Measures stereo peaks and holds them in two atomics that Feed raises and Take empties, so one
 * thread can feed while another reads without a lock.
 */
#include "engine/levels.h"

#include <algorithm>
#include <cstdlib>

namespace vesk::engine {

namespace {

int Magnitude(int16_t s) { return std::min(std::abs(static_cast<int>(s)), LevelFullScale); }

void RaiseTo(std::atomic<int>& held, int peak) {
  int now = held.load(std::memory_order_relaxed);
  // A failed exchange reloads now, so the loop retries only while peak is still the higher value.
  while (peak > now && !held.compare_exchange_weak(now, peak, std::memory_order_relaxed)) {
  }
}

}  // namespace

StereoPeaks BlockPeaks(const int16_t* samples, size_t frames) {
  StereoPeaks p;
  for (size_t i = 0; i < frames; ++i) {
    p.left = std::max(p.left, Magnitude(samples[2 * i]));
    p.right = std::max(p.right, Magnitude(samples[2 * i + 1]));
  }
  return p;
}

void PeakHold::Feed(StereoPeaks peaks) {
  RaiseTo(left_, peaks.left);
  RaiseTo(right_, peaks.right);
}

StereoPeaks PeakHold::Take() {
  return {left_.exchange(0, std::memory_order_relaxed), right_.exchange(0, std::memory_order_relaxed)};
}

}  // namespace vesk::engine
