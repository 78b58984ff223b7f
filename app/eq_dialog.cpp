/*
 * Runs the equalizer dialog: slider events change the band values in state_, and a preview of them
 * plays through a device of its own. A fixed set of buffers circulates during the preview:
 * StartPreview queues them silent, and each one handed back arrives as an event in OnBufferDone,
 * where it is refilled and queued again until the shell logic or the user stops it. A session
 * number in each header ties the notice to its preview. OK, Cancel, Escape and the close box all
 * lead to End, which stops the preview before the dialog is destroyed.
 */
#include "app/eq_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>

#include "app/platform/compact_controls.h"
#include "app/platform/ui_text.h"
#include "app/platform/resources.h"
#include "app/platform/sound_events.h"
#include "app/platform/window_system.h"

namespace vesk::app {

namespace {

// The preview buttons' two texts.
wxString PreviewText() { return platform::AppText("Preview"); }
wxString StopText() { return platform::AppText("Stop"); }

// Translates the platform's scroll codes one by one; the release of the thumb becomes
// ThumbPosition, so OnScroll treats it like a drag and takes the position from the event.
shell::SliderCode CodeOf(platform::ScrollCode code) {
  using C = shell::SliderCode;
  switch (code) {
    case platform::ScrollCode::Top: return C::Top;
    case platform::ScrollCode::Bottom: return C::Bottom;
    case platform::ScrollCode::LineUp: return C::LineUp;
    case platform::ScrollCode::LineDown: return C::LineDown;
    case platform::ScrollCode::PageUp: return C::PageUp;
    case platform::ScrollCode::PageDown: return C::PageDown;
    case platform::ScrollCode::ThumbTrack: return C::ThumbTrack;
    case platform::ScrollCode::ThumbRelease: return C::ThumbPosition;
    case platform::ScrollCode::End: return C::EndTrack;  // the end of a drag or of a key press
  }
  // Reached only by a value outside the enumeration, which then counts as the end of a movement.
  return C::EndTrack;
}

// Header user word: the preview's number above the buffer index.
constexpr int IndexBits = 3;

}  // namespace

// state_ is a reference to the caller's state or to ownState_. ownState_ must stay declared before
// state_, since members are built in that order and the reference needs the object to exist.
EqualizerWindow::EqualizerWindow(wxWindow* parent, shell::ShellContext& ctx,
                                 platform::DeviceBackend backend,
                                 shell::EqualizerState* state)
    : parent_(parent),
      ctx_(ctx),
      backend_(backend),
      ownState_(state ? nullptr : std::make_unique<shell::EqualizerState>()),
      state_(state ? *state : *ownState_) {
  // Each header points straight into its vector's storage, so the buffers must not be resized or
  // reassigned to another length afterwards. The factor 2 gives two 16-bit samples per frame.
  for (size_t i = 0; i < buffers_.size(); ++i) {
    buffers_[i].assign(2 * eq::PreviewFrames, 0);
    headers_[i].data = reinterpret_cast<uint8_t*>(buffers_[i].data());
    headers_[i].bytes = eq::PreviewFrames * platform::DeviceBytesPerFrame;
    headers_[i].loops = 1;
  }
  state_.kernel = eq::BuildKernel(state_.values);
}

EqualizerWindow::~EqualizerWindow() {
  StopPreview();
  if (!dialog_) return;
  wxDialog* dialog = dialog_;
  // Destroy deletes a top-level window later, not at once, so these handlers are taken off first;
  // they would otherwise be called on an equalizer that no longer exists.
  dialog_ = nullptr;
  dialog->Unbind(wxEVT_BUTTON, &EqualizerWindow::OnButton, this);
  platform::BindScrollEvents(dialog, &EqualizerWindow::OnScroll, this, false);
  dialog->Unbind(platform::EVT_SOUND_OUTPUT_DONE, &EqualizerWindow::OnBufferDone, this);
  dialog->Unbind(wxEVT_CLOSE_WINDOW, &EqualizerWindow::OnClose, this);
  dialog->Unbind(wxEVT_DESTROY, &EqualizerWindow::OnDestroy, this);
  dialog->Destroy();
}

void EqualizerWindow::Open() {
  // One dialog at a time: a second one would share the first one's state and preview.
  if (dialog_) {
    dialog_->Show();
    dialog_->Raise();
    return;
  }
  // The menu item is greyed otherwise; the check keeps any other way in just as safe.
  if (!parent_ || !shell::EqualizerAvailable(ctx_.app, ctx_.state.interfaceState)) return;
  dialog_ = platform::LoadDialogResource(parent_.get(), platform::DialogName("EQDLG"));
  if (!dialog_) return;
  dialog_->Bind(wxEVT_BUTTON, &EqualizerWindow::OnButton, this);
  platform::BindScrollEvents(dialog_, &EqualizerWindow::OnScroll, this);
  dialog_->Bind(platform::EVT_SOUND_OUTPUT_DONE, &EqualizerWindow::OnBufferDone, this);
  dialog_->Bind(wxEVT_CLOSE_WINDOW, &EqualizerWindow::OnClose, this);
  // Escape does what "Cancel" does.
  dialog_->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_ESCAPE) End();
    else e.Skip();
  });
  dialog_->Bind(wxEVT_DESTROY, &EqualizerWindow::OnDestroy, this);
  // Each band's gain in dB under its slider.
  for (int band = 0; band < eq::BandCount; ++band) {
    gains_[static_cast<size_t>(band)] = nullptr;
    wxWindow* slider = dialog_->FindWindow(platform::WxIdOf(eq_dlg::FirstSlider + band));
    if (!slider) continue;
    platform::MakeGainSlider(slider, shell::SliderMax / 2);
    const wxRect r = slider->GetRect();
    // The label is 56 wide, so taking off 28 centres it under the slider: a slider at x 40 with
    // width 20 has its middle at 50, and the label runs from 22 to 78.
    gains_[static_cast<size_t>(band)] = new wxStaticText(
        dialog_, wxID_ANY, wxString(), wxPoint(r.x + r.width / 2 - 28, r.GetBottom() + 2),
        wxSize(56, -1), wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
  }
  // While kept is false the bands start from InitEqualizer's values; once a dialog has been
  // opened, later ones show the values left in state_.
  Initialise(state_.kept);
  state_.kept = true;
  SetPreviewLabel(false);
  dialog_->Show();
  dialog_->Raise();
}

void EqualizerWindow::Relabel() {
  if (!dialog_) return;
  platform::RelabelDialog(dialog_, platform::DialogName("EQDLG"));
  SetPreviewLabel(state_.previewing);
  ShowGains();
}

bool EqualizerWindow::Shown() const { return dialog_ && dialog_->IsShown(); }

void EqualizerWindow::Initialise(bool keepValues) {
  // The bands the user set stay for the run; Reset alone brings them back to 0 dB.
  const auto values = state_.values;
  // This call may overwrite the bands, hence the copy taken before it. When the copy is put back
  // the kernel is rebuilt as well, because it has to match the values.
  shell::InitEqualizer(state_, ctx_.app);
  if (keepValues) {
    state_.values = values;
    state_.kernel = eq::BuildKernel(state_.values);
  }
  if (!dialog_) return;
  for (int band = 0; band < eq::BandCount; ++band) {
    auto* slider = dynamic_cast<wxSlider*>(
        dialog_->FindWindow(platform::WxIdOf(eq_dlg::FirstSlider + band)));
    if (!slider) continue;
    slider->SetRange(0, shell::SliderMax);
    // Slider positions run against the gain: a band at +3 sits three steps below the middle value
    // SliderMax / 2, and one at -3 three steps above it. Fractions are rounded to the nearest step
    // for the thumb only; the band value stays as it is.
    slider->SetValue(shell::SliderMax / 2 -
                     static_cast<int>(std::lround(state_.values[static_cast<size_t>(band)])));
    // The thumb moves as far as the band value does.
    slider->SetPageSize(shell::SliderPageStep);
    slider->SetLineSize(1);
  }
  ShowGains();
}

void EqualizerWindow::ShowGains() {
  for (size_t band = 0; band < gains_.size(); ++band)
    if (gains_[band]) gains_[band]->SetLabel(shell::GainText(state_.values[band]));
}

void EqualizerWindow::SetPreviewLabel(bool playing) {
  if (!dialog_) return;
  if (auto* button = dynamic_cast<wxButton*>(dialog_->FindWindow(platform::WxIdOf(eq_dlg::Preview))))
    button->SetLabel(playing ? StopText() : PreviewText());
}

void EqualizerWindow::StartPreview() {
  if (!shell::StartPreview(state_, ctx_.app)) return;
  // Raised before any buffer is queued, so a late notice of an earlier preview no longer matches
  // in OnBufferDone.
  ++session_;
  if (device_.Open(platform::PostBufferNotices(dialog_, platform::EVT_SOUND_OUTPUT_DONE),
                   backend_) != platform::DeviceOk) {
    // shell::StartPreview has succeeded by now, so the flag is taken back; otherwise Previewing()
    // would report a preview that has no device.
    state_.previewing = false;
    return;
  }
  SetPreviewLabel(true);
  // Five silent buffers first; each one that comes back is refilled with the next block.
  for (size_t i = 0; i < headers_.size(); ++i) {
    std::fill(buffers_[i].begin(), buffers_[i].end(), int16_t{0});
    // Session 2 with buffer 4 gives 16 | 4 = 20; OnBufferDone gets the session back as 20 >> 3 = 2
    // and the index as 20 & 7 = 4. Three bits leave room for eight buffers at most.
    headers_[i].user = (session_ << IndexBits) | i;
    device_.Prepare(headers_[i]);
    device_.Write(headers_[i]);
  }
}

// Can be called with no preview running: the flag and the label are set, and the rest is skipped
// when the device is closed.
void EqualizerWindow::StopPreview() {
  state_.previewing = false;
  SetPreviewLabel(false);
  if (!device_.IsOpen()) return;
  // Read while the device is still open, as the total for LastPreviewBytes().
  lastPreviewBytes_ = device_.BytesPlayed();
  device_.Reset();
  for (platform::BufferHeader& h : headers_) device_.Unprepare(h);
  device_.Close();
}

void EqualizerWindow::OnBufferDone(wxThreadEvent& e) {
  platform::BufferHeader* h = platform::NoticeHeader(e);
  // Notices of a preview already stopped are left alone.
  if (h == nullptr || !device_.IsOpen() || (h->user >> IndexBits) != session_) return;
  const auto index = static_cast<int>(h->user & ((1u << IndexBits) - 1));
  // The three index bits can hold up to 7, so the range is checked before the index reaches
  // buffers_.
  if (index >= eq::PreviewBuffers) return;
  switch (shell::RefillPreview(state_, ctx_.app, index,
                               buffers_[static_cast<size_t>(index)].data())) {
    case shell::PreviewStep::Queue:
      if (!(h->state.load() & platform::HeaderPrepared)) device_.Prepare(*h);
      device_.Write(*h);
      break;
    // The buffer is not queued again here, so it drops out of circulation.
    case shell::PreviewStep::Wait:
      break;
    case shell::PreviewStep::Stop:
      StopPreview();
      break;
  }
}

void EqualizerWindow::Ok() {
  // The preview ends before the samples are changed, so no block is rendered from them halfway
  // through.
  StopPreview();
  {
    // The inner block limits the busy cursor to the filtering; the old cursor is back before the
    // menu and window are updated.
    wxBusyCursor busy;
    shell::EqualizerOk(ctx_.app, state_, ctx_.state.waveformUndo, ctx_.state.menu);
  }
  // Playback greys the item while it runs and offers it again when it stops.
  if (ctx_.host.Playing()) shell::SetUndoMenuState(ctx_.state.menu, 0);
  ctx_.host.ApplyMenu(ctx_.state.menu);
  ctx_.host.Invalidate(false);
  End();
}

void EqualizerWindow::End() {
  StopPreview();
  if (!dialog_) return;
  wxDialog* dialog = dialog_;
  // Cleared before Destroy, so OnDestroy no longer recognises the dialog and does not stop the
  // preview a second time, and Open can load a new one at once.
  dialog_ = nullptr;
  dialog->Hide();
  dialog->Destroy();
}

void EqualizerWindow::UndoWaveformChange() {
  shell::UndoWaveformChange(ctx_.app, ctx_.state.waveformUndo);
  shell::SetUndoMenuState(ctx_.state.menu, 0);
  ctx_.host.ApplyMenu(ctx_.state.menu);
  ctx_.host.Invalidate(false);
}

void EqualizerWindow::OnButton(wxCommandEvent& e) {
  switch (platform::CommandOf(e.GetId())) {
    case eq_dlg::Ok:
      Ok();
      return;
    case eq_dlg::Preview:
      // The open device decides which way the button toggles, not the previewing flag.
      if (device_.IsOpen())
        StopPreview();
      else
        StartPreview();
      return;
    case eq_dlg::Cancel:
      End();
      return;
    case eq_dlg::Reset:
      Initialise(false);
      return;
    default:
      e.Skip();
  }
}

void EqualizerWindow::OnScroll(wxScrollEvent& e) {
  // Slider ids start at 1, so id 1 is band 0 and id 15 is band 14; other ids fall outside the
  // range and are passed on.
  const int band = platform::CommandOf(e.GetId()) - eq_dlg::FirstSlider;
  auto* slider = dynamic_cast<wxSlider*>(e.GetEventObject());
  if (band < 0 || band >= eq::BandCount || !slider) {
    e.Skip();
    return;
  }
  const shell::SliderCode code = CodeOf(platform::ScrollCodeOf(e.GetEventType()));
  const bool thumb =
      code == shell::SliderCode::ThumbTrack || code == shell::SliderCode::ThumbPosition;
  // During a drag and at its release the event carries the position; for keys and page steps the
  // slider's own value is used.
  shell::SliderNotice(state_, band, code, thumb ? e.GetPosition() : slider->GetValue());
  if (wxStaticText* gain = gains_[static_cast<size_t>(band)])
    gain->SetLabel(shell::GainText(state_.values[static_cast<size_t>(band)]));
}

void EqualizerWindow::OnClose(wxCloseEvent&) { End(); }

void EqualizerWindow::OnDestroy(wxWindowDestroyEvent& e) {
  // The main window went first and took the dialog with it: no notice may be posted to it.
  if (e.GetEventObject() == dialog_) {
    // Destroy events of child controls travel up to the dialog too, hence the comparison. The
    // pointer is cleared before StopPreview so that SetPreviewLabel returns early and does not
    // search a window being torn down.
    dialog_ = nullptr;
    StopPreview();
  }
  e.Skip();
}

}  // namespace vesk::app
