/*
 * Turns slider movements into band values and a kernel, then runs that kernel over stereo samples,
 * either in place for OK or block by block for listening. Both paths take their range from
 * SlotRange, so they cover the same frames. InitEqualizer comes first, since it builds the kernel
 * they share. The preview leaves the file untouched: StartPreview sets the position, and
 * RefillPreview then answers for each returned buffer until it says Stop.
 */
#include "shell/eq_dialog_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vesk::shell {

namespace {

bool HoldsFile(const AppState& app, int slot) {
  return slot >= 0 && slot < FileSlotCount && app.files[static_cast<size_t>(slot)].occupied;
}

// Sorted first, then clamped. With 500 frames, 900 and 200 become [200, 500), while 600 and 900
// both clamp to 500 and leave an empty range, which EqualizeRange answers with 0.
FrameRange Ordered(int32_t a, int32_t b, int32_t frames) {
  FrameRange r{std::min(a, b), std::max(a, b)};
  r.first = std::clamp(r.first, 0, frames);
  r.end = std::clamp(r.end, 0, frames);
  return r;
}

}  // namespace

// Swapping with empty temporaries gives up the sample memory, where clear() would keep the
// capacity. Slot -1 keeps CloseCommand's comparison from matching a record that is gone.
void DiscardWaveformUndo(WaveformUndo& undo) {
  undo.available = false;
  undo.slot = -1;
  undo.first = undo.end = 0;
  std::vector<int16_t>().swap(undo.left);
  std::vector<int16_t>().swap(undo.right);
}

int EqualizeRange(AppState& app, int slot, int32_t first, int32_t end, const eq::Kernel& kernel,
                  WaveformUndo& undo, int threads, const eq::FilterProgress& progress) {
  if (!HoldsFile(app, slot)) return 0;
  AudioFile& file = app.files[static_cast<size_t>(slot)];
  // The least of the three lengths, so that neither channel is read or written past its end when
  // file.frames and the arrays differ.
  const int32_t frames =
      std::min({file.frames, static_cast<int32_t>(file.left.size()),
                static_cast<int32_t>(file.right.size())});
  const FrameRange r = Ordered(first, end, frames);
  const int32_t n = r.end - r.first;
  if (n <= 0) return 0;
  // The filter writes to separate arrays because the file must still hold its original samples if
  // progress cancels.
  std::vector<int16_t> outLeft(static_cast<size_t>(n)), outRight(static_cast<size_t>(n));
  if (!eq::FilterRange(file.left.data(), file.right.data(), r.first, r.end, kernel,
                       outLeft.data(), outRight.data(), threads, progress))
    return 0;
  // The filtered samples replace the originals, which become the undo record.
  std::swap_ranges(outLeft.begin(), outLeft.end(), file.left.begin() + r.first);
  std::swap_ranges(outRight.begin(), outRight.end(), file.right.begin() + r.first);
  // After the swaps these arrays hold the earlier samples, so moving them makes the record without
  // another copy. An older record is replaced only here, past every return of 0.
  undo.left = std::move(outLeft);
  undo.right = std::move(outRight);
  undo.slot = slot;
  undo.first = r.first;
  undo.end = r.end;
  undo.available = true;
  return 1;
}

int UndoWaveformChange(AppState& app, WaveformUndo& undo) {
  if (!undo.available) return 0;
  const int slot = undo.slot;
  const auto n = static_cast<size_t>(undo.end - undo.first);
  int result = 0;
  if (HoldsFile(app, slot)) {
    AudioFile& file = app.files[static_cast<size_t>(slot)];
    // The slot may hold a shorter file by now, and the copies below would then run past its end.
    if (undo.end <= file.frames && static_cast<size_t>(undo.end) <= file.left.size() &&
        static_cast<size_t>(undo.end) <= file.right.size() && undo.left.size() == n &&
        undo.right.size() == n) {
      std::copy(undo.left.begin(), undo.left.end(), file.left.begin() + undo.first);
      std::copy(undo.right.begin(), undo.right.end(), file.right.begin() + undo.first);
      app.views[static_cast<size_t>(slot)].dirty = 1;
      result = 1;
    }
  }
  // Reached after a mismatch as well as a restore, so a second call finds no record and returns 0.
  DiscardWaveformUndo(undo);
  return result;
}

bool EqualizerAvailable(const AppState& app, InterfaceState interfaceState) {
  return app.multiMode == 0 && HoldsFile(app, app.currentSlot) &&
         interfaceState != InterfaceNothingOpen && interfaceState != InterfacePlaying;
}

void InitEqualizer(EqualizerState& state, AppState& app) {
  state.values.fill(0);
  state.kernel = eq::BuildKernel(state.values);
  state.previewing = false;
  state.finalBuffer = -1;
  const int slot = app.currentSlot;
  if (slot >= 0 && slot < SlotCount) {
    ViewState& view = app.views[static_cast<size_t>(slot)];
    // An existing selection is kept. Otherwise only the ends are set and selecting stays 0, so
    // SlotRange still answers with the whole file.
    if (view.selecting == 0) {
      view.anchor = 0;
      view.anchorBytes = 0;
      view.selectionEnd = view.totalFrames;
      view.selectionEndBytes = view.totalFrames * BytesPerFrame;
    }
  }
}

std::string GainText(double tenths) {
  const long t = std::lround(tenths);
  // Returned early because %+ld would print zero as "+0.0dB".
  if (t == 0) return "0.0dB";
  char text[24];
  // 35 splits into +3 and 5, "+3.5dB". The labs keeps a second minus sign out of the tenths, so
  // -35 gives "-3.5dB".
  std::snprintf(text, sizeof text, "%+ld.%lddB", t / 10, std::labs(t % 10));
  // -0.5 dB has no integer part to carry the sign.
  if (t < 0 && t > -10) std::snprintf(text, sizeof text, "-0.%lddB", -t);
  return text;
}

// While a thumb is dragged only the value moves; the kernel is rebuilt at EndTrack, so a running
// preview keeps the former sound until then.
bool SliderNotice(EqualizerState& state, int band, SliderCode code, int position) {
  if (band < 0 || band >= eq::BandCount) return false;
  double& value = state.values[static_cast<size_t>(band)];
  switch (code) {
    case SliderCode::EndTrack:
      state.kernel = eq::BuildKernel(state.values);
      return true;
    case SliderCode::PageUp:
      // Page codes step the stored value and ignore position: 300 + 160 would be 460 and is held
      // at the limit of 400.
      value = std::min(value + SliderPageStep, double{eq::BandValueLimit});
      return false;
    case SliderCode::PageDown:
      value = std::max(value - SliderPageStep, double{-eq::BandValueLimit});
      return false;
    default:
      // The thumb codes carry their position; the others are given the slider's own.
      value = eq::BandValueLimit - std::clamp(position, 0, SliderMax);
      return false;
  }
}

FrameRange SlotRange(const AppState& app, int slot) {
  if (!HoldsFile(app, slot)) return {};
  const ViewState& view = app.views[static_cast<size_t>(slot)];
  const AudioFile& file = app.files[static_cast<size_t>(slot)];
  // A selection removed while the dialog was open leaves anchor and end wherever the mouse
  // put them; without a selection the equalizer acts on the whole file.
  if (view.selecting == 0) return {0, file.frames};
  // A selection dragged to the left has its end before its anchor.
  return Ordered(view.anchor, view.selectionEnd, file.frames);
}

FrameRange EqualizerRange(const AppState& app) { return SlotRange(app, app.currentSlot); }

int EqualizerOk(AppState& app, const EqualizerState& state, WaveformUndo& undo, MenuState& menu,
                int threads) {
  const FrameRange r = EqualizerRange(app);
  const int result = EqualizeRange(app, app.currentSlot, r.first, r.end, state.kernel, undo,
                                   threads);
  if (result == 1) {
    SetUndoMenuState(menu, 1);
    // Indexing by currentSlot is in bounds here because a result of 1 means HoldsFile accepted
    // that slot.
    app.views[static_cast<size_t>(app.currentSlot)].dirty = 1;
  }
  return result;
}

bool StartPreview(EqualizerState& state, const AppState& app) {
  if (!HoldsFile(app, app.currentSlot)) return false;
  state.previewing = true;
  state.finalBuffer = -1;
  // Remembered separately, so the preview stays with this file when another one becomes current.
  state.slot = app.currentSlot;
  state.nextFrame = EqualizerRange(app).first;
  return true;
}

// Passes through two phases. While previewing, each call fills out and advances nextFrame. Once
// the last block is queued, say in buffer 3, the buffers 4, 0, 1 and 2 coming back get Wait, and 3
// itself gets Stop.
PreviewStep RefillPreview(EqualizerState& state, const AppState& app, int index, int16_t* out) {
  if (index >= 0 && index < eq::PreviewBuffers) state.lastBuffer = index;
  if (!state.previewing) {
    // The buffers queued before the last block come back first; they are not refilled.
    if (state.finalBuffer >= 0 && index >= 0 && index != state.finalBuffer)
      return PreviewStep::Wait;
    state.finalBuffer = -1;
    return PreviewStep::Stop;
  }
  // The file may have been closed or replaced while the preview ran.
  if (!HoldsFile(app, state.slot)) {
    state.previewing = false;
    state.finalBuffer = -1;
    return PreviewStep::Stop;
  }
  const AudioFile& file = app.files[static_cast<size_t>(state.slot)];
  const int32_t frames = std::min({file.frames, static_cast<int32_t>(file.left.size()),
                                   static_cast<int32_t>(file.right.size())});
  eq::FilterBlock(file.left.data(), file.right.data(), frames, state.nextFrame,
                  eq::PreviewFrames, state.kernel, out);
  // The range is read again for each block, so a selection changed during the preview moves its
  // end.
  const int32_t end = std::min(SlotRange(app, state.slot).end, frames);
  // With 300 frames left of a longer block, heard is 300 and out is zeroed from sample 600 on, two
  // samples to a frame. If the end now lies before nextFrame, the clamp gives 0 and the whole
  // block is silent.
  const int32_t heard = std::clamp(end - state.nextFrame, 0, eq::PreviewFrames);
  // The preview ends at the range's end, not at the end of its last block.
  std::fill(out + 2 * heard, out + 2 * eq::PreviewFrames, int16_t{0});
  state.nextFrame += eq::PreviewFrames;
  if (state.nextFrame >= end) {
    state.previewing = false;
    state.finalBuffer = index;
  }
  return PreviewStep::Queue;
}

}  // namespace vesk::shell
