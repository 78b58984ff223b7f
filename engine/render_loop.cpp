#include "engine/render_loop.h"

#include <algorithm>
#include <cstring>

namespace vesk::engine {

namespace {

constexpr int32_t RenderRoomBytes = 8192;  // a voice renders in 3D only with 2048 frames left

inline int32_t BlockCountOf(int32_t totalBytes) {
  return static_cast<int32_t>((int64_t{totalBytes} + BlockBytes - 1) / BlockBytes);
}

// The loop shared by export and mixdown: mix the voices of each block, limit, store, report.
template <typename AddVoices, typename Store>
LoopResult RunBlockLoop(int32_t totalBytes, AddVoices addVoices, Store store,
                        const BlockCallback& onBlock) {
  LoopResult result;
  result.status = LoopStatus::Done;
  result.totalBytes = totalBytes;
  MixBlocks blocks;
  std::array<int16_t, MixSamples> limited{};
  const int32_t blockCount = BlockCountOf(totalBytes);
  int32_t blocksDone = 0;
  // 64-bit so that the step past the last block of a file near 2 GB cannot overflow.
  for (int64_t next = 0; next < totalBytes; next += BlockBytes) {
    const auto position = static_cast<int32_t>(next);
    const auto after = static_cast<int32_t>(std::min<int64_t>(next + BlockBytes, INT32_MAX));
    blocks.ClearMix();
    addVoices(position, blocks);
    LimitMix(blocks.mix.data(), limited.data());
    store(position, limited.data());
    ++blocksDone;
    result.positionBytes = after;
    if (onBlock) {
      LoopBlock report;
      report.positionBytes = position;
      report.nextBytes = after;
      report.totalBytes = totalBytes;
      report.blocksDone = blocksDone;
      report.blockCount = blockCount;
      report.frames = limited.data();
      if (!onBlock(report)) {
        result.status = LoopStatus::Cancelled;
        return result;
      }
    }
  }
  return result;
}

bool ValidFileSlot(const AppState& app, int slot) {
  return slot >= 0 && slot < FileSlotCount && app.files[slot].occupied == 1;
}

}  // namespace

LoopResult RenderExport(const HrtfSet& set, const EngineSettings& settings, const AppState& app,
                        int slot, OverlapTail& exportTail, std::span<int16_t> output,
                        const BlockCallback& onBlock) {
  if (!ValidFileSlot(app, slot) || app.files[slot].bytes <= 0) return {};
  const AudioFile& file = app.files[slot];
  exportTail.Clear();
  std::fill(output.begin(), output.end(), int16_t{0});

  Voice voice = FileVoice(file, app, SingleModeSettings, exportTail);

  auto addVoices = [&](int32_t position, MixBlocks& blocks) {
    voice.frame = position / BytesPerFrame;
    // Export renders in 3D whatever the Single-mode toggle says.
    voice.rendered = int64_t{file.bytes} - position >= RenderRoomBytes;
    MixVoice(set, settings, voice, blocks);
  };
  // Every block is stored, the first included, so the export starts with the file's own
  // first frames.
  auto store = [&](int32_t position, const int16_t* frames) {
    const size_t at = static_cast<size_t>(position) / 2;
    if (at >= output.size()) return;
    const size_t n = std::min<size_t>(MixSamples, output.size() - at);
    std::memcpy(output.data() + at, frames, n * sizeof(int16_t));
  };
  return RunBlockLoop(file.bytes, addVoices, store, onBlock);
}

int32_t MixdownBytes(const Multitrack& multitrack) {
  int64_t largest = 0;
  for (const Track& track : multitrack.tracks) {
    const int count = std::clamp(track.clipCount, 0, MaxClips);
    for (int i = 0; i < count; ++i)
      largest = std::max(largest, int64_t{track.start[i]} + track.length[i]);
  }
  // Bounded to the largest whole number of blocks a 32-bit byte count holds.
  const int64_t limit = int64_t{INT32_MAX} / BlockBytes * BlockBytes;
  return static_cast<int32_t>(std::min(largest * BytesPerFrame, limit));
}

int32_t MixdownCapacityFrames(const Multitrack& multitrack) {
  return BlockCountOf(MixdownBytes(multitrack)) * BlockFrames;
}

int SelectClip(const Track& track, int32_t positionBytes) {
  const int count = std::clamp(track.clipCount, 0, MaxClips);
  const int64_t p = positionBytes;
  auto startOf = [&](int i) { return int64_t{track.start[i]} * BytesPerFrame; };
  auto endOf = [&](int i) {
    return (int64_t{track.start[i]} + track.length[i]) * BytesPerFrame;
  };
  int i = 0;
  while (i < count && endOf(i) < p) ++i;
  if (i == count || p < startOf(i)) return -1;
  while (i + 1 < count && startOf(i + 1) <= p && endOf(i + 1) >= p) ++i;
  return i;
}

LoopResult RenderMixdown(const HrtfSet& set, const EngineSettings& settings, const AppState& app,
                         std::array<OverlapTail, TrackCount>& trackTails,
                         std::span<int16_t> left, std::span<int16_t> right,
                         const BlockCallback& onBlock) {
  bool anyClip = false;
  for (const Track& track : app.multitrack.tracks) anyClip = anyClip || track.clipCount > 0;
  if (!anyClip) return {};
  const int32_t totalBytes = MixdownBytes(app.multitrack);

  auto addVoices = [&](int32_t position, MixBlocks& blocks) {
    for (int t = 0; t < TrackCount; ++t) {
      const Track& track = app.multitrack.tracks[t];
      if (track.clipCount <= 0 || track.solo == 0 || track.audible == 0) continue;
      const int clip = SelectClip(track, position);
      if (clip < 0) continue;
      const int slot = track.slot[clip];
      if (!ValidFileSlot(app, slot)) continue;
      const AudioFile& file = app.files[slot];
      const int64_t filePosition = (int64_t{position} - int64_t{track.start[clip]} * 4) +
                                   int64_t{track.inPoint[clip]} * 4;
      if (filePosition < 0 || filePosition > INT32_MAX) continue;
      Voice voice = FileVoice(file, app, t, trackTails[t]);
      voice.frame = static_cast<int32_t>(filePosition / BytesPerFrame);
      voice.rendered =
          app.spatial[t] == 1 && int64_t{file.bytes} - filePosition >= RenderRoomBytes;
      MixVoice(set, settings, voice, blocks);
    }
  };
  // Block k of the timeline goes to frames k * 1024: the mixdown's frame 0 is the timeline's.
  auto store = [&](int32_t position, const int16_t* frames) {
    const size_t at = static_cast<size_t>(position) / BytesPerFrame;
    const size_t room = std::min(left.size(), right.size());
    if (at >= room) return;
    const size_t n = std::min<size_t>(BlockFrames, room - at);
    for (size_t m = 0; m < n; ++m) {
      left[at + m] = frames[2 * m];
      right[at + m] = frames[2 * m + 1];
    }
  };
  return RunBlockLoop(totalBytes, addVoices, store, onBlock);
}

}  // namespace vesk::engine
