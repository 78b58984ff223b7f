// Voice mixing: one voice's share of the block mix. The rendered (wet) block and the untreated
// (dry) source block both get the voice's volume and pan, and are crossfaded by the voice's 3D
// rate; LimitMix turns the summed mix into 16-bit output. No allocation. Any thread, as long as
// each thread has its own MixBlocks, tails and scratch: the GUI thread for playback, the block
// loop's workers for export and mixdown, the plugin's audio thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/renderer.h"
#include "location/model.h"

namespace vesk::engine {

constexpr int MixSamples = 2 * RenderFrames;  // 1024 interleaved stereo frames

// The working blocks of one block loop (or of playback): render output, dry block and mix.
struct MixBlocks {
  std::array<int16_t, RenderFrames> outLeft{};
  std::array<int16_t, RenderFrames> outRight{};
  std::array<int16_t, MixSamples> dry{};  // interleaved
  std::array<int32_t, MixSamples> mix{};  // interleaved; cleared by the caller before a block
  void ClearMix() { mix.fill(0); }
};

// One voice of one block.
struct Voice {
  int32_t frame = 0;                    // first frame of the block in the voice's file
  std::span<const int16_t> left, right; // the file's sample arrays
  const CurveSet* blocks = nullptr;     // the file's block curves
  OverlapTail* tail = nullptr;          // the voice's carry-over (used when rendered)
  double minDistance = 1.0;
  double volume = 0;     // tenths of a decibel, -200 .. 200
  double pan = 0;        // -100 .. 100, negative = left
  bool rendered = false; // render in 3D in this block
  bool attenuateDry = false;  // playback near the end of a file: dry samples x 0.3, truncated
  RenderScratch* scratch = nullptr;  // the renderer's working memory; none: the thread's own
};

// A voice of file with the volume and pan of settings index settingsIndex (0..5 the tracks, or
// SingleModeSettings) and the carry-over tail. Frame, rendered and attenuateDry are the caller's.
Voice FileVoice(const AudioFile& file, const AppState& app, int settingsIndex, OverlapTail& tail);

// Largest magnitudes of a voice's wet block (after volume and pan) and dry block (after the
// optional attenuation), per channel. Playback's level gauges read them.
struct VoicePeaks {
  int left = 0;
  int right = 0;
};

// 10^(volume / 200).
double VolumeGain(double volume);
// sgn(s) * min(|(s * gain) * factor / 100|, 32767), truncated; sgn(0) is -1 (so 0 stays 0).
int16_t VolPan(int16_t s, double gain, double factor);

// Renders the voice when rendered (RenderBlock into blocks.outLeft/outRight, then volume and
// pan, 3D rate from the Rate3D curve), else zeros with rate 0; builds the dry block; adds
// dry * (100 - r) / 100 + wet * r / 100 to the mix. peaks, when given, is raised to the voice's
// peaks.
void MixVoice(const HrtfSet& set, const EngineSettings& settings, const Voice& voice,
              MixBlocks& blocks, VoicePeaks* peaks = nullptr);

// Stores sgn(v) * min(|v|, 32767) of every mix sample into out (2048 interleaved samples).
void LimitMix(const int32_t* mix, int16_t* out);

}  // namespace vesk::engine
