/*
 * Filters a range of stereo audio block by block, as if it had been filtered in one go. Each call
 * puts the new frames behind the history kept from earlier calls, filters only the new part, and
 * saves the window's tail for the next call. Blocks must therefore arrive in order and without
 * gaps, and one object serves one range.
 */
#include "tools/vesk-eq/eq_stream.h"

#include <algorithm>
#include <thread>

namespace vesk::tools {

RangeFilterStream::RangeFilterStream(const eq::Kernel& kernel, int threads)
    : kernel_(kernel),
      threads_(threads > 0 ? threads
                           : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))) {}

void RangeFilterStream::Filter(const int16_t* left, const int16_t* right, int32_t count,
                               int16_t* outLeft, int16_t* outRight) {
  if (count <= 0) return;
  const int32_t n = history_ + count;
  // Resizing keeps the front of the vector, where the history lies.
  windowLeft_.resize(static_cast<size_t>(n));
  windowRight_.resize(static_cast<size_t>(n));
  std::copy(left, left + count, windowLeft_.begin() + history_);
  std::copy(right, right + count, windowRight_.begin() + history_);
  filteredLeft_.resize(static_cast<size_t>(n));
  filteredRight_.resize(static_cast<size_t>(n));
  // Shares below about a second are not worth a thread.
  const int parts = static_cast<int>(std::clamp<int64_t>(count / 44100, 1, threads_));
  auto run = [&](int32_t b, int32_t e) {
    eq::FilterSegment(windowLeft_.data(), n, b, e, kernel_, filteredLeft_.data());
    eq::FilterSegment(windowRight_.data(), n, b, e, kernel_, filteredRight_.data());
  };
  // Rounded up so that the parts cover every frame, with bound() cutting the last one short:
  // 100001 frames in 2 parts give a share of 50001 and ends at 50001 and 100001.
  const int64_t share = (int64_t{count} + parts - 1) / parts;
  auto bound = [&](int part) {
    return static_cast<int32_t>(history_ + std::min<int64_t>(count, share * part));
  };
  std::vector<std::thread> workers;
  for (int part = 1; part < parts; ++part) workers.emplace_back(run, bound(part), bound(part + 1));
  // The calling thread does the first part itself, so only parts - 1 threads are started. The
  // parts cover separate stretches of the output and only share the window for reading.
  run(history_, bound(1));
  for (std::thread& w : workers) w.join();
  std::copy(filteredLeft_.begin() + history_, filteredLeft_.end(), outLeft);
  std::copy(filteredRight_.begin() + history_, filteredRight_.end(), outRight);

  // The next block reads up to 511 frames back into this one.
  const int32_t keep = std::min<int32_t>(n, eq::KernelTaps - 1);
  // Saves input, not filtered output. After short blocks the history grows step by step: two
  // blocks of 200 frames keep 200, then 400.
  std::copy(windowLeft_.end() - keep, windowLeft_.end(), windowLeft_.begin());
  std::copy(windowRight_.end() - keep, windowRight_.end(), windowRight_.begin());
  history_ = keep;
}

}  // namespace vesk::tools
