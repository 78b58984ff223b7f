/*
 * Mixes one voice at a time into a block's running sum. MixVoice picks the wrapper for the active
 * convolution path, and each wrapper runs the same MixBody: render, volume and pan, dry block,
 * peaks, crossfade. The wet and dry buffers are overwritten by each voice while mix accumulates,
 * so the caller clears mix before the first voice and calls LimitMix after the last.
 */
#include "engine/mixing.h"

#include <algorithm>
#include <cmath>

#include "engine/convolve.h"

namespace vesk::engine {

namespace {

// Forced inlining compiles the body inside each wrapper below, under that wrapper's target
// instruction set.
#define VESK_ALWAYS_INLINE inline __attribute__((always_inline))

// Written without branches so that each instruction-set variant below vectorises it; the
// arithmetic is exact in every width, so the variants agree.
VESK_ALWAYS_INLINE int16_t VolPanInline(int16_t s, double gain, double factor) {
  const double v = (s * gain) * factor / 100;
  double magnitude = std::fabs(v);
  magnitude = magnitude < 32767.0 ? magnitude : 32767.0;  // NaN too
  // Zero takes the negative branch, giving -0.0, which converts to 0.
  const double signedValue = s > 0 ? magnitude : -magnitude;
  return static_cast<int16_t>(static_cast<int32_t>(signedValue));
}

VESK_ALWAYS_INLINE void MixBody(const HrtfSet& set, const EngineSettings& settings,
                                const Voice& voice, MixBlocks& blocks, VoicePeaks* peaks) {
  const double gain = VolumeGain(voice.volume);
  // Pan only lowers the far side: at -40 the left factor is min(140, 100) = 100 and the right is
  // 60; centred, both are 100.
  const double aL = std::min(100 - voice.pan, 100.0);
  const double aR = std::min(100 + voice.pan, 100.0);
  int16_t* __restrict outLeft = blocks.outLeft.data();
  int16_t* __restrict outRight = blocks.outRight.data();
  int16_t* __restrict dry = blocks.dry.data();
  int32_t* __restrict mix = blocks.mix.data();

  // Stays 0, meaning dry only, when the voice is not rendered or the curve has no value for this
  // frame.
  int rate = 0;
  if (voice.rendered && voice.blocks != nullptr && voice.tail != nullptr) {
    RenderBlock(set, settings, voice.frame, voice.left, voice.right, outLeft, outRight,
                *voice.blocks, *voice.tail, voice.minDistance, voice.scratch);
    for (int m = 0; m < RenderFrames; ++m) outLeft[m] = VolPanInline(outLeft[m], gain, aL);
    for (int m = 0; m < RenderFrames; ++m) outRight[m] = VolPanInline(outRight[m], gain, aR);
    const int entry = BlockEntry(*voice.blocks, Rate3D, voice.frame);
    const auto& values = voice.blocks->values[ParamIndex(Rate3D)];
    if (entry >= 0 && static_cast<size_t>(entry) < values.size())
      rate = std::clamp(SaturateToInt32(values[entry]), 0, 100);
  } else {
    // The buffers may still hold an earlier voice's block; at rate 0 the mix would ignore it, but
    // the peaks below would not.
    std::fill(outLeft, outLeft + RenderFrames, int16_t{0});
    std::fill(outRight, outRight + RenderFrames, int16_t{0});
  }

  const int64_t size = static_cast<int64_t>(std::min(voice.left.size(), voice.right.size()));
  const int64_t first = voice.frame;
  // 64-bit sums keep a frame near the int32 limit from overflowing; a block wholly inside the file
  // skips the per-sample bounds test.
  if (first >= 0 && first + RenderFrames <= size) {
    const int16_t* __restrict left = voice.left.data() + first;
    const int16_t* __restrict right = voice.right.data() + first;
    for (int m = 0; m < RenderFrames; ++m) {
      dry[2 * m] = VolPanInline(left[m], gain, aL);
      dry[2 * m + 1] = VolPanInline(right[m], gain, aR);
    }
  } else {
    // Frames past the end of the file read as silence.
    for (int m = 0; m < RenderFrames; ++m) {
      const int64_t i = first + m;
      const bool inside = i >= 0 && i < size;
      dry[2 * m] = VolPanInline(inside ? voice.left[i] : 0, gain, aL);
      dry[2 * m + 1] = VolPanInline(inside ? voice.right[i] : 0, gain, aR);
    }
  }
  if (voice.attenuateDry) {
    for (int i = 0; i < MixSamples; ++i)
      dry[i] = static_cast<int16_t>(static_cast<int32_t>(dry[i] * 0.3));
  }

  // Taken before the crossfade, so the wet peak counts even at rate 0. Values are only raised, so
  // they build up over calls until the caller resets them.
  if (peaks != nullptr) {
    for (int m = 0; m < RenderFrames; ++m) {
      peaks->left = std::max({peaks->left, std::abs(int{outLeft[m]}), std::abs(int{dry[2 * m]})});
      peaks->right =
          std::max({peaks->right, std::abs(int{outRight[m]}), std::abs(int{dry[2 * m + 1]})});
    }
  }

  // Each share truncates on its own: at rate 30, dry 101 and wet 50 add 70 + 15 = 85.
  const int dryShare = 100 - rate;
  for (int m = 0; m < RenderFrames; ++m) {
    mix[2 * m] += (dry[2 * m] * dryShare) / 100 + (outLeft[m] * rate) / 100;
    mix[2 * m + 1] += (dry[2 * m + 1] * dryShare) / 100 + (outRight[m] * rate) / 100;
  }
}

void MixPortable(const HrtfSet& set, const EngineSettings& settings, const Voice& voice,
                 MixBlocks& blocks, VoicePeaks* peaks) {
  MixBody(set, settings, voice, blocks, peaks);
}
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2,fma"))) void MixAvx2(const HrtfSet& set,
                                                 const EngineSettings& settings,
                                                 const Voice& voice, MixBlocks& blocks,
                                                 VoicePeaks* peaks) {
  MixBody(set, settings, voice, blocks, peaks);
}
__attribute__((target("avx512f,avx512dq,avx512bw,avx512vl"))) void MixAvx512(
    const HrtfSet& set, const EngineSettings& settings, const Voice& voice, MixBlocks& blocks,
    VoicePeaks* peaks) {
  MixBody(set, settings, voice, blocks, peaks);
}
#endif

}  // namespace

// The voice borrows the file's samples and curves and the tail, so all of them must outlive it.
Voice FileVoice(const AudioFile& file, const AppState& app, int settingsIndex, OverlapTail& tail) {
  Voice voice;
  voice.left = file.left;
  voice.right = file.right;
  voice.blocks = &file.location.blocks;
  voice.tail = &tail;
  voice.minDistance = file.minDistance;
  voice.volume = app.volume[settingsIndex];
  voice.pan = app.pan[settingsIndex];
  return voice;
}

// Volume 200 gives a gain of 10, 0 gives 1 and -200 gives 0.1.
double VolumeGain(double volume) { return std::pow(10.0, volume / 200); }

int16_t VolPan(int16_t s, double gain, double factor) { return VolPanInline(s, gain, factor); }

void MixVoice(const HrtfSet& set, const EngineSettings& settings, const Voice& voice,
              MixBlocks& blocks, VoicePeaks* peaks) {
  switch (ActiveConvolutionPath()) {
#if defined(__x86_64__) || defined(__i386__)
    case ConvolutionPath::Avx512: MixAvx512(set, settings, voice, blocks, peaks); break;
    case ConvolutionPath::Avx2: MixAvx2(set, settings, voice, blocks, peaks); break;
#endif
    default: MixPortable(set, settings, voice, blocks, peaks);
  }
}

// Limiting only the finished sum lets voices offset each other: 30000 + 30000 - 30000 stays 30000,
// where clamping after each voice would give 2767.
void LimitMix(const int32_t* __restrict mix, int16_t* __restrict out) {
  for (int i = 0; i < MixSamples; ++i) {
    const int32_t v = mix[i];
    // sgn(v) * min(|v|, 32767): -32768 comes out as -32767, and nothing wraps.
    out[i] = static_cast<int16_t>(std::clamp(v, -32767, 32767));
  }
}

}  // namespace vesk::engine
