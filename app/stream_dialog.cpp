#include "app/stream_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <array>

#include "app/platform/ui_text.h"
#include "app/platform/window_system.h"
#include "app/platform/resources.h"
#include "app/platform/sound_device.h"
#include "app/platform/sound_events.h"

namespace vesk::app {

using shell::StreamScroll;
using shell::StreamSlider;

// The session's devices over the sound adapter: one input and one output, their notices
// posted to a handler of our own (it lives exactly as long as the devices) and handed to the
// session on the GUI thread.
class SoundStreamDevices : public shell::StreamDevices {
 public:
  SoundStreamDevices() {
    sink_.Bind(platform::EVT_SOUND_INPUT_DATA, [this](wxThreadEvent& e) {
      platform::BufferHeader* h = platform::NoticeHeader(e);
      // A buffer queued again since (by a later Start), or returned half full by a reset,
      // carries nothing of the session that runs now.
      if (!session || (h->state.load() & platform::HeaderQueued) || h->bytesRecorded < h->bytes)
        return;
      session->OnInputData(reinterpret_cast<const int16_t*>(h->data));
    });
    sink_.Bind(platform::EVT_SOUND_OUTPUT_DONE, [this](wxThreadEvent& e) {
      platform::BufferHeader* h = platform::NoticeHeader(e);
      if (!session || (h->state.load() & platform::HeaderQueued)) return;
      session->OnOutputDone(reinterpret_cast<const int16_t*>(h->data));
    });
  }
  ~SoundStreamDevices() override { CloseAll(); }

  bool OpenInput() override {
    // The paced null device would look like streaming that works while nothing is heard.
    if (input_.Open(platform::PostBufferNotices(&sink_, platform::EVT_SOUND_INPUT_DATA)) !=
            platform::DeviceOk ||
        input_.IsNull()) {
      input_.Close();
      return false;
    }
    return true;
  }
  bool OpenOutput() override {
    if (output_.Open(platform::PostBufferNotices(&sink_, platform::EVT_SOUND_OUTPUT_DONE)) !=
            platform::DeviceOk ||
        output_.IsNull()) {
      output_.Close();
      return false;
    }
    return true;
  }
  void PrepareInput(int i, int16_t* samples) override { Prepare(input_, in_[i], samples); }
  void PrepareOutput(int i, int16_t* samples) override { Prepare(output_, out_[i], samples); }
  void AddInput(int i) override { input_.AddBuffer(in_[static_cast<size_t>(i)]); }
  bool StartInput() override { return input_.Start() == platform::DeviceOk && !input_.IsNull(); }
  void WriteOutput(int i) override { output_.Write(out_[static_cast<size_t>(i)]); }
  void CloseAll() override {
    if (input_.IsOpen()) {
      input_.Reset();
      input_.Close();
    }
    if (output_.IsOpen()) {
      output_.Reset();
      output_.Close();
    }
  }

  uint64_t InputFramesDropped() const {
    return input_.BytesDropped() / platform::DeviceBytesPerFrame;
  }

  shell::StreamSession* session = nullptr;

 private:
  template <class Device>
  static void Prepare(Device& device, platform::BufferHeader& h, int16_t* samples) {
    h.data = reinterpret_cast<uint8_t*>(samples);
    h.bytes = shell::StreamBufferBytes;
    device.Prepare(h);
  }

  wxEvtHandler sink_;
  platform::InputDevice input_;
  platform::OutputDevice output_;
  std::array<platform::BufferHeader, shell::StreamBufferTotal> in_;
  std::array<platform::BufferHeader, shell::StreamBufferTotal> out_;
};

namespace {

struct SliderControl {
  int id;
  StreamSlider slider;
  int valueId;  // 0: no value display
};
constexpr SliderControl Sliders[] = {
    {stream_dlg::Azimuth, StreamSlider::Azimuth, stream_dlg::AzimuthValue},
    {stream_dlg::Elevation, StreamSlider::Elevation, stream_dlg::ElevationValue},
    {stream_dlg::Distance, StreamSlider::Distance, stream_dlg::DistanceValue},
    {stream_dlg::BufferSize, StreamSlider::BufferSize, 0},
};

const SliderControl* ControlOf(int id) {
  for (const SliderControl& c : Sliders)
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace

StreamDialogWindow::StreamDialogWindow(wxWindow* parent, const engine::HrtfSet& set)
    : parent_(parent), set_(set) {
  watch_.Bind(wxEVT_TIMER, &StreamDialogWindow::OnWatch, this);
}

StreamDialogWindow::~StreamDialogWindow() {
  watch_.Stop();
  // The session closes the devices, which hold its buffers; then the devices go.
  session_.reset();
  devices_.reset();
  if (!dialog_) return;
  wxDialog* dialog = dialog_;
  dialog_ = nullptr;
  dialog->Unbind(wxEVT_CLOSE_WINDOW, &StreamDialogWindow::OnClose, this);
  dialog->Unbind(wxEVT_DESTROY, &StreamDialogWindow::OnDestroy, this);
  dialog->Unbind(wxEVT_BUTTON, &StreamDialogWindow::OnButton, this);
  dialog->Unbind(wxEVT_CHECKBOX, &StreamDialogWindow::OnCheck, this);
  for (const SliderControl& c : Sliders)
    if (wxSlider* s = Slider(c.id))
      platform::BindScrollEvents(s, &StreamDialogWindow::OnScroll, this, false);
  dialog->Destroy();
}

wxSlider* StreamDialogWindow::Slider(int id) const {
  if (!dialog_) return nullptr;
  return dynamic_cast<wxSlider*>(dialog_->FindWindow(platform::WxIdOf(id)));
}

void StreamDialogWindow::Relabel() {
  if (!dialog_) return;
  platform::RelabelDialog(dialog_, platform::DialogName("STREAMDLG"));
  Show();
}

bool StreamDialogWindow::Shown() const { return dialog_ && dialog_->IsShown(); }

void StreamDialogWindow::Open() {
  // One dialog at a time: a second would fight the first for the same devices.
  if (dialog_) {
    dialog_->Show();
    dialog_->Raise();
    return;
  }
  if (!parent_) return;
  dialog_ = platform::LoadDialogResource(parent_.get(), platform::DialogName("STREAMDLG"));
  if (!dialog_) return;
  devices_ = std::make_unique<SoundStreamDevices>();
  session_ = std::make_unique<shell::StreamSession>(set_, *devices_);
  devices_->session = session_.get();
  for (const SliderControl& c : Sliders) {
    wxSlider* s = Slider(c.id);
    if (!s) continue;
    const shell::StreamSliderRange range = shell::SliderRange(c.slider);
    s->SetRange(range.min, range.max);
    s->SetValue(range.initial);
    s->SetLineSize(1);
    // A page is a fifth of the range, so the thumb moves as the value does on a page click.
    s->SetPageSize(range.page);
    platform::BindScrollEvents(s, &StreamDialogWindow::OnScroll, this);
  }
  dialog_->Bind(wxEVT_BUTTON, &StreamDialogWindow::OnButton, this);
  dialog_->Bind(wxEVT_CHECKBOX, &StreamDialogWindow::OnCheck, this);
  dialog_->Bind(wxEVT_CLOSE_WINDOW, &StreamDialogWindow::OnClose, this);
  // Escape closes it as its close box does.
  dialog_->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_ESCAPE) Close();
    else e.Skip();
  });
  dialog_->Bind(wxEVT_DESTROY, &StreamDialogWindow::OnDestroy, this);
  if (auto* box = dynamic_cast<wxCheckBox*>(dialog_->FindWindow(stream_dlg::Apply3D)))
    box->SetValue(true);
  Show();
  dialog_->Show();
  dialog_->Raise();
}

void StreamDialogWindow::Show() {
  if (!dialog_ || !session_) return;
  if (auto* b = dynamic_cast<wxButton*>(dialog_->FindWindow(stream_dlg::StartStop)))
    b->SetLabel(wxString::FromUTF8(session_->ButtonText()));
  if (wxSlider* s = Slider(stream_dlg::BufferSize)) s->Enable(session_->BufferSliderEnabled());
  for (const SliderControl& c : Sliders) {
    if (!c.valueId) continue;
    if (auto* t = dynamic_cast<wxStaticText*>(dialog_->FindWindow(c.valueId)))
      t->SetLabel(wxString::FromUTF8(session_->ValueText(c.slider)));
  }
  if (session_->Running()) {
    if (!watch_.IsRunning()) watch_.Start(static_cast<int>(shell::StreamWatchMs));
  } else {
    watch_.Stop();
  }
}

void StreamDialogWindow::OnButton(wxCommandEvent& e) {
  if (!session_) return;
  const int id = platform::CommandOf(e.GetId());
  if (id == stream_dlg::StartStop) {
    session_->StartStop();
  } else if (id == stream_dlg::Reset) {
    session_->Reset();
    for (const SliderControl& c : Sliders)
      if (c.slider != StreamSlider::BufferSize)
        if (wxSlider* s = Slider(c.id)) s->SetValue(session_->ResetPosition(c.slider));
  } else {
    e.Skip();
    return;
  }
  Show();
}

void StreamDialogWindow::OnCheck(wxCommandEvent& e) {
  if (session_ && platform::CommandOf(e.GetId()) == stream_dlg::Apply3D)
    session_->SetApply3D(e.IsChecked());
}

void StreamDialogWindow::OnScroll(wxScrollEvent& e) {
  auto* slider = dynamic_cast<wxSlider*>(e.GetEventObject());
  const SliderControl* c = slider ? ControlOf(platform::CommandOf(slider->GetId())) : nullptr;
  if (!session_ || !c) return;
  StreamScroll kind = StreamScroll::Other;
  switch (platform::ScrollCodeOf(e.GetEventType())) {
    case platform::ScrollCode::PageUp: kind = StreamScroll::PageLeft; break;
    case platform::ScrollCode::PageDown: kind = StreamScroll::PageRight; break;
    case platform::ScrollCode::End: kind = StreamScroll::EndScroll; break;
    default: break;
  }
  // Single steps and jumps to either end carry no position of their own: the slider's is read.
  session_->Scroll(c->slider, kind, slider->GetValue());
  Show();
}

uint64_t StreamDialogWindow::InputFramesDropped() const {
  return devices_ ? devices_->InputFramesDropped() : 0;
}

void StreamDialogWindow::OnWatch(wxTimerEvent&) {
  if (session_ && !session_->Watch()) Show();
}

void StreamDialogWindow::Close() {
  watch_.Stop();
  if (session_) session_->Stop();
  if (!dialog_) return;
  wxDialog* dialog = dialog_;
  dialog_ = nullptr;
  session_.reset();
  devices_.reset();
  dialog->Destroy();
}

void StreamDialogWindow::OnClose(wxCloseEvent&) { Close(); }

void StreamDialogWindow::OnDestroy(wxWindowDestroyEvent& e) {
  // The main window went first and took the dialog with it: nothing more reaches the controls.
  if (e.GetEventObject() == dialog_) {
    dialog_ = nullptr;
    watch_.Stop();
    if (session_) session_->Stop();
  }
  e.Skip();
}

}  // namespace vesk::app
