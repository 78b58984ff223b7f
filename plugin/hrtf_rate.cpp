#include "plugin/hrtf_rate.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/hrtf_grid.h"
#include "engine/sofa_import.h"

namespace vesk::plugin {

namespace {

// Responses are resampled whole within the set's tap limit.
int ResampledTaps(int taps, double ratio) {
  return std::min(engine::MaxTaps, static_cast<int>(std::ceil(taps * ratio)));
}

}  // namespace

bool ResampleHrtfSet(engine::HrtfSet& set, double rate, std::string& error) {
  if (!(rate >= 8000 && rate <= 768000)) {
    error = "the sampling rate is not usable";
    return false;
  }
  if (rate == engine::ResponseRate) return true;
  const double ratio = rate / engine::ResponseRate;

  // Every response is one channel of a single conversion: zero-padded to the longest, the
  // channels interleaved (left and right of each direction in turn).
  int longest = 0;
  size_t channels = 0;
  for (int r = 0; r < set.rowCount; ++r)
    for (int i = 0; i < set.directionCount[r]; ++i) {
      longest = std::max(longest, set.tapCount[r][i]);
      channels += 2;
    }
  if (channels == 0) {
    error = "the set is empty";
    return false;
  }
  const size_t inFrames = static_cast<size_t>(longest);
  const size_t outFrames = static_cast<size_t>(ResampledTaps(longest, ratio));
  std::vector<double> in(inFrames * channels, 0.0), out(outFrames * channels, 0.0);
  size_t c = 0;
  for (int r = 0; r < set.rowCount; ++r)
    for (int i = 0; i < set.directionCount[r]; ++i, c += 2)
      for (int t = 0; t < set.tapCount[r][i]; ++t) {
        in[t * channels + c] = set.irLeft[0][r][i][t];
        in[t * channels + c + 1] = set.irRight[0][r][i][t];
      }

  soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
  // A response of more samples per second sums to more: scaled back so levels stay the same.
  io.scale = engine::ResponseRate / rate;
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
  size_t used = 0, made = 0;
  const soxr_error_t failed =
      soxr_oneshot(engine::ResponseRate, rate, static_cast<unsigned>(channels), in.data(),
                   inFrames, &used, out.data(), outFrames, &made, &io, &quality, nullptr);
  if (failed) {
    error = std::string("the responses cannot be resampled (") + failed + ")";
    return false;
  }

  auto scratch = std::make_unique<engine::HrtfSet>();
  scratch->rowCount = set.rowCount;
  scratch->directionCount = set.directionCount;
  scratch->azimuthDeg = set.azimuthDeg;
  scratch->elevationDeg = set.elevationDeg;
  scratch->headerValue = set.headerValue;
  c = 0;
  for (int r = 0; r < set.rowCount; ++r)
    for (int i = 0; i < set.directionCount[r]; ++i, c += 2) {
      const int taps = ResampledTaps(set.tapCount[r][i], ratio);
      scratch->tapCount[r][i] = taps;
      std::vector<double>& left = scratch->irLeft[0][r][i];
      std::vector<double>& right = scratch->irRight[0][r][i];
      left.assign(taps, 0.0);
      right.assign(taps, 0.0);
      for (int t = 0; t < taps && static_cast<size_t>(t) < made; ++t) {
        left[t] = out[t * channels + c];
        right[t] = out[t * channels + c + 1];
      }
    }
  if (!engine::ValidateHrtfSet(*scratch)) {
    error = "the resampled set is not valid";
    return false;
  }
  std::swap(set, *scratch);
  return true;
}

bool LoadHrtfSetForRate(const std::filesystem::path& path, double rate, engine::HrtfSet& set,
                        std::string& error) {
  if (!(rate >= 8000 && rate <= 768000)) {
    error = "the sampling rate is not usable";
    return false;
  }
  auto scratch = std::make_unique<engine::HrtfSet>();
  if (engine::IsSofaPath(path) && rate != engine::ResponseRate) {
    engine::SofaOptions options;
    const double ratio = rate / engine::ResponseRate;
    options.rate = rate;
    options.taps = ResampledTaps(engine::DefaultTaps, ratio);
    // libmysofa's resampling keeps the samples' amplitude, so a response at a higher rate sums
    // to more; scaled back as the libsoxr path scales, to the level the export has at 44.1 kHz.
    options.gainDb = 20 * std::log10(1 / ratio);
    const engine::SofaConversion c = engine::ConvertSofaFile(path, options, *scratch);
    if (!c.ok) {
      error = c.error;
      return false;
    }
  } else {
    if (!engine::LoadHrtfSetFile(path, *scratch, error, /*buildDiffused=*/false)) return false;
    if (!ResampleHrtfSet(*scratch, rate, error)) return false;
  }
  engine::BuildDiffusedVersions(*scratch);
  std::swap(set, *scratch);
  return true;
}

}  // namespace vesk::plugin
