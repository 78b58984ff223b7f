/*
 * Runs the live streaming dialog, connecting a shell::StreamSession to one input and one output
 * device and to the controls of a dialog resource. Buffer notices arrive as events on the GUI
 * thread, where SoundStreamDevices passes the samples to the session; the session works the
 * devices through the StreamDevices calls. Control events also go to the session, and Show then
 * brings the controls and both timers in line with its state. The session holds the devices by
 * reference, so they are made before it and freed after it.
 */
#include "app/stream_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <array>

#include "app/platform/ui_text.h"
#include "app/platform/window_system.h"
#include "app/platform/resources.h"
#include "app/platform/sound_device.h"
#include "app/platform/sound_events.h"
#include "app/platform/wx_canvas.h"
#include "app/sound_devices_dialog.h"
#include "views/panels.h"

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
      // Prepare made data from the session's own int16_t samples, so this cast only restores their
      // type.
      session->OnInputData(reinterpret_cast<const int16_t*>(h->data));
    });
    sink_.Bind(platform::EVT_SOUND_OUTPUT_DONE, [this](wxThreadEvent& e) {
      platform::BufferHeader* h = platform::NoticeHeader(e);
      if (!session || (h->state.load() & platform::HeaderQueued)) return;
      session->OnOutputDone(reinterpret_cast<const int16_t*>(h->data));
    });
  }
  // Runs while the headers and the sink still exist, since members are destroyed after the
  // destructor's body.
  ~SoundStreamDevices() override { CloseAll(); }

  bool OpenInput() override {
    // The paced null device would look like streaming that works while nothing is heard.
    if (input_.Open(platform::PostBufferNotices(&sink_, platform::EVT_SOUND_INPUT_DATA)) !=
            platform::DeviceOk ||
        input_.IsNull()) {
      // A null device did open, so it has to be closed before the failure is reported.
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
  // IsNull is asked again after Start, so an input that has become the null device by then counts
  // as a failed start.
  bool StartInput() override { return input_.Start() == platform::DeviceOk && !input_.IsNull(); }
  void WriteOutput(int i) override { output_.Write(out_[static_cast<size_t>(i)]); }
  // Reset takes back the buffers still queued before the device closes. The IsOpen checks let this
  // run with both devices open, one or none, as after a failed OpenOutput.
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

  bool InputRecordsOutput() override { return platform::InputRecordsOutput(); }

  uint64_t InputFramesDropped() const {
    // Whole frames: the division drops a remainder smaller than one frame.
    return input_.BytesDropped() / platform::DeviceBytesPerFrame;
  }

  // Not owned. Open sets it after construction, because the session's constructor needs the
  // devices first; while it is null both notice handlers do nothing.
  shell::StreamSession* session = nullptr;

 private:
  // The header only points at the session's samples and copies nothing, so they must stay in place
  // as long as the device may use the buffer. Address and length are filled in before the device
  // gets the header.
  template <class Device>
  static void Prepare(Device& device, platform::BufferHeader& h, int16_t* samples) {
    h.data = reinterpret_cast<uint8_t*>(samples);
    h.bytes = shell::StreamBufferBytes;
    device.Prepare(h);
  }

  // Members are destroyed in reverse order: the headers go before the devices, which is why the
  // destructor closes the devices first, and the sink goes last, after the devices that post to
  // it.
  wxEvtHandler sink_;
  platform::InputDevice input_;
  platform::OutputDevice output_;
  std::array<platform::BufferHeader, shell::StreamBufferTotal> in_;
  std::array<platform::BufferHeader, shell::StreamBufferTotal> out_;
};

namespace {

// Ties a slider's control id to the session's slider and to the text control that shows its value.
struct SliderControl {
  int id;
  StreamSlider slider;
  int valueId;  // 0: no value display
};
// Set-up, refresh, reset, scrolling and teardown all work from this table. A slider left out of it
// would get no range and its scroll events would be ignored.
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
  // The peaks are taken from the session once per tick and kept in shown_, because a repaint can
  // come at any moment and must draw the same values without taking new ones.
  levelTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    if (!session_ || !levels_) return;
    shown_ = session_->TakeLevels();
    ++levelRefreshes_;
    levels_->Refresh(false);
  });
}

StreamDialogWindow::~StreamDialogWindow() {
  watch_.Stop();
  levelTimer_.Stop();
  // The session closes the devices, which hold its buffers; then the devices go.
  session_.reset();
  devices_.reset();
  if (!dialog_) return;
  wxDialog* dialog = dialog_;
  dialog_ = nullptr;
  levels_ = nullptr;
  devicesText_ = nullptr;
  // Destroy only queues the deletion of a top-level window, so these handlers, which call into
  // this object, are removed before it goes.
  dialog->Unbind(wxEVT_CLOSE_WINDOW, &StreamDialogWindow::OnClose, this);
  dialog->Unbind(wxEVT_DESTROY, &StreamDialogWindow::OnDestroy, this);
  dialog->Unbind(wxEVT_BUTTON, &StreamDialogWindow::OnButton, this);
  dialog->Unbind(wxEVT_CHECKBOX, &StreamDialogWindow::OnCheck, this);
  for (const SliderControl& c : Sliders)
    if (wxSlider* s = Slider(c.id))
      platform::BindScrollEvents(s, &StreamDialogWindow::OnScroll, this, false);
  dialog->Destroy();
}

// Null without a dialog, or when the control is missing or is no slider; callers test for it.
wxSlider* StreamDialogWindow::Slider(int id) const {
  if (!dialog_) return nullptr;
  return dynamic_cast<wxSlider*>(dialog_->FindWindow(platform::WxIdOf(id)));
}

void StreamDialogWindow::Relabel() {
  if (!dialog_) return;
  platform::RelabelDialog(dialog_, platform::DialogName("STREAMDLG"));
  // The button's caption and the values come from the session, so they are written again after the
  // resource's texts.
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
    // The range goes in before the value, since the initial position may lie outside the range the
    // slider had until then.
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
  // SetValue sends no checkbox event, so OnCheck does not run and the session is not told anything
  // here.
  if (auto* box = dynamic_cast<wxCheckBox*>(dialog_->FindWindow(stream_dlg::Apply3D)))
    box->SetValue(true);
  // Comes before Show so that the level view already exists when Show refreshes it.
  AddDeviceViews();
  Show();
  dialog_->Show();
  dialog_->Raise();
}

// Copies the session's state into the controls; whatever may have changed that state calls this
// afterwards. It does not move the sliders: Open and the Reset button set their positions
// themselves.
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
    // Start on a running wxTimer begins its interval anew. Without the check, a slider drag that
    // calls Show more often than the interval would keep the tick from ever coming.
    if (!watch_.IsRunning()) watch_.Start(static_cast<int>(shell::StreamWatchMs));
    if (!levelTimer_.IsRunning()) levelTimer_.Start(LevelRefreshMs);
  } else {
    watch_.Stop();
    levelTimer_.Stop();
    // Drops the last peaks, so the gauges do not go on showing them after streaming has ended.
    shown_ = {};
  }
  if (levels_) levels_->Refresh(false);
}

// Places the device text and the gauges below the resource's controls, then makes the dialog
// taller to uncover them.
void StreamDialogWindow::AddDeviceViews() {
  const wxSize client = dialog_->GetClientSize();
  // With a client height of 200 and a character height of 15, the text is 2 * 15 + 4 = 34 high and
  // starts at 200, the gauges start at 238, and the new client height is 246 + LevelsHeight.
  const int margin = 8, textHeight = 2 * dialog_->GetCharHeight() + 4;
  devicesText_ = new wxStaticText(dialog_, wxID_ANY, "", wxPoint(margin, client.y),
                                  wxSize(client.x - 2 * margin, textHeight),
                                  wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END, DevicesName);
  levels_ = new wxWindow(dialog_, wxID_ANY, wxPoint(margin, client.y + textHeight + 4),
                         wxSize(client.x - 2 * margin, LevelsHeight), wxBORDER_NONE, LevelsName);
  // Tells wx that the paint handler covers the whole area, so the background is not erased first
  // and the frequent refreshes do not flicker.
  levels_->SetBackgroundStyle(wxBG_STYLE_PAINT);
  levels_->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { PaintLevels(); });
  levels_->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
    if (session_) session_->ClearClipMarks();
    levels_->Refresh(false);
    e.Skip();
  });
  dialog_->SetClientSize(client.x, client.y + textHeight + 4 + LevelsHeight + margin);
  ShowDevices();
}

void StreamDialogWindow::ShowDevices() {
  if (!devicesText_) return;
  const std::string input = DeviceLabel(platform::SoundDeviceInUse(platform::DeviceDirection::Input));
  const std::string output = DeviceLabel(platform::SoundDeviceInUse(platform::DeviceDirection::Output));
  const std::string text = base::Fill(base::Tr("Input: {1}"), {input}) + "\n" +
                           base::Fill(base::Tr("Output: {1}"), {output});
  devicesText_->SetLabel(wxString::FromUTF8(text));
  // The label cuts long lines with an ellipsis; the tooltip holds the full text.
  devicesText_->SetToolTip(wxString::FromUTF8(text));
}

void StreamDialogWindow::PaintLevels() {
  wxPaintDC dc(levels_);
  const wxSize size = levels_->GetClientSize();
  platform::WxCanvas canvas;
  canvas.Begin(size.x, size.y);
  const views::Rgb face{240, 240, 240};
  canvas.FillRect({0, 0, size.x, size.y}, face);
  // Stands in for the marks when there is no session. The rows keep references, so it has to be a
  // local that lives as long as they do.
  const engine::ClipMarks none;
  const struct {
    const char* label;
    engine::StereoPeaks peaks;
    const engine::ClipMarks& clip;
  } rows[2] = {
      {base::Tr("Input"), shown_.input, session_ ? session_->InputClip() : none},
      {base::Tr("Output"), shown_.output, session_ ? session_->OutputClip() : none},
  };
  for (int i = 0; i < 2; ++i) {
    // Rows are 32 high with a gap of 8: the input covers 0 to 32, the output 40 to 72.
    const int top = i * (32 + 8);
    // The gauge sets its own font and colours: the label's come first each time.
    canvas.SetFont(views::Font{14, 400, "Arial", false, false});
    canvas.SetTextColour(views::Rgb{0, 0, 0});
    canvas.SetTextBackground(face);
    canvas.DrawText(0, top + 8, rows[i].label);
    views::PaintLevelGauge(canvas, {LevelsLabelWidth, top, size.x, top + 32}, rows[i].peaks.left,
                           rows[i].peaks.right, rows[i].clip.Left(), rows[i].clip.Right());
  }
  // Everything is drawn on the canvas first and reaches the window in one step.
  canvas.Present(dc);
}

void StreamDialogWindow::OnButton(wxCommandEvent& e) {
  if (!session_) return;
  const int id = platform::CommandOf(e.GetId());
  if (id == stream_dlg::StartStop) {
    // The devices an open uses now (a chosen one that has gone is the default's).
    if (!session_->Running()) ShowDevices();
    session_->StartStop();
  } else if (id == stream_dlg::Reset) {
    session_->Reset();
    // Show does not set positions, so the sliders are moved here. The buffer size slider stays
    // where the user put it.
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
  // Drags, single steps and jumps go to the session as Other; a page up is its PageLeft and a page
  // down its PageRight.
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
  // False from Watch means there is something new to show; if the session has stopped running,
  // Show also stops both timers, this one included.
  if (session_ && !session_->Watch()) Show();
}

// Stops the session while its devices still exist, then frees the session before the devices. Open
// builds both afresh the next time.
void StreamDialogWindow::Close() {
  watch_.Stop();
  levelTimer_.Stop();
  if (session_) session_->Stop();
  if (!dialog_) return;
  wxDialog* dialog = dialog_;
  // Cleared before Destroy, so that the destroy event that follows no longer matches in OnDestroy
  // and the teardown is not run twice.
  dialog_ = nullptr;
  levels_ = nullptr;
  devicesText_ = nullptr;
  session_.reset();
  devices_.reset();
  dialog->Destroy();
}

void StreamDialogWindow::OnClose(wxCloseEvent&) { Close(); }

// Destroy events of the child controls travel up to the dialog as well, so only the one sent by
// the dialog itself counts.
void StreamDialogWindow::OnDestroy(wxWindowDestroyEvent& e) {
  // The main window went first and took the dialog with it: nothing more reaches the controls.
  if (e.GetEventObject() == dialog_) {
    dialog_ = nullptr;
    levels_ = nullptr;
    devicesText_ = nullptr;
    watch_.Stop();
    levelTimer_.Stop();
    // The session is stopped here but not freed, and the dialog must not be destroyed again, since
    // its deletion is already under way.
    if (session_) session_->Stop();
  }
  e.Skip();
}

}  // namespace vesk::app
