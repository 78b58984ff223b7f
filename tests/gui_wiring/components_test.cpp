// The components built over a window's children by role, each taking its own commands.
#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/editor_components.h"
#include "fixture.h"
#include "location/location_dialog.h"
#include "shell/commands.h"

namespace vesk::app::testing {
namespace {

// Each test gets components wired to a real frame, with three seconds of noise in slot 0 and the
// Null audio backend. A child is found by its role through the lookup lambda, so window names play
// no part.
class ComponentsTest : public WiringTest {
 protected:
  void SetUp() override {
    WiringTest::SetUp();
    // GTEST_SKIP in the base SetUp returns only from that function. Without this check the code
    // below would run on with a null frame.
    if (IsSkipped()) return;
    if (!Hrtf()) GTEST_FAIL() << "no HRTF set in the run folder";
    OpenFile(0, NoiseWav("components.wav", 3.0));
    components = std::make_unique<EditorComponents>(
        frame, ctx, *Hrtf(),
        [this](shell::Child c) -> wxWindow* {
          switch (c) {
            case shell::Child::Graph: return frame->graph;
            case shell::Child::Waveform: return frame->waveform;
            case shell::Child::LowerRuler: return frame->toggleStrip;
            case shell::Child::VolumeSlider: return frame->volume;
            case shell::Child::PanSlider: return frame->pan;
            case shell::Child::Multitrack: return frame->multitrack;
            case shell::Child::TrackHeads: return frame->trackHeads;
            case shell::Child::DiffusionCombo: return frame->diffusion;
            case shell::Child::SeparationCombo: return frame->separation;
            // A role the frame has no control for is answered with null.
            default: return nullptr;
          }
        },
        platform::DeviceBackend::Null);
    components->Playback().EnableTransport(true);
  }
  void TearDown() override {
    // The components were built on the frame and ctx, so they go before the base TearDown destroys
    // the frame. After a skip, or a test that already reset them, this does nothing.
    components.reset();
    WiringTest::TearDown();
  }
  std::unique_ptr<EditorComponents> components;
};

TEST_F(ComponentsTest, CommandsReachTheirComponent) {
  std::array<int, shell::TransportCount> shown{};
  components->Playback().OnTransportChanged([&](const auto& states) { shown = states; });
  EXPECT_TRUE(components->Playback().HandleCommand(shell::cmd::Play));
  EXPECT_EQ(shown[shell::Play], 2) << "the transport controls are told";
  EXPECT_TRUE(components->Playback().Playing());
  EXPECT_TRUE(components->Playback().HandleCommand(shell::cmd::TransportBgn + 4));  // the Stop control
  EXPECT_FALSE(components->Playback().Playing());
  EXPECT_EQ(shown[shell::Play], 1);

  EXPECT_TRUE(components->Render().HandleCommand(shell::cmd::Export));
  // host.answerPath is unset, so AskPath returns false, yet HandleCommand returned true: the
  // result says the command was taken, not that a file was written.
  EXPECT_EQ(host.askCalls, 1) << "export asks for its path";
  EXPECT_TRUE(components->Render().HandleCommand(shell::cmd::Mixdown));

  components->LocationDialog().Open();
  EXPECT_TRUE(components->LocationDialog().Shown());
  // At 44.1 kHz, 110250 samples is 2.5 s, inside the 3 s file.
  app->views[0].cursor = 110250;
  components->LocationDialog().ShowCursorTime();
  auto* time = dynamic_cast<wxTextCtrl*>(
      components->LocationDialog().Dialog()->FindWindow(platform::WxIdOf(bin_dial::Time)));
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->GetValue().utf8_string(), FormatDialogTime(110250));

  // A command belonging to another component is refused with false.
  EXPECT_FALSE(components->Playback().HandleCommand(shell::cmd::Undo));
  EXPECT_FALSE(components->Render().HandleCommand(shell::cmd::Play));
}

TEST_F(ComponentsTest, TheGraphByItsRoleTakesTheMouse) {
  wxUIActionSimulator sim;
  sim.MouseMove(frame->graph->ClientToScreen(wxPoint(250, 80)));
  // Lets the frame handle the pointer's move before the click arrives.
  Pump(30ms);
  sim.MouseClick();
  EXPECT_TRUE(PumpUntil([&] { return app->files[0].location.points.count[0] == 3; }, 2000ms));
}

TEST_F(ComponentsTest, ChildrenDestroyedFirstAsTheMainWindowDoes) {
  components->LocationDialog().Open();
  ASSERT_TRUE(components->Playback().HandleCommand(shell::cmd::Play));
  Pump(100ms);
  // Playback is running and the dialog is open at this point. The frame itself survives for
  // TearDown, but its child pointers now dangle.
  frame->DestroyChildren();
  Pump(50ms);
  components.reset();  // must not touch the children or the dialog that went with them
  Pump(50ms);
}

}  // namespace
}  // namespace vesk::app::testing
