// The Position window in the real editor under the window manager, used by hand: opened with
// its key and from the Playback menu by F10 and the arrows, a circle dragged in its top view
// while the file plays (the azimuth goes once round, the distance follows the radius, the
// export of what was saved equals vesk-render's, one Undo takes it all back), the dot read
// back from the window's pixels as playback moves it, the keys, and the picture in both
// languages at two sizes.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/ui_text.h"
#include "app/position_window.h"
#include "base/text.h"
#include "location/conversion.h"
#include "location/head_geometry.h"
#include "location/resample.h"
#include "tests/support/editor_window.h"
#include "tests/support/menu_keys.h"
#include "tests/support/screenshot.h"
#include "views/position_view.h"

namespace vesk::app {
namespace {

namespace fs = std::filesystem;
using test_support::PumpFor;
using test_support::PumpUntil;

fs::path ArtifactDir() {
  fs::path dir = fs::path(VESK_BINARY_DIR) / "test-artifacts";
  fs::create_directories(dir);
  return dir;
}

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Curve {
  std::vector<int32_t> times;
  std::vector<double> values;
  bool operator==(const Curve&) const = default;
};

class PositionWindowUse : public test_support::EditorAtOwnSink {
 protected:
  std::string SinkPrefix() const override { return "vesk_position_"; }

  void TearDown() override {
    // Closed again, so that no later editor of the test run opens it at its start.
    if (window_ && Pos().Shown()) Pos().Hide();
    EditorAtOwnSink::TearDown();
  }

  PositionWindow& Pos() { return *window_->Commands().Position(); }
  wxWindow* View() { return Pos().View(); }
  ViewState& FileView() { return app_.views[static_cast<size_t>(app_.currentSlot)]; }

  void OpenFile(double seconds) {
    ASSERT_TRUE(test_support::MakeSine(files_ / "voice.wav", seconds));
    OpenByKeys(files_ / "voice.wav");
    ASSERT_EQ(app_.openCount, 1) << "Ctrl+I opened the file";
  }

  void OpenByCtrlP() {
    Activate();
    Key('P', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return Pos().Shown() && Pos().Frame()->IsShownOnScreen(); }, 3000))
        << "Ctrl+P opened the Position window";
  }

  // The window's painted area at w x h, at a place on the screen beside the main window.
  void Place(int w, int h, int x, int y) {
    wxFrame* f = Pos().Frame();
    f->SetClientSize(w, h);
    f->Move(x, y);
    ASSERT_TRUE(PumpUntil([&] { return View()->GetClientSize() == wxSize(w, h); }, 3000))
        << "the window took " << w << "x" << h;
    f->Raise();
    PumpFor(300);
  }

  wxPoint OnScreen(double x, double y) {
    return View()->ClientToScreen(wxPoint(static_cast<int>(std::lround(x)),
                                          static_cast<int>(std::lround(y))));
  }

  // What the painted area shows on the screen.
  wxImage Grab() {
    PumpFor(80);
    return test::GrabScreen(wxRect(View()->GetScreenPosition(), View()->GetClientSize()));
  }

  // The centre of the pixels of colour c in the top view, if any.
  static std::optional<head::Point> FindColour(const wxImage& img, const head::PositionLayout& l,
                                               views::Rgb c) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < img.GetHeight(); ++y)
      for (int x = l.topArea.left; x < std::min(l.topArea.right, img.GetWidth()); ++x)
        if (img.GetRed(x, y) == c.r && img.GetGreen(x, y) == c.g && img.GetBlue(x, y) == c.b) {
          sx += x;
          sy += y;
          ++n;
        }
    if (n < 6) return std::nullopt;
    return head::Point{sx / n, sy / n};
  }

  static bool ColourNear(const wxImage& img, double x, double y, views::Rgb c, int reach = 1) {
    const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
    for (int dy = -reach; dy <= reach; ++dy)
      for (int dx = -reach; dx <= reach; ++dx) {
        const int px = cx + dx, py = cy + dy;
        if (px < 0 || py < 0 || px >= img.GetWidth() || py >= img.GetHeight()) continue;
        if (img.GetRed(px, py) == c.r && img.GetGreen(px, py) == c.g && img.GetBlue(px, py) == c.b)
          return true;
      }
    return false;
  }

  Curve Take(int param) {
    const CurveSet& pts = app_.files[static_cast<size_t>(app_.currentSlot)].location.points;
    const int p = ParamIndex(param);
    return Curve{{pts.times[p].begin(), pts.times[p].begin() + pts.count[p]},
                 {pts.values[p].begin(), pts.values[p].begin() + pts.count[p]}};
  }
  double Block(int param, int32_t frame) {
    const CurveSet& b = app_.files[static_cast<size_t>(app_.currentSlot)].location.blocks;
    const int p = ParamIndex(param);
    return b.values[p][static_cast<size_t>(std::clamp(frame / BlockFrames, 0, b.count[p] - 1))];
  }

  void PlayFromMainWindow() {
    Activate();
    Key(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return Playing(); }, 3000)) << "Enter played";
  }
  void StopFromMainWindow() {
    Activate();
    if (Playing()) Key(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return !Playback().Playing(); }, 5000)) << "Enter stopped";
    PumpFor(100);
  }
};

TEST_F(PositionWindowUse, ACircleDraggedWhilePlayingGoesOnceRoundExportsAsVeskRenderAndUndoesInOneStep) {
  // Long enough to play on through the drag on a loaded machine.
  OpenFile(6.0);
  OpenByCtrlP();
  Place(480, 320, 780, 420);
  const Curve azimuthBefore = Take(Azimuth), distanceBefore = Take(Distance);
  const head::PositionLayout l = Pos().Layout();
  // From straight ahead over the left, behind and the right back to ahead, moving out from
  // 40 to 100 pixels from the centre, in about 2.5 s.
  auto at = [&](double turn) {
    const double a = 2 * std::numbers::pi * turn, r = 40 + 60 * turn;
    return OnScreen(l.top.cx - r * std::sin(a), l.top.cy - r * std::cos(a));
  };
  PlayFromMainWindow();
  // Pressed once the play cursor is seen moving, as a user would.
  ASSERT_TRUE(PumpUntil([&] { return FileView().cursor > 4096; }, 3000));
  MoveTo(at(0));
  sim_.MouseDown();
  PumpFor(40);
  const int32_t pressed = FileView().cursor;
  // Round at a hand's pace by the clock, however fast this build handles the moves.
  const auto start = std::chrono::steady_clock::now();
  int cursorMoves = 0;
  for (double turn = 0; turn < 1;) {
    turn = std::min(1.0, std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                             .count() / 2.5);
    const int32_t before = FileView().cursor;
    sim_.MouseMove(at(turn));
    PumpFor(20);
    if (FileView().cursor != before) ++cursorMoves;
  }
  RecordProperty("cursor_moves_during_drag", std::to_string(cursorMoves));
  const int32_t released = FileView().cursor;
  sim_.MouseUp();
  PumpFor(100);
  ASSERT_TRUE(Playing()) << "the file played on through the drag";
  StopFromMainWindow();
  // (A sanitizer build plays slower than the clock: what counts is that the drag spans many
  // blocks of playback.)
  ASSERT_GT(released - pressed, 16 * BlockFrames) << "the drag lasted some blocks of playback";

  // The drag is written at the frames of the displayed play cursor: its shape can be checked
  // only where that cursor moved at least 20 times during the drag (a sanitizer build that
  // cannot refill in time moves it in a few jumps). The rest is checked either way.
  const bool shaped = cursorMoves >= 20;
  if (!shaped) std::cerr << "cursor moved only " << cursorMoves << " times: shape not checked\n";
  // The azimuth the renderer reads goes once round over the file (the drag started and ended
  // straight ahead, where the curve stood before and after), never back by more than a step
  // of the hand; the distance follows the radius.
  if (shaped) {
    double turned = 0, last = Block(Azimuth, 0);
    for (int32_t f = BlockFrames; f < FileView().totalFrames; f += BlockFrames) {
      double step = Block(Azimuth, f) - last;
      if (step < -180) step += 360;
      if (step > 180) step -= 360;
      EXPECT_GT(step, -8.0) << "at frame " << f;
      turned += step;
      last = Block(Azimuth, f);
    }
    auto written = [&] {
      std::string text;
      const Curve c = Take(Azimuth);
      for (size_t i = 0; i < c.times.size(); ++i)
        text += " " + std::to_string(c.times[i]) + ":" + std::to_string(static_cast<int>(c.values[i]));
      return text;
    };
    RecordProperty("azimuth_turned_deg", std::to_string(std::lround(turned)));
    EXPECT_NEAR(turned, 360, 30) << "pressed at " << pressed << ", released at " << released
                                 << "; azimuth breakpoints" << written();
    const double nearM = head::MetresAtRadius(l.top, 40), farM = head::MetresAtRadius(l.top, 100);
    EXPECT_NEAR(Block(Distance, pressed + BlockFrames), nearM, nearM * 0.2);
    // The drag's last sample, at the frame the displayed cursor stood at when it was taken (on
    // a busy machine the cursor may jump on past it before the release is seen).
    int32_t lastSample = pressed;
    const Curve d = Take(Distance);
    for (size_t i = 0; i < d.times.size(); ++i)
      if (d.times[i] >= pressed && d.times[i] <= released) lastSample = d.times[i];
    EXPECT_NEAR(Block(Distance, lastSample), farM, farM * 0.2) << "last sample at " << lastSample;
    const double mid = Block(Distance, (pressed + released) / 2);
    EXPECT_GT(mid, nearM * 1.1);
    EXPECT_LT(mid, farM * 0.9);
  }
  const Curve azimuthAfter = Take(Azimuth), distanceAfter = Take(Distance);
  EXPECT_NE(azimuthAfter, azimuthBefore);
  EXPECT_NE(distanceAfter, distanceBefore);
  for (size_t i = 1; i < azimuthAfter.times.size(); ++i)
    EXPECT_GE(azimuthAfter.times[i] - azimuthAfter.times[i - 1], BlockFrames) << "one per block";
  EXPECT_EQ(app_.locationSaved, 0);
  EXPECT_EQ(app_.editMode, Azimuth) << "the graph shows the steered curve";

  // Saved (Ctrl+S asks where) and exported; vesk-render with that file renders the same.
  const fs::path bbi = files_ / "steered.bbi", mine = files_ / "mine.wav",
                 theirs = files_ / "theirs.wav";
  paths_.push_back(bbi.string());
  Activate();
  Key('S', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(bbi); }, 5000)) << "Ctrl+S saved the curves";
  paths_.push_back(mine.string());
  window_->RunCommand(shell::cmd::Export);
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(mine) && fs::file_size(mine) > 44; }, 15000));
  PumpFor(200);
  const std::string cmd = std::string("'") + VESK_BINARY_DIR + "/bin/vesk-render' --quiet '" +
                          (files_ / "voice.wav").string() + "' -o '" + theirs.string() +
                          "' --location '" + bbi.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  EXPECT_TRUE(ReadBytes(mine) == ReadBytes(theirs)) << "the export and vesk-render's differ";

  // One Undo takes back the whole drag, both curves.
  Activate();
  ASSERT_TRUE(MenuEnabled(shell::cmd::Undo));
  Key('Z', wxMOD_CONTROL);
  EXPECT_EQ(Take(Azimuth), azimuthBefore);
  EXPECT_EQ(Take(Distance), distanceBefore);
}

TEST_F(PositionWindowUse, TheDotFollowsPlaybackOnTheScreen) {
  OpenFile(10.0);
  // A source that turns from straight ahead to straight behind over the file.
  LocationInfo& loc = app_.files[0].location;
  const int32_t end = FileView().totalFrames;
  auto put = [&](int param, double first, double last) {
    const int p = ParamIndex(param);
    loc.points.times[p][0] = 0;
    loc.points.values[p][0] = first;
    loc.points.times[p][1] = end;
    loc.points.values[p][1] = last;
    loc.points.count[p] = 2;
    RebuildBlocks(param, loc.points, loc.blocks);
  };
  put(Azimuth, 5000, 270);
  // Farther all the time, so that the picture changes with every block played.
  put(Distance, ParamToGraph(Distance, 1.0f), ParamToGraph(Distance, 4.0f));
  OpenByCtrlP();
  Place(480, 320, 780, 420);
  const head::PositionLayout l = Pos().Layout();
  PlayFromMainWindow();
  // The model read at least 20 times a second while playing; the picture painted whenever
  // what it shows changed (the displayed cursor moves as the sound server takes buffers).
  PumpFor(200);
  const int paintsBefore = Pos().Paints(), refreshesBefore = Pos().Refreshes();
  int moves = 0;
  int32_t cursor = FileView().cursor;
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
       std::chrono::steady_clock::now() < until;) {
    PumpFor(5);
    if (FileView().cursor != cursor) ++moves;
    cursor = FileView().cursor;
  }
  const int paints = Pos().Paints() - paintsBefore;
  const int refreshes = Pos().Refreshes() - refreshesBefore;
  EXPECT_GE(refreshes, 20) << "the model read in one second of playback";
  EXPECT_GE(paints, moves * 7 / 10) << "paints in one second in which the cursor moved " << moves
                                    << " times";
  RecordProperty("refreshes_per_second", std::to_string(refreshes));
  RecordProperty("paints_per_second", std::to_string(paints));
  RecordProperty("cursor_moves_per_second", std::to_string(moves));
  std::vector<double> seen;
  for (int when : {1500, 2800}) {
    PumpFor(seen.empty() ? 100 : 1300);
    const double before = Block(Azimuth, FileView().cursor);
    const double nearer = Block(Distance, FileView().cursor);
    const wxImage shot = Grab();
    const double after = Block(Azimuth, FileView().cursor);
    const double farther = Block(Distance, FileView().cursor);
    const auto dot = FindColour(shot, l, views::PositionDotColour);
    ASSERT_TRUE(dot.has_value()) << "no dot on the screen";
    const head::TopPolar polar = head::TopPolarAt(l.top, dot->x, dot->y);
    EXPECT_GE(polar.azimuthDeg, before - 6) << "read from the pixels at " << when << " ms";
    EXPECT_LE(polar.azimuthDeg, after + 6) << "read from the pixels at " << when << " ms";
    EXPECT_GE(polar.metres, nearer * 0.9);
    EXPECT_LE(polar.metres, farther * 1.1);
    seen.push_back(polar.azimuthDeg);
  }
  StopFromMainWindow();
  EXPECT_GT(seen[1] - seen[0], 15) << "the dot moved round with the play cursor";
}

TEST_F(PositionWindowUse, RemembersOpenOrClosedAndItsPlace) {
  OpenFile(2.0);
  // Playback > "Position window" by F10 and the arrows.
  Activate();
  ASSERT_EQ(
      test_support::ChooseFromMenuByKeys(window_, platform::WxIdOf(shell::cmd::PositionWindow)),
      "");
  ASSERT_TRUE(PumpUntil([&] { return Pos().Shown() && Pos().Frame()->IsShownOnScreen(); }, 3000))
      << "the menu item opened the window";
  shell::ShellState& state = window_->Commands().State();
  EXPECT_EQ(state.remembered.Get("position.open"), "1");
  Place(420, 300, 800, 450);
  ASSERT_TRUE(PumpUntil([&] { return !state.remembered.Get("position.place").empty(); }, 3000));
  const wxRect placed = Pos().Frame()->GetRect();
  char expected[64];
  std::snprintf(expected, sizeof expected, "%d,%d,%d,%d", placed.x, placed.y, placed.width,
                placed.height);
  EXPECT_TRUE(PumpUntil([&] { return state.remembered.Get("position.place") == expected; }, 3000))
      << state.remembered.Get("position.place") << " for " << expected;

  // Escape closes it, remembered closed.
  Pos().View()->SetFocus();
  PumpFor(100);
  Key(WXK_ESCAPE);
  EXPECT_TRUE(PumpUntil([&] { return !Pos().Shown(); }, 2000));
  EXPECT_EQ(state.remembered.Get("position.open"), "0");
  {
    // A new editor's window stays closed; once remembered open it opens at its place.
    PositionWindow again(window_.get(), window_->Commands().Context());
    again.RestoreRemembered();
    EXPECT_FALSE(again.Shown());
    state.remembered.Set("position.open", "1");
    again.RestoreRemembered();
    ASSERT_TRUE(PumpUntil([&] { return again.Shown() && again.Frame()->IsShownOnScreen(); }, 3000));
    PumpUntil([&] { return again.View()->GetClientSize() == wxSize(420, 300); }, 2000);
    EXPECT_EQ(again.View()->GetClientSize(), wxSize(420, 300));
    // The window manager's move may be seen after the size on a busy machine.
    PumpUntil([&] {
      const wxPoint at = again.Frame()->GetPosition();
      return std::abs(at.x - placed.x) <= 30 && std::abs(at.y - placed.y) <= 30;
    }, 2000);
    EXPECT_NEAR(again.Frame()->GetPosition().x, placed.x, 30);
    EXPECT_NEAR(again.Frame()->GetPosition().y, placed.y, 30);
    again.Hide();
  }
  EXPECT_EQ(state.remembered.Get("position.open"), "0");
}

// The language of the process for the life of one test.
class LanguageFor {
 public:
  explicit LanguageFor(base::Language language) : before_(base::CurrentLanguage()) {
    platform::UseLanguage(language, VESK_RUN_DIR);
  }
  ~LanguageFor() { platform::UseLanguage(before_, VESK_RUN_DIR); }

 private:
  base::Language before_;
};

class PositionWindowPicture : public PositionWindowUse,
                              public ::testing::WithParamInterface<base::Language> {};

TEST_P(PositionWindowPicture, ShowsTheHeadTheRingsAndTheDotAtTwoSizes) {
  LanguageFor language(GetParam());
  const bool english = GetParam() == base::Language::English;
  OpenFile(2.0);
  OpenByCtrlP();
  EXPECT_EQ(Pos().Frame()->GetTitle().utf8_string(), english ? "Position" : "位置");
  // The keys place the source: ten degrees nine times to the left, and farther by a tenth of
  // a doubling twenty times (0.3 m to about 1.0 m), each a breakpoint at the cursor.
  Pos().Frame()->Raise();
  PumpUntil([&] { return Pos().Frame()->IsActive(); }, 1500);
  View()->SetFocus();
  PumpFor(150);
  for (int i = 0; i < 9; ++i) Key(WXK_LEFT, wxMOD_SHIFT);
  for (int i = 0; i < 20; ++i) Key(WXK_PAGEUP);
  PumpFor(150);
  EXPECT_NEAR(Block(Azimuth, 0), 90, 1);
  const double metres = Block(Distance, 0);
  EXPECT_NEAR(metres, 1.04, 0.05);
  EXPECT_EQ(Pos().Scene().topCaption, english ? "Seen from above" : "上から見た位置");
  EXPECT_EQ(Pos().Scene().sideCaption,
            english ? "Side (elevation)" : "横から（高度）");

  struct Size {
    int w, h, x, y;
  };
  for (const Size s : {Size{480, 320, 780, 420}, Size{800, 560, 460, 400}}) {
    SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
    Place(s.w, s.h, s.x, s.y);
    const head::PositionLayout l = Pos().Layout();
    const wxImage shot = Grab();
    ASSERT_TRUE(shot.IsOk());
    shot.SaveFile((ArtifactDir() / ("position-" + std::string(english ? "en" : "ja") + "-" +
                                    std::to_string(s.w) + "x" + std::to_string(s.h) + ".png"))
                      .string(),
                  wxBITMAP_TYPE_PNG);
    // The head in the middle of both views.
    EXPECT_TRUE(ColourNear(shot, l.top.cx, l.top.cy, views::PositionHead, 0));
    EXPECT_TRUE(ColourNear(shot, l.side.cx, l.side.cy, views::PositionHead, 0));
    // Each ring, down and to the left of the head where no label or dot covers it.
    const double a = 200 * std::numbers::pi / 180;
    for (double m : head::RingMetres) {
      const double r = head::RingRadius(l.top, m);
      EXPECT_TRUE(ColourNear(shot, l.top.cx + std::cos(a) * r, l.top.cy - std::sin(a) * r,
                             views::PositionRing))
          << m << " m ring";
    }
    // The dot on the left at about 1 m, in both views.
    const head::Point top = head::TopPoint(l.top, 90, metres);
    const auto dot = FindColour(shot, l, views::PositionDotColour);
    ASSERT_TRUE(dot.has_value());
    EXPECT_NEAR(dot->x, top.x, 2.5);
    EXPECT_NEAR(dot->y, top.y, 2.5);
    const head::Point side = head::SidePoint(l.side, 0, metres);
    EXPECT_TRUE(ColourNear(shot, side.x, side.y, views::PositionDotColour, 0));
    // Nothing of the top view's disc is cut off.
    EXPECT_TRUE(ColourNear(shot, l.top.cx, l.top.cy - l.top.radius, views::PositionRing));
    EXPECT_TRUE(ColourNear(shot, l.top.cx, l.top.cy + l.top.radius, views::PositionRing));
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, PositionWindowPicture,
                         ::testing::Values(base::Language::English, base::Language::Japanese),
                         [](const auto& info) {
                           return info.param == base::Language::English ? "English" : "Japanese";
                         });

}  // namespace
}  // namespace vesk::app
