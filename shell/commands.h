// Command numbers, the command table, the menu (structure, item states and the menu-state
// function) and the keyboard table of the main window. Pure data and pure functions: each row
// carries a command's caption, popup, key and rules; the wx side builds the menu bar from the
// rows and applies MenuState. Adding a command is one row and its handler. GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "base/command_numbers.h"
#include "location/model.h"

namespace vesk::shell {

// The command numbers (base/command_numbers.h), as the shell and the window name them.
namespace cmd = ::vesk::cmd;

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
  Language,       // Help > Language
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
  MenuItem,        // whenever the row's menu item is enabled
};

// How a command is enabled: by its own menu item (the menu-state function sets it), or always.
enum class EnableRule { Always, MenuItem, TransportState, SingleMode, MultiMode };

// Keys other than Ctrl+letter, in the codes of the keyboard table (Space counts as Enter).
constexpr int KeyEnter = 13;
constexpr int KeyEnd = 35;
constexpr int KeyHome = 36;

// The menu bar's popups, left to right; HrtfSet is the submenu at the end of Playback and
// Language the one at the end of Help.
enum class Popup { None, File, Edit, Playback, HrtfSet, Recording, Waveform, Template, Help, Language };

// How the menu-state function treats a row's menu item. Each menu-state type (0..5) may enable
// or disable it (bits 1 << type; StoppedWithSelection: type 5 enables it only while the current
// slot has a selection); its role says what the clipboard and undo arguments do to it; its mode
// what the mode rule does (SingleOnly: greyed in Multi mode; MultiOnly: greyed in Single mode
// and enabled in Multi mode by types 1 and 5).
enum class ItemRole : uint8_t { Plain, CutCopy, Paste, Undo, Redo };
enum class ModeRule : uint8_t { Any, SingleOnly, MultiOnly };
constexpr uint8_t StoppedWithSelection = 1 << 6;
struct MenuRule {
  uint8_t enableOn = 0;
  uint8_t disableOn = 0;
  ItemRole role = ItemRole::Plain;
  ModeRule mode = ModeRule::Any;
};

struct CommandRow {
  int id;
  int lastId;                  // id for a single command; 502..565 and 5000..5008 are ranges
  // The English menu caption with its mnemonic and, after "\t", its shortcut (a catalog key,
  // looked up with Tr when the menu is built); for a control, what it is.
  const char* caption;
  Handler handler;
  EnableRule enable;
  int menuItem;                // the menu item whose state governs it (0: none)
  int key;                     // 'O', 'I', ... with Ctrl, KeyEnter, or 0
  KeyRule keyRule = KeyRule::None;  // when the key issues the command
  Popup popup = Popup::None;   // the popup the item stands in (None: not a menu item)
  bool separatorAfter = false;
  MenuRule rule{};             // of its menu item (menuItem), for the menu-state function
};

// One row per command; the menu items in the order their popup shows them.
std::span<const CommandRow> CommandTable();

// A popup of the menu bar: its English caption (a catalog key) and, for a submenu, the popup
// that holds it. id is the popup's own number where it has one (Template: 500).
struct PopupRow {
  Popup popup;
  const char* caption;
  Popup parent;
  int id;
};
// The popups in the order the bar (and each parent) shows them.
std::span<const PopupRow> PopupTable();
// The row of a command number (ranges included); nullptr for a number no row has, which does
// nothing.
const CommandRow* FindCommand(int id);

// Runs each command through the module registered for its row's handler. The shell registers
// its own procedures, the window its modules (playback, export, the dialogs); a handler nobody
// registered runs nothing, and its menu items stay greyed (Handles).
class CommandRouter {
 public:
  // Returns false for a command the module does not take after all.
  using Run = std::function<bool(int command)>;
  void Register(Handler handler, Run run);
  // false for a number no row has, or whose handler is not registered.
  bool Dispatch(int command) const;
  bool Handles(int command) const;

 private:
  std::array<Run, static_cast<size_t>(Handler::Window) + 1> runs_;
};

// ---- Menu -------------------------------------------------------------------------------

// Items whose state the menu-state function sets: every menu item a row is governed by, in
// the order of the table, 500 being the Template popup itself.
inline constexpr size_t MenuItemCount = 30;
std::span<const int> MenuItemIds();

// Enabled state of every menu item (no item is ever checked). A loaded menu has everything
// enabled.
struct MenuState {
  std::array<bool, MenuItemCount> enabled;
  MenuState() { enabled.fill(true); }
  bool Enabled(int id) const;
  void Set(int id, bool on);  // ids outside MenuItemIds are ignored
  friend bool operator==(const MenuState&, const MenuState&) = default;
};

// Menu-state types and the value that changes nothing (MenuNone also serves the clipboard and
// undo arguments, which are counts of their own).
enum MenuType : int {
  MenuNothingOpen = 0,
  MenuFileOpen = 1,
  MenuSelectionMade = 2,
  MenuSelectionRemoved = 3,
  MenuPlaying = 4,
  MenuStopped = 5,
  MenuNone = 100,
};

// The menu-state function over the rows' rules: applies type, then the clipboard argument (0
// disables cut, copy and paste; 1 enables paste), then the undo argument (0 neither, 1 undo, 2
// redo, 3 both), then the mode rule (Multi mode disables the file and edit commands and the
// Template popup and, for types 1 and 5, enables "Audio mixdown..."; Single mode disables it).
// Reads multiMode and the current slot's selecting.
void ApplyMenuState(MenuState& menu, const AppState& app, MenuType type, int clipboard,
                    int undo);

// "Undo waveform change" (110) follows the equalizer's undo flag.
void SetUndoMenuState(MenuState& menu, int flag);

// ---- Keyboard ---------------------------------------------------------------------------

// Interface states.
enum InterfaceState : int {
  InterfaceNothingOpen = 0,
  InterfaceFileOpen = 1,
  InterfaceSelectionMade = 2,
  InterfaceSelectionChanged = 3,
  InterfacePlaying = 4,
  InterfaceStopped = 5,
};

struct KeyContext {
  InterfaceState interfaceState = InterfaceNothingOpen;
  int multiMode = 0;
  int historyState = 0;
  int selecting = 0;       // of the current slot
  int clipboardFull = 0;
  bool playing = false;    // something plays (not stopped)
  const MenuState* menu = nullptr;  // the menu's item states (KeyRule::MenuItem)
};

// The command a key-down issues, or 0, from the rows' keys and key rules. A letter counts only
// while Ctrl is held (upper or lower case letter codes both work); Enter, Home and End count
// without it.
int KeyCommand(int key, bool ctrl, const KeyContext& ctx);
// A letter that some row takes with Ctrl, whether or not its rule holds now (such a key must not
// reach the menu's own shortcut either).
bool IsCommandKey(int key);

}  // namespace vesk::shell
