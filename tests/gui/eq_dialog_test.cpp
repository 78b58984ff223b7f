// The graphic equalizer in the real main window under Xvfb, driven as a user drives it: the
// menu through the keyboard (F10, arrows, Enter), the dialog's sliders dragged and keyed, its
// buttons clicked, the close box; the samples checked against the equalizer's own arithmetic,
// the menu states of "Graphic equalizer..." and "Undo waveform change" checked on the menu
// bar, and a screenshot of the dialog written in-process.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/uiaction.h>
#include <gtk/gtk.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/editor_components.h"
#include "app/main_window.h"
#include "app/platform/resources.h"
#include "app/window_commands.h"
#include "eq/equalizer.h"
#include "location/message.h"
#include "location/model.h"
#include "shell/commands.h"
#include "shell/eq_dialog_logic.h"
#include "tests/support/event_pump.h"
#include "tests/support/menu_path.h"

namespace fs = std::filesystem;
using vesk::app::MainWindow;
namespace cmd = vesk::shell::cmd;

namespace {

void Pump(int ms = 30) { vesk::testing::PumpEvents(std::chrono::milliseconds(ms)); }

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 3000) {
  return vesk::testing::PumpEventsUntil(done, std::chrono::milliseconds(timeoutMs));
}

fs::path Scratch(const std::string& tag) {
  fs::path dir = fs::temp_directory_path() / ("vesk-eqgui-" + tag + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

class EqualizerDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display";
    run_ = Scratch("run");
    files_ = Scratch("files");
    vesk::InitAppState(app_);
    previous_ = vesk::SetMessageFunction(
        [](const std::string&, const std::string&, vesk::MessageButtons buttons,
           vesk::MessageIcon) {
          return buttons == vesk::MessageButtons::Ok ? vesk::AnswerOk : vesk::AnswerNo;
        });
    window_ = new MainWindow(editor_, run_.string());
    window_->Commands().SetPathChooser([this](vesk::shell::FileDialog, std::string& path) {
      if (paths_.empty()) return false;
      path = paths_.front();
      paths_.erase(paths_.begin());
      return true;
    });
    window_->Show();
    ASSERT_TRUE(WaitFor([this] { return window_->IsShownOnScreen(); }));
    Pump(150);
  }
  void TearDown() override {
    if (window_) window_->Destroy();
    Pump(50);
    vesk::SetMessageFunction(previous_);
    fs::remove_all(files_);
    fs::remove_all(run_);
  }

  void OpenNoise(const std::string& name, double seconds) {
    const fs::path p = files_ / name;
    const std::string c = "sox -q -n -r 44100 -c 2 -b 16 '" + p.string() + "' synth " +
                          std::to_string(seconds) + " pinknoise gain -n -12 2>/dev/null";
    ASSERT_EQ(std::system(c.c_str()), 0);
    paths_.push_back(p.string());
    window_->RunCommand(cmd::OpenAudio);  // the file dialog is the one thing answered here
    Pump();
    ASSERT_EQ(app_.openCount, 1);
  }

  bool ItemEnabled(int command) {
    return window_->GetMenuBar()->IsEnabled(vesk::platform::WxIdOf(command));
  }

  // The menu item as a user reaches it from the keyboard: F10 opens the menu bar, Right moves
  // to the item's popup, Down walks the items that can be chosen (GTK passes over greyed ones
  // and separators), Enter chooses.
  void ChooseFromMenu(int command) {
    wxMenuBar* bar = window_->GetMenuBar();
    const int id = vesk::platform::WxIdOf(command);
    const auto [popup, downs] = vesk::test_support::FindMenuPath(bar, id);
    ASSERT_GE(popup, 0) << "no menu item " << command;
    ASSERT_TRUE(ItemEnabled(command)) << "item " << command << " is greyed";
    FocusMainWindow();
    wxUIActionSimulator sim;
    sim.Char(WXK_F10);
    Pump(150);
    for (int i = 0; i < popup; ++i) {
      sim.Char(WXK_RIGHT);
      Pump(80);
    }
    for (int i = 0; i < downs; ++i) {
      sim.Char(WXK_DOWN);
      Pump(40);
    }
    sim.Char(WXK_RETURN);
    Pump(200);
  }

  void FocusMainWindow() {
    window_->Raise();
    window_->SetFocus();
    Pump(100);
  }

  vesk::app::EqualizerWindow& Eq() { return window_->Components()->Equalizer(); }
  wxDialog* Dialog() { return Eq().Dialog(); }
  wxWindow* Control(int number) {
    return Dialog() ? Dialog()->FindWindow(vesk::platform::WxIdOf(number)) : nullptr;
  }
  wxSlider* Slider(int band) { return dynamic_cast<wxSlider*>(Control(1 + band)); }
  // The text under a band's slider, as the user reads it there.
  std::string GainLabel(int band) {
    const wxRect slider = Slider(band)->GetRect();
    for (wxWindow* child : Dialog()->GetChildren()) {
      auto* text = dynamic_cast<wxStaticText*>(child);
      const wxRect r = child->GetRect();
      if (text && r.y > slider.GetBottom() && r.y < slider.GetBottom() + 20 &&
          r.x < slider.x + slider.width / 2 && r.GetRight() > slider.x + slider.width / 2)
        return text->GetLabel().utf8_string();
    }
    return "(none)";
  }
  wxString ButtonText(int number) {
    auto* b = dynamic_cast<wxButton*>(Control(number));
    return b ? b->GetLabel() : wxString();
  }

  void Click(wxWindow* w) {
    ASSERT_NE(w, nullptr);
    wxUIActionSimulator sim;
    sim.MouseMove(w->GetScreenRect().GetPosition() + w->GetSize() / 2);
    Pump(60);
    sim.MouseClick();
    Pump(150);
  }
  // Drags a slider's thumb from where a value of position puts it by dy pixels.
  void DragThumb(int band, int dy) {
    wxSlider* s = Slider(band);
    ASSERT_NE(s, nullptr);
    const wxRect r = s->GetScreenRect();
    // The thumb sits at its value's share of the trough; 400 of 0..800 is the middle.
    const wxPoint from(r.x + r.width / 2, r.y + r.height / 2);
    wxUIActionSimulator sim;
    sim.MouseMove(from);
    Pump(60);
    sim.MouseDown();
    Pump(60);
    for (int step = 1; step <= 5; ++step) {
      sim.MouseMove(from + wxPoint(0, dy * step / 5));
      Pump(40);
    }
    sim.MouseUp();
    Pump(200);
  }
  void Key(int code) {
    wxUIActionSimulator sim;
    sim.Char(code);
    Pump(120);
  }

  // Each band's value is its slider's, and the kernel the one its values give.
  void ExpectStateFollowsTheSliders() {
    const auto& state = Eq().State();
    for (int k = 0; k < vesk::eq::BandCount; ++k)
      EXPECT_EQ(state.values[k], 400 - Slider(k)->GetValue()) << "band " << k;
    EXPECT_EQ(state.kernel, vesk::eq::BuildKernel(state.values));
  }

  void Screenshot(wxWindow* w, const std::string& name) {
    Pump(200);
    const wxRect r = w->GetScreenRect();
    wxBitmap shot(r.width, r.height);
    {
      wxScreenDC screen;
      wxMemoryDC mem(shot);
      mem.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
    }
    const wxImage image = shot.ConvertToImage();
    // A drawn dialog, not an empty or black rectangle.
    std::set<unsigned> colours;
    for (int y = 0; y < image.GetHeight(); y += 3)
      for (int x = 0; x < image.GetWidth(); x += 3)
        colours.insert(unsigned(image.GetRed(x, y)) << 16 | image.GetGreen(x, y) << 8 |
                       image.GetBlue(x, y));
    EXPECT_GT(colours.size(), 8u) << name;
    const fs::path dir = fs::path(VESK_BINARY_DIR) / "test-artifacts";
    fs::create_directories(dir);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    EXPECT_TRUE(image.SaveFile((dir / name).string(), wxBITMAP_TYPE_PNG));
  }

  vesk::shell::Editor editor_;
  vesk::AppState& app_ = editor_.app;
  wxWeakRef<MainWindow> window_;
  fs::path run_, files_;
  vesk::MessageFunction previous_;
  std::vector<std::string> paths_;
};

TEST_F(EqualizerDialog, BothItemsFollowTheFileThePlaybackAndTheUndoRecord) {
  EXPECT_FALSE(ItemEnabled(cmd::Equalizer));
  EXPECT_FALSE(ItemEnabled(cmd::UndoWaveform));
  OpenNoise("states.wav", 3.0);
  EXPECT_TRUE(ItemEnabled(cmd::Equalizer));
  EXPECT_FALSE(ItemEnabled(cmd::UndoWaveform));

  ChooseFromMenu(cmd::Equalizer);
  ASSERT_TRUE(WaitFor([&] { return Eq().Shown(); })) << "the dialog opens";
  Click(Control(0));  // OK with every band at 0 dB still makes an undo record
  ASSERT_TRUE(WaitFor([&] { return !Eq().Shown(); }));
  EXPECT_TRUE(ItemEnabled(cmd::UndoWaveform));

  // Enter plays: both items are greyed while it runs; stop offers the undo again.
  FocusMainWindow();
  Key(WXK_RETURN);
  ASSERT_TRUE(WaitFor([&] { return ItemEnabled(cmd::Stop); })) << "playback starts";
  EXPECT_FALSE(ItemEnabled(cmd::Equalizer));
  EXPECT_FALSE(ItemEnabled(cmd::UndoWaveform));
  FocusMainWindow();
  Key(WXK_RETURN);
  ASSERT_TRUE(WaitFor([&] { return !ItemEnabled(cmd::Stop); })) << "playback stops";
  EXPECT_TRUE(ItemEnabled(cmd::Equalizer));
  EXPECT_TRUE(ItemEnabled(cmd::UndoWaveform));

  // Multi mode has no current file to equalize.
  window_->RunCommand(cmd::Multi);
  Pump();
  EXPECT_FALSE(ItemEnabled(cmd::Equalizer));
  window_->RunCommand(cmd::Single);
  Pump();
  EXPECT_TRUE(ItemEnabled(cmd::Equalizer));

  // Another file loaded makes the change permanent.
  paths_.push_back((files_ / "states.wav").string());
  window_->RunCommand(cmd::OpenAudio);
  Pump();
  EXPECT_FALSE(ItemEnabled(cmd::UndoWaveform));
}

TEST_F(EqualizerDialog, SlidersPreviewOkAndUndoByMouseAndKeys) {
  OpenNoise("eq.wav", 4.0);
  const int slot = app_.currentSlot;
  const std::vector<int16_t> beforeL = app_.files[slot].left, beforeR = app_.files[slot].right;

  ChooseFromMenu(cmd::Equalizer);
  ASSERT_TRUE(WaitFor([&] { return Eq().Shown(); }));
  wxDialog* first = Dialog();
  for (int k = 0; k < vesk::eq::BandCount; ++k) ASSERT_EQ(Slider(k)->GetValue(), 400) << k;
  EXPECT_EQ(ButtonText(16), wxString::FromUTF8("プレビュー"));
  // The command brings the open dialog forward instead of making a second one.
  ChooseFromMenu(cmd::Equalizer);
  EXPECT_EQ(Dialog(), first);

  // A drag upwards boosts the band; the kernel follows at the release.
  DragThumb(5, -60);
  EXPECT_LT(Slider(5)->GetValue(), 400);
  ExpectStateFollowsTheSliders();
  // Keys on the focused slider: page up steps 16 dB and stops at +40 dB; the arrows and Home
  // carry no position and the slider's own is read.
  const double dragged = Eq().State().values[5];
  Key(WXK_PAGEUP);
  EXPECT_EQ(Eq().State().values[5], std::min(dragged + 160, 400.0));
  Key(WXK_PAGEUP);
  Key(WXK_PAGEUP);
  Key(WXK_PAGEUP);
  EXPECT_EQ(Eq().State().values[5], 400);
  EXPECT_EQ(Slider(5)->GetValue(), 0);
  Key(WXK_DOWN);
  EXPECT_EQ(Eq().State().values[5], 400 - Slider(5)->GetValue());
  EXPECT_NE(Slider(5)->GetValue(), 0);
  ExpectStateFollowsTheSliders();
  DragThumb(11, 50);  // a cut higher up
  ExpectStateFollowsTheSliders();
  EXPECT_LT(Eq().State().values[11], 0);
  Screenshot(Dialog(), "equalizer-dialog.png");

  // Preview toggles with its text and its own device; playback's device is not touched.
  Click(Control(16));
  ASSERT_TRUE(WaitFor([&] { return Eq().PreviewBytes() > 0; }, 5000)) << "the preview plays";
  EXPECT_EQ(ButtonText(16), wxString::FromUTF8("停止"));
  EXPECT_FALSE(ItemEnabled(cmd::Stop));
  Click(Control(16));
  EXPECT_FALSE(Eq().Previewing());
  EXPECT_EQ(ButtonText(16), wxString::FromUTF8("プレビュー"));

  // OK filters the whole file (no selection) and offers the undo.
  const vesk::eq::Kernel kernel = Eq().State().kernel;
  Click(Control(0));
  ASSERT_TRUE(WaitFor([&] { return !Eq().Shown(); }));
  const int32_t frames = app_.files[slot].frames;
  std::vector<int16_t> wantL(frames), wantR(frames);
  vesk::eq::FilterRange(beforeL.data(), beforeR.data(), 0, frames, kernel, wantL.data(),
                        wantR.data());
  EXPECT_TRUE(app_.files[slot].left == wantL);
  EXPECT_TRUE(app_.files[slot].right == wantR);
  EXPECT_NE(app_.files[slot].left, beforeL);
  EXPECT_TRUE(ItemEnabled(cmd::UndoWaveform));

  // Undo waveform change, from the Edit menu: the samples exactly as before, the item greyed.
  ChooseFromMenu(cmd::UndoWaveform);
  EXPECT_TRUE(app_.files[slot].left == beforeL);
  EXPECT_TRUE(app_.files[slot].right == beforeR);
  EXPECT_FALSE(ItemEnabled(cmd::UndoWaveform));
}

TEST_F(EqualizerDialog, ResetCancelAndTheCloseBoxLeaveTheSamples) {
  OpenNoise("keep.wav", 2.0);
  const std::vector<int16_t> before = app_.files[app_.currentSlot].left;
  ChooseFromMenu(cmd::Equalizer);
  ASSERT_TRUE(WaitFor([&] { return Eq().Shown(); }));
  DragThumb(2, -70);
  ASSERT_NE(Eq().State().values[2], 0);
  Click(Control(18));  // Reset
  EXPECT_EQ(Slider(2)->GetValue(), 400);
  EXPECT_EQ(Eq().State().values, vesk::eq::BandValues{});
  EXPECT_EQ(Eq().State().kernel, vesk::eq::BuildKernel({}));
  DragThumb(2, -70);
  Click(Control(17));  // Cancel
  ASSERT_TRUE(WaitFor([&] { return !Eq().Shown(); }));
  EXPECT_TRUE(app_.files[app_.currentSlot].left == before);
  EXPECT_FALSE(ItemEnabled(cmd::UndoWaveform));

  // A new dialog shows the bands as they were left (the run keeps them), each gain in dB under
  // its slider, a cut with no fill from the top; its close box cancels too.
  const double kept = Eq().State().values[2];
  ASSERT_NE(kept, 0);
  ChooseFromMenu(cmd::Equalizer);
  ASSERT_TRUE(WaitFor([&] { return Eq().Shown(); }));
  EXPECT_EQ(Eq().State().values[2], kept);
  EXPECT_EQ(Slider(2)->GetValue(), 400 - static_cast<int>(kept));
  EXPECT_EQ(Eq().State().kernel, vesk::eq::BuildKernel(Eq().State().values));
  DragThumb(7, 400);  // past the bottom: -40 dB
  ASSERT_EQ(Eq().State().values[7], -400);
  for (const auto& [band, gain] : {std::pair{0, std::string("0.0dB")},
                                    std::pair{2, vesk::shell::GainText(kept)},
                                    std::pair{7, std::string("-40.0dB")}}) {
    EXPECT_FALSE(gtk_scale_get_has_origin(GTK_SCALE(Slider(band)->GetHandle()))) << band;
    EXPECT_EQ(GainLabel(band), gain) << band;
  }
  Screenshot(Dialog(), "equalizer-kept.png");
  DragThumb(2, -70);
  Click(Control(16));  // a preview running when the dialog is closed stops with it
  Dialog()->Close();   // what the window manager's close box sends
  ASSERT_TRUE(WaitFor([&] { return !Eq().Shown(); }));
  EXPECT_FALSE(Eq().Previewing());
  EXPECT_TRUE(app_.files[app_.currentSlot].left == before);
}

}  // namespace
