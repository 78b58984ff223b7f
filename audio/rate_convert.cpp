// The one place that talks to libsoxr.
#include "audio/rate_convert.h"

#include <soxr.h>

namespace vesk::audio {

// Owns the libsoxr handle. The handle stays null until Open succeeds in creating one, hence the
// check before deleting.
struct RateConverter::Impl {
  soxr_t soxr = nullptr;
  ~Impl() {
    if (soxr) soxr_delete(soxr);
  }
};

RateConverter::RateConverter() : impl_(std::make_unique<Impl>()) {}
RateConverter::~RateConverter() = default;

bool RateConverter::Open(double inRate, double outRate, int channels, std::string& error) {
  // A fresh Impl frees the handle of an earlier Open together with any samples it still held, so a
  // converter can be set up again.
  impl_ = std::make_unique<Impl>();
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t err = nullptr;
  impl_->soxr = soxr_create(inRate, outRate, static_cast<unsigned>(channels), &err, &io,
                            &quality, &runtime);
  if (!impl_->soxr || err) {
    error = err ? err : "the resampler could not be set up";
    return false;
  }
  return true;
}

bool RateConverter::Process(const float* in, size_t inFrames, size_t* inUsed, float* out,
                            size_t outCapacity, size_t* outDone, std::string& error) {
  size_t used = 0, done = 0;
  // A null input is passed with length 0, which libsoxr takes as the end of the input; it then
  // hands out the frames it still holds.
  const soxr_error_t err =
      soxr_process(impl_->soxr, in, in ? inFrames : 0, &used, out, outCapacity, &done);
  if (inUsed) *inUsed = used;
  if (outDone) *outDone = done;
  if (err) {
    error = err;
    return false;
  }
  return true;
}

int64_t ConvertedFrames(int64_t frames, int64_t inRate, int64_t outRate) {
  if (frames <= 0 || inRate <= 0) return 0;
  // Adding half the divisor rounds to nearest: 100 frames from 48000 to 44100 give (4410000 +
  // 24000) / 48000 = 92, the exact value being 91.875.
  return (frames * outRate + inRate / 2) / inRate;
}

}  // namespace vesk::audio
