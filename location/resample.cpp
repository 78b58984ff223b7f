#include "location/resample.h"

#include <algorithm>
#include <cstdint>

#include "location/conversion.h"

namespace vesk {
namespace {

// Fills blocks from j on while their byte time is at most endBytes. The k-th block gets
// start + k * step (k from firstK), the sum rounded to float as the stored values were made.
// With n = 0 (a segment under one block) there is no step: every block gets laterValue.
int FillSegment(int j, int blockCount, const std::vector<int32_t>& bt, std::vector<double>& bv,
                int param, int64_t endBytes, int firstK, double start, double later, int32_t n) {
  if (j >= blockCount || bt[j] > endBytes) return j;
  if (n <= 0) {
    const double value = GraphToParam(param, static_cast<float>(later));
    for (; j < blockCount && bt[j] <= endBytes; ++j) bv[j] = value;
    return j;
  }
  const float step = (later - start) / n;
  for (int k = firstK; j < blockCount; ++k) {
    const float sum = k * step + start;
    bv[j] = GraphToParam(param, sum);
    ++j;
    if (j >= blockCount || bt[j] > endBytes) break;
  }
  return j;
}

}  // namespace

void ResampleAround(int i, int param, const CurveSet& points, CurveSet& blocks) {
  const int p = ParamIndex(param);
  const auto& pt = points.times[p];
  const auto& pv = points.values[p];
  const int pointCount = std::min<int>(points.count[p], static_cast<int>(pt.size()));
  auto& bt = blocks.times[p];
  auto& bv = blocks.values[p];
  const int blockCount = std::min<int>({blocks.count[p], static_cast<int>(bt.size()),
                                        static_cast<int>(bv.size())});
  if (i < 0 || i >= pointCount || blockCount <= 0) return;

  int j = 0;
  if (i > 0) {
    const int32_t n = (pt[i] - pt[i - 1]) / BlockFrames;
    const int64_t startBytes = int64_t{pt[i - 1]} * BytesPerFrame;
    while (j < blockCount && bt[j] < startBytes) ++j;
    j = FillSegment(j, blockCount, bt, bv, param, int64_t{pt[i]} * BytesPerFrame, 1, pv[i - 1],
                    pv[i], n);
  }
  if (i < pointCount - 1) {
    const int32_t n = (pt[i + 1] - pt[i]) / BlockFrames;
    FillSegment(j, blockCount, bt, bv, param, int64_t{pt[i + 1]} * BytesPerFrame, 0, pv[i],
                pv[i + 1], n);
  }
}

void RebuildBlocks(int param, const CurveSet& points, CurveSet& blocks) {
  const int count = points.count[ParamIndex(param)];
  for (int i = 0; i < count; ++i) ResampleAround(i, param, points, blocks);
}

}  // namespace vesk
