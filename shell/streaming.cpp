/*
 * Runs a live session in which recorded blocks are rendered at the chosen location and played
 * back. Start opens both devices and queues the input buffers; the first recorded block sets the
 * output going with silence. After that TakeBlock renders input buffer i into ring_ slot i, and
 * PlaySlot copies that slot to output buffer i. slotFresh_, outputWaiting_ and held_ keep the two
 * sides in step when one runs ahead. Nothing here locks, so device notices, Scroll and Watch must
 * come on one thread.
 */
#include "shell/streaming.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "location/message.h"

namespace vesk::shell {

namespace {

// The enum value doubles as the index into valueText_, so azimuth, elevation and distance must
// stay the first three, in the order of the texts in Reset.
constexpr int TextIndex(StreamSlider s) { return static_cast<int>(s); }

// The format must take exactly one int; the callers pass literals.
std::string Degrees(const char* format, int value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Metres(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%1.2fm", value);
  return text;
}

}  // namespace

// Positions are whole numbers that Scroll converts: elevation is shifted by 45 (0 to 135 for -45
// to 90 degrees) and distance is in tenths of a metre. The last number is the page step and must
// agree with the steps written out in Scroll, for example 19 with 1.9.
StreamSliderRange SliderRange(StreamSlider slider) {
  switch (slider) {
    case StreamSlider::Azimuth:
      return {0, 360, 0, 72};
    case StreamSlider::Elevation:
      return {0, 135, 45, 27};
    case StreamSlider::Distance:
      return {3, 100, 3, 19};
    case StreamSlider::BufferSize:
      return {StreamBuffersMin, StreamBuffersMax, StreamBuffersMin, 1};
  }
  return {0, 0, 0, 1};
}

StreamSession::StreamSession(const engine::HrtfSet& set, StreamDevices& devices)
    : set_(set), devices_(devices) {
  Reset();
}

StreamSession::~StreamSession() {
  // Cleared first, so a notice arriving while the devices close does not queue a buffer again.
  running_ = false;
  // The devices hold pointers into our buffers until they are closed.
  devices_.CloseAll();
}

// Without a clock_ the steady clock is used, so setting the system time cannot look like a stall
// to Watch.
int64_t StreamSession::Now() const {
  if (clock_) return clock_();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

const std::string& StreamSession::ValueText(StreamSlider slider) const {
  // A reference is returned, so the buffer-size slider, which has no text, needs an empty string
  // that outlives the call.
  static const std::string none;
  const int i = TextIndex(slider);
  return i < 3 ? valueText_[static_cast<size_t>(i)] : none;
}

bool StreamSession::Start() {
  if (running_) return true;
  // Closes whatever was opened before the failure; running_ is still false at every call.
  const auto fail = [this](const char* text) {
    devices_.CloseAll();
    firstBlockPending_ = false;
    ShowMessage(text, StreamErrorCaption, MessageButtons::Ok, MessageIcon::Warning);
    return false;
  };
  // Asked before any device is opened, so declining leaves nothing to close. Once accepted, this
  // session object does not ask again.
  if (!feedbackAccepted_ && devices_.InputRecordsOutput()) {
    if (ShowMessage(StreamFeedbackText, StreamFeedbackCaption, MessageButtons::YesNo,
                    MessageIcon::Warning) != AnswerYes)
      return false;
    feedbackAccepted_ = true;
  }
  ClearClipMarks();
  inputLevels_.Clear();
  outputLevels_.Clear();
  // A new session never begins with the end of the last one.
  stream_.Clear();
  if (!devices_.OpenInput()) return fail(StreamNoInputText);
  for (int i = 0; i < bufferCount_; ++i) devices_.PrepareInput(i, input_[static_cast<size_t>(i)].data());
  if (!devices_.OpenOutput()) return fail(StreamNoOutputText);
  for (int i = 0; i < bufferCount_; ++i) {
    // These zeros are the silence played first, when TakeBlock writes all output buffers after the
    // first block.
    output_[static_cast<size_t>(i)].fill(0);
    devices_.PrepareOutput(i, output_[static_cast<size_t>(i)].data());
  }
  firstBlockPending_ = true;
  slotFresh_.fill(false);
  outputWaiting_.fill(false);
  heldCount_ = 0;
  // Every buffer in use is queued before recording starts, so the input has somewhere to write
  // from its first sample.
  for (int i = 0; i < bufferCount_; ++i) devices_.AddInput(i);
  if (!devices_.StartInput()) return fail(StreamNoInputText);
  running_ = true;
  // All three times start afresh; otherwise Watch would count the pause since the last session as
  // a stall.
  lastInputMs_ = lastOutputMs_ = lastWatchMs_ = Now();
  return true;
}

void StreamSession::Stop() {
  if (!running_) return;
  // As in the destructor, notices during the closing must already find the session stopped.
  running_ = false;
  firstBlockPending_ = false;
  devices_.CloseAll();
}

void StreamSession::StartStop() {
  if (running_) {
    Stop();
  } else {
    Start();
  }
}

void StreamSession::StopWithMessage(const char* text) {
  // Stops first, so the devices do not run on while the message waits for its answer.
  Stop();
  ShowMessage(text, StreamErrorCaption, MessageButtons::Ok, MessageIcon::Warning);
}

// Only the location and its texts go back; the buffer count stays, and a running session uses the
// new location from its next block.
void StreamSession::Reset() {
  location_ = engine::StreamLocation{};
  valueText_ = {"0°", "0°", "0.3m"};
}

void StreamSession::Scroll(StreamSlider slider, StreamScroll kind, int position) {
  if (kind == StreamScroll::EndScroll) return;
  const bool left = kind == StreamScroll::PageLeft;
  const bool page = left || kind == StreamScroll::PageRight;
  // The buffer size has no entry in valueText_, and its index would lie past the end.
  std::string* text = slider == StreamSlider::BufferSize
                          ? nullptr
                          : &valueText_[static_cast<size_t>(TextIndex(slider))];
  switch (slider) {
    case StreamSlider::Azimuth: {
      double& v = location_.azimuth;
      if (page) {
        // Paging steps from the stored value and ignores position: 300 + 72 is held at 360.
        v = left ? std::max(v - 72, 0.0) : std::min(v + 72, 360.0);
        *text = Degrees(left ? "%2d°" : "%d°", static_cast<int>(v));
      } else {
        v = position;
        *text = Degrees("%d°", position);
      }
      return;
    }
    case StreamSlider::Elevation: {
      double& v = location_.elevation;
      if (page) {
        v = left ? std::max(v - 27, -45.0) : std::min(v + 27, 90.0);
        *text = Degrees(left ? "%2d°" : "%d°", static_cast<int>(v));
      } else {
        // Position 0 is -45 degrees, 45 is level and 135 is straight up.
        v = std::max(position - 45, -45);
        *text = Degrees("%d°", position - 45);
      }
      return;
    }
    case StreamSlider::Distance: {
      double& v = location_.distance;
      if (page) {
        v = left ? std::max(v - 1.9, 0.3) : std::min(v + 1.9, 10.0);
      } else {
        // Tenths of a metre: position 37 is 3.7 m.
        v = position / 10.0;
      }
      *text = Metres(v);
      return;
    }
    case StreamSlider::BufferSize:
      // The buffers in use cannot change under running devices (the slider is disabled then).
      if (running_) return;
      if (page) {
        bufferCount_ = left ? std::max(bufferCount_ - 1, StreamBuffersMin)
                            : std::min(bufferCount_ + 1, StreamBuffersMax);
      } else {
        bufferCount_ = std::clamp(position, StreamBuffersMin, StreamBuffersMax);
      }
      return;
  }
}

// Matches by address, so a notice must carry the pointer given when the buffer was prepared.
// Buffers beyond bufferCount_ are not found.
int StreamSession::IndexOf(const std::array<Buffer, StreamBufferTotal>& buffers,
                           const int16_t* samples) const {
  for (int i = 0; i < bufferCount_; ++i)
    if (buffers[static_cast<size_t>(i)].data() == samples) return i;
  return -1;
}

void StreamSession::OnInputData(const int16_t* samples) {
  const int i = IndexOf(input_, samples);
  if (i < 0) return;  // not one of the buffers in use: nothing of ours to process or queue
  currentBufferIndex_ = i;
  if (!running_) return;
  lastInputMs_ = Now();
  // The output is a whole ring behind: the slot's block has not been played yet.
  if (heldCount_ > 0 || slotFresh_[static_cast<size_t>(i)]) {
    // Once one block is held, later ones queue behind it even if their own slot is free, which
    // keeps the recording order. A held buffer goes back to the input only in TakeBlock, so its
    // samples stay intact.
    held_[static_cast<size_t>(heldCount_++)] = i;
    return;
  }
  TakeBlock(i);
}

void StreamSession::TakeBlock(int i) {
  const int16_t* samples = input_[static_cast<size_t>(i)].data();
  // The first block of a session is passed on with 3D off, whatever apply3D_ says.
  const bool process3D = !firstBlockPending_ && apply3D_;
  if (blockHook_) blockHook_(samples, process3D);
  const engine::StereoPeaks peaks = engine::BlockPeaks(samples, engine::StreamFrames);
  inputLevels_.Feed(peaks);
  inputClip_.Feed(peaks);
  engine::ProcessStreamInput(set_, stream_, samples, ring_[static_cast<size_t>(i)].data(), location_,
                             process3D);
  // Handed back only after the last read of samples, since the input may overwrite the buffer from
  // here on.
  devices_.AddInput(i);
  slotFresh_[static_cast<size_t>(i)] = true;
  // The output had already finished this buffer and found nothing to play, so the block goes out
  // now.
  if (outputWaiting_[static_cast<size_t>(i)]) {
    outputWaiting_[static_cast<size_t>(i)] = false;
    PlaySlot(i);
  }
  // The first block itself stays in ring_. With 4 buffers, silent buffers 0 to 3 are queued, and
  // when 0 is done OnOutputDone plays the block behind 1, 2 and 3.
  if (firstBlockPending_) {
    // The output starts bufferCount silent buffers behind the input.
    for (int j = 0; j < bufferCount_; ++j) devices_.WriteOutput(j);
    firstBlockPending_ = false;
    // The output's stall time counts from here, as it had nothing to play before.
    lastOutputMs_ = Now();
  }
}

// Stops at the first held block whose slot is still unplayed, even if a later one could go, so
// blocks are not reordered.
void StreamSession::TakeHeld() {
  while (heldCount_ > 0 && !slotFresh_[static_cast<size_t>(held_[0])]) {
    const int i = held_[0];
    // Moves the rest one place forward before TakeBlock runs, so held_ and heldCount_ already
    // agree.
    std::copy(held_.begin() + 1, held_.begin() + heldCount_, held_.begin());
    --heldCount_;
    TakeBlock(i);
  }
}

void StreamSession::OnOutputDone(const int16_t* samples) {
  const int i = IndexOf(output_, samples);
  if (i < 0) return;
  currentBufferIndex_ = i;
  // Before the output is primed nothing of this session has been played: a notice now is a
  // leftover of the previous session's reset.
  if (!running_ || firstBlockPending_) return;
  lastOutputMs_ = Now();
  if (slotFresh_[static_cast<size_t>(i)]) {
    PlaySlot(i);
    // PlaySlot has just freed slot i, which may be the one the oldest held block waits for.
    TakeHeld();
  } else {
    // The output ran ahead: buffer i stays idle until TakeBlock fills its slot and plays it.
    outputWaiting_[static_cast<size_t>(i)] = true;
  }
}

// Call only when slot i is fresh and the output is done with buffer i, because that buffer is
// overwritten. Copying frees the ring slot for the next recorded block while this one plays.
void StreamSession::PlaySlot(int i) {
  output_[static_cast<size_t>(i)] = ring_[static_cast<size_t>(i)];
  slotFresh_[static_cast<size_t>(i)] = false;
  const engine::StereoPeaks peaks =
      engine::BlockPeaks(output_[static_cast<size_t>(i)].data(), engine::StreamFrames);
  outputLevels_.Feed(peaks);
  outputClip_.Feed(peaks);
  devices_.WriteOutput(i);
}

// Returns whether the session is still running after the check.
bool StreamSession::Watch() {
  if (!running_) return false;
  const int64_t now = Now();
  // The watchdog itself was held up (a long job on the GUI thread): the notices are still
  // waiting in the queue, so the devices get a fresh allowance.
  if (now - lastWatchMs_ > 4 * StreamWatchMs) lastInputMs_ = lastOutputMs_ = now;
  lastWatchMs_ = now;
  const bool inputQuiet = now - lastInputMs_ > StreamStallMs;
  // The output is not judged before the first block has set it going; until then only a silent
  // input counts as a stall.
  const bool outputQuiet = !firstBlockPending_ && now - lastOutputMs_ > StreamStallMs;
  if (inputQuiet || outputQuiet) {
    StopWithMessage(StreamStalledText);
    return false;
  }
  return true;
}

}  // namespace vesk::shell
