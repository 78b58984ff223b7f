#include "plugin/block_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "location/conversion.h"

namespace vesk::plugin {

namespace {

constexpr int WindowStart = engine::RenderFrames;  // where the window begins in left_, right_
constexpr int CurveEntries = 3;  // the renderer takes entry 1 (first block) or 2 (the others)

double FlatCurveValue(int param, float value) {
  return GraphToParam(param, static_cast<float>(ParamToGraph(param, value)));
}

template <size_t N>
int NearestChoice(const std::array<int, N>& choices, float deg) {
  if (!std::isfinite(deg)) return 0;
  int best = 0;
  for (size_t i = 1; i < N; ++i)
    if (std::fabs(deg - choices[i]) < std::fabs(deg - choices[best])) best = static_cast<int>(i);
  return best;
}

float Clamped(float v, float lo, float hi, float fallback) {
  return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

}  // namespace

BlockValues ToBlockValues(const Controls& c) {
  BlockValues v;
  v.azimuth = FlatCurveValue(Azimuth, Clamped(c.azimuthDeg, -180, 180, 0));
  v.elevation = FlatCurveValue(Elevation, Clamped(c.elevationDeg, -45, 85, 0));
  v.distance = FlatCurveValue(Distance, Clamped(c.distanceM, 0.3f, 10, 1));
  v.rate = FlatCurveValue(Rate3D, Clamped(c.mixPercent, 0, 100, 100));
  // The minimum distance is the edit box's number, not a curve: taken as it is.
  v.minDistance = Clamped(c.minDistanceM, 0.1f, 10, 1);
  v.settings.diffusionIndex = NearestChoice(engine::DiffusionAngleDeg, c.diffusionDeg);
  v.settings.separationIndex = NearestChoice(engine::SeparationAngleDeg, c.separationDeg);
  return v;
}

int16_t ToSample(float x) {
  if (!std::isfinite(x)) return x > 0 ? 32767 : (x < 0 ? -32768 : 0);
  const double s = std::nearbyint(static_cast<double>(x) * 32768.0);
  return static_cast<int16_t>(std::clamp(s, -32768.0, 32767.0));
}

BlockStream::BlockStream() : scratch_(engine::MakeRenderScratch()) {
  for (int p = 0; p < ParamCount; ++p) {
    curves_.times[p].resize(CurveEntries);
    curves_.values[p].assign(CurveEntries, 0.0);
    for (int k = 0; k < CurveEntries; ++k) curves_.times[p][k] = k * BlockBytes;
    curves_.count[p] = CurveEntries;
  }
  Reset();
}

void BlockStream::Reset() {
  left_.fill(0);
  right_.fill(0);
  fill_ = 0;
  block_.fill(0);
  emitted_ = 0;
  blocksRendered_ = 0;
  tail_.Clear();
}

void BlockStream::Process(const engine::HrtfSet& set, const Controls& controls,
                          const float* inLeft, const float* inRight, float* outLeft,
                          float* outRight, uint32_t frames) {
  uint32_t done = 0;
  while (done < frames) {
    // Up to the frame that completes the window; every input of the stretch is read before
    // any output of it is written, so in-place buffers are safe.
    const uint32_t room = static_cast<uint32_t>(engine::WindowFrames - fill_);
    const uint32_t count = std::min(frames - done, room);
    for (uint32_t i = 0; i < count; ++i) {
      left_[WindowStart + fill_ + i] = ToSample(inLeft[done + i]);
      right_[WindowStart + fill_ + i] = ToSample(inRight[done + i]);
    }
    fill_ += static_cast<int>(count);
    if (fill_ == engine::WindowFrames) {
      Emit(outLeft, outRight, done, count - 1);
      RenderNext(set, controls);
      Emit(outLeft, outRight, done + count - 1, 1);
    } else {
      Emit(outLeft, outRight, done, count);
    }
    done += count;
  }
}

void BlockStream::RenderNext(const engine::HrtfSet& set, const Controls& controls) {
  const BlockValues v = ToBlockValues(controls);
  const std::array<double, ParamCount> values = {v.azimuth, v.elevation, v.distance, v.rate};
  for (int p = 0; p < ParamCount; ++p)
    std::fill(curves_.values[p].begin(), curves_.values[p].end(), values[p]);

  engine::Voice voice;
  // The first block is rendered as frame 0 of a file (its window's first half unweighted, as
  // the export's is); every later one as frame 1024 of the frames before it and the window.
  const bool first = blocksRendered_ == 0;
  const int16_t* l = first ? left_.data() + WindowStart : left_.data();
  const int16_t* r = first ? right_.data() + WindowStart : right_.data();
  const size_t size = first ? engine::WindowFrames : left_.size();
  voice.frame = first ? 0 : engine::RenderFrames;
  voice.left = std::span<const int16_t>(l, size);
  voice.right = std::span<const int16_t>(r, size);
  voice.blocks = &curves_;
  voice.tail = &tail_;
  voice.minDistance = v.minDistance;
  voice.rendered = true;
  voice.scratch = scratch_.get();
  mix_.ClearMix();
  engine::MixVoice(set, v.settings, voice, mix_);
  engine::LimitMix(mix_.mix.data(), block_.data());
  emitted_ = 0;
  ++blocksRendered_;

  // The second half of the window is the first half of the next one.
  std::memmove(left_.data() + WindowStart, left_.data() + WindowStart + engine::RenderFrames,
               engine::RenderFrames * sizeof(int16_t));
  std::memmove(right_.data() + WindowStart, right_.data() + WindowStart + engine::RenderFrames,
               engine::RenderFrames * sizeof(int16_t));
  fill_ = engine::RenderFrames;
}

void BlockStream::Emit(float* outLeft, float* outRight, uint32_t at, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    float l = 0, r = 0;
    if (blocksRendered_ > 0 && emitted_ < engine::RenderFrames) {
      l = block_[2 * emitted_] / 32768.0f;
      r = block_[2 * emitted_ + 1] / 32768.0f;
      ++emitted_;
    }
    outLeft[at + i] = l;
    outRight[at + i] = r;
  }
}

}  // namespace vesk::plugin
