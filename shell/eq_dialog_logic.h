// The graphic equalizer's logic around its dialog, without a window (the filter itself is
// eq/equalizer.h): the dialog's state (band
// values, the combined kernel, the preview's position), the slider notifications, OK's
// in-place filtering with its one-step undo record, "Undo waveform change" and the menu states
// of both items. The editor's OK and vesk-eq both filter through EqualizeRange. GUI thread
// (EqualizeRange may start worker threads of its own).
#pragma once

#include <string>

#include <cstdint>
#include <vector>

#include "eq/equalizer.h"
#include "location/model.h"
#include "shell/commands.h"

namespace vesk::shell {

// The samples of the range that OK changed, as they were before, and the slot they belong to.
struct WaveformUndo {
  bool available = false;
  int slot = -1;
  int32_t first = 0, end = 0;
  std::vector<int16_t> left, right;
};

void DiscardWaveformUndo(WaveformUndo& undo);

// Frames [first, end) of slot's file filtered in place with kernel, the range put in order and
// held inside the file; the earlier samples go into undo (replacing any older record).
// threads <= 0 uses every core; the result is the same for any number. Returns 1, or 0 when the
// slot holds no file, the range is empty or progress cancelled (file and undo then stay as
// they were).
int EqualizeRange(AppState& app, int slot, int32_t first, int32_t end, const eq::Kernel& kernel,
                  WaveformUndo& undo, int threads = 0, const eq::FilterProgress& progress = {});

// Puts the recorded samples back into the slot that was equalized and clears the record.
// 1 when restored; 0 when there was no record or that slot no longer holds the range (the
// record is then dropped).
int UndoWaveformChange(AppState& app, WaveformUndo& undo);

// "Graphic equalizer..." is offered only with a file open in Single mode and playback stopped.
bool EqualizerAvailable(const AppState& app, InterfaceState interfaceState);

// ---- The dialog's state -------------------------------------------------------------------

// Slider notifications, numbered as the trackbar sends them.
enum class SliderCode {
  LineUp = 0,
  LineDown = 1,
  PageUp = 2,
  PageDown = 3,
  ThumbPosition = 4,
  ThumbTrack = 5,
  Top = 6,
  Bottom = 7,
  EndTrack = 8,
};
constexpr int SliderMax = 800;       // position 0 = +40 dB at the top, 400 = 0 dB
constexpr int SliderPageStep = 160;  // 16 dB

struct EqualizerState {
  eq::BandValues values{};  // tenths of a dB
  eq::Kernel kernel{};
  bool previewing = false;
  int32_t nextFrame = 0;
  int lastBuffer = 0;   // the preview buffer returned last, 0..4
  int slot = -1;        // the slot the preview reads
  int finalBuffer = -1;  // the buffer holding the range's last block, once it is queued
  bool kept = false;     // a dialog was shown before: its bands are kept
};

// Initialisation (also Reset): every band 0 dB, the unit kernel, no preview; with no range
// selected in the current slot, its anchor and selection end span the whole file so that OK
// and Preview act on all of it.
void InitEqualizer(EqualizerState& state, AppState& app);

// A band value as its slider shows it: "+3.5dB", "-40.0dB", "0.0dB" (tenths of a dB in).
std::string GainText(double tenths);

// A slider's notification. position: the position the notification carries (thumb codes) or
// the slider's real position (codes that carry none: lines, top, bottom). Returns true when the
// kernel was rebuilt.
bool SliderNotice(EqualizerState& state, int band, SliderCode code, int position);

// The range OK and Preview act on: [anchor, selectionEnd) of the current slot, in order and
// inside the file; the whole file while nothing is selected.
struct FrameRange {
  int32_t first = 0, end = 0;
};
FrameRange EqualizerRange(const AppState& app);
FrameRange SlotRange(const AppState& app, int slot);

// OK: filters the range of the current slot, keeps the undo record, greys nothing but offers
// "Undo waveform change", and marks the waveform for repainting. Returns EqualizeRange's result.
int EqualizerOk(AppState& app, const EqualizerState& state, WaveformUndo& undo, MenuState& menu,
                int threads = 0);

// Preview start: the preview reads from the current slot's anchor on. false: no file.
bool StartPreview(EqualizerState& state, const AppState& app);
// What to do with a preview buffer that came back.
enum class PreviewStep {
  Queue,  // out holds the next block: queue it again
  Wait,   // the range's last block is still playing: leave this buffer
  Stop,   // stop and close the device
};
// A returned preview buffer (index 0..4, or -1 when it is none of the five). While previewing,
// fills out (PreviewFrames interleaved frames) with the next block; the block that reaches the
// range's end is silent from the end on and is the last. The device stops when that block has
// been played, or at once when the preview was stopped another way (Reset, a closed file).
PreviewStep RefillPreview(EqualizerState& state, const AppState& app, int index, int16_t* out);

}  // namespace vesk::shell
