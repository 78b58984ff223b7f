// The main window's child windows and where they go: one table of every child (creation order,
// id, window text, kind, group), the layout of all of them for a client size, the mode switch
// (which children Single and Multi show, enable and check) and the status-bar parts.
// Pure functions of their arguments; the wx main window creates the children from the table
// and only applies what these return. GUI thread or any thread: nothing here has state.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "location/model.h"

namespace vesk::shell {

// A child's position and size in client coordinates, as a window move takes them.
struct ChildRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend constexpr bool operator==(const ChildRect&, const ChildRect&) = default;
};

enum class Mode { Single, Multi };

// Every child window of the main window, in creation order. The enumerators name a child by
// its role, since several children share a window text ("TrackLabel", "WavInfo", "0") or have
// none (scroll bars, sliders, up-downs, combo boxes).
enum class Child : int {
  // Created first: the file list, rulers, gauge, time display and the Single group.
  FileList,
  FileInfo,        // "TrackLabel" 10001
  ChannelStrip,    // "ChLabel"
  Waveform,        // "WavInfo" 10002
  Graph,           // "BinInfo"
  WaveScroll,      // scroll bar 10006
  UpperRuler,      // "PBToggleT"
  LowerRuler,      // "PBToggleB"
  LevelGauge,
  ValueAxis,       // "InfoAxis"
  LocationValues,  // "ParamDisp"
  TimeDisplay,     // "PBTime"
  // Multi group, created hidden.
  TrackHeads,      // "TrackLabel" 11001
  Multitrack,      // "WavInfo" 11002
  MultiScroll,     // scroll bar 11006
  // Settings and edit controls.
  SingleRadio,
  MultiRadio,
  AzimuthButton,
  ElevationButton,
  DistanceButton,
  Rate3DButton,
  PointJump,       // up-down 1032
  Spatial3D,       // "3D"
  AllButton,       // "All"
  PointDialog,     // "P"
  VolumeSlider,
  VolumeUpDown,    // 1021
  VolumeReset,     // "0" 1023
  PanSlider,
  VolPanDisplay,   // "VolPanDisp"
  PanUpDown,       // 1022
  PanReset,        // "0" 1024
  MinDistanceEdit, // "1.0"
  MinDistanceLabel,
  MinDistanceUnit, // "MinDis_M"
  DiffusionCombo,
  DiffusionLabel,
  SeparationCombo,
  SeparationLabel,
  // Transport statics (Bgn .. REC, the order of the transport bitmaps) and the zoom buttons.
  Bgn,
  Rew,
  Play,
  Pause,
  Stop,
  Fwd,
  End,
  Rep,
  Rec,
  ZoomIn,
  ZoomOut,
  Count
};

constexpr int ChildCount = static_cast<int>(Child::Count);

enum class ChildKind {
  ListBox,
  Static,        // painted by the main window (views), or a plain label
  ScrollBar,     // horizontal
  RadioButton,
  PushButton,
  ToggleButton,  // push-like check box
  UpDown,
  Slider,
  Edit,
  ComboBox,      // drop-down list
};

// Which view group a child belongs to: the mode switch hides one group and shows the other.
enum class ChildGroup { Always, Single, Multi };

struct ChildInfo {
  Child child;
  int id;                 // command number of the control (5000..5101 fall in wx's stock range)
  std::string_view text;  // window text at creation ("" for none); also the wx window name
  std::string_view label; // text set right after creation ("" when it keeps its window text)
  ChildKind kind;
  ChildGroup group;
  bool shownAtCreation;
  bool enabledAtCreation;
  bool checkedAtCreation = false;  // "Single" and "3D"
};

// The table of every child, indexed by Child.
const std::array<ChildInfo, ChildCount>& ChildTable();
const ChildInfo& Info(Child child);

// Control ranges set at creation (minimum, maximum, position). For the up-downs the first value
// is the upper (or left) arrow's end.
struct ControlRange {
  int first, second, position;
};
ControlRange InitialRange(Child child);  // for the sliders and up-downs; {0, 0, 0} otherwise

// Items of the two settings combo boxes and their initial selections.
inline constexpr std::array<std::string_view, 6> DiffusionItems{"0", "10", "30", "60", "90", "120"};
inline constexpr int DiffusionInitial = 0;
inline constexpr std::array<std::string_view, 7> SeparationItems{"0",  "10",  "30", "60",
                                                                 "90", "120", "180"};
inline constexpr int SeparationInitial = 2;

// The smallest client area laid out; below it the main window is resized (outer size) to this.
constexpr int MinClientWidth = 400;
constexpr int MinClientHeight = 250;
constexpr int SnapOuterWidth = 400;
constexpr int SnapOuterHeight = 250;

// Width of the graphs for a client width: the views start at x 270 and keep 2 pixels free at
// the right.
constexpr int GraphWidthFor(int clientWidth) { return clientWidth - 272; }

struct Layout {
  // The client area was smaller than 400 × 250: resize the main window to 400 × 250 (outer)
  // at its position and move nothing (rects, graphWidth and statusParts are not meaningful).
  bool snap = false;
  int graphWidth = 0;
  std::array<ChildRect, ChildCount> rects{};
  std::array<int, 3> statusParts{};  // right edges; -1 = to the end of the bar
  const ChildRect& operator[](Child c) const { return rects[static_cast<int>(c)]; }
};

// Lays out every child (both groups) for a client area of w × h pixels.
Layout ComputeLayout(int w, int h);

// The smallest client area whose layout shows every child whole: the main window's minimum
// size, given to the window manager so that a drag never cuts off a control.
struct ClientSize {
  int width = 0, height = 0;
};
ClientSize ClientSizeShowingAll();

// What the size handler changes in the model: graphWidth (one value for every view) and
// every slot's dirty flag. Nothing for a snap.
void ApplyLayout(AppState& app, const Layout& layout);

// Status-bar parts set at creation, from the graph width of the creation handler.
std::array<int, 3> CreationStatusParts(int graphWidth);

// The rectangle of the child with window text `text` as the user sees it in `mode`: where two
// children share a text ("TrackLabel", "WavInfo"), the one of the visible group; for "0" the
// volume reset. nullopt for a text no child has.
std::optional<ChildRect> FindChildRect(const Layout& layout, std::string_view text, Mode mode);
// The child a window text names in `mode`, resolved as above.
std::optional<Child> FindChild(std::string_view text, Mode mode);

// One change the mode switch makes to a child; unset fields stay as they are.
struct ChildChange {
  Child child;
  std::optional<bool> shown;
  std::optional<bool> enabled;
  std::optional<bool> checked;
};

// The changes of the mode switch, in the order they are applied.
// To Multi: the Single group, the point jump, "P" and the edit-mode buttons hidden; the Multi
// group shown; "3D" disabled; "Multi" disabled and checked; "Single" enabled and unchecked;
// "All" shown. To Single the reverse, with "All" hidden. The radio of the current mode is
// always checked and disabled.
std::vector<ChildChange> ModeSwitchChanges(Mode to);

}  // namespace vesk::shell
