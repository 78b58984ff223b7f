#include "engine/levels.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vesk::engine {
namespace {

struct PeakCase {
  std::vector<int16_t> samples;  // interleaved L R
  int left, right;
  bool clipLeft, clipRight;
};

TEST(Levels, BlockPeaksAndClipByChannel) {
  const PeakCase cases[] = {
      {{}, 0, 0, false, false},
      {{0, 0, 0, 0}, 0, 0, false, false},
      // A voice at about -20 dB on the left only.
      {{3277, 0, -3000, 0}, 3277, 0, false, false},
      // The negative end counts as full scale; one below it does not.
      {{-32768, 32766, 0, 0}, 32767, 32766, true, false},
      {{100, 32767, -200, -5}, 200, 32767, false, true},
      // The peak is the largest of the block, wherever it lies.
      {{1, 2, 3, 4, 32767, -32767, 5, 6}, 32767, 32767, true, true},
  };
  for (const PeakCase& c : cases) {
    const StereoPeaks p = BlockPeaks(c.samples.data(), c.samples.size() / 2);
    EXPECT_EQ(p.left, c.left);
    EXPECT_EQ(p.right, c.right);
    ClipMarks marks;
    marks.Feed(p);
    EXPECT_EQ(marks.Left(), c.clipLeft) << c.left;
    EXPECT_EQ(marks.Right(), c.clipRight) << c.right;
  }
}

TEST(Levels, ClipMarkStaysUntilCleared) {
  ClipMarks marks;
  marks.Feed({32767, 10});
  marks.Feed({0, 0});  // quiet again: the mark stays
  EXPECT_TRUE(marks.Left());
  EXPECT_FALSE(marks.Right());
  marks.Feed({5, 32767});
  EXPECT_TRUE(marks.Left() && marks.Right());
  marks.Clear();
  EXPECT_FALSE(marks.Any());
  marks.Feed({32000, 32000});
  EXPECT_FALSE(marks.Any());
}

TEST(Levels, PeakHoldKeepsTheHighestUntilTaken) {
  PeakHold hold;
  hold.Feed({100, 9000});
  hold.Feed({2000, 50});
  StereoPeaks p = hold.Take();
  EXPECT_EQ(p.left, 2000);
  EXPECT_EQ(p.right, 9000);
  p = hold.Take();
  EXPECT_EQ(p.left, 0);
  EXPECT_EQ(p.right, 0);

  // Fed from another thread while taken here: nothing higher than what was fed, and the
  // highest peak is seen by one of the takes.
  std::thread feeder([&] {
    for (int i = 0; i <= 20000; ++i) hold.Feed({i, 20000 - i});
  });
  int highestLeft = 0, highestRight = 0;
  for (int i = 0; i < 1000; ++i) {
    const StereoPeaks t = hold.Take();
    highestLeft = std::max(highestLeft, t.left);
    highestRight = std::max(highestRight, t.right);
  }
  feeder.join();
  const StereoPeaks last = hold.Take();
  EXPECT_EQ(std::max(highestLeft, last.left), 20000);
  EXPECT_EQ(std::max(highestRight, last.right), 20000);
}

}  // namespace
}  // namespace vesk::engine
