// The offline block loop behind "Export to wav file...", "Audio mixdown..." and vesk-render:
// blocks of 1024 frames through the voice mixing, as fast as the processor allows, with a
// callback after every block in block order (progress, cancel, writing the file; the editor
// pumps its events there). Writing the WAV file and filling the mixdown slot's model are the
// caller's; the loop only renders into the caller's buffers and hands every block to the
// callback.
//
// The blocks are rendered on a pool of worker threads, in runs of consecutive blocks. A
// voice's carry-over into a block depends only on the voice's last rendered block before it
// (the tail a block leaves does not depend on the tail it received), so each run starts from
// that block rendered once more, and the output is the same bytes as one thread gives. The
// callback and the stores run on the calling thread, in order; memory is fixed per loop (a
// ring of finished runs), nothing is allocated per block.
//
// Calling thread: the GUI thread or a tool's main thread; the model must not change while the
// loop runs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "engine/hrtf_set.h"
#include "engine/mixing.h"
#include "engine/renderer.h"
#include "location/model.h"

namespace vesk::engine {

// What the callback sees after each block.
struct LoopBlock {
  int32_t positionBytes = 0;  // where the block starts (bytes of interleaved stereo)
  int32_t nextBytes = 0;      // the render position after it (the slot's cursor follows it)
  int32_t totalBytes = 0;
  int32_t blocksDone = 0;     // including this one
  int32_t blockCount = 0;     // ceil(totalBytes / 4096): the progress range
  const int16_t* frames = nullptr;  // the limited block, 1024 interleaved stereo frames
};

// Return false to cancel: the loop stops after this block.
using BlockCallback = std::function<bool(const LoopBlock&)>;

struct LoopOptions {
  int threads = 0;      // worker threads; 0: one per core; 1: everything on the calling thread
  int blocksPerRun = 0; // blocks a worker renders in one go; 0: chosen by the loop
};

// The worker count `threads` asks for on this machine (0: one per core), at least 1.
int RenderThreadCount(int threads);

enum class LoopStatus {
  Nothing,    // nothing to render (no file in the slot, a mixdown without clips)
  Done,
  Cancelled,  // the callback asked to stop; the output holds the blocks done so far
};

struct LoopResult {
  LoopStatus status = LoopStatus::Nothing;
  int32_t positionBytes = 0;  // render position where the loop stopped
  int32_t totalBytes = 0;
};

// Export of the file in slot: exactly file.bytes of output, the first block included (its
// first 1024 frames are the file's own, not silence). The voice uses volume, pan entry 6, the
// file's minDistance, and is rendered in 3D (whatever the Single-mode toggle) while at least
// 8192 bytes of the file remain after the block's position; the last blocks are mixed dry.
// exportTail is cleared first. output: interleaved stereo, file.bytes / 2 samples, zeroed by
// the loop, each block stored at its position; it may be empty when only the callback is used
// (a shorter span receives what fits). onBlock may be empty.
LoopResult RenderExport(const HrtfSet& set, const EngineSettings& settings, const AppState& app,
                        int slot, OverlapTail& exportTail, std::span<int16_t> output,
                        const BlockCallback& onBlock, const LoopOptions& options = {});

// 4 x the largest clip end (start + length, frames) over all clips of the six tracks; 0 without
// clips (a mixdown then does nothing).
int32_t MixdownBytes(const Multitrack& multitrack);
// Frames to allocate for the mixdown's arrays: MixdownBytes / 4 rounded up to whole blocks, so
// every rendered block is stored and the unstored tail stays silent.
int32_t MixdownCapacityFrames(const Multitrack& multitrack);

// The clip of track t heard at render position p (bytes), or -1: the first clip in stored order
// whose end is at or after p, if p is not before its start; then, while the next clip starts at
// or before p and ends at or after p, that one instead.
int SelectClip(const Track& track, int32_t positionBytes);

// Mixdown of the six tracks: block k of the timeline is stored at frames k * 1024 of left and
// right (so frame 0 of the mixdown is frame 0 of the timeline); blocks past the spans' ends are
// not stored. A track sounds where a clip covers the position, unless it is muted (audible 0)
// or silenced by another track's solo (solo 0); it is rendered in 3D when its spatial entry is
// 1 and at least 8192 bytes of the clip's file remain after its position. Volume and pan are
// the track's entries; trackTails are used as they are (not cleared) and, when the loop
// returns, hold what the blocks done left in them (also after Cancel). left and right are not
// cleared by the loop: allocate them zero-filled (MixdownCapacityFrames).
LoopResult RenderMixdown(const HrtfSet& set, const EngineSettings& settings, const AppState& app,
                         std::array<OverlapTail, TrackCount>& trackTails,
                         std::span<int16_t> left, std::span<int16_t> right,
                         const BlockCallback& onBlock, const LoopOptions& options = {});

}  // namespace vesk::engine
