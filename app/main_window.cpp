#include "app/main_window.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/toplevel.h>
#include <wx/radiobut.h>
#include <wx/scrolbar.h>
#include <wx/settings.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "app/child_windows.h"
#include "app/editor_components.h"
#include "app/language_switch.h"
#include "app/menu_bar.h"
#include "app/platform/compact_controls.h"
#include "app/platform/resources.h"
#include "app/platform/window_system.h"
#include "app/startup.h"
#include "app/window_commands.h"
#include "shell/view_scroll.h"
#include "views/paint_all.h"

namespace vesk::app {

namespace {

using shell::Child;
using shell::ChildKind;

wxString Utf8(std::string_view s) { return wxString::FromUTF8(s.data(), s.size()); }

views::Rect ToRect(const wxRect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

// wx refreshes a field's rectangle, less its borders, on each change of its text. With the
// window squeezed below its smallest size (before it snaps back) that rectangle can be of
// negative width or height, which GTK turns into an invalid region: such a field is not
// refreshed. Its text is kept and shows when the bar is next painted with room for it.
class StatusBar : public wxStatusBar {
 public:
  StatusBar(wxWindow* parent, wxWindowID id, long style, const wxString& name)
      : wxStatusBar(parent, id, style, name) {}

 protected:
  void DoUpdateStatusText(int field) override {
    wxRect r;
    if (GetFieldRect(field, r) && r.width > 0 && r.height > 0)
      wxStatusBar::DoUpdateStatusText(field);
  }
};

// The transport cell of a child, Bgn .. REC.
int TransportCell(Child child) { return static_cast<int>(child) - static_cast<int>(Child::Bgn); }

bool IsTransport(Child child) {
  return static_cast<int>(child) >= static_cast<int>(Child::Bgn) &&
         static_cast<int>(child) <= static_cast<int>(Child::Rec);
}

// The statics that show a label instead of a picture.
bool IsLabel(const shell::ChildInfo& info) { return !info.label.empty(); }

// "voice.wav * - Vesk": the file being edited, marked while its location info has unsaved
// changes; "Vesk" alone with no file (and in Multi mode, which edits none).
wxString TitleFor(const AppState& app, const shell::ShellState& state) {
  const int slot = shell::EditedFileSlot(app, state);
  if (app.multiMode != 0 || slot < 0 || slot >= FileSlotCount ||
      app.files[static_cast<size_t>(slot)].occupied != 1)
    return "Vesk";
  const bool unsaved = slot == state.flagSlot ? app.locationSaved == 0
                                              : state.unsavedSlot[static_cast<size_t>(slot)] != 0;
  const std::string name =
      std::filesystem::path(app.files[static_cast<size_t>(slot)].path).filename().string();
  return Utf8(name) + (unsaved ? " *" : "") + " - Vesk";
}

}  // namespace

MainWindow::MainWindow(shell::Editor& editor, const std::string& runDirectory)
    : wxFrame(nullptr, wxID_ANY, "Vesk", wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE, "win32app"),
      editor_(editor),
      app_(editor.app) {
  startSize_ = std::make_unique<StartSize>(this, wxSize(950, 800));
  platform::LoadResources();
  SetIcon(platform::LoadProgramIcon());
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  // The controls' rectangles are sized for a small dialog font; the children inherit it.
  SetFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS));
  app_.graphWidth = shell::GraphWidthFor(GetClientSize().x);

  CreateChildren();
  focusHome_ = new wxWindow(this, wxID_ANY, wxPoint(0, 0), wxSize(1, 1),
                            wxBORDER_NONE | wxWANTS_CHARS, "focusHome");
  SetMenuBar(BuildMenuBar());
  CreateStatusBar(3, wxSTB_DEFAULT_STYLE, 150, "statusbar");
  const std::array<int, 3> parts = shell::CreationStatusParts(app_.graphWidth);
  const int widths[3] = {parts[0], parts[1] - parts[0], -1};
  SetStatusWidths(3, widths);
  startSize_->Apply();
  platform::AcceptDroppedFiles(this, [this](const std::string& path) { DropFile(path); });
  commands_ = std::make_unique<WindowCommands>(*this);
  commands_->Create(runDirectory);
  LoadTransportStrips();
  Transport(Child::Rec)->SetState(1);
  components_ = std::make_unique<EditorComponents>(
      this, commands_->Context(), *editor_.hrtf,
      [this](shell::Child c) { return ChildWindow(c); }, platform::DeviceBackend::Default,
      &editor_);
  components_->Recorder().SetFolderSource([this] { return commands_->RecordingFolder(); });
  components_->AttachHrtfSets(*editor_.hrtf, runDirectory);
  components_->Playback().OnTransportChanged(
      [this](const std::array<int, shell::TransportCount>& states) {
        for (int i = shell::Bgn; i < shell::Rec; ++i)
          Transport(static_cast<Child>(static_cast<int>(Child::Bgn) + i))->SetState(states[i]);
      });
  for (Child bar : {Child::WaveScroll, Child::MultiScroll}) {
    const int slot = bar == Child::MultiScroll ? MultitrackSlot : 0;
    const shell::ScrollBarSetting s = shell::ScrollBarFor(app_.views[slot]);
    SetScrollBar(bar, s.maximum, s.position);
  }

  wxWindow* list = ChildWindow(Child::FileList);
  auto notify = [this](shell::FileListEvent e) {
    if (!destroying_) commands_->ListEvent(e);
  };
  list->Bind(wxEVT_LISTBOX,
             [notify](wxCommandEvent&) { notify(shell::FileListEvent::RowChosen); });
  list->Bind(wxEVT_LISTBOX_DCLICK, [this, notify](wxCommandEvent&) {
    // GTK's list turns Return into a double click and keeps the key from the window: one that
    // no press on the list has just made is Enter, which plays and stops as everywhere.
    if (std::chrono::steady_clock::now() - listPressed_ > std::chrono::milliseconds(50)) {
      if (!destroying_) commands_->Key(WXK_RETURN, false, FileList());
      return;
    }
    notify(shell::FileListEvent::DoubleClick);
  });
  list->Bind(wxEVT_SET_FOCUS, [notify](wxFocusEvent& e) {
    e.Skip();
    notify(shell::FileListEvent::FocusGained);
  });
  list->Bind(wxEVT_KILL_FOCUS, [notify](wxFocusEvent& e) {
    e.Skip();
    notify(shell::FileListEvent::FocusLost);
  });
  // The list holds the pointer from the press on a row: a drag onto a track ends here. It
  // keeps the focus until a second click can no longer make a double click of it.
  // Only from the list: a control clicked within that interval (the distance box) keeps it.
  listFocus_.Bind(wxEVT_TIMER, [this, list](wxTimerEvent&) {
    if (wxWindow::FindFocus() == list) FocusHome();
  });
  const auto pressed = [this](wxMouseEvent& e) {
    e.Skip();
    listPressed_ = std::chrono::steady_clock::now();
    listFocus_.Stop();
  };
  list->Bind(wxEVT_LEFT_DOWN, pressed);
  list->Bind(wxEVT_LEFT_DCLICK, pressed);
  list->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
    e.Skip();
    if (destroying_) return;
    commands_->ListRelease();
    const int interval = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC, this);
    listFocus_.StartOnce(interval > 0 ? interval + 50 : 550);
  });

  Bind(wxEVT_SIZE, &MainWindow::OnSize, this);
  Bind(wxEVT_MENU, &MainWindow::OnMenuOrButton, this);
  Bind(wxEVT_BUTTON, &MainWindow::OnMenuOrButton, this);
  Bind(wxEVT_TOGGLEBUTTON, &MainWindow::OnMenuOrButton, this);
  Bind(wxEVT_RADIOBUTTON, &MainWindow::OnMenuOrButton, this);
  // A drop-down list that closed with a choice: the views repaint before anything else.
  Bind(wxEVT_CHOICE, &MainWindow::OnComboCloseUp, this);
  // The rendering controls write their settings as they change; refills read only those.
  Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
    e.Skip();
    if (e.GetEventObject() == ChildWindow(Child::DiffusionCombo))
      shell::DiffusionChosen(commands_->Context(), e.GetSelection());
    else if (e.GetEventObject() == ChildWindow(Child::SeparationCombo))
      shell::SeparationChosen(commands_->Context(), e.GetSelection());
  });
  MinDistanceEdit()->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
    e.Skip();
    shell::MinDistanceEdited(commands_->Context(), e.GetString().utf8_string());
  });
  // Leaving the box ends its editing: a text that is no valid distance is refused there.
  MinDistanceEdit()->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    e.Skip();
    if (!destroying_) shell::CommitMinDistance(commands_->Context());
  });
  Bind(wxEVT_CHAR_HOOK, &MainWindow::OnCharHook, this);
  Bind(wxEVT_CLOSE_WINDOW, &MainWindow::OnClose, this);
  // A closed menu gives the focus back where GTK chooses: take it home once it has.
  Bind(wxEVT_MENU_CLOSE, [this](wxMenuEvent& e) {
    e.Skip();
    FocusHomeLater();
  });
  BindFocusReturn();
  ApplyMinimumSize();
  LayoutChildren();
  FitButtonCaptions(*this);
  FocusHome();
  // Once the window manager has framed the window, the hint is given in its terms again.
  CallAfter([this] {
    if (!destroying_) ApplyMinimumSize();
  });
}

void MainWindow::ApplyMinimumSize() {
  // The window manager is told the smallest size at which every control shows whole, so that
  // a drag at the window's edge never cuts off the transport, the gauge or the settings.
  // In outer terms: the menu bar, the status bar and the frame as they are now.
  const shell::ClientSize min = shell::ClientSizeShowingAll();
  const wxSize extra = GetSize() - GetClientSize();
  const wxSize outer(min.width + std::max(extra.x, 0), min.height + std::max(extra.y, 0));
  if (GetMinSize() != outer) SetMinSize(outer);
}

void MainWindow::BindFocusReturn() {
  // After a click on any control but the distance box and the drop-down lists (which return it
  // when a choice is made) the keys work again. The list returns it after its own release.
  for (const shell::ChildInfo& info : shell::ChildTable()) {
    if (info.kind == ChildKind::Edit || info.kind == ChildKind::ComboBox ||
        info.kind == ChildKind::ListBox)
      continue;
    ChildWindow(info.child)->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
      e.Skip();
      FocusHomeLater();
    });
    ChildWindow(info.child)->Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& e) {
      e.Skip();
      FocusHomeLater();
    });
  }
  MinDistanceEdit()->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    // Enter or Escape ends the editing of the distance: the keys are the window's again.
    const int key = e.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_ESCAPE) {
      shell::CommitMinDistance(commands_->Context());
      FocusHome();
      return;
    }
    e.Skip();
  });
}

void MainWindow::FocusHome() {
  if (destroying_ || focusHome_ == nullptr) return;
  // A dialog of the window that took the focus (the location dialog) keeps it.
  if (wxWindow* focus = wxWindow::FindFocus(); focus && wxGetTopLevelParent(focus) != this)
    return;
  focusHome_->SetFocus();
}

void MainWindow::FocusHomeLater() {
  // After the control has finished with the event (a slider's release, a menu's close).
  CallAfter([this] { FocusHome(); });
}

MainWindow::~MainWindow() {
  // The children go first, while the handlers their last events reach still exist; those
  // handlers then do nothing.
  destroying_ = true;
  listFocus_.Stop();
  DestroyChildren();
  children_.fill(nullptr);
}

void MainWindow::CreateChildren() {
  const FrameSource source = [this]() -> wxDC& { return Frame(); };
  for (const shell::ChildInfo& info : shell::ChildTable()) {
    const int id = platform::WxIdOf(info.id);
    const wxString name = Utf8(info.text);
    const shell::ControlRange range = shell::InitialRange(info.child);
    wxWindow* w = nullptr;
    switch (info.kind) {
      case ChildKind::ListBox:
        w = new wxListBox(this, id, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                          wxLB_SINGLE | wxLB_ALWAYS_SB, wxDefaultValidator, name);
        break;
      case ChildKind::Static:
        if (IsTransport(info.child)) {
          w = new TransportButton(this, id, name, TransportCell(info.child));
        } else if (IsLabel(info)) {
          w = new wxStaticText(this, id, Utf8(info.label), wxDefaultPosition, wxDefaultSize, 0,
                               name);
        } else {
          w = new ViewWindow(this, id, name, source);
        }
        break;
      case ChildKind::ScrollBar:
        w = new wxScrollBar(this, id, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL,
                            wxDefaultValidator, name.empty() ? wxString("scrollBar") : name);
        break;
      case ChildKind::RadioButton:
        w = new wxRadioButton(this, id, name, wxDefaultPosition, wxDefaultSize,
                              info.child == Child::SingleRadio ? wxRB_GROUP : 0,
                              wxDefaultValidator, name);
        static_cast<wxRadioButton*>(w)->SetValue(info.checkedAtCreation);
        break;
      case ChildKind::PushButton:
        w = new wxButton(this, id, name, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                         wxDefaultValidator, name);
        break;
      case ChildKind::ToggleButton:
        w = new wxToggleButton(this, id, name, wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, name);
        static_cast<wxToggleButton*>(w)->SetValue(info.checkedAtCreation);
        break;
      case ChildKind::UpDown: {
        const Child child = info.child;
        w = new UpDownControl(this, id, child == Child::VolumeUpDown,
                              [this, child](int delta) { commands_->Arrow(child, delta); });
        break;
      }
      case ChildKind::Slider:
        w = new wxSlider(this, id, range.position, range.first, range.second, wxDefaultPosition,
                         wxDefaultSize, wxSL_HORIZONTAL, wxDefaultValidator, "slider");
        break;
      case ChildKind::Edit:
        w = new wxTextCtrl(this, id, name, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE,
                           wxDefaultValidator, name);
        break;
      case ChildKind::ComboBox: {
        wxArrayString items;
        if (info.child == Child::DiffusionCombo) {
          for (std::string_view s : shell::DiffusionItems) items.Add(Utf8(s));
        } else {
          for (std::string_view s : shell::SeparationItems) items.Add(Utf8(s));
        }
        const int selection =
            info.child == Child::DiffusionCombo ? shell::DiffusionInitial : shell::SeparationInitial;
        auto* combo = new wxChoice(this, id, wxDefaultPosition, wxDefaultSize, items, 0,
                                   wxDefaultValidator, "choice");
        combo->SetSelection(selection);
        platform::MakeCompact(combo);  // fits its 20-pixel slot between two labels
        w = combo;
        break;
      }
    }
    if (!info.shownAtCreation) w->Hide();
    if (!info.enabledAtCreation) w->Disable();
    children_[static_cast<int>(info.child)] = w;
  }

  for (Child bar : {Child::WaveScroll, Child::MultiScroll}) {
    wxWindow* w = ChildWindow(bar);
    platform::BindScrollEvents(w, &MainWindow::OnScroll, this);
  }
}

void MainWindow::LoadTransportStrips() {
  for (int state = 0; state < 3; ++state) strips_[state] = platform::LoadTransportStrip(state);
  for (int c = static_cast<int>(Child::Bgn); c <= static_cast<int>(Child::Rec); ++c)
    Transport(static_cast<Child>(c))->SetStrips(strips_.data());
}

bool MainWindow::Placed() const { return !startSize_->Settling(); }

wxListBox* MainWindow::FileList() const {
  return static_cast<wxListBox*>(ChildWindow(Child::FileList));
}

wxTextCtrl* MainWindow::MinDistanceEdit() const {
  return static_cast<wxTextCtrl*>(ChildWindow(Child::MinDistanceEdit));
}

TransportButton* MainWindow::Transport(Child control) const {
  return static_cast<TransportButton*>(ChildWindow(control));
}

void MainWindow::LayoutChildren() {
  const wxSize client = GetClientSize();
  const shell::Layout layout = shell::ComputeLayout(client.x, client.y);
  if (layout.snap) {
    // Below the smallest layout the window itself is resized and nothing moves; not while the
    // window manager is still placing a new window.
    if (!startSize_->Settling())
      SetSize(wxSize(shell::SnapOuterWidth, shell::SnapOuterHeight));
    // The status bar shrinks with the window all the same: its fields are those of the
    // smallest layout, scaled to its width. Left as the last layout set them, they would reach
    // past its end, and wx refreshes the last field with a rectangle of negative width on each
    // change of its text.
    std::array<int, 3> parts =
        shell::ComputeLayout(shell::MinClientWidth, shell::MinClientHeight).statusParts;
    for (int i = 0; i < 2; ++i)
      parts[i] = parts[i] * std::max(client.x, 1) / shell::MinClientWidth;
    SetStatusParts(parts);
    return;
  }
  for (int i = 0; i < shell::ChildCount; ++i) {
    const shell::ChildRect& r = layout.rects[i];
    int height = r.height;
    // A drop-down list's height counts its open list; the closed box keeps its own height.
    if (shell::ChildTable()[i].kind == ChildKind::ComboBox)
      height = std::min(height, children_[i]->GetBestSize().y);
    children_[i]->SetSize(r.x, r.y, r.width, height);
  }
  shell::ApplyLayout(app_, layout);
  SetStatusParts(layout.statusParts);
  Invalidate();
}

wxStatusBar* MainWindow::OnCreateStatusBar(int number, long style, wxWindowID id,
                                           const wxString& name) {
  auto* bar = new StatusBar(this, id, style, name);
  bar->SetFieldsCount(number);
  return bar;
}

void MainWindow::SetStatusParts(const std::array<int, 3>& rightEdges) {
  if (GetStatusBar() == nullptr) return;
  const int widths[3] = {rightEdges[0], rightEdges[1] - rightEdges[0], -1};
  SetStatusWidths(3, widths);
}

void MainWindow::OnSize(wxSizeEvent& event) {
  event.Skip();
  if (destroying_) return;
  // A client smaller than the smallest full layout means the frame's parts were not known
  // when the hint was given: give it again, and the window grows back to it.
  const shell::ClientSize min = shell::ClientSizeShowingAll();
  const wxSize client = GetClientSize();
  if (client.x < min.width || client.y < min.height) {
    ApplyMinimumSize();
    if (!startSize_->Settling()) {
      const wxSize size = GetSize();
      const wxSize want(size.x + std::max(0, min.width - client.x),
                        size.y + std::max(0, min.height - client.y));
      if (want != size) SetSize(want);
    }
  }
  LayoutChildren();
}

void MainWindow::ApplyModeSwitch(shell::Mode to) {
  for (const shell::ChildChange& change : shell::ModeSwitchChanges(to)) {
    wxWindow* w = ChildWindow(change.child);
    if (change.shown) w->Show(*change.shown);
    if (change.enabled) w->Enable(*change.enabled);
    if (change.checked) {
      if (auto* radio = dynamic_cast<wxRadioButton*>(w)) radio->SetValue(*change.checked);
      if (auto* toggle = dynamic_cast<wxToggleButton*>(w)) toggle->SetValue(*change.checked);
    }
  }
  Invalidate();
}

void MainWindow::SetScrollBar(Child bar, int maximum, int position) {
  auto* scroll = static_cast<wxScrollBar*>(ChildWindow(bar));
  // wx counts a range of positions 0 .. range - thumb; a one-position thumb keeps every
  // position of 0 .. maximum reachable.
  scroll->SetScrollbar(position, 1, maximum + 1, 1);
}

void MainWindow::UpdateTitle() {
  if (destroying_ || !commands_) return;
  const wxString title = TitleFor(app_, commands_->State());
  if (title != GetTitle()) SetTitle(title);
}

void MainWindow::SetStatusText0(const std::string& utf8) { SetStatusText(Utf8(utf8), 0); }

void MainWindow::Invalidate() {
  frameStale_ = true;
  // Every change the views show is one the title may show too.
  UpdateTitle();
  for (wxWindow* w : children_)
    if (dynamic_cast<ViewWindow*>(w) != nullptr || dynamic_cast<TransportButton*>(w) != nullptr)
      w->Refresh(false);
}

wxDC& MainWindow::Frame() {
  if (frameStale_) PaintFrame();
  return canvas_.Dc();
}

wxBitmap MainWindow::FrameSnapshot() {
  Frame();
  return canvas_.Snapshot();
}

void MainWindow::PaintFrame() {
  frameStale_ = false;
  const wxSize client = GetClientSize();
  canvas_.Begin(client.x, client.y);
  // The panels a painter leaves alone (file information and location values with no file
  // open) show as the black statics they are.
  canvas_.FillRect({0, 0, client.x, client.y}, views::Black);
  views::ViewRects rects;
  auto rect = [this](Child c) { return ToRect(ChildWindow(c)->GetRect()); };
  rects.upperRuler = rect(Child::UpperRuler);
  rects.lowerRuler = rect(Child::LowerRuler);
  rects.waveform = rect(Child::Waveform);
  rects.graph = rect(Child::Graph);
  rects.multitrack = rect(Child::Multitrack);
  rects.fileInfo = rect(Child::FileInfo);
  rects.channelStrip = rect(Child::ChannelStrip);
  rects.trackHeads = rect(Child::TrackHeads);
  rects.valueAxis = rect(Child::ValueAxis);
  rects.locationValues = rect(Child::LocationValues);
  rects.levelGauge = rect(Child::LevelGauge);
  rects.timeDisplay = rect(Child::TimeDisplay);
  rects.volumePan = rect(Child::VolPanDisplay);
  views::PaintAll(canvas_, rects, app_, caches_, commands_->PaintInputs());
  // The view windows copy their rectangles in surface coordinates.
  canvas_.SetOrigin(0, 0);
  canvas_.ResetClip();
}

void MainWindow::RunCommand(int command) { commands_->Run(command); }

void MainWindow::DropFile(const std::string& path) { commands_->Drop(path); }

void MainWindow::OnMenuOrButton(wxCommandEvent& event) {
  const int command = platform::CommandOf(event.GetId());
  if (command < 0) {
    event.Skip();
    return;
  }
  RunCommand(command);
  FocusHomeLater();
}

void MainWindow::OnScroll(wxScrollEvent& event) {
  shell::ScrollRequest request = shell::ScrollRequest::Other;
  switch (platform::ScrollCodeOf(event.GetEventType())) {
    case platform::ScrollCode::LineUp: request = shell::ScrollRequest::LineLeft; break;
    case platform::ScrollCode::LineDown: request = shell::ScrollRequest::LineRight; break;
    case platform::ScrollCode::PageUp: request = shell::ScrollRequest::PageLeft; break;
    case platform::ScrollCode::PageDown: request = shell::ScrollRequest::PageRight; break;
    case platform::ScrollCode::ThumbTrack: request = shell::ScrollRequest::ThumbTrack; break;
    default: break;
  }
  const Child bar = event.GetEventObject() == ChildWindow(Child::MultiScroll) ? Child::MultiScroll
                                                                             : Child::WaveScroll;
  wxWindow* w = ChildWindow(bar);
  const wxPoint pointer = w->ScreenToClient(wxGetMousePosition());
  commands_->Scroll(bar, request, w->GetClientSize().x, pointer.x);
}

void MainWindow::OnComboCloseUp(wxCommandEvent& event) {
  event.Skip();
  // The views repaint before anything else is handled.
  Update();
  for (wxWindow* w : children_)
    if (w->IsShown()) w->Update();
  FocusHomeLater();
}

void MainWindow::OnCharHook(wxKeyEvent& event) {
  // The hook's event comes from the window that has the focus.
  wxWindow* origin = wxDynamicCast(event.GetEventObject(), wxWindow);
  if (!commands_->Key(event.GetKeyCode(), event.ControlDown(), origin)) event.Skip();
}

void MainWindow::OnClose(wxCloseEvent& event) {
  // The close sequence destroys the window itself once the prompt lets it go.
  if (commands_->Close()) return;
  if (event.CanVeto()) {
    event.Veto();
  } else {
    Destroy();
  }
}

}  // namespace vesk::app
