#include "engine/render_loop.h"

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vesk::engine {

namespace {

constexpr int32_t RenderRoomBytes = 8192;  // a voice renders in 3D only with 2048 frames left
constexpr int MaxVoices = TrackCount;

inline int32_t BlockCountOf(int32_t totalBytes) {
  return static_cast<int32_t>((int64_t{totalBytes} + BlockBytes - 1) / BlockBytes);
}

inline int32_t PositionOf(int32_t block) { return block * BlockBytes; }

// The render position after block `block`; 64-bit so that the step past the last block of a
// file near 2 GB cannot overflow.
inline int32_t NextOf(int32_t block) {
  return static_cast<int32_t>(std::min<int64_t>(int64_t{block + 1} * BlockBytes, INT32_MAX));
}

// Blocks per run: long enough that rendering the block before a run once more costs little
// and that the calling thread keeps up with the hand-over of runs from every worker (runs of
// 16 blocks on 15 cores made it the bottleneck), short enough that every worker gets a few
// runs and Cancel is served within milliseconds.
int RunBlocksFor(int32_t blockCount, int threads) {
  return std::clamp<int32_t>(blockCount / (4 * threads), 32, 64);
}

// voiceAt(position, v, voice) fills voice v of the block at position (everything but its tail)
// and returns false when the voice is silent there. The loop hands voice v tails[v].
template <typename VoiceAt, typename Store>
class BlockLoop {
 public:
  BlockLoop(const HrtfSet& set, const EngineSettings& settings, int32_t totalBytes,
            int voiceCount, VoiceAt voiceAt, OverlapTail* const* tails, Store store,
            const BlockCallback& onBlock)
      : set_(set),
        settings_(settings),
        totalBytes_(totalBytes),
        blockCount_(BlockCountOf(totalBytes)),
        voiceCount_(voiceCount),
        voiceAt_(voiceAt),
        tails_(tails),
        store_(store),
        onBlock_(onBlock) {}

  LoopResult Run(const LoopOptions& options) {
    const int threads = RenderThreadCount(options.threads);
    const int runBlocks =
        options.blocksPerRun > 0 ? options.blocksPerRun : RunBlocksFor(blockCount_, threads);
    const int32_t runCount = (blockCount_ + runBlocks - 1) / runBlocks;
    if (threads <= 1 || runCount <= 1) return RunHere();
    return RunOnWorkers(std::min<int32_t>(threads, runCount), runBlocks, runCount);
  }

 private:
  // Mixes the voices of block `block` with the carry-overs `tails` into `out` (1024 limited
  // interleaved frames).
  void MixBlock(int32_t block, OverlapTail* const* tails, MixBlocks& blocks, int16_t* out) {
    const int32_t position = PositionOf(block);
    blocks.ClearMix();
    for (int v = 0; v < voiceCount_; ++v) {
      Voice voice;
      if (!voiceAt_(position, v, voice)) continue;
      voice.tail = tails[v];
      MixVoice(set_, settings_, voice, blocks);
    }
    LimitMix(blocks.mix.data(), out);
  }

  bool RenderedIn(int32_t block, int v) {
    Voice voice;
    return voiceAt_(PositionOf(block), v, voice) && voice.rendered && voice.blocks != nullptr;
  }

  // Replaces tail with the carry-over block `block` leaves for voice v (it must be rendered
  // there): the block rendered once more, its output thrown away.
  void TailAfter(int32_t block, int v, OverlapTail& tail) {
    Voice voice;
    voiceAt_(PositionOf(block), v, voice);
    std::array<int16_t, RenderFrames> left, right;
    RenderBlock(set_, settings_, voice.frame, voice.left, voice.right, left.data(),
                right.data(), *voice.blocks, tail, voice.minDistance);
  }

  // Stores and reports block `block`; false when the callback cancels.
  bool Deliver(int32_t block, const int16_t* frames, LoopResult& result) {
    const int32_t position = PositionOf(block);
    store_(position, frames);
    result.positionBytes = NextOf(block);
    if (!onBlock_) return true;
    LoopBlock report;
    report.positionBytes = position;
    report.nextBytes = result.positionBytes;
    report.totalBytes = totalBytes_;
    report.blocksDone = block + 1;
    report.blockCount = blockCount_;
    report.frames = frames;
    return onBlock_(report);
  }

  LoopResult StartResult() const {
    LoopResult result;
    result.status = LoopStatus::Done;
    result.totalBytes = totalBytes_;
    return result;
  }

  // Block after block on the calling thread.
  LoopResult RunHere() {
    LoopResult result = StartResult();
    auto blocks = std::make_unique<MixBlocks>();
    std::array<int16_t, MixSamples> limited{};
    for (int32_t k = 0; k < blockCount_; ++k) {
      MixBlock(k, tails_, *blocks, limited.data());
      if (!Deliver(k, limited.data(), result)) {
        result.status = LoopStatus::Cancelled;
        break;
      }
    }
    return result;
  }

  struct Slot {
    std::vector<int16_t> frames;
    int32_t run = -1;  // the run whose blocks the slot holds, once rendered
  };

  // What the workers and the calling thread share while runs are rendered ahead of delivery.
  struct Runs {
    int runBlocks = 0;
    int32_t runCount = 0;
    // The last block before each run in which each voice is rendered (-1: none, so the run
    // starts from the tail the voice came in with), run by run.
    std::vector<int32_t> previous;
    std::vector<OverlapTail> initial;  // the tails the voices came in with
    std::vector<Slot> ring;            // run r goes into ring[r % ring.size()]
    int32_t slotCount = 0;

    std::mutex mutex;
    // Each side wakes the other only when it waits (a wake-up for every run of every worker
    // costs more than short runs take to render).
    std::condition_variable rendered, freed;
    int32_t consumedRuns = 0;  // runs the calling thread has delivered and given back
    int32_t awaitedRun = -1;   // the run the calling thread sleeps for
    int sleepingWorkers = 0;   // workers that wait for a free slot
    bool stop = false;
    std::atomic<int32_t> nextRun{0};
  };

  LoopResult RunOnWorkers(int workers, int runBlocks, int32_t runCount) {
    Runs runs;
    runs.runBlocks = runBlocks;
    runs.runCount = runCount;
    runs.previous = PreviousRenderedBlocks(runBlocks, runCount);
    runs.initial.resize(static_cast<size_t>(voiceCount_));
    for (int v = 0; v < voiceCount_; ++v) runs.initial[v] = *tails_[v];
    // Four runs per worker and at least 4096 blocks (16 MB) in the ring: the others go on while
    // the run the calling thread waits for is late (its worker descheduled on a busy machine).
    runs.slotCount =
        std::min<int32_t>(runCount, std::max<int32_t>(4 * workers, 4096 / runBlocks + 1));
    runs.ring.resize(static_cast<size_t>(runs.slotCount));
    for (Slot& slot : runs.ring) slot.frames.resize(static_cast<size_t>(runBlocks) * MixSamples);

    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(workers));
    for (int w = 0; w < workers; ++w) {
      // A system out of threads renders on those it gave, or on this one.
      try {
        pool.emplace_back([this, &runs] { RenderRuns(runs); });
      } catch (const std::system_error&) {
        break;
      }
    }
    if (pool.empty()) return RunHere();

    std::array<int32_t, MaxVoices> lastRendered;
    lastRendered.fill(-1);
    const LoopResult result = DeliverRuns(runs, lastRendered);
    {
      std::lock_guard lock(runs.mutex);
      runs.stop = true;
    }
    runs.freed.notify_all();
    for (std::thread& t : pool) t.join();

    // The caller's tails end as one thread would leave them after the last block delivered.
    for (int v = 0; v < voiceCount_; ++v)
      if (lastRendered[v] >= 0) TailAfter(lastRendered[v], v, *tails_[v]);
    return result;
  }

  std::vector<int32_t> PreviousRenderedBlocks(int runBlocks, int32_t runCount) {
    std::vector<int32_t> previous(static_cast<size_t>(runCount) * voiceCount_, -1);
    std::array<int32_t, MaxVoices> last;
    last.fill(-1);
    for (int32_t k = 0; k < blockCount_; ++k) {
      if (k % runBlocks == 0)
        std::copy_n(last.begin(), voiceCount_,
                    previous.begin() + static_cast<ptrdiff_t>(k / runBlocks) * voiceCount_);
      for (int v = 0; v < voiceCount_; ++v)
        if (RenderedIn(k, v)) last[v] = k;
    }
    return previous;
  }

  // A worker thread: takes the next run, waits for its slot to be free, brings each voice's
  // tail to the run's start and mixes the run's blocks into the slot.
  void RenderRuns(Runs& runs) {
    auto blocks = std::make_unique<MixBlocks>();
    std::vector<OverlapTail> local(static_cast<size_t>(voiceCount_));
    std::array<OverlapTail*, MaxVoices> tails{};
    for (int v = 0; v < voiceCount_; ++v) tails[v] = &local[v];
    for (;;) {
      const int32_t r = runs.nextRun.fetch_add(1);
      if (r >= runs.runCount) return;
      Slot& slot = runs.ring[r % runs.slotCount];
      {
        std::unique_lock lock(runs.mutex);
        while (!runs.stop && r >= runs.consumedRuns + runs.slotCount) {
          ++runs.sleepingWorkers;
          runs.freed.wait(lock);
          --runs.sleepingWorkers;
        }
        if (runs.stop) return;
      }
      for (int v = 0; v < voiceCount_; ++v) {
        const int32_t before = runs.previous[static_cast<size_t>(r) * voiceCount_ + v];
        if (before >= 0) {
          TailAfter(before, v, local[v]);
        } else {
          local[v] = runs.initial[v];
        }
      }
      const int32_t first = r * runs.runBlocks;
      const int32_t end = std::min<int32_t>(first + runs.runBlocks, blockCount_);
      for (int32_t k = first; k < end; ++k)
        MixBlock(k, tails.data(), *blocks,
                 slot.frames.data() + static_cast<size_t>(k - first) * MixSamples);
      bool awaited = false;
      {
        std::lock_guard lock(runs.mutex);
        slot.run = r;
        awaited = runs.awaitedRun == r;
      }
      if (awaited) runs.rendered.notify_one();
    }
  }

  // The calling thread: delivers the runs in order as they are rendered, gives each slot back,
  // and notes the last block in which each voice was rendered. Stops at a cancel.
  LoopResult DeliverRuns(Runs& runs, std::array<int32_t, MaxVoices>& lastRendered) {
    LoopResult result = StartResult();
    for (int32_t r = 0; r < runs.runCount && result.status == LoopStatus::Done; ++r) {
      Slot& slot = runs.ring[r % runs.slotCount];
      {
        std::unique_lock lock(runs.mutex);
        runs.awaitedRun = r;
        runs.rendered.wait(lock, [&] { return slot.run == r; });
        runs.awaitedRun = -1;
      }
      const int32_t first = r * runs.runBlocks;
      const int32_t end = std::min<int32_t>(first + runs.runBlocks, blockCount_);
      for (int32_t k = first; k < end; ++k) {
        for (int v = 0; v < voiceCount_; ++v)
          if (RenderedIn(k, v)) lastRendered[v] = k;
        if (!Deliver(k, slot.frames.data() + static_cast<size_t>(k - first) * MixSamples,
                     result)) {
          result.status = LoopStatus::Cancelled;
          break;
        }
      }
      bool sleeping = false;
      {
        std::lock_guard lock(runs.mutex);
        slot.run = -1;
        runs.consumedRuns = r + 1;
        runs.stop = result.status != LoopStatus::Done;
        sleeping = runs.sleepingWorkers > 0;
      }
      if (sleeping) runs.freed.notify_all();
    }
    return result;
  }

  const HrtfSet& set_;
  const EngineSettings& settings_;
  const int32_t totalBytes_;
  const int32_t blockCount_;
  const int voiceCount_;
  VoiceAt voiceAt_;
  OverlapTail* const* tails_;
  Store store_;
  const BlockCallback& onBlock_;
};

template <typename VoiceAt, typename Store>
LoopResult RunBlockLoop(const HrtfSet& set, const EngineSettings& settings, int32_t totalBytes,
                        int voiceCount, VoiceAt voiceAt, OverlapTail* const* tails, Store store,
                        const BlockCallback& onBlock, const LoopOptions& options) {
  BlockLoop<VoiceAt, Store> loop(set, settings, totalBytes, voiceCount, voiceAt, tails, store,
                                 onBlock);
  return loop.Run(options);
}

bool ValidFileSlot(const AppState& app, int slot) {
  return slot >= 0 && slot < FileSlotCount && app.files[slot].occupied == 1;
}

}  // namespace

LoopResult RenderExport(const HrtfSet& set, const EngineSettings& settings, const AppState& app,
                        int slot, OverlapTail& exportTail, std::span<int16_t> output,
                        const BlockCallback& onBlock, const LoopOptions& options) {
  if (!ValidFileSlot(app, slot) || app.files[slot].bytes <= 0) return {};
  const AudioFile& file = app.files[slot];
  exportTail.Clear();
  std::fill(output.begin(), output.end(), int16_t{0});

  const Voice fileVoice = FileVoice(file, app, SingleModeSettings, exportTail);

  auto voiceAt = [&](int32_t position, int, Voice& voice) {
    voice = fileVoice;
    voice.frame = position / BytesPerFrame;
    // Export renders in 3D whatever the Single-mode toggle says.
    voice.rendered = int64_t{file.bytes} - position >= RenderRoomBytes;
    return true;
  };
  // Every block is stored, the first included, so the export starts with the file's own
  // first frames.
  auto store = [&](int32_t position, const int16_t* frames) {
    const size_t at = static_cast<size_t>(position) / 2;
    if (at >= output.size()) return;
    const size_t n = std::min<size_t>(MixSamples, output.size() - at);
    std::memcpy(output.data() + at, frames, n * sizeof(int16_t));
  };
  OverlapTail* const tails[1] = {&exportTail};
  return RunBlockLoop(set, settings, file.bytes, 1, voiceAt, tails, store, onBlock, options);
}

int RenderThreadCount(int threads) {
  if (threads > 0) return std::min(threads, 256);
  unsigned cores = std::thread::hardware_concurrency();
#ifdef __linux__
  // The cores this process may run on (taskset, a container's CPU set), not all the machine's.
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
    cores = static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
  return cores == 0 ? 1 : static_cast<int>(std::min(cores, 256u));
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
                         const BlockCallback& onBlock, const LoopOptions& options) {
  bool anyClip = false;
  for (const Track& track : app.multitrack.tracks) anyClip = anyClip || track.clipCount > 0;
  if (!anyClip) return {};
  const int32_t totalBytes = MixdownBytes(app.multitrack);

  auto voiceAt = [&](int32_t position, int t, Voice& voice) {
    const Track& track = app.multitrack.tracks[t];
    if (track.clipCount <= 0 || track.solo == 0 || track.audible == 0) return false;
    const int clip = SelectClip(track, position);
    if (clip < 0) return false;
    const int slot = track.slot[clip];
    if (!ValidFileSlot(app, slot)) return false;
    const AudioFile& file = app.files[slot];
    const int64_t filePosition = (int64_t{position} - int64_t{track.start[clip]} * 4) +
                                 int64_t{track.inPoint[clip]} * 4;
    if (filePosition < 0 || filePosition > INT32_MAX) return false;
    voice = FileVoice(file, app, t, trackTails[t]);
    voice.frame = static_cast<int32_t>(filePosition / BytesPerFrame);
    voice.rendered =
        app.spatial[t] == 1 && int64_t{file.bytes} - filePosition >= RenderRoomBytes;
    return true;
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
  std::array<OverlapTail*, TrackCount> tails{};
  for (int t = 0; t < TrackCount; ++t) tails[t] = &trackTails[t];
  return RunBlockLoop(set, settings, totalBytes, TrackCount, voiceAt, tails.data(), store,
                      onBlock, options);
}

}  // namespace vesk::engine
