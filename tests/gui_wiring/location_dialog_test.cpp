// The location edit dialog on its resource "BIN_DIAL": the cursor time, Add and Delete through
// the graph, the side label's up-down, the time field's refusals in the status bar, and Close.
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/location_dialog_window.h"
#include "fixture.h"
#include "location/location_dialog.h"

namespace vesk::app::testing {
namespace {

class LocationDialogTest : public WiringTest {
 protected:
  void SetUp() override {
    WiringTest::SetUp();
    if (IsSkipped()) return;
    OpenFile(0, NoiseWav("dialog.wav", 8.0));
    dialog = std::make_unique<LocationDialogWindow>(frame, ctx, frame->graph);
    dialog->Open();
    ASSERT_NE(dialog->Dialog(), nullptr);
    Pump(50ms);
  }
  void TearDown() override {
    dialog.reset();
    WiringTest::TearDown();
  }

  wxTextCtrl* Edit(int id) {
    return dynamic_cast<wxTextCtrl*>(dialog->Dialog()->FindWindow(platform::WxIdOf(id)));
  }
  void Type(int id, const std::string& text) { Edit(id)->SetValue(wxString::FromUTF8(text)); }
  std::string Text(int id) { return Edit(id)->GetValue().utf8_string(); }
  // A real click at a point of a control of the dialog.
  void ClickAt(wxWindow* control, wxPoint at) {
    dialog->Dialog()->Raise();
    Pump(20ms);
    wxUIActionSimulator sim;
    sim.MouseMove(control->ClientToScreen(at));
    Pump(20ms);
    sim.MouseClick();
    Pump(60ms);
  }
  void Press(int id) {
    auto* button = dynamic_cast<wxButton*>(dialog->Dialog()->FindWindow(platform::WxIdOf(id)));
    ASSERT_NE(button, nullptr);
    const wxSize size = button->GetClientSize();
    ClickAt(button, wxPoint(size.x / 2, size.y / 2));
  }
  int Count(int param) { return app->files[0].location.points.count[ParamIndex(param)]; }
  // Value of the breakpoint of param at frame t, or -1.
  double ValueAt(int param, int32_t t) {
    const CurveSet& c = app->files[0].location.points;
    const int p = ParamIndex(param);
    for (int i = 0; i < c.count[p]; ++i)
      if (c.times[p][static_cast<size_t>(i)] == t) return c.values[p][static_cast<size_t>(i)];
    return -1;
  }

  std::unique_ptr<LocationDialogWindow> dialog;
};

TEST_F(LocationDialogTest, ShowsTheCursorTimeOnOpenAndOnCommand100) {
  EXPECT_TRUE(dialog->Shown());
  EXPECT_EQ(Text(bin_dial::Time), FormatDialogTime(0));
  app->views[0].cursor = 110250;
  dialog->ShowCursorTime();
  EXPECT_EQ(Text(bin_dial::Time), "0: 0: 2:500");
}

TEST_F(LocationDialogTest, AddPlacesTypedValuesAtTheTimeAndDeleteRemovesThem) {
  Type(bin_dial::Time, "0:0:2:500");
  Type(bin_dial::Azimuth, "90");
  // A real click on "Add".
  auto* add = dialog->Dialog()->FindWindow(platform::WxIdOf(bin_dial::Add));
  ASSERT_NE(add, nullptr);
  wxUIActionSimulator sim;
  const wxRect r = add->GetScreenRect();
  sim.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
  Pump(30ms);
  sim.MouseClick();
  ASSERT_TRUE(PumpUntil([&] { return Count(Azimuth) == 3; }, 2000ms)) << "Add placed a point";
  EXPECT_EQ(app->views[0].cursor, 110250);
  EXPECT_EQ(app->views[0].cursorBytes, 4 * 110250);
  EXPECT_EQ(ValueAt(Azimuth, 110250), 2631);
  ASSERT_FALSE(host.menus.empty());
  EXPECT_TRUE(host.menus.back().Enabled(shell::cmd::Undo)) << "the menu offers to undo the Add";
  for (int p : {Elevation, Distance, Rate3D}) EXPECT_EQ(Count(p), 2) << "param " << p;
  EXPECT_EQ(app->editMode, Azimuth);

  // All four fields: one edit in each curve.
  Type(bin_dial::Time, "0:0:5:0");
  Type(bin_dial::Azimuth, "45");
  Type(bin_dial::Elevation, "10");
  Type(bin_dial::Distance, "2.5");
  Type(bin_dial::Rate3D, "150");
  app->editMode = Distance;
  Press(bin_dial::Add);
  for (int p : {Azimuth, Elevation, Distance, Rate3D})
    EXPECT_GE(ValueAt(p, 5 * 44100), 0) << "param " << p;
  EXPECT_EQ(ValueAt(Rate3D, 5 * 44100), 270) << "150 % is clamped to the top, 100 %";
  EXPECT_EQ(app->editMode, Distance) << "the edit mode is restored";

  // Delete acts on the edit mode's curve only.
  Press(bin_dial::Delete);
  EXPECT_EQ(ValueAt(Distance, 5 * 44100), -1);
  EXPECT_GE(ValueAt(Azimuth, 5 * 44100), 0);
  EXPECT_EQ(host.invalidates > 0, true);
}

TEST_F(LocationDialogTest, SideLabelFromTheUpDownAndItsAzimuthRule) {
  auto* spin = dynamic_cast<wxSpinButton*>(dialog->Dialog()->FindWindow(platform::WxIdOf(bin_dial::SideUpDown)));
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(Text(bin_dial::Side), "");
  // The arrow on the right names the right side, as the main window's right arrow steps by -1.
  struct Case {
    bool rightArrow;
    const char* side;
    double value180;  // where 180 degrees is written
  };
  int second = 1;
  for (const Case& c : {Case{true, "R", 9750}, Case{false, "L", 270}}) {
    SCOPED_TRACE(c.side);
    const wxSize size = spin->GetClientSize();
    ClickAt(spin, wxPoint(c.rightArrow ? size.x * 3 / 4 : size.x / 4, size.y / 2));
    EXPECT_EQ(Text(bin_dial::Side), c.side);
    const std::string time = "0:0:" + std::to_string(second) + ":0";
    Type(bin_dial::Time, time);
    Type(bin_dial::Azimuth, "180");
    Press(bin_dial::Add);
    EXPECT_EQ(ValueAt(Azimuth, second * 44100), c.value180);
    second += 3;
  }
}

TEST_F(LocationDialogTest, UnusableTimesChangeNoCurveAndOnlyAMalformedOneIsExplained) {
  struct Case {
    const char* time;
    bool hint;  // the prompt line explains the form of a time
    int32_t cursorAfter;
  };
  const Case cases[] = {
      {"0:1", true, 44100},
      {"", true, 44100},
      {"9:0:0:0", false, 0},  // beyond the end: the cursor goes to the start, silently
  };
  auto prompt = [&] {
    auto* label = dynamic_cast<wxStaticText*>(
        dialog->Dialog()->FindWindow(platform::WxIdOf(bin_dial::Prompt)));
    return label ? label->GetLabel().utf8_string() : std::string("(no label)");
  };
  const std::string original = prompt();
  ASSERT_FALSE(original.empty());
  host.status[2] = "mode name";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    app->views[0].cursor = 44100;
    app->views[0].cursorBytes = 4 * 44100;
    Type(bin_dial::Time, c.time);
    Type(bin_dial::Azimuth, "30");
    Press(bin_dial::Add);
    EXPECT_EQ(Count(Azimuth), 2);
    EXPECT_EQ(prompt() != original, c.hint);
    EXPECT_EQ(app->views[0].cursor, c.cursorAfter);
    Press(bin_dial::Delete);
    EXPECT_EQ(Count(Azimuth), 2);
    EXPECT_EQ(host.status[2], "mode name") << "the edit mode's name stays in the status bar";
  }
  // A usable time brings the prompt back.
  Type(bin_dial::Time, "0:0:1:0");
  Press(bin_dial::Add);
  EXPECT_EQ(prompt(), original);
  EXPECT_EQ(host.status[2], "mode name");
}

TEST_F(LocationDialogTest, CloseHidesAndOpenShowsTheSameDialogAgain) {
  wxDialog* first = dialog->Dialog();
  Type(bin_dial::Elevation, "20");
  Press(bin_dial::Close);
  EXPECT_FALSE(dialog->Shown());
  dialog->Open();
  Pump(50ms);
  EXPECT_TRUE(dialog->Shown());
  EXPECT_EQ(dialog->Dialog(), first);
  EXPECT_EQ(Text(bin_dial::Elevation), "20") << "the fields keep what was typed";
  // The close box hides it too.
  first->Close();
  Pump(30ms);
  EXPECT_FALSE(dialog->Shown());
  EXPECT_EQ(dialog->Dialog(), first);
}

}  // namespace
}  // namespace vesk::app::testing
