// Live input placed in 3-D: the streaming dialog's logic without a window. Input blocks of
// 1024 stereo frames come back from the input device, are rendered at the dialog's direction
// and distance into a ring slot, and leave through the output device `bufferCount` buffers
// later. The devices are reached through StreamDevices (the wx side implements it over the
// sound adapter, tests with a fake); the dialog's controls read their texts and states from
// StreamSession and turn their notifications into its calls. GUI thread only: the devices'
// notices are handled between other window messages, no locks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "base/text.h"
#include "engine/hrtf_set.h"
#include "engine/levels.h"
#include "engine/stream.h"

namespace vesk::shell {

constexpr int StreamBufferTotal = 10;  // buffers per direction, allocated at open
constexpr int StreamBuffersMin = 3;    // "Realtime" end of the buffer-size slider
constexpr int StreamBuffersMax = 10;   // "Sound quality" end
constexpr int StreamBufferSamples = 2 * engine::StreamFrames;  // 1024 interleaved frames
constexpr int StreamBufferBytes = StreamBufferSamples * 2;     // 4096

// A device that has not moved a buffer for this long while streaming runs is taken as gone.
constexpr int64_t StreamStallMs = 2000;
// The watchdog's tick; a gap much longer than this means the GUI thread itself was busy.
constexpr int64_t StreamWatchMs = 250;

inline constexpr base::CatalogText StreamStartText{base::TrNoop("Start streaming")};
inline constexpr base::CatalogText StreamStopText{base::TrNoop("Stop streaming")};
inline constexpr base::CatalogText StreamErrorCaption{base::TrNoop("Streaming error")};
inline constexpr base::CatalogText StreamNoInputText{
    base::TrNoop("The input device could not be opened. Streaming cannot start.")};
inline constexpr base::CatalogText StreamNoOutputText{
    base::TrNoop("The output device could not be opened. Streaming cannot start.")};
inline constexpr base::CatalogText StreamFeedbackCaption{base::TrNoop("Feedback")};
inline constexpr base::CatalogText StreamFeedbackText{base::TrNoop(
    "The input device records what the output device plays (it is the output's monitor), so "
    "the sound will feed back on itself and grow louder (other devices can be chosen under "
    "Recording > Sound devices...).\n\nStart streaming anyway?")};
inline constexpr base::CatalogText StreamStalledText{
    base::TrNoop("The sound device stopped responding. Streaming has been stopped.")};

// What the session asks of the sound devices. A buffer is named by its direction and number
// (0 .. 9) and its samples belong to the session; the implementation reports each filled
// input buffer and each played output buffer back, in order, on the GUI thread, through
// StreamSession::OnInputData / OnOutputDone with the buffer's samples.
class StreamDevices {
 public:
  virtual ~StreamDevices() = default;
  // Open the default device of a direction in the program's format. False when no real
  // device could be opened; the direction is then left closed.
  virtual bool OpenInput() = 0;
  virtual bool OpenOutput() = 0;
  // Prepare buffer i of 1024 frames at samples (once per session).
  virtual void PrepareInput(int i, int16_t* samples) = 0;
  virtual void PrepareOutput(int i, int16_t* samples) = 0;
  virtual void AddInput(int i) = 0;
  // False when input could not start on a real device.
  virtual bool StartInput() = 0;
  virtual void WriteOutput(int i) = 0;
  // Reset and close whatever is open; every queued buffer is returned first.
  virtual void CloseAll() = 0;
  // Whether the input device records what the output device plays (asked before they open).
  virtual bool InputRecordsOutput() { return false; }
};

// The levels the dialog's gauges show: the highest peaks since they were last taken.
struct StreamLevels {
  engine::StereoPeaks input, output;
};

enum class StreamSlider { Azimuth, Elevation, Distance, BufferSize };

// The scroll notifications of a slider. Other = thumb drag, thumb release and every key or
// click whose position the slider holds (single steps, either end).
enum class StreamScroll { PageLeft, PageRight, EndScroll, Other };

struct StreamSliderRange {
  int min, max, initial, page;  // page: a fifth of the range, as the value steps on a page
};
StreamSliderRange SliderRange(StreamSlider slider);

class StreamSession {
 public:
  StreamSession(const engine::HrtfSet& set, StreamDevices& devices);
  ~StreamSession();
  StreamSession(const StreamSession&) = delete;
  StreamSession& operator=(const StreamSession&) = delete;

  // Start streaming with the current settings. When a device cannot be opened the user is told
  // (the core's message function), both devices are closed and the session stays stopped;
  // returns whether streaming runs. When the input records the output the user is asked first,
  // once a session: No leaves it stopped. A start clears the clip marks.
  bool Start();
  void Stop();
  // Start when stopped, stop when running (the start/stop button).
  void StartStop();

  void SetApply3D(bool on) { apply3D_ = on; }
  // Slider positions and values back to their initial ones; the buffer count stays.
  void Reset();
  // A scroll notification of a slider; position is the slider's position after it.
  void Scroll(StreamSlider slider, StreamScroll kind, int position);

  // The devices' notices: the samples of the buffer that was filled or played. An output
  // buffer that comes back before the input block for its slot has arrived (the input device
  // delivering late) is written again only once that block is there: the other queued
  // buffers keep playing meanwhile, and a block is never played twice. An input block that
  // arrives while its slot still holds a block not yet played (the output behind) is held in
  // its buffer, with every block after it, until that slot has been played: a block is never
  // overwritten before it is heard, and blocks are processed and played in arrival order.
  void OnInputData(const int16_t* samples);
  void OnOutputDone(const int16_t* samples);
  // The watchdog, called every StreamWatchMs or so while running. Stops streaming and tells
  // the user when a device has gone quiet; returns whether streaming still runs.
  bool Watch();

  // What the dialog shows.
  // The input blocks' and the played blocks' peaks since the last call.
  StreamLevels TakeLevels() { return {inputLevels_.Take(), outputLevels_.Take()}; }
  // Lit by a full-scale peak of a block taken or played, until cleared or the next start.
  const engine::ClipMarks& InputClip() const { return inputClip_; }
  const engine::ClipMarks& OutputClip() const { return outputClip_; }
  void ClearClipMarks() {
    inputClip_.Clear();
    outputClip_.Clear();
  }
  bool Running() const { return running_; }
  bool FirstBlockPending() const { return firstBlockPending_; }
  bool Apply3D() const { return apply3D_; }
  const char* ButtonText() const { return running_ ? StreamStopText : StreamStartText; }
  bool BufferSliderEnabled() const { return !running_; }
  const std::string& ValueText(StreamSlider slider) const;
  // The position a slider is set to by Reset (the platform moves it for other notifications).
  int ResetPosition(StreamSlider slider) const { return SliderRange(slider).initial; }

  const engine::StreamLocation& Location() const { return location_; }
  int BufferCount() const { return bufferCount_; }
  int CurrentBufferIndex() const { return currentBufferIndex_; }
  const int16_t* InputBuffer(int i) const { return input_[static_cast<size_t>(i)].data(); }
  const int16_t* OutputBuffer(int i) const { return output_[static_cast<size_t>(i)].data(); }
  const int16_t* RingSlot(int i) const { return ring_[static_cast<size_t>(i)].data(); }

  // Milliseconds of a steady clock; tests install their own.
  void SetClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }
  // Called with every input block handled while running (1024 interleaved frames) and whether
  // it was processed in 3-D, before it is processed. For tests that replay the input offline.
  void SetBlockHook(std::function<void(const int16_t* block, bool processed3D)> hook) {
    blockHook_ = std::move(hook);
  }

 private:
  using Buffer = std::array<int16_t, StreamBufferSamples>;
  int IndexOf(const std::array<Buffer, StreamBufferTotal>& buffers, const int16_t* samples) const;
  void StopWithMessage(const char* text);
  void PlaySlot(int i);
  // Processes input block i into ring slot i and queues its buffer again.
  void TakeBlock(int i);
  // Takes the held blocks, oldest first, while their slots are free.
  void TakeHeld();
  int64_t Now() const;

  const engine::HrtfSet& set_;
  StreamDevices& devices_;
  std::array<Buffer, StreamBufferTotal> input_{};
  std::array<Buffer, StreamBufferTotal> output_{};
  std::array<Buffer, StreamBufferTotal> ring_{};
  engine::StreamState stream_;

  engine::StreamLocation location_;
  int bufferCount_ = StreamBuffersMin;
  bool apply3D_ = true;
  bool running_ = false;
  bool firstBlockPending_ = false;
  int currentBufferIndex_ = 0;
  // A slot holds a block that has not been played yet; an output buffer came back before its
  // slot had one and waits for it.
  std::array<bool, StreamBufferTotal> slotFresh_{};
  std::array<bool, StreamBufferTotal> outputWaiting_{};
  // Input buffers whose blocks wait for their slots, in arrival order (each buffer at most
  // once: a held buffer is not queued again until its block is taken).
  std::array<int, StreamBufferTotal> held_{};
  int heldCount_ = 0;
  std::array<std::string, 3> valueText_;
  bool feedbackAccepted_ = false;
  engine::PeakHold inputLevels_, outputLevels_;
  engine::ClipMarks inputClip_, outputClip_;

  std::function<int64_t()> clock_;
  int64_t lastInputMs_ = 0, lastOutputMs_ = 0, lastWatchMs_ = 0;
  std::function<void(const int16_t*, bool)> blockHook_;
};

}  // namespace vesk::shell
