// The equalizer's OK fed block by block: the output of each block is what FilterRange gives
// for the same frames of the whole range (the filter starts from silence at the range's first
// frame and reads at most 511 frames back), so a file can be streamed through in constant
// memory.
#pragma once

#include <cstdint>
#include <vector>

#include "eq/equalizer.h"

namespace vesk::tools {

class RangeFilterStream {
 public:
  // threads <= 0: every core; the result is the same for any number.
  RangeFilterStream(const eq::Kernel& kernel, int threads);
  // Takes the next count frames of the range and writes their filtered values.
  void Filter(const int16_t* left, const int16_t* right, int32_t count, int16_t* outLeft,
              int16_t* outRight);

 private:
  eq::Kernel kernel_;
  int threads_;
  int32_t history_ = 0;  // frames of the range before this block kept at the window's start
  std::vector<int16_t> windowLeft_, windowRight_, filteredLeft_, filteredRight_;
};

}  // namespace vesk::tools
