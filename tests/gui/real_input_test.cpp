// The main window under a user's hands: real clicks and keys through the X server, at the
// screen positions of the controls, on the window shown under the display's window manager.
// Each test checks what the user would see change: the model, the menu, the focus (Enter plays
// and stops), the file list's highlight.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/child_windows.h"
#include "app/location_dialog_window.h"
#include "tests/support/editor_window.h"

namespace vesk::test_support {
namespace {

using shell::Child;

class RealInput : public EditorUnderHands {
 protected:
  // One file open by Ctrl+I, the whole of it in view.
  void OpenTone(double seconds = 6.0) {
    ASSERT_TRUE(MakeSine(files_ / "tone.wav", seconds));
    OpenByKeys(files_ / "tone.wav");
    ASSERT_EQ(app_.openCount, 1) << "Ctrl+I opened the file";
  }
  ViewState& View() { return app_.views[static_cast<size_t>(app_.currentSlot)]; }

  void PersonClickAt(wxPoint screen) {
    MoveTo(screen);
    sim_.MouseDown();
    PumpFor(60);
    sim_.MouseUp();
    PumpFor(60);
  }
  void PersonDoubleClickAt(wxPoint screen) {
    MoveTo(screen);
    for (int i = 0; i < 2; ++i) {
      sim_.MouseDown();
      PumpFor(60);
      sim_.MouseUp();
      PumpFor(i == 0 ? 80 : 100);
    }
  }

  // Enter plays, and Enter again stops: the keyboard reaches the window.
  void ExpectEnterPlaysAndStops(const std::string& after) {
    Key(WXK_RETURN);
    const int32_t from = View().cursorBytes;
    // A sound server can take a moment to start a new stream.
    EXPECT_TRUE(PumpUntil([&] { return Playing() && View().cursorBytes > from; }, 4000))
        << "Enter plays after " << after;
    Key(WXK_RETURN);
    EXPECT_TRUE(PumpUntil([this] { return !Playback().Playing(); }, 1000))
        << "Enter stops after " << after;
  }

  static std::string Rgb(const wxImage& image, int x, int y) {
    return std::to_string(image.GetRed(x, y)) + "," + std::to_string(image.GetGreen(x, y)) +
           "," + std::to_string(image.GetBlue(x, y));
  }

  // The 32 x 32 pixels the X server shows at a control's top left, as the user sees them (read
  // by ffmpeg's screen grabber: a screen DC in this process reads back what it drew before).
  wxImage ScreenCell(wxWindow* w) {
    w->Update();
    PumpFor(150);
    return ScreenRect(wxRect(w->ClientToScreen(wxPoint(0, 0)), wxSize(32, 32)));
  }
  // Any rectangle of the screen, read the same way.
  static wxImage ScreenRect(const wxRect& r) {
    const char* display = std::getenv("DISPLAY");
    const std::string cmd = "ffmpeg -loglevel error -f x11grab -video_size " +
                            std::to_string(r.width) + "x" + std::to_string(r.height) + " -i '" +
                            std::string(display ? display : ":0") + "+" + std::to_string(r.x) +
                            "," + std::to_string(r.y) +
                            "' -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
    wxImage image(r.width, r.height);
    if (FILE* p = popen(cmd.c_str(), "r")) {
      std::vector<unsigned char> rgb(static_cast<size_t>(r.width) * r.height * 3);
      const size_t got = std::fread(rgb.data(), 1, rgb.size(), p);
      pclose(p);
      if (got == rgb.size()) std::copy(rgb.begin(), rgb.end(), image.GetData());
    }
    return image;
  }
};

TEST_F(RealInput, EveryTransportCellIssuesItsCommandOnAClick) {
  OpenTone();
  std::vector<int> issued;
  for (int c = static_cast<int>(Child::Bgn); c <= static_cast<int>(Child::Rec); ++c)
    W(static_cast<Child>(c))->Bind(wxEVT_BUTTON, [&issued](wxCommandEvent& e) {
      issued.push_back(platform::CommandOf(e.GetId()));
      e.Skip();
    });
  const int32_t total = View().totalFrames;
  // Each click and what it leaves in the model.
  const struct {
    Child cell;
    int command;
    std::function<bool()> done;
    const char* what;
  } steps[] = {
      {Child::Fwd, 5005, [&] { return View().cursor == 4096; }, "fast forward by 4096 frames"},
      {Child::Fwd, 5005, [&] { return View().cursor == 8192; }, "and again"},
      {Child::Rew, 5001, [&] { return View().cursor == 0; }, "rewind, not below 0"},
      {Child::End, 5006, [&] { return View().cursor == total; }, "skip to the end"},
      {Child::Bgn, 5000, [&] { return View().cursor == 0; }, "skip to zero"},
      {Child::Play, 5002, [&] { return Playing(); }, "play"},
      {Child::Pause, 5003, [&] { return Playback().State().transport[shell::Pause] == 2; },
       "pause"},
      {Child::Stop, 5004, [&] { return !Playback().Playing() && View().cursor == 0; },
       "stop, back at the play start"},
      {Child::Rep, 5007, [&] { return Playing() && Playback().State().loop == 1; },
       "loop"},
      {Child::Stop, 5004, [&] { return !Playback().Playing(); }, "stop the loop"},
      {Child::Rec, 5008, [] { return true; }, "REC"},
      {Child::Stop, 5004, [&] { return !Playback().Playing(); }, "stop ends any recording"},
  };
  for (const auto& step : steps) {
    const size_t before = issued.size();
    Click(W(step.cell));
    ASSERT_EQ(issued.size(), before + 1) << step.what << ": one command per click";
    EXPECT_EQ(issued.back(), step.command) << step.what;
    EXPECT_TRUE(PumpUntil(step.done, 1500)) << step.what;
  }
}

TEST_F(RealInput, ATransportCellLooksPressedWhileHeldAndAReleaseOffItCancels) {
  OpenTone();
  wxWindow* play = W(Child::Play);
  const wxImage idle = ScreenCell(play);
  MoveTo(Centre(play));
  sim_.MouseDown();
  PumpFor(80);
  const wxImage held = ScreenCell(play);
  EXPECT_LT(held.GetRed(0, 0) + held.GetGreen(0, 0) + held.GetBlue(0, 0), 3 * 90)
      << "the dark sunken edge, not " << Rgb(held, 0, 0);
  EXPECT_NE(Rgb(held, 16, 16), Rgb(idle, 16, 16)) << "the symbol in its active colour";
  // Off the cell before letting go: no command.
  MoveTo(play->ClientToScreen(wxPoint(16, 80)));
  sim_.MouseUp();
  PumpFor(200);
  EXPECT_FALSE(Playback().Playing());
  const wxImage after = ScreenCell(play);
  EXPECT_EQ(Rgb(after, 0, 0), Rgb(idle, 0, 0)) << "back to its idle look";
  EXPECT_EQ(Rgb(after, 16, 16), Rgb(idle, 16, 16));
}

TEST_F(RealInput, AfterEveryKindOfClickAndMenuEnterPlaysAndStops) {
  OpenTone();
  auto* diffusion = static_cast<wxChoice*>(W(Child::DiffusionCombo));
  // The menus are reached by keys (F10 opens the menu bar); the items are counted over the
  // enabled ones, as the arrows move.
  const struct {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"a click on the waveform", [&] { Click(W(Child::Waveform), wxPoint(100, 40)); }},
      {"a click on the location graph", [&] { Click(W(Child::Graph), wxPoint(300, 60)); }},
      {"a click on the lower ruler", [&] { Click(W(Child::LowerRuler), wxPoint(50, 10)); }},
      {"a click on an edit-mode button", [&] { Click(W(Child::ElevationButton)); }},
      {"a click on the zoom button", [&] { Click(W(Child::ZoomIn)); }},
      {"a click on the volume slider", [&] { Click(W(Child::VolumeSlider), wxPoint(20, 15)); }},
      {"a click on the pan arrows", [&] { Click(W(Child::PanUpDown), wxPoint(15, 6)); }},
      {"a click on the volume reset", [&] { Click(W(Child::VolumeReset)); }},
      {"a click on a transport cell", [&] { Click(W(Child::Fwd)); }},
      {"a click on the file list", [&] { ClickAt(ListRow(0)); }},
      {"a choice in a drop-down list",
       [&] {
         Click(diffusion);
         PumpFor(300);
         Key(WXK_DOWN);
         Key(WXK_RETURN);
         PumpFor(200);
       }},
      {"the Playback menu (skip to zero)",
       [&] {
         Key(WXK_F10);
         Key(WXK_RIGHT);
         Key(WXK_RIGHT);
         for (int i = 0; i < 3; ++i) Key(WXK_DOWN);
         Key(WXK_RETURN);
         PumpFor(200);
       }},
      {"the Edit menu (select all)",
       [&] {
         Key(WXK_F10);
         Key(WXK_RIGHT);
         Key(WXK_DOWN);
         Key(WXK_RETURN);
         PumpFor(200);
       }},
      {"the Help menu (version)",
       [&] {
         Key(WXK_F10);
         Key(WXK_LEFT);
         Key(WXK_DOWN);
         Key(WXK_RETURN);
         PumpFor(200);
       }},
  };
  for (const auto& c : cases) {
    Activate();
    c.act();
    ExpectEnterPlaysAndStops(c.what);
    // Typing goes nowhere near the distance box.
    Key('7');
    EXPECT_EQ(window_->MinDistanceEdit()->GetValue(), "1.0") << c.what;
  }
  EXPECT_EQ(diffusion->GetSelection(), 1) << "the drop-down took the choice";
  EXPECT_EQ(View().selecting, 1) << "the Edit menu selected all";
  EXPECT_FALSE(messages_.empty()) << "the Help menu showed the version";
}

TEST_F(RealInput, TheDistanceBoxKeepsItsKeysWhileEditedAndEnterEndsTheEdit) {
  OpenTone();
  wxTextCtrl* edit = window_->MinDistanceEdit();
  Click(edit);
  Key(WXK_END);
  for (int i = 0; i < 4; ++i) Key(WXK_BACK);
  Type("2.5");
  EXPECT_EQ(edit->GetValue(), "2.5");
  EXPECT_FALSE(Playback().Playing()) << "typing in the box plays nothing";
  Key(WXK_RETURN);
  EXPECT_FALSE(Playback().Playing()) << "Enter ends the edit";
  EXPECT_EQ(edit->GetValue(), "2.5");
  ExpectEnterPlaysAndStops("the edit");
  EXPECT_DOUBLE_EQ(app_.files[static_cast<size_t>(app_.currentSlot)].minDistance, 2.5)
      << "playback rendered with the distance typed";
}

TEST_F(RealInput, TheFileListPicksShowsPlacesByClickOrDragAndHighlightsTheFileShown) {
  for (const char* name : {"a", "b", "c"}) {
    ASSERT_TRUE(MakeSine(files_ / (std::string(name) + ".wav"), 1.0));
    OpenByKeys(files_ / (std::string(name) + ".wav"));
  }
  ASSERT_EQ(app_.openCount, 3);
  auto slotOfRow = [&](int row) { return app_.listRowToSlot[static_cast<size_t>(row)]; };
  const int slotA = slotOfRow(0), slotB = slotOfRow(1), slotC = slotOfRow(2);

  // At a person's speed: a 60 ms press, 80 ms apart.
  PersonDoubleClickAt(ListRow(0));
  EXPECT_EQ(app_.currentSlot, slotA) << "a double click shows the file";
  EXPECT_EQ(ListSelection(), 0);
  PersonClickAt(ListRow(1));
  EXPECT_EQ(app_.currentSlot, slotB) << "in Single mode a click shows the file";
  PumpFor(700);
  EXPECT_EQ(ListSelection(), 1) << "and the highlight stays on it once the list lets go";
  ExpectEnterPlaysAndStops("a click on the list");
  // Up and Down move through the list while it holds the focus, showing each file; Enter
  // then still plays.
  PersonClickAt(ListRow(0));
  EXPECT_EQ(app_.currentSlot, slotA);
  Key(WXK_DOWN);
  Key(WXK_DOWN);
  EXPECT_EQ(app_.currentSlot, slotC) << "Down shows the next file";
  Key(WXK_UP);
  EXPECT_EQ(app_.currentSlot, slotB) << "Up the one before";
  EXPECT_EQ(ListSelection(), 1);
  ExpectEnterPlaysAndStops("Up and Down in the list");
  PersonClickAt(ListRow(0));
  PumpFor(700);
  ASSERT_EQ(app_.currentSlot, slotA);

  Click(W(Child::MultiRadio));
  ASSERT_EQ(app_.multiMode, 1);
  wxWindow* multi = W(Child::Multitrack);
  const int rowHeight = multi->GetClientSize().y / 6;
  // Click a file, then a track.
  PersonClickAt(ListRow(2));
  EXPECT_EQ(app_.multiMode, 1) << "in Multi mode a click only picks the file";
  Click(multi, wxPoint(200, rowHeight * 1 + rowHeight / 2));
  ASSERT_EQ(app_.multitrack.tracks[1].clipCount, 1) << "click then click places a clip";
  EXPECT_EQ(app_.multitrack.tracks[1].slot[0], slotC);
  // Drag a file from the list onto a track.
  DragAt(ListRow(1), Screen(multi, wxPoint(300, rowHeight * 3 + rowHeight / 2)));
  ASSERT_EQ(app_.multitrack.tracks[3].clipCount, 1) << "a drag from the list places a clip";
  EXPECT_EQ(app_.multitrack.tracks[3].slot[0], slotB);
  EXPECT_EQ(app_.draggedSlot, -1);
  ExpectEnterPlaysAndStops("a drag from the list");

  Click(W(Child::SingleRadio));
  ASSERT_EQ(app_.multiMode, 0);
  EXPECT_EQ(app_.currentSlot, slotA);
  EXPECT_EQ(slotOfRow(ListSelection()), slotA) << "back in Single mode the row is the file shown";
  Key('W', wxMOD_CONTROL);
  EXPECT_EQ(app_.openCount, 2);
  EXPECT_EQ(app_.files[static_cast<size_t>(slotA)].occupied, 0) << "Ctrl+W closed the file shown";
  EXPECT_EQ(slotOfRow(ListSelection()), app_.currentSlot);
}

TEST_F(RealInput, UndoAndRedoItemsFollowMouseAndDialogEdits) {
  OpenTone();
  using shell::cmd::Redo;
  using shell::cmd::Undo;
  wxWindow* graph = W(Child::Graph);
  EXPECT_FALSE(MenuEnabled(Undo));
  Click(graph, wxPoint(200, 60));
  EXPECT_TRUE(MenuEnabled(Undo)) << "after a click that added a point";
  Key('Z', wxMOD_CONTROL);
  EXPECT_FALSE(MenuEnabled(Undo));
  EXPECT_TRUE(MenuEnabled(Redo));
  Key('Y', wxMOD_CONTROL);
  Click(graph, wxPoint(200, 60), wxMOUSE_BTN_RIGHT);
  EXPECT_TRUE(MenuEnabled(Undo)) << "after a right-click that deleted it";
  EXPECT_FALSE(MenuEnabled(Redo));
  Key('Z', wxMOD_CONTROL);
  Key('Z', wxMOD_CONTROL);
  ASSERT_FALSE(MenuEnabled(Undo));

  // The location dialog: a time and an azimuth typed, then Add and Delete clicked.
  Click(W(Child::PointDialog));
  wxDialog* dialog = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsShown()) dialog = d;
    return dialog != nullptr;
  }, 2000));
  PumpFor(300);
  auto field = [&](int id) { return dialog->FindWindow(platform::WxIdOf(id)); };
  auto typeInto = [&](int id, const std::string& text) {
    wxWindow* w = field(id);
    ASSERT_NE(w, nullptr) << id;
    Click(w);
    Key(WXK_END);
    for (int i = 0; i < 12; ++i) Key(WXK_BACK);
    Type(text);
  };
  typeInto(app::bin_dial::Time, "0:0:2:0");
  typeInto(app::bin_dial::Azimuth, "45");
  Click(field(app::bin_dial::Add));
  EXPECT_TRUE(MenuEnabled(Undo)) << "after the dialog's Add";
  window_->Raise();
  Activate();
  Key('Z', wxMOD_CONTROL);
  EXPECT_FALSE(MenuEnabled(Undo));
  Key('Y', wxMOD_CONTROL);
  dialog->Raise();
  PumpFor(200);
  Click(field(app::bin_dial::Delete));
  EXPECT_TRUE(MenuEnabled(Undo)) << "after the dialog's Delete";
  EXPECT_FALSE(MenuEnabled(Redo));
}

TEST_F(RealInput, TheSmallControlsChangeWhatTheyShow) {
  OpenTone();
  ViewState& view = View();
  auto* volume = static_cast<wxSlider*>(W(Child::VolumeSlider));

  // Sliders: a drag stores the position as the Single-mode setting.
  wxWindow* vol = W(Child::VolumeSlider);
  DragAt(Screen(vol, wxPoint(vol->GetClientSize().x / 2, 15)),
         Screen(vol, wxPoint(vol->GetClientSize().x - 10, 15)));
  EXPECT_GT(app_.volume[SingleModeSettings], 0);
  EXPECT_EQ(app_.volume[SingleModeSettings], volume->GetValue());
  Click(W(Child::VolumeReset));
  EXPECT_EQ(app_.volume[SingleModeSettings], 0);
  EXPECT_EQ(volume->GetValue(), 0);
  wxWindow* pan = W(Child::PanSlider);
  DragAt(Screen(pan, wxPoint(pan->GetClientSize().x / 2, 15)), Screen(pan, wxPoint(10, 15)));
  EXPECT_LT(app_.pan[SingleModeSettings], 0) << "the pan slider dragged left";
  EXPECT_EQ(app_.pan[SingleModeSettings], static_cast<wxSlider*>(pan)->GetValue());
  Click(W(Child::PanReset));
  // Up-downs: the volume's upper arrow raises it, the pan's right arrow moves it right.
  Click(W(Child::VolumeUpDown), wxPoint(6, 4));
  EXPECT_EQ(app_.volume[SingleModeSettings], 1);
  Click(W(Child::PanUpDown), wxPoint(15, 6));
  EXPECT_EQ(app_.pan[SingleModeSettings], 1);
  Click(W(Child::PanUpDown), wxPoint(4, 6));
  Click(W(Child::PanUpDown), wxPoint(4, 6));
  EXPECT_EQ(app_.pan[SingleModeSettings], -1);
  Click(W(Child::PanReset));
  EXPECT_EQ(app_.pan[SingleModeSettings], 0);

  // Zoom and the scroll bar.
  const int whole = view.visibleFrames;
  Click(W(Child::ZoomIn));
  EXPECT_EQ(view.visibleFrames, whole / 2);
  wxWindow* bar = W(Child::WaveScroll);
  Click(bar, wxPoint(bar->GetClientSize().x - 5, bar->GetClientSize().y / 2));
  EXPECT_GT(view.viewStart, 0) << "the bar's right end scrolls";
  Click(W(Child::ZoomOut));
  EXPECT_EQ(view.visibleFrames, whole);

  // The views: a click sets the cursor, a drag selects.
  wxWindow* wave = W(Child::Waveform);
  Click(wave, wxPoint(339, 30));
  const int fpp = view.visibleFrames / app_.graphWidth;
  EXPECT_NEAR(view.cursor, view.viewStart + 339 * fpp, fpp);
  DragAt(Screen(wave, wxPoint(100, 30)), Screen(wave, wxPoint(400, 30)));
  EXPECT_EQ(view.selecting, 1);
  EXPECT_NEAR(view.selectionEnd - view.cursor, 300 * fpp, 2 * fpp);
  EXPECT_TRUE(MenuEnabled(shell::cmd::Copy)) << "a selection offers Copy";
  Click(W(Child::LowerRuler), wxPoint(50, 10));
  EXPECT_EQ(view.selecting, 0);
  const int points = app_.files[static_cast<size_t>(app_.currentSlot)].location.points.count[0];
  Click(W(Child::Graph), wxPoint(250, 40));
  EXPECT_EQ(app_.files[static_cast<size_t>(app_.currentSlot)].location.points.count[0],
            points + 1);

  // The edit-mode buttons, each with its mode and its name in the status bar.
  const struct {
    Child button;
    int mode;
    const char* status;
  } modes[] = {
      {Child::ElevationButton, 2, "高度編集モード"},
      {Child::Rate3DButton, 4, "立体度編集モード"},
      {Child::AzimuthButton, 1, "方位編集モード"},
      {Child::DistanceButton, 3, "距離編集モード"},
  };
  // The button of the curve being edited looks pressed, the other three raised, on the
  // screen's own pixels; a second click on it keeps it down.
  // One grab of the four buttons as the X server shows them; the face of each is the mean of
  // a strip left of its caption.
  auto faces = [this, &modes] {
    wxRect all = W(modes[0].button)->GetScreenRect();
    for (const auto& m : modes) all.Union(W(m.button)->GetScreenRect());
    window_->Update();
    PumpFor(150);
    const wxImage shot = ScreenRect(all);
    shot.SaveFile((fs::path(VESK_BINARY_DIR) / "test-artifacts" / "edit-mode-buttons.png").string(),
                  wxBITMAP_TYPE_PNG);
    std::map<int, long> face;
    for (const auto& m : modes) {
      const wxRect r = W(m.button)->GetScreenRect();
      long sum = 0;
      for (int y = 4; y < 20; ++y)
        for (int x = 3; x < 8; ++x) {
          const int px = r.x - all.x + x, py = r.y - all.y + y;
          sum += shot.GetRed(px, py) + shot.GetGreen(px, py) + shot.GetBlue(px, py);
        }
      face[m.mode] = sum / (16 * 5 * 3);
    }
    return face;
  };
  for (const auto& m : modes) {
    for (int click = 0; click < 2; ++click) {
      Click(W(m.button));
      EXPECT_EQ(app_.editMode, m.mode) << m.status;
      EXPECT_EQ(window_->GetStatusBar()->GetStatusText(2), wxString::FromUTF8(m.status));
    }
    // The pointer off the buttons: a hovered button is drawn lighter.
    MoveTo(Screen(window_->FileList(), wxPoint(20, 60)));
    std::map<int, long> face = faces();
    for (const auto& other : modes) {
      EXPECT_EQ(static_cast<wxToggleButton*>(W(other.button))->GetValue(), other.mode == m.mode)
          << m.status;
      if (other.mode != m.mode) {
        EXPECT_GT(std::abs(face[other.mode] - face[m.mode]), 8) << m.status << ": looks pressed";
      }
    }
  }

  // Point jump, "3D", the drop-down lists, "P".
  view.cursor = view.cursorBytes = 0;
  Click(W(Child::PointJump), wxPoint(W(Child::PointJump)->GetClientSize().x - 6, 9));
  EXPECT_EQ(view.cursor, view.totalFrames) << "the right arrow jumps to the next point";
  auto* spatial = static_cast<wxToggleButton*>(W(Child::Spatial3D));
  Click(spatial);
  EXPECT_EQ(app_.spatial[SingleModeSettings], 0);
  EXPECT_FALSE(spatial->GetValue());
  auto* separation = static_cast<wxChoice*>(W(Child::SeparationCombo));
  Click(separation);
  PumpFor(300);
  Key(WXK_DOWN);
  Key(WXK_RETURN);
  PumpFor(200);
  EXPECT_EQ(separation->GetSelection(), 3);
  Click(W(Child::PointDialog));
  EXPECT_TRUE(window_->Components()->LocationDialog().Shown());
}

TEST_F(RealInput, MultiModeTrackHeadsClipsAndAll) {
  ASSERT_TRUE(MakeSine(files_ / "a.wav", 2.0));
  OpenByKeys(files_ / "a.wav");
  Click(W(Child::MultiRadio));
  ASSERT_EQ(app_.multiMode, 1);
  wxWindow* multi = W(Child::Multitrack);
  wxWindow* heads = W(Child::TrackHeads);
  const int rowHeight = multi->GetClientSize().y / 6;
  ClickAt(ListRow(0));
  Click(multi, wxPoint(10, rowHeight / 2));
  ASSERT_EQ(app_.multitrack.tracks[0].clipCount, 1);

  // The head's "S" and "M" of track 2 (band from 0.3 of the row).
  const int band = static_cast<int>(2.3 * heads->GetClientSize().y / 6) + 9;
  const int spatialBefore = app_.spatial[2];
  Click(heads, wxPoint(19, band));
  EXPECT_EQ(app_.multitrack.tracks[2].solo, 1);
  EXPECT_EQ(app_.multitrack.tracks[0].solo, 0);
  Click(heads, wxPoint(41, band));
  EXPECT_EQ(app_.multitrack.tracks[2].audible, 0);
  Click(heads, wxPoint(67, band));
  EXPECT_EQ(app_.spatial[2], 1 - spatialBefore) << "the head's 3D switch";
  Click(W(Child::AllButton));
  EXPECT_EQ(app_.multitrack.tracks[2].solo, 2);
  EXPECT_EQ(app_.multitrack.tracks[2].audible, 1);

  // A clip dragged along its track, then removed by a right-click (answered Yes).
  const int fpp = app_.views[MultitrackSlot].visibleFrames / app_.graphWidth;
  const int32_t start = app_.multitrack.tracks[0].start[0];
  const int clipWidth = app_.multitrack.tracks[0].length[0] / std::max(1, fpp);
  DragAt(Screen(multi, wxPoint(clipWidth / 2, rowHeight / 2)),
         Screen(multi, wxPoint(clipWidth / 2 + 100, rowHeight / 2)));
  EXPECT_GT(app_.multitrack.tracks[0].start[0], start) << "the clip moved right";
  answers_.push_back(AnswerYes);
  const int32_t now = app_.multitrack.tracks[0].start[0];
  Click(multi, wxPoint(static_cast<int>((now - app_.views[MultitrackSlot].viewStart) / fpp) +
                           clipWidth / 2,
                       rowHeight / 2),
        wxMOUSE_BTN_RIGHT);
  EXPECT_EQ(app_.multitrack.tracks[0].clipCount, 0) << "removed after the question";
  ExpectEnterPlaysAndStops("the multitrack");
}

}  // namespace
}  // namespace vesk::test_support
