/*
 * Checks where the main window's children go and which of them are shown, enabled and checked, all
 * on plain data with no window created. ComputeLayout turns a client size into a rectangle per
 * child, a graph width and the status bar's parts, or reports a snap when the size is too small;
 * ApplyLayout then carries the result into AppState and marks the views dirty. The remaining tests
 * find children by window text and mode, replay the changes of a mode switch over the creation
 * state, and pin ids and texts from the child table.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/layout.h"

namespace vesk::shell {
namespace {

// A child and the rectangle it must get, as left, top, width and height. The graph's {270, 280,
// 678, 320}, for example, runs from 280 down to 600, where the lower ruler begins.
struct Expected {
  Child child;
  ChildRect rect;
};

// Client 950 x 800: a = 240, b = 320, c = 560, Y0 = 280, Y1 = 600, Y2 = 625, graph 678 wide.
const Expected At950x800[] = {
    {Child::SingleRadio, {10, 0, 80, 20}},     {Child::MultiRadio, {90, 0, 80, 20}},
    {Child::UpperRuler, {270, 0, 678, 25}},    {Child::FileList, {0, 25, 150, 575}},
    {Child::FileInfo, {150, 25, 108, 240}},    {Child::TrackHeads, {150, 25, 120, 560}},
    {Child::ChannelStrip, {258, 25, 12, 240}}, {Child::Waveform, {270, 25, 678, 240}},
    {Child::Multitrack, {270, 25, 678, 560}},  {Child::WaveScroll, {270, 265, 678, 15}},
    {Child::MultiScroll, {270, 585, 678, 15}}, {Child::Graph, {270, 280, 678, 320}},
    {Child::ValueAxis, {245, 280, 25, 320}},   {Child::LocationValues, {150, 280, 95, 100}},
    {Child::PointJump, {150, 380, 71, 18}},    {Child::PointDialog, {221, 380, 24, 18}},
    {Child::AzimuthButton, {190, 410, 50, 25}}, {Child::ElevationButton, {190, 440, 50, 25}},
    {Child::DistanceButton, {190, 470, 50, 25}}, {Child::Rate3DButton, {190, 500, 50, 25}},
    // 0.4 H + 10 = 330 beats 280 (and so on down the column).
    {Child::MinDistanceLabel, {15, 610, 150, 20}}, {Child::MinDistanceEdit, {49, 630, 50, 23}},
    {Child::MinDistanceUnit, {104, 630, 10, 20}}, {Child::DiffusionLabel, {15, 655, 150, 20}},
    {Child::DiffusionCombo, {49, 675, 50, 180}}, {Child::SeparationLabel, {15, 700, 150, 20}},
    {Child::SeparationCombo, {49, 720, 50, 180}}, {Child::AllButton, {155, 600, 48, 30}},
    {Child::Spatial3D, {175, 648, 64, 30}},    {Child::LowerRuler, {270, 600, 678, 25}},
    {Child::LevelGauge, {270, 625, 680, 32}},  {Child::TimeDisplay, {796, 667, 120, 80}},
    {Child::Bgn, {270, 667, 32, 32}},          {Child::Rew, {302, 667, 32, 32}},
    {Child::Play, {334, 667, 32, 32}},         {Child::Pause, {366, 667, 32, 32}},
    {Child::Stop, {398, 667, 32, 32}},         {Child::Fwd, {430, 667, 32, 32}},
    {Child::End, {462, 667, 32, 32}},          {Child::Rec, {494, 667, 32, 32}},
    {Child::Rep, {382, 709, 32, 32}},          {Child::ZoomIn, {430, 709, 32, 32}},
    {Child::ZoomOut, {462, 709, 32, 32}},      {Child::VolumeSlider, {526, 667, 130, 30}},
    {Child::PanSlider, {526, 702, 130, 30}},   {Child::VolPanDisplay, {676, 672, 85, 60}},
    {Child::VolumeUpDown, {654, 670, 12, 20}}, {Child::PanUpDown, {654, 707, 20, 12}},
    {Child::VolumeReset, {761, 668, 20, 20}},  {Child::PanReset, {761, 704, 20, 20}},
};

// Compares every row of the table and collects the children met in a set. A child added without a
// row, or a row entered twice in place of another, leaves the set smaller than ChildCount and
// fails the test.
TEST(Layout, EveryChildAt950x800) {
  const Layout l = ComputeLayout(950, 800);
  ASSERT_FALSE(l.snap);
  // 950 less 270 on the left and 2 on the right; the other sizes in these tests follow the same
  // sum, such as 800 - 272 = 528.
  EXPECT_EQ(l.graphWidth, 678);
  std::set<int> seen;
  for (const Expected& e : At950x800) {
    EXPECT_EQ(l[e.child], e.rect) << "child " << static_cast<int>(e.child) << " \""
                                  << Info(e.child).text << "\"";
    seen.insert(static_cast<int>(e.child));
  }
  EXPECT_EQ(static_cast<int>(seen.size()), ChildCount) << "every child is laid out";
  // The first two numbers fit 0.45 and 0.8 of the width, cut to whole numbers: 427.5 gives 427,
  // and 760 is exact. The last is -1 at both widths tried.
  EXPECT_EQ(l.statusParts, (std::array<int, 3>{427, 760, -1}));
}

TEST(Layout, ClientHeight600KeepsTheSettingsColumnBelowTheButtons) {
  // a = 180, b = 240, Y0 = 220, Y1 = 460; the column's floors (Y0 + 280 ...) now win.
  const Layout l = ComputeLayout(800, 600);
  ASSERT_FALSE(l.snap);
  // The top is 25 for the ruler, 180 for the waveform and 15 for the scroll bar, 220 in all; the
  // height is 0.4 * 600 = 240.
  EXPECT_EQ(l[Child::Graph], (ChildRect{270, 220, 528, 240}));
  EXPECT_EQ(l[Child::LowerRuler], (ChildRect{270, 460, 528, 25}));
  // Starts where the lower ruler ends, 460 + 25, and is 2 wider than the graph because it runs to
  // the client's right edge.
  EXPECT_EQ(l[Child::LevelGauge], (ChildRect{270, 485, 530, 32}));
  EXPECT_EQ(l[Child::FileList], (ChildRect{0, 25, 150, 435}));
  EXPECT_EQ(l[Child::WaveScroll], (ChildRect{270, 205, 528, 15}));
  // The offset from Y0 is the larger of 0.4 H + 10 and 280. Here 0.4 * 600 + 10 is only 250, so
  // the floor gives 220 + 280 = 500, while at height 800 the fraction gave 330.
  EXPECT_EQ(l[Child::MinDistanceLabel], (ChildRect{15, 500, 150, 20}));
  EXPECT_EQ(l[Child::MinDistanceEdit], (ChildRect{49, 520, 50, 23}));
  EXPECT_EQ(l[Child::MinDistanceUnit], (ChildRect{104, 520, 10, 20}));
  // On the floors the labels stand 40 apart (500, 540, 580); at height 800 they were 45 apart.
  EXPECT_EQ(l[Child::DiffusionLabel], (ChildRect{15, 540, 150, 20}));
  EXPECT_EQ(l[Child::DiffusionCombo], (ChildRect{49, 560, 50, 180}));
  EXPECT_EQ(l[Child::SeparationLabel], (ChildRect{15, 580, 150, 20}));
  EXPECT_EQ(l[Child::SeparationCombo], (ChildRect{49, 600, 50, 180}));
  EXPECT_EQ(l[Child::Spatial3D], (ChildRect{175, 558, 64, 30}));
  // The transport row keeps its distance from the level gauge: 485 + 42 here, 625 + 42 at height
  // 800.
  EXPECT_EQ(l[Child::Play], (ChildRect{334, 527, 32, 32}));
}

TEST(Layout, FractionsTruncate) {
  // 0.3 * 333 = 99.9, 0.4 * 333 = 133.2, 0.7 * 333 + 15 = 248.1.
  const Layout l = ComputeLayout(401, 333);
  // 99.9 is the telling case, since rounding would give 100.
  EXPECT_EQ(l[Child::Waveform].height, 99);
  // The top builds on the truncated waveform height: 25 + 99 + 15 = 139.
  EXPECT_EQ(l[Child::Graph], (ChildRect{270, 139, 129, 133}));
  // Adding up the truncated parts would end the graph at 139 + 133 = 272 and give 272 - 25 = 247.
  // The expected 248 comes from the list's own fraction, so deriving it from the graph's bottom
  // would be one off.
  EXPECT_EQ(l[Child::FileList].height, 248);
  EXPECT_EQ(l[Child::Multitrack].height, 233);
  // 401 * 0.45 = 180.45 and 401 * 0.8 = 320.8; rounding would turn the second into 321.
  EXPECT_EQ(l.statusParts, (std::array<int, 3>{180, 320, -1}));
}

TEST(Layout, SnapBelow400x250) {
  struct Case {
    int w, h;
    bool snap;
  };
  // Either side being too small is enough for a snap, and the limits themselves still count as
  // large enough: 399 snaps, 400 x 250 does not. Zero and negative sizes snap as well.
  const Case cases[] = {{399, 800, true}, {950, 249, true}, {0, 0, true},
                        {400, 250, false}, {-5, 300, true}};
  for (const Case& c : cases) {
    const Layout l = ComputeLayout(c.w, c.h);
    EXPECT_EQ(l.snap, c.snap) << c.w << " x " << c.h;
  }
  EXPECT_EQ(SnapOuterWidth, 400);
  EXPECT_EQ(SnapOuterHeight, 250);

  // A snap leaves the model's layout as it was.
  AppState app;
  InitAppState(app);
  ApplyLayout(app, ComputeLayout(950, 800));
  // Clears the marks the first ApplyLayout may have left, so that the checks below see only what
  // the later calls do.
  for (ViewState& v : app.views) v.dirty = 0;
  ApplyLayout(app, ComputeLayout(300, 200));
  EXPECT_EQ(app.graphWidth, 678);
  for (const ViewState& v : app.views) EXPECT_EQ(v.dirty, 0);
  // A usable size again: the width becomes 1000 - 272 = 728 and every view is marked, which shows
  // that the zeros above came from the snap and not from marks that are never set.
  ApplyLayout(app, ComputeLayout(1000, 700));
  EXPECT_EQ(app.graphWidth, 728);
  for (const ViewState& v : app.views) EXPECT_EQ(v.dirty, 1);
}

// Some children share a window text, so the text alone does not name one: "TrackLabel" and
// "WavInfo" each belong to a Single and a Multi child, and the mode decides between them.
TEST(Layout, WindowTextsResolveByMode) {
  const Layout l = ComputeLayout(950, 800);
  EXPECT_EQ(FindChild("TrackLabel", Mode::Single), Child::FileInfo);
  EXPECT_EQ(FindChild("TrackLabel", Mode::Multi), Child::TrackHeads);
  EXPECT_EQ(FindChild("WavInfo", Mode::Single), Child::Waveform);
  EXPECT_EQ(FindChild("WavInfo", Mode::Multi), Child::Multitrack);
  EXPECT_EQ(FindChild("BinInfo", Mode::Multi), Child::Graph);  // only one, though hidden
  // The pan reset button carries "0" as well, so this also fixes which of the two the lookup
  // answers with.
  EXPECT_EQ(FindChild("0", Mode::Single), Child::VolumeReset);
  EXPECT_EQ(FindChild("nothing", Mode::Single), std::nullopt);
  EXPECT_EQ(FindChild("", Mode::Single), std::nullopt);
  EXPECT_EQ(FindChildRect(l, "LevelGauge", Mode::Multi), (ChildRect{270, 625, 680, 32}));
  // The mode must reach the rectangle lookup too: in Single mode the same text names FileInfo,
  // which is only 108 x 240.
  EXPECT_EQ(FindChildRect(l, "TrackLabel", Mode::Multi), (ChildRect{150, 25, 120, 560}));
  EXPECT_EQ(FindChildRect(l, "PBTime", Mode::Single), (ChildRect{796, 667, 120, 80}));
}

// Visibility, enabling and checks of every child, as a window would hold them.
struct Shown {
  // Indexed by the child's number, which must therefore stay below ChildCount. The braces start
  // everything at false.
  std::array<bool, ChildCount> shown{}, enabled{}, checked{};
  Shown() {
    for (const ChildInfo& i : ChildTable()) {
      const int k = static_cast<int>(i.child);
      shown[k] = i.shownAtCreation;
      enabled[k] = i.enabledAtCreation;
      checked[k] = i.checkedAtCreation;
    }
  }
  // Applies a mode's changes on top of the present state, as a live window would get them. Each
  // field of a change is optional: the test asks whether it is given, the star reads its value, so
  // a given false hides or disables while a missing one leaves the state alone.
  void Apply(Mode m) {
    for (const ChildChange& c : ModeSwitchChanges(m)) {
      const int k = static_cast<int>(c.child);
      if (c.shown) shown[k] = *c.shown;
      if (c.enabled) enabled[k] = *c.enabled;
      if (c.checked) checked[k] = *c.checked;
    }
  }
  bool S(Child c) const { return shown[static_cast<int>(c)]; }
  bool E(Child c) const { return enabled[static_cast<int>(c)]; }
  bool C(Child c) const { return checked[static_cast<int>(c)]; }
};

TEST(Layout, ModeSwitchShowsOneGroup) {
  Shown w;
  // At creation: the Single group is up, the Multi group and "All" hidden.
  EXPECT_TRUE(w.S(Child::Waveform));
  EXPECT_FALSE(w.S(Child::Multitrack));
  EXPECT_FALSE(w.S(Child::AllButton));
  EXPECT_TRUE(w.C(Child::SingleRadio));

  w.Apply(Mode::Multi);
  for (const ChildInfo& i : ChildTable()) {
    const bool multiGroup = i.group == ChildGroup::Multi;
    // Children of the Always group are left out here, since a switch does not decide whether they
    // are shown.
    if (i.group != ChildGroup::Always) {
      EXPECT_EQ(w.S(i.child), multiGroup) << i.text;
    }
  }
  for (Child c : {Child::PointJump, Child::PointDialog, Child::AzimuthButton,
                  Child::ElevationButton, Child::DistanceButton, Child::Rate3DButton})
    EXPECT_FALSE(w.S(c));
  EXPECT_TRUE(w.S(Child::AllButton));
  // Only disabled, unlike the edit buttons above, which are hidden.
  EXPECT_FALSE(w.E(Child::Spatial3D));
  // The radio of the mode in use is checked and disabled, the other one unchecked and enabled, so
  // only the other mode can be chosen.
  EXPECT_TRUE(w.C(Child::MultiRadio) && !w.E(Child::MultiRadio));
  EXPECT_TRUE(!w.C(Child::SingleRadio) && w.E(Child::SingleRadio));
  // Controls outside both groups are untouched.
  EXPECT_TRUE(w.S(Child::LevelGauge) && w.S(Child::UpperRuler) && w.S(Child::Play));

  // Runs on the state Multi left behind, not on a new Shown. Anything the Multi changes set and
  // the Single changes fail to undo would surface below.
  w.Apply(Mode::Single);
  for (const ChildInfo& i : ChildTable()) {
    const bool singleGroup = i.group == ChildGroup::Single;
    if (i.group != ChildGroup::Always) {
      EXPECT_EQ(w.S(i.child), singleGroup) << i.text;
    }
  }
  EXPECT_TRUE(w.S(Child::AzimuthButton) && w.S(Child::PointJump));
  EXPECT_FALSE(w.S(Child::AllButton));
  EXPECT_TRUE(w.E(Child::Spatial3D));
  EXPECT_TRUE(w.C(Child::SingleRadio) && !w.E(Child::SingleRadio));
  EXPECT_TRUE(!w.C(Child::MultiRadio) && w.E(Child::MultiRadio));
}

// Pins ids and texts for a sample of children. The Japanese texts expected here hold only while
// Japanese is the language in use, so a test in the same process that switches languages must
// restore it.
TEST(Layout, ChildTableIds) {
  // Ids the command table dispatches on.
  struct Case {
    Child child;
    int id;
    const char* text;
  };
  const Case cases[] = {
      {Child::FileList, 10016, "FileList"}, {Child::TrackHeads, 11001, "TrackLabel"},
      {Child::SingleRadio, 1000, "Single"}, {Child::Rate3DButton, 1025, "立体"},
      {Child::PointJump, 1032, ""},         {Child::PointDialog, 1033, "P"},
      {Child::Rec, 5008, "REC"},            {Child::ZoomOut, 5101, "-"},
      {Child::PanReset, 1024, "0"},         {Child::TimeDisplay, 10010, "PBTime"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Info(c.child).id, c.id);
    EXPECT_EQ(Info(c.child).text, c.text);
  }
  EXPECT_EQ(Info(Child::MinDistanceLabel).label, "最小減衰距離");
  // Shown from the start, as the mode switch test checks, yet not enabled: the two flags are
  // independent.
  EXPECT_FALSE(Info(Child::Waveform).enabledAtCreation);
  EXPECT_FALSE(Info(Child::PointDialog).enabledAtCreation);
}

}  // namespace
}  // namespace vesk::shell
