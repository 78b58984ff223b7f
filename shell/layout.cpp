/*
 * Computes where the main window's child windows go and what state they have, as plain data for
 * the caller to apply. One constexpr table, with rows in enumerator order, feeds everything: the
 * enumerator is the index into the table and into a layout's rectangles alike. ChildTable hands
 * out a copy translated for the current language, while FindChild searches the untranslated rows.
 * ComputeLayout turns a client size into rectangles, and the minimum window size is found by
 * running it again and again until every child fits. A client area that is too small yields a
 * layout marked snap, whose rectangles must not be used.
 */
#include "shell/layout.h"

#include <algorithm>

#include "base/command_numbers.h"
#include "base/text.h"

namespace vesk::shell {

namespace {

using K = ChildKind;
using G = ChildGroup;
using base::TrNoop;

// Texts wrapped in TrNoop stay catalog keys here and are translated later in ChildTable. A row
// that leaves out the last value is created unchecked. An id does not identify a row, since 10010
// occurs twice, so look children up by enumerator.
constexpr std::array<ChildInfo, ChildCount> MakeTable() {
  // child, id, window text, label set after creation, kind, group, shown, enabled
  return {{
      {Child::FileList, cmd::FileList, "FileList", "", K::ListBox, G::Always, true, true},
      {Child::FileInfo, 10001, "TrackLabel", "", K::Static, G::Single, true, true},
      {Child::ChannelStrip, 10014, "ChLabel", "", K::Static, G::Single, true, true},
      {Child::Waveform, 10002, "WavInfo", "", K::Static, G::Single, true, false},
      {Child::Graph, 10003, "BinInfo", "", K::Static, G::Single, true, false},
      {Child::WaveScroll, 10006, "", "", K::ScrollBar, G::Single, true, false},
      {Child::UpperRuler, 10007, "PBToggleT", "", K::Static, G::Always, true, true},
      {Child::LowerRuler, 10008, "PBToggleB", "", K::Static, G::Always, true, true},
      {Child::LevelGauge, 10015, "LevelGauge", "", K::Static, G::Always, true, true},
      {Child::ValueAxis, 10009, "InfoAxis", "", K::Static, G::Single, true, true},
      {Child::LocationValues, 10010, "ParamDisp", "", K::Static, G::Single, true, true},
      {Child::TimeDisplay, 10010, "PBTime", "", K::Static, G::Always, true, true},
      {Child::TrackHeads, 11001, "TrackLabel", "", K::Static, G::Multi, false, true},
      {Child::Multitrack, 11002, "WavInfo", "", K::Static, G::Multi, false, true},
      {Child::MultiScroll, 11006, "", "", K::ScrollBar, G::Multi, false, true},
      {Child::SingleRadio, cmd::Single, "Single", "", K::RadioButton, G::Always, true, true, true},
      {Child::MultiRadio, cmd::Multi, "Multi", "", K::RadioButton, G::Always, true, true},
      {Child::AzimuthButton, cmd::ModeAzimuth, TrNoop("Azimuth"), "", K::ToggleButton,
       G::Always, true, true, true},
      {Child::ElevationButton, cmd::ModeElevation, TrNoop("Elevation"), "", K::ToggleButton,
       G::Always, true, true},
      {Child::DistanceButton, cmd::ModeDistance, TrNoop("Distance"), "", K::ToggleButton,
       G::Always, true, true},
      {Child::Rate3DButton, cmd::ModeRate3D, TrNoop("3D rate"), "", K::ToggleButton,
       G::Always, true, true},
      {Child::PointJump, cmd::PointJump, "", "", K::UpDown, G::Always, true, false},
      {Child::Spatial3D, cmd::Spatial3D, "3D", "", K::ToggleButton, G::Always, true, true, true},
      {Child::AllButton, cmd::ClearSolos, "All", "", K::PushButton, G::Always, false, true},
      {Child::PointDialog, cmd::PointDialog, "P", "", K::PushButton, G::Always, true, false},
      {Child::VolumeSlider, 1015, "", "", K::Slider, G::Always, true, true},
      {Child::VolumeUpDown, 1021, "", "", K::UpDown, G::Always, true, true},
      {Child::VolumeReset, cmd::VolumeReset, "0", "", K::PushButton, G::Always, true, true},
      {Child::PanSlider, 1016, "", "", K::Slider, G::Always, true, true},
      {Child::VolPanDisplay, 1017, "VolPanDisp", "", K::Static, G::Always, true, true},
      {Child::PanUpDown, 1022, "", "", K::UpDown, G::Always, true, true},
      {Child::PanReset, cmd::PanReset, "0", "", K::PushButton, G::Always, true, true},
      {Child::MinDistanceEdit, 1018, "1.0", "", K::Edit, G::Always, true, true},
      {Child::MinDistanceLabel, 1019, "MinDisLabel", TrNoop("Min. distance"), K::Static, G::Always,
       true, true},
      {Child::MinDistanceUnit, 1020, "MinDis_M", "m", K::Static, G::Always, true, true},
      {Child::DiffusionCombo, 1026, "", "", K::ComboBox, G::Always, true, true},
      {Child::DiffusionLabel, 1027, "DiffuseLabel", TrNoop("Diffusion angle"), K::Static, G::Always,
       true, true},
      {Child::SeparationCombo, 1028, "", "", K::ComboBox, G::Always, true, true},
      {Child::SeparationLabel, 1029, "SurroundLabel", TrNoop("Separation angle"), K::Static,
       G::Always, true, true},
      {Child::Bgn, cmd::TransportBgn, "Bgn", "", K::Static, G::Always, true, true},
      {Child::Rew, cmd::TransportBgn + 1, "Rew", "", K::Static, G::Always, true, true},
      {Child::Play, cmd::TransportBgn + 2, "Play", "", K::Static, G::Always, true, true},
      {Child::Pause, cmd::TransportBgn + 3, "Pause", "", K::Static, G::Always, true, true},
      {Child::Stop, cmd::TransportBgn + 4, "Stop", "", K::Static, G::Always, true, true},
      {Child::Fwd, cmd::TransportBgn + 5, "Fwd", "", K::Static, G::Always, true, true},
      {Child::End, cmd::TransportBgn + 6, "End", "", K::Static, G::Always, true, true},
      {Child::Rep, cmd::TransportBgn + 7, "Rep", "", K::Static, G::Always, true, true},
      {Child::Rec, cmd::TransportRec, "REC", "", K::Static, G::Always, true, true},
      {Child::ZoomIn, cmd::ZoomIn, "+", "", K::PushButton, G::Always, true, true},
      {Child::ZoomOut, cmd::ZoomOut, "-", "", K::PushButton, G::Always, true, true},
  }};
}

// Being constexpr lets the order be checked at compile time. The texts here stay the same in every
// language, which FindChild relies on.
constexpr std::array<ChildInfo, ChildCount> Table = MakeTable();

// Info and Layout's operator[] index by enumerator without searching, so a swapped row would
// silently give one child the id and kind of another. A missing row is caught too: the array's
// unfilled tail is zero-initialized, so its child reads as FileList, which matches index 0 only.
constexpr bool TableInOrder() {
  for (int i = 0; i < ChildCount; ++i)
    if (static_cast<int>(Table[i].child) != i) return false;
  return true;
}
static_assert(TableInOrder(), "the child table must follow the order of Child");

// The size handler's (int) conversions of fractions of the client height truncate toward
// zero; they are computed in double, as the window was always laid out.
int Frac(double f, int h, double add = 0) { return static_cast<int>(f * h + add); }

}  // namespace

// The table in the current language: the buttons' captions and the labels are the catalog's
// (the other window texts are names, kept as they are). Built once per language.
const std::array<ChildInfo, ChildCount>& ChildTable() {
  // Each language has its own array, so a reference returned earlier keeps its texts when the
  // language changes; callers must ask again to get the new ones.
  static std::array<ChildInfo, ChildCount> translated[2];
  static bool built[2] = {false, false};
  const int language = base::CurrentLanguage() == base::Language::Japanese ? 1 : 0;
  if (!built[language]) {
    translated[language] = Table;
    for (ChildInfo& info : translated[language]) {
      // Radio buttons are not included, so "Single" and "Multi" keep their window texts. The empty
      // check leaves children without a text alone. data() passes no length, so every text in the
      // table must be null-terminated, as the literals are.
      const bool button = info.kind == K::PushButton || info.kind == K::ToggleButton;
      if (button && !info.text.empty()) info.text = base::Tr(info.text.data());
      if (!info.label.empty()) info.label = base::Tr(info.label.data());
    }
    built[language] = true;
  }
  return translated[language];
}

// The index is not checked: Child::Count is one past the last row and must not be passed.
const ChildInfo& Info(Child child) { return ChildTable()[static_cast<int>(child)]; }

// A slider and its up-down share one case, so both cover the same values: volume -200 to 200, pan
// -100 to 100, each starting in the middle at 0.
ControlRange InitialRange(Child child) {
  switch (child) {
    case Child::PointJump:
      return {-100, 100, 0};
    case Child::VolumeSlider:
    case Child::VolumeUpDown:
      return {-200, 200, 0};
    case Child::PanSlider:
    case Child::PanUpDown:
      return {-100, 100, 0};
    default:
      return {0, 0, 0};
  }
}

Layout ComputeLayout(int w, int h) {
  Layout out;
  // Either dimension being too small is enough; exactly 400 x 250 is still laid out. The returned
  // rectangles are all zero.
  if (w < MinClientWidth || h < MinClientHeight) {
    out.snap = true;
    return out;
  }
  // Each fraction is truncated by itself, so a + b can differ from c. For h = 603, a = 180, b =
  // 241 and c = 422, which gives y0 = 220, y1 = 461 and y2 = 486.
  const int a = Frac(0.3, h);
  const int b = Frac(0.4, h);
  const int c = Frac(0.7, h);
  const int y0 = 40 + a;  // top of the location graph
  const int y1 = y0 + b;  // top of the lower ruler
  const int y2 = y1 + 25;
  const int gw = GraphWidthFor(w);

  // The settings column below the edit buttons follows the graph's height, but never rises
  // into the buttons.
  const int minDisLabelY = std::max(y0 + Frac(0.4, h, 10), y0 + 280);
  // The offset is added before truncation, and the larger of the proportional and the fixed
  // position wins. At h = 603 the fixed one does, y0 + 300; at h = 800 it is 320 + 30, so y0 +
  // 350. The lines of this column change over at heights between 650 and 675.
  const int minDisEditY = std::max(y0 + Frac(0.4, h, 30), y0 + 300);
  const int diffLabelY = std::max(y0 + Frac(0.4, h, 55), y0 + 320);
  const int diffComboY = std::max(y0 + Frac(0.4, h, 75), y0 + 340);
  const int sepLabelY = std::max(y0 + Frac(0.4, h, 100), y0 + 360);
  const int sepComboY = std::max(y0 + Frac(0.4, h, 120), y0 + 380);
  // The 38 is added after the maximum, so "3D" is never higher than y0 + 338.
  const int spatialY = std::max(y0 + Frac(0.4, h, 10), y0 + 300) + 38;

  // A child without a call here keeps a zero rectangle, which ShowsAll accepts, so a new child
  // needs its own line below. Rectangles of the Single and Multi groups overlap on purpose, as
  // with Waveform and Multitrack at 270, 25; the mode switch shows one group at a time.
  auto set = [&out](Child ch, int x, int y, int cw, int chh) {
    out.rects[static_cast<int>(ch)] = ChildRect{x, y, cw, chh};
  };
  set(Child::SingleRadio, 10, 0, 80, 20);
  set(Child::MultiRadio, 90, 0, 80, 20);
  set(Child::UpperRuler, 270, 0, gw, 25);
  set(Child::FileList, 0, 25, 150, Frac(0.7, h, 15));
  set(Child::FileInfo, 150, 25, 108, a);
  set(Child::TrackHeads, 150, 25, 120, c);
  set(Child::ChannelStrip, 258, 25, 12, a);
  set(Child::Waveform, 270, 25, gw, a);
  set(Child::Multitrack, 270, 25, gw, c);
  set(Child::WaveScroll, 270, 25 + a, gw, 15);
  set(Child::MultiScroll, 270, 25 + c, gw, 15);
  set(Child::Graph, 270, y0, gw, b);
  set(Child::ValueAxis, 245, y0, 25, b);
  set(Child::LocationValues, 150, y0, 95, 100);
  set(Child::PointJump, 150, y0 + 100, 71, 18);
  set(Child::PointDialog, 221, y0 + 100, 24, 18);
  set(Child::AzimuthButton, 190, y0 + 130, 50, 25);
  set(Child::ElevationButton, 190, y0 + 160, 50, 25);
  set(Child::DistanceButton, 190, y0 + 190, 50, 25);
  set(Child::Rate3DButton, 190, y0 + 220, 50, 25);
  set(Child::MinDistanceLabel, 15, minDisLabelY, 150, 20);
  set(Child::MinDistanceEdit, 49, minDisEditY, 50, 23);
  set(Child::MinDistanceUnit, 104, minDisEditY, 10, 20);
  set(Child::DiffusionLabel, 15, diffLabelY, 150, 20);
  set(Child::DiffusionCombo, 49, diffComboY, 50, 180);
  set(Child::SeparationLabel, 15, sepLabelY, 150, 20);
  set(Child::SeparationCombo, 49, sepComboY, 50, 180);
  set(Child::AllButton, 155, y1, 48, 30);
  set(Child::Spatial3D, 175, spatialY, 64, 30);
  set(Child::LowerRuler, 270, y1, gw, 25);
  set(Child::LevelGauge, 270, y2, w - 270, 32);
  set(Child::TimeDisplay, 796, y2 + 42, 120, 80);
  // Rep is left out because it sits in the second row, although it follows End in the enumeration.
  const Child firstRow[] = {Child::Bgn, Child::Rew,  Child::Play, Child::Pause,
                            Child::Stop, Child::Fwd, Child::End};
  // The buttons adjoin at 32 pixels each: Bgn starts at 270 and End at 462, so it ends at 494,
  // where Rec begins. The bound must match the length of firstRow.
  for (int i = 0; i < 7; ++i) set(firstRow[i], 270 + 32 * i, y2 + 42, 32, 32);
  set(Child::Rec, 494, y2 + 42, 32, 32);
  set(Child::Rep, 382, y2 + 84, 32, 32);
  set(Child::ZoomIn, 430, y2 + 84, 32, 32);
  set(Child::ZoomOut, 462, y2 + 84, 32, 32);
  set(Child::VolumeSlider, 526, y2 + 42, 130, 30);
  set(Child::PanSlider, 526, y2 + 77, 130, 30);
  set(Child::VolPanDisplay, 676, y2 + 47, 85, 60);
  set(Child::VolumeUpDown, 654, y2 + 45, 12, 20);
  set(Child::PanUpDown, 654, y2 + 82, 20, 12);
  set(Child::VolumeReset, 761, y2 + 43, 20, 20);
  set(Child::PanReset, 761, y2 + 79, 20, 20);

  out.graphWidth = gw;
  // Right edges, truncated: for w = 1001 the first part ends at 450, the second at 800, and the
  // third takes the rest.
  out.statusParts = {static_cast<int>(0.45 * w), static_cast<int>(0.8 * w), -1};
  return out;
}

namespace {

// A drop-down's rectangle includes its opened list; closed, it is one line high.
constexpr int ClosedComboHeight = 30;

// Every child of the layout lies inside w x h.
bool ShowsAll(const Layout& layout, int w, int h) {
  // A snap layout's zero rectangles would fit into any area, so it has to be rejected before the
  // comparison.
  if (layout.snap) return false;
  // The children of both groups are tested, so the size found holds in Single and in Multi mode.
  for (const ChildInfo& info : ChildTable()) {
    const ChildRect& r = layout[info.child];
    const int height =
        info.kind == ChildKind::ComboBox ? std::min(r.height, ClosedComboHeight) : r.height;
    // Only the right and lower edges need a test, since ComputeLayout places nothing at a negative
    // position. Touching the edge still counts as inside.
    if (r.x + r.width > w || r.y + height > h) return false;
  }
  return true;
}

// The height is searched first at a width of 4000, so that only the height can fail, and the width
// then at the height found. The present numbers give 916 x 642: the closed separation combo ends
// at 232 + 380 + 30 = 642, and the time display ends at 796 + 120 = 916. If nothing fitted, the
// walk would stop at Limit.
ClientSize FindClientSizeShowingAll() {
  // Positions grow with the size, but the right-hand and lower controls stop where the fixed
  // ones are: walk each dimension up from the smallest layout until everything fits.
  constexpr int Limit = 4000;
  ClientSize size{MinClientWidth, MinClientHeight};
  for (; size.height < Limit; ++size.height)
    if (ShowsAll(ComputeLayout(Limit, size.height), Limit, size.height)) break;
  for (; size.width < Limit; ++size.width)
    if (ShowsAll(ComputeLayout(size.width, size.height), size.width, size.height)) break;
  return size;
}

}  // namespace

ClientSize ClientSizeShowingAll() {
  // The search runs once, on the first call. Its result holds for every language, because it reads
  // only the child and kind of each row and no texts.
  static const ClientSize size = FindClientSizeShowingAll();
  return size;
}

void ApplyLayout(AppState& app, const Layout& layout) {
  // A snap layout has graphWidth 0, which would otherwise overwrite the width in use.
  if (layout.snap) return;
  app.graphWidth = layout.graphWidth;
  for (ViewState& v : app.views) v.dirty = 1;
}

// These are fractions of the graph width, whereas ComputeLayout takes 0.45 and 0.8 of the client
// width, so the edges move with the first real layout. A graph width of 701 gives 350 and 630.
std::array<int, 3> CreationStatusParts(int graphWidth) {
  return {static_cast<int>(0.5 * graphWidth), static_cast<int>(0.9 * graphWidth), -1};
}

// The match is exact and against the untranslated window text, not the label: the minimum distance
// label is found as "MinDisLabel". In Multi mode "WavInfo" first meets Waveform, which is only
// remembered, and then returns Multitrack. "BinInfo" has no other bearer, so Graph is returned
// although that mode hides it.
std::optional<Child> FindChild(std::string_view text, Mode mode) {
  // Scroll bars, sliders and others have an empty text, so an empty search would otherwise name an
  // arbitrary one of them.
  if (text.empty()) return std::nullopt;
  const ChildGroup hidden = mode == Mode::Single ? ChildGroup::Multi : ChildGroup::Single;
  // The first child with the text outside the hidden group (for "0", the volume reset), else
  // the hidden one.
  std::optional<Child> hiddenMatch;
  for (const ChildInfo& info : Table) {
    if (info.text != text) continue;
    if (info.group != hidden) return info.child;
    if (!hiddenMatch) hiddenMatch = info.child;
  }
  return hiddenMatch;
}

std::optional<ChildRect> FindChildRect(const Layout& layout, std::string_view text, Mode mode) {
  const std::optional<Child> c = FindChild(text, mode);
  // A snap layout would yield a zero rectangle for a child that does exist, so it counts as no
  // result.
  if (!c || layout.snap) return std::nullopt;
  return layout[*c];
}

// The groups are spelled out here and not taken from the table, so a child added to a group there
// must be added here as well. The group being left is hidden before the other is shown, because
// both occupy the same area.
std::vector<ChildChange> ModeSwitchChanges(Mode to) {
  const bool single = to == Mode::Single;
  std::vector<ChildChange> out;
  // Only visibility is set, so a control such as the point jump comes back enabled or disabled as
  // it was.
  auto show = [&out](Child c, bool on) { out.push_back({c, on, std::nullopt, std::nullopt}); };
  const Child singleGroup[] = {Child::FileInfo, Child::ChannelStrip, Child::Waveform,
                               Child::Graph,    Child::WaveScroll,   Child::ValueAxis,
                               Child::LocationValues};
  // The table lists these as Always, so only this list makes them disappear in Multi mode, and
  // FindChild does not treat them as hidden there.
  const Child editControls[] = {Child::PointJump,      Child::PointDialog,
                                Child::AzimuthButton,  Child::ElevationButton,
                                Child::DistanceButton, Child::Rate3DButton};
  const Child multiGroup[] = {Child::TrackHeads, Child::Multitrack, Child::MultiScroll};
  if (single) {
    for (Child c : multiGroup) show(c, false);
    for (Child c : singleGroup) show(c, true);
    for (Child c : editControls) show(c, true);
  } else {
    for (Child c : singleGroup) show(c, false);
    for (Child c : editControls) show(c, false);
    for (Child c : multiGroup) show(c, true);
  }
  out.push_back({Child::Spatial3D, std::nullopt, single, std::nullopt});
  const Child current = single ? Child::SingleRadio : Child::MultiRadio;
  const Child other = single ? Child::MultiRadio : Child::SingleRadio;
  // The values after the child are shown, enabled and checked. Disabling the current mode's radio
  // means it cannot be clicked again, so only the other mode can be chosen.
  out.push_back({current, std::nullopt, false, true});
  out.push_back({other, std::nullopt, true, false});
  out.push_back({Child::AllButton, !single, std::nullopt, std::nullopt});
  return out;
}

}  // namespace vesk::shell
