// libFuzzer harness: any byte string given to the binaural info decoder is either rejected or
// gives whole curves that encode and decode again.
#include <cmath>
#include <cstdlib>

#include "location/binary_info.h"

using namespace vesk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BinaryInfo info;
  if (DecodeBinaryInfo(std::span(data, size), info, nullptr) != 1) return 0;
  const CurveSet& pts = info.location.points;
  for (int p = 0; p < ParamCount; ++p) {
    const int n = pts.count[p];
    if (n < 2 || n > MaxPoints || pts.times[p][0] != 0 || pts.times[p][n - 1] != info.frames)
      std::abort();
    for (int i = 1; i < n; ++i)
      if (pts.times[p][i] < pts.times[p][i - 1]) std::abort();
    const CurveSet& blocks = info.location.blocks;
    for (int k = 0; k < blocks.count[p]; ++k)
      if (!std::isfinite(blocks.values[p][k])) std::abort();
  }
  AudioFile file;
  file.path = info.path;
  file.pathBytes = info.pathBytes;
  file.frames = info.frames;
  file.bytes = info.bytes;
  file.location = info.location;
  BinaryInfo again;
  if (DecodeBinaryInfo(EncodeBinaryInfo(file, 1), again, nullptr) != 1) std::abort();
  if (again.path != info.path) std::abort();
  return 0;
}
