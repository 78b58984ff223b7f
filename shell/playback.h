// Real-time playback: ten output buffers of 1024 frames kept queued on the output device, each
// refilled with one rendered block when the device hands it back, plus the transport commands
// (play, loop, pause, stop, skip to zero/end, rewind, fast forward), the play cursor, automatic
// scrolling and the peak levels of the level gauge.
//
// The transport is one state machine: ready (nothing rendered), playing (every returned buffer
// refilled), draining (the end was reached; the buffers still out are played and none is
// refilled) and, over either of the last two, paused (the device holds its queue) and looping
// (the end restarts from the play start). A recording may run beside any of them. Playback
// tracks which buffers are out on the device: a buffer is written only when it is not, and the
// drain ends when the last one has come back, however the commands moved the counters meanwhile.
// A command that moves the render position back before the end while draining makes it play on.
//
// GUI thread only. The device adapter reports a finished buffer by posting an event to the main
// window; the window's handler calls RefillBuffer with the buffer's index. Nothing here runs on
// the device's thread.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/command_numbers.h"
#include "engine/hrtf_set.h"
#include "engine/mixing.h"
#include "engine/renderer.h"
#include "location/model.h"
#include "shell/render_settings.h"
#include "shell/shell_state.h"

namespace vesk::shell {

constexpr int OutputBufferCount = 10;
constexpr int OutputBufferSamples = 2 * engine::RenderFrames;  // 1024 interleaved stereo frames
constexpr int MaxVoices3D = 3;  // Multi mode renders at most three tracks in 3D per block

// The transport controls in the order of the transport bar.
enum TransportControl { Bgn, Rew, Play, Pause, Stop, Fwd, End, Rep, Rec, TransportCount };

// Command numbers of the transport (menu ids; the transport controls map onto them).
constexpr int CmdPlay = cmd::Play, CmdStop = cmd::Stop, CmdPause = cmd::Pause,
              CmdRewind = cmd::Rewind, CmdFastForward = cmd::FastForward,
              CmdSkipToZero = cmd::SkipToZero, CmdSkipToEnd = cmd::SkipToEnd, CmdLoop = cmd::Loop;
constexpr int CmdRec = cmd::TransportRec;

// What playback needs of the output device (the PortAudio adapter, platform::OutputDevice,
// or a fake in tests).
class PlaybackOutput {
 public:
  virtual ~PlaybackOutput() = default;
  // Queues buffer index (OutputBufferSamples interleaved samples). Its "done" comes back later.
  virtual void Write(int index, const int16_t* samples) = 0;
  // Returns every queued buffer with its "done" notice.
  virtual void Reset() = 0;
  virtual void Pause() = 0;
  virtual void Restart() = 0;
};

// Where the transport is (paused and looping are flags beside it).
enum class Phase { Ready, Playing, Draining };

struct Playback {
  std::array<int, TransportCount> transport{};  // 0 disabled, 1 enabled, 2 active
  Phase phase = Phase::Ready;
  int stopped = 1;  // 1 unless Playing: nothing is rendered
  int loop = 0;
  int paused = 0;
  int drain = OutputBufferCount;  // queued buffers that hold no rendered audio
  // 1 from the write of a buffer until its "done" notice has been handled (a reset returns
  // every queued buffer with its notice).
  std::array<uint8_t, OutputBufferCount> out{};
  // 1 for a buffer that was still out when Play started: it joins the start's silence.
  std::array<uint8_t, OutputBufferCount> silentNext{};
  std::array<int32_t, SlotCount> playStartBytes{};
  int lastReturned = 0;
  std::array<std::array<double, 2>, OutputBufferCount> peaks{};  // left, right per buffer
  int voices3D = 0;
  int timeDisplayMode = 0;  // 0 normal, 1 recording while stopped, 2 recording while playing

  std::array<std::array<int16_t, OutputBufferSamples>, OutputBufferCount> buffers{};
  engine::MixBlocks blocks;
  // Multi mode uses track t's pair for track t (a mixdown uses the same pairs). Single mode
  // keeps one pair per file slot of its own, so no two voices that can sound at once share a
  // pair and slots 6 to 8 have one too.
  std::array<engine::OverlapTail, TrackCount> trackTails{};
  std::array<engine::OverlapTail, FileSlotCount> singleTails{};
};

struct PlaybackContext {
  AppState& app;
  const engine::HrtfSet& set;
  Ports& host;  // the menu states, repaints, the scroll bar and recording
  PlaybackOutput& device;
  // The rendering controls' values as they last changed.
  const RenderSettings& settings;
};

// Playback is rendering, playing out its tail or paused; Stop alone may be enabled by a
// recording.
bool PlaybackActive(const Playback& pb);

// The first file was opened: Play 1, play mode 1, Bgn/Rew/Fwd/End 1.
void EnableTransport(Playback& pb);
// The last file was closed: the transport goes back to disabled (REC keeps its state). While
// recording Stop stays enabled: it still ends the recording after the last file has gone.
void DisableTransport(Playback& pb, bool recording = false);

// Play (loopCommand false) and loop (true): commands 301/5002 and 308/5007.
void PlayCommand(Playback& pb, PlaybackContext& ctx, bool loopCommand);
void StopCommand(Playback& pb, PlaybackContext& ctx);
void PauseCommand(Playback& pb, PlaybackContext& ctx);
void SkipToZeroCommand(Playback& pb, PlaybackContext& ctx);
void SkipToEndCommand(Playback& pb, PlaybackContext& ctx);
void RewindCommand(Playback& pb, PlaybackContext& ctx);
void FastForwardCommand(Playback& pb, PlaybackContext& ctx);

// Dispatches one of the transport commands above (menu ids or control ids 5000..5007).
// Returns false for any other command.
bool TransportCommand(Playback& pb, PlaybackContext& ctx, int command);

// The device returned buffer index (-1 or out of range: not one of ours). Renders and queues
// the next block, or runs the end of playback.
void RefillBuffer(Playback& pb, PlaybackContext& ctx, int index);

// Renders one block of the current slot (Single mode) or the six tracks (Multi mode) at the
// current render position into out (OutputBufferSamples samples), raising peaks. Exposed for the
// refill benchmark and tests.
void RenderPlaybackBlock(Playback& pb, PlaybackContext& ctx, int16_t* out,
                         std::array<double, 2>& peaks);

// The two peak levels the level gauge shows: those of buffer (last returned + 3) mod 10.
const std::array<double, 2>& GaugePeaks(const Playback& pb);

// A press on a time ruler or the waveform while playing moves the render position: the drain
// counter restarts, and a draining playback plays on from there.
void RestartDrain(Playback& pb, PlaybackContext& ctx);

// Buffers out on the device (written, notice not yet handled).
int BuffersOut(const Playback& pb);

// A load replaces arrays that playback reads: playback ends at once (no drain), the device is
// left running and empty, the levels are cleared and the transport is ready again. Returns
// false when nothing was playing. The caller applies the stopped menu state.
bool StopForLoad(Playback& pb, PlaybackContext& ctx);

}  // namespace vesk::shell
