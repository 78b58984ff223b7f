// Command numbers, the command table, the menu (structure, item states and the menu-state
// function) and the keyboard table of the main window. Pure data and pure functions; the wx
// side builds nothing of its own from these but the widgets, and only applies MenuState.
// GUI thread.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "location/model.h"

namespace vesk::shell {

// Command numbers. Menu items, control ids and the commands handlers issue to each other share
// one number space. 5000..5101 lie in wx's stock-id range: the wx side maps its window ids onto
// these, the program's numbers stay as they are.
namespace cmd {
constexpr int OpenLocation = 1;
constexpr int OpenAudio = 2;
constexpr int SaveLocationAs = 3;
constexpr int SaveLocation = 4;
constexpr int Close = 5;
constexpr int OpenAudioDropped = 6;  // the same command as 2
constexpr int Export = 7;
constexpr int ImportLocation = 9;
constexpr int ReplaceAudio = 10;
constexpr int Mixdown = 11;
constexpr int Quit = 99;
constexpr int Undo = 101;
constexpr int Redo = 102;
constexpr int Cut = 103;
constexpr int Copy = 104;
constexpr int Paste = 105;
constexpr int SelectAll = 107;
constexpr int UndoWaveform = 110;
constexpr int Play = 301;
constexpr int Stop = 302;
constexpr int Pause = 303;
constexpr int Rewind = 304;
constexpr int FastForward = 305;
constexpr int SkipToZero = 306;
constexpr int SkipToEnd = 307;
constexpr int Loop = 308;
constexpr int Streaming = 309;
constexpr int HrtfImport = 310;     // "Import SOFA file..." of the "HRTF set" submenu
constexpr int FirstHrtfSet = 311;   // the submenu's sets, in list order
constexpr int LastHrtfSet = 374;
constexpr int RecordingFolder = 401;
constexpr int RecordControl = 402;
constexpr int TemplatePopup = 500;
constexpr int TemplatePlaceholder = 501;
constexpr int FirstTemplate = 502;
constexpr int LastTemplate = 565;
constexpr int Equalizer = 602;
constexpr int VersionInfo = 701;
constexpr int Single = 1000;
constexpr int Multi = 1001;
constexpr int ModeAzimuth = 1011;
constexpr int ModeElevation = 1012;
constexpr int ModeDistance = 1013;
constexpr int Spatial3D = 1014;
constexpr int VolumeReset = 1023;
constexpr int PanReset = 1024;
constexpr int ModeRate3D = 1025;
constexpr int ClearSolos = 1030;
constexpr int PointJump = 1032;
constexpr int PointDialog = 1033;
constexpr int TransportBgn = 5000;  // 5000..5007 map onto menu commands (TransportToMenu)
constexpr int TransportRec = 5008;
constexpr int ZoomIn = 5100;
constexpr int ZoomOut = 5101;
constexpr int FileList = 10016;
}  // namespace cmd

// The menu command a transport control (5000..5007) stands for; 0 for any other id.
int TransportToMenu(int controlId);

// Who does a command's work. The shell's logic (this folder) handles Shell, FileSlots and
// LocationFiles; the wx side hands the others to their modules.
enum class Handler {
  Shell,          // dispatch, modes, select all, edit modes, point jump, version, quit
  FileSlots,      // open / replace / close audio, file list, drop
  LocationFiles,  // open / save / import location info, templates
  Curves,         // undo, redo, cut, copy, paste
  Equalizer,      // "Graphic equalizer...", "Undo waveform change"
  Playback,       // transport
  Export,         // export, mixdown
  Streaming,
  HrtfSets,       // the "HRTF set" submenu
  Recording,      // folder, record control, REC
  LocationDialog, // "P"
  Window,         // display-only controls: 3D, resets, All, zoom
};

// Keyboard conditions. FileOpen: the interface state is neither 0 nor 4 (a file is open and
// nothing plays); Single: multiMode 0.
enum class KeyRule {
  None,
  FileOpenSingle,
  UndoOffered,     // FileOpenSingle and historyState 1 or 3
  RedoOffered,     // FileOpenSingle and historyState 2 or 3
  SelectionMade,   // FileOpenSingle and the current slot's selecting is 1
  ClipboardFull,   // FileOpenSingle and the clipboard flag is set
};

// How a command is enabled: by its own menu item (the menu-state function sets it), or always.
enum class EnableRule { Always, MenuItem, TransportState, SingleMode, MultiMode };

constexpr int KeyEnter = 13;

struct CommandRow {
  int id;
  int lastId;                  // id for a single command; 502..565 and 5000..5008 are ranges
  std::string_view name;       // the English menu caption (with its shortcut), or the control
  Handler handler;
  EnableRule enable;
  int menuItem;                // the menu item whose state governs it (0: none)
  int key;                     // 'O', 'I', ... with Ctrl, KeyEnter, or 0
};

// One row per command, in the order of the command table.
std::span<const CommandRow> CommandTable();
// The row of a command number (ranges included); nullptr for a number no row has, which does
// nothing.
const CommandRow* FindCommand(int id);

// ---- Menu -------------------------------------------------------------------------------

enum class Popup { File, Edit, Playback, Recording, Waveform, Template, Help };

struct MenuItemRow {
  Popup popup;
  int id;                      // 0 for a separator
  std::string_view caption;    // the English set's caption; "" for the template placeholder
};

// The menu in display order, separators included (the Template popup holds only its
// placeholder: template items are inserted above it, see TemplateMenuItems).
std::span<const MenuItemRow> MenuStructure();
// The popups' English captions.
std::string_view PopupCaption(Popup p);

// Items whose state the menu-state function sets, 500 being the Template popup itself.
inline constexpr std::array<int, 29> MenuItemIds{1,   2,   5,   4,   3,   9,   10,  11,
                                                 7,   99,  101, 102, 110, 103, 104, 105,
                                                 107, 301, 308, 303, 302, 306, 307, 309,
                                                 401, 402, 602, 500, 701};

// Enabled state of every menu item (no item is ever checked). A loaded menu has everything
// enabled.
struct MenuState {
  std::array<bool, MenuItemIds.size()> enabled;
  MenuState() { enabled.fill(true); }
  bool Enabled(int id) const;
  void Set(int id, bool on);  // ids outside MenuItemIds are ignored
  friend bool operator==(const MenuState&, const MenuState&) = default;
};

// Menu-state types and the value that changes nothing.
constexpr int MenuNothingOpen = 0;
constexpr int MenuFileOpen = 1;
constexpr int MenuSelectionMade = 2;
constexpr int MenuSelectionRemoved = 3;
constexpr int MenuPlaying = 4;
constexpr int MenuStopped = 5;
constexpr int MenuNone = 100;

// The menu-state function: applies type, then the clipboard argument (0 disables cut, copy and
// paste; 1 enables paste), then the undo argument (0 neither, 1 undo, 2 redo, 3 both), then the
// mode rule (Multi mode disables the file and edit commands and the Template popup and, for
// types 1 and 5, enables "Audio mixdown..."; Single mode disables it). Reads multiMode and the
// current slot's selecting.
void ApplyMenuState(MenuState& menu, const AppState& app, int type, int clipboard, int undo);

// "Undo waveform change" (110) follows the equalizer's undo flag.
void SetUndoMenuState(MenuState& menu, int flag);

// ---- Keyboard ---------------------------------------------------------------------------

struct KeyRow {
  int key;      // KeyEnter, or an upper-case letter held with Ctrl
  KeyRule rule;
  int command;  // for Enter: play, or stop while something plays
};
std::span<const KeyRow> KeyTable();

// Interface states.
constexpr int InterfaceNothingOpen = 0;
constexpr int InterfaceFileOpen = 1;
constexpr int InterfaceSelectionMade = 2;
constexpr int InterfaceSelectionChanged = 3;
constexpr int InterfacePlaying = 4;
constexpr int InterfaceStopped = 5;

struct KeyContext {
  int interfaceState = 0;
  int multiMode = 0;
  int historyState = 0;
  int selecting = 0;       // of the current slot
  int clipboardFull = 0;
  bool playing = false;    // something plays (not stopped)
};

// The command a key-down issues, or 0. A letter counts only while Ctrl is held (upper or
// lower case letter codes both work).
int KeyCommand(int key, bool ctrl, const KeyContext& ctx);

}  // namespace vesk::shell
