#include "engine/mixing.h"

#include <algorithm>
#include <cmath>

namespace vesk::engine {

double VolumeGain(double volume) { return std::pow(10.0, volume / 200); }

int16_t VolPan(int16_t s, double gain, double factor) {
  const double magnitude = std::min(std::fabs((s * gain) * factor / 100), 32767.0);
  const double v = (s > 0 ? 1 : -1) * magnitude;
  return static_cast<int16_t>(std::isnan(v) ? 0 : v);
}

void MixVoice(const HrtfSet& set, const EngineSettings& settings, const Voice& voice,
              MixBlocks& blocks, VoicePeaks* peaks) {
  const double gain = VolumeGain(voice.volume);
  const double aL = std::min(100 - voice.pan, 100.0);
  const double aR = std::min(100 + voice.pan, 100.0);

  int rate = 0;
  if (voice.rendered && voice.blocks != nullptr && voice.tail != nullptr) {
    RenderBlock(set, settings, voice.frame, voice.left, voice.right, blocks.outLeft.data(),
                blocks.outRight.data(), *voice.blocks, *voice.tail, voice.minDistance);
    for (int m = 0; m < RenderFrames; ++m) {
      blocks.outLeft[m] = VolPan(blocks.outLeft[m], gain, aL);
      blocks.outRight[m] = VolPan(blocks.outRight[m], gain, aR);
    }
    const int entry = BlockEntry(*voice.blocks, Rate3D, voice.frame);
    const auto& values = voice.blocks->values[ParamIndex(Rate3D)];
    if (entry >= 0 && static_cast<size_t>(entry) < values.size())
      rate = std::clamp(SaturateToInt32(values[entry]), 0, 100);
  } else {
    blocks.outLeft.fill(0);
    blocks.outRight.fill(0);
  }

  const int64_t size = static_cast<int64_t>(std::min(voice.left.size(), voice.right.size()));
  for (int m = 0; m < RenderFrames; ++m) {
    const int64_t i = int64_t{voice.frame} + m;
    const bool inside = i >= 0 && i < size;
    int16_t l = VolPan(inside ? voice.left[i] : 0, gain, aL);
    int16_t r = VolPan(inside ? voice.right[i] : 0, gain, aR);
    if (voice.attenuateDry) {
      l = static_cast<int16_t>(l * 0.3);
      r = static_cast<int16_t>(r * 0.3);
    }
    blocks.dry[2 * m] = l;
    blocks.dry[2 * m + 1] = r;
  }

  if (peaks != nullptr) {
    for (int m = 0; m < RenderFrames; ++m) {
      peaks->left = std::max({peaks->left, std::abs(int{blocks.outLeft[m]}),
                              std::abs(int{blocks.dry[2 * m]})});
      peaks->right = std::max({peaks->right, std::abs(int{blocks.outRight[m]}),
                               std::abs(int{blocks.dry[2 * m + 1]})});
    }
  }

  const int dryShare = 100 - rate;
  for (int m = 0; m < RenderFrames; ++m) {
    blocks.mix[2 * m] += (blocks.dry[2 * m] * dryShare) / 100 + (blocks.outLeft[m] * rate) / 100;
    blocks.mix[2 * m + 1] +=
        (blocks.dry[2 * m + 1] * dryShare) / 100 + (blocks.outRight[m] * rate) / 100;
  }
}

void LimitMix(const int32_t* mix, int16_t* out) {
  for (int i = 0; i < MixSamples; ++i) {
    const int32_t v = mix[i];
    const int32_t magnitude = v < 0 ? (v < -32767 ? 32767 : -v) : (v > 32767 ? 32767 : v);
    out[i] = static_cast<int16_t>(v > 0 ? magnitude : -magnitude);
  }
}

}  // namespace vesk::engine
