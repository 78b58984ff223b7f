// Input and output levels as the level gauges show them: the left and right peak magnitudes
// of interleaved stereo 16-bit frames, held between two readings of a display, and a clip
// mark per channel that a full-scale peak lights and that stays lit until it is cleared (a
// click on it, the next start). No allocation, no locks: PeakHold may be fed on one thread
// and taken on another; ClipMarks belongs to the thread that paints.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vesk::engine {

// The largest sample magnitude a 16-bit channel can hold (-32768 counts as this).
constexpr int LevelFullScale = 32767;

struct StereoPeaks {
  int left = 0, right = 0;  // 0 .. LevelFullScale
};

// The peaks of frames interleaved stereo frames (left sample first).
StereoPeaks BlockPeaks(const int16_t* samples, size_t frames);

// A peak that reaches full scale: the converter clipped, or was at its edge.
constexpr bool IsClipPeak(int peak) { return peak >= LevelFullScale; }

// The highest peaks fed since the last Take. Feed from the thread that sees the samples (a
// device's or a writer's), Take from the one that paints.
class PeakHold {
 public:
  void Feed(StereoPeaks peaks);
  // The peaks since the last Take (or Clear), and a fresh start for the next ones.
  StereoPeaks Take();
  void Clear() { Take(); }

 private:
  std::atomic<int> left_{0}, right_{0};
};

// The clip marks of one gauge: lit by a full-scale peak, lit until cleared.
class ClipMarks {
 public:
  void Feed(StereoPeaks peaks) {
    left_ = left_ || IsClipPeak(peaks.left);
    right_ = right_ || IsClipPeak(peaks.right);
  }
  void Clear() { left_ = right_ = false; }
  bool Left() const { return left_; }
  bool Right() const { return right_; }
  bool Any() const { return left_ || right_; }

 private:
  bool left_ = false, right_ = false;
};

}  // namespace vesk::engine
