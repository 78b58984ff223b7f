/*
 * One constexpr table drives the main window's commands: which module runs a number, which menu
 * item governs it, which key issues it and how application state greys it. The ids of the
 * governing items are gathered from the table at compile time, and their positions index the flags
 * in MenuState. KeyCommand turns a key press into a command number, and CommandRouter::Dispatch
 * takes a number through FindCommand to its registered module. ApplyMenuState changes flags in
 * place, so its result depends on earlier calls. Dispatch looks at no menu state, so a caller that
 * needs that test makes it first.
 */
#include "shell/commands.h"

#include <algorithm>

#include "base/text.h"

namespace vesk::shell {

namespace {

using H = Handler;
using E = EnableRule;
using K = KeyRule;
using base::TrNoop;

using P = Popup;

// The bit of a menu-state type in a rule.
constexpr uint8_t On(int type) { return static_cast<uint8_t>(1u << type); }
// A type whose bit is in neither mask leaves the item's flag as it was. FileRule, for instance,
// has the masks 34 (bits 1 and 5) and 17 (bits 0 and 4), so types 2 and 3 keep whatever an earlier
// call set.
constexpr MenuRule R(uint8_t enableOn, uint8_t disableOn, ItemRole role = ItemRole::Plain,
                     ModeRule mode = ModeRule::Any) {
  return {enableOn, disableOn, role, mode};
}
// The commands on the one file of Single mode: offered once a file is open and nothing plays.
constexpr MenuRule FileRule =
    R(On(1) | On(5), On(0) | On(4), ItemRole::Plain, ModeRule::SingleOnly);

// The menu items in the order of their popups (separators after the rows marked), then the
// controls. The captions are the catalog's English keys; the menu shows Tr of them.
constexpr CommandRow Commands[] = {
    // id, last id, caption, handler, enabling, menu item, key, key rule, popup, separator
    {cmd::OpenLocation, cmd::OpenLocation, TrNoop("&Open location info...\tCtrl+O"),
     H::LocationFiles, E::MenuItem, cmd::OpenLocation, 'O', K::None, P::File, false,
     R(On(5), On(4))},
    {cmd::OpenAudio, cmd::OpenAudio, TrNoop("Open &audio file...\tCtrl+I"), H::FileSlots,
     E::MenuItem, cmd::OpenAudio, 'I', K::None, P::File, true,
     R(On(5), On(4))},
    {cmd::Close, cmd::Close, TrNoop("&Close\tCtrl+W"), H::FileSlots, E::MenuItem, cmd::Close,
     'W', K::FileOpenSingle, P::File, true,
     FileRule},
    {cmd::SaveLocation, cmd::SaveLocation, TrNoop("&Save location info\tCtrl+S"),
     H::LocationFiles, E::MenuItem, cmd::SaveLocation, 'S', K::FileOpenSingle, P::File, false,
     FileRule},
    {cmd::SaveLocationAs, cmd::SaveLocationAs, TrNoop("Save location info &as..."),
     H::LocationFiles, E::MenuItem, cmd::SaveLocationAs, 0, K::None, P::File, true,
     FileRule},
    {cmd::ImportLocation, cmd::ImportLocation, TrNoop("&Import location info..."),
     H::LocationFiles, E::MenuItem, cmd::ImportLocation, 0, K::None, P::File, false,
     FileRule},
    {cmd::ReplaceAudio, cmd::ReplaceAudio, TrNoop("&Replace wav audio..."), H::FileSlots,
     E::MenuItem, cmd::ReplaceAudio, 0, K::None, P::File, true,
     FileRule},
    {cmd::Mixdown, cmd::Mixdown, TrNoop("Audio &mixdown..."), H::Export, E::MenuItem,
     cmd::Mixdown, 0, K::None, P::File, false,
     R(0, On(0) | On(4), ItemRole::Plain, ModeRule::MultiOnly)},
    {cmd::Export, cmd::Export, TrNoop("&Export to wav file..."), H::Export, E::MenuItem,
     cmd::Export, 0, K::None, P::File, true,
     FileRule},
    {cmd::Quit, cmd::Quit, TrNoop("&Quit\tCtrl+Q"), H::Shell, E::MenuItem, cmd::Quit, 'Q',
     K::None, P::File},
    {cmd::Undo, cmd::Undo, TrNoop("&Undo\tCtrl+Z"), H::Curves, E::MenuItem, cmd::Undo, 'Z',
     K::UndoOffered, P::Edit, false,
     R(0, On(0), ItemRole::Undo, ModeRule::SingleOnly)},
    {cmd::Redo, cmd::Redo, TrNoop("&Redo\tCtrl+Y"), H::Curves, E::MenuItem, cmd::Redo, 'Y',
     K::RedoOffered, P::Edit, true,
     R(0, On(0), ItemRole::Redo, ModeRule::SingleOnly)},
    {cmd::UndoWaveform, cmd::UndoWaveform, TrNoop("Undo &waveform change"), H::Equalizer,
     E::MenuItem, cmd::UndoWaveform, 0, K::None, P::Edit, true},
    {cmd::Cut, cmd::Cut, TrNoop("Cu&t\tCtrl+X"), H::Curves, E::MenuItem, cmd::Cut, 'X',
     K::SelectionMade, P::Edit, false,
     R(On(2), On(3), ItemRole::CutCopy, ModeRule::SingleOnly)},
    {cmd::Copy, cmd::Copy, TrNoop("&Copy\tCtrl+C"), H::Curves, E::MenuItem, cmd::Copy, 'C',
     K::SelectionMade, P::Edit, false,
     R(On(2), On(3), ItemRole::CutCopy, ModeRule::SingleOnly)},
    {cmd::Paste, cmd::Paste, TrNoop("&Paste\tCtrl+V"), H::Curves, E::MenuItem, cmd::Paste, 'V',
     K::ClipboardFull, P::Edit, true,
     R(0, 0, ItemRole::Paste, ModeRule::SingleOnly)},
    {cmd::SelectAll, cmd::SelectAll, TrNoop("Select &all\tCtrl+A"), H::Shell, E::MenuItem,
     cmd::SelectAll, 'A', K::FileOpenSingle, P::Edit, false,
     FileRule},
    {cmd::Play, cmd::Play, TrNoop("&play\tEnter"), H::Playback, E::MenuItem, cmd::Play,
     KeyEnter, K::None, P::Playback, false,
     R(On(1) | On(5), On(0) | On(4))},
    {cmd::Loop, cmd::Loop, TrNoop("&Loop"), H::Playback, E::MenuItem, cmd::Loop, 0, K::None,
     P::Playback, false,
     R(On(1), On(0))},
    {cmd::Pause, cmd::Pause, TrNoop("Pa&use"), H::Playback, E::MenuItem, cmd::Pause, 0, K::None,
     P::Playback, false,
     R(On(4), On(0) | On(5))},
    {cmd::Stop, cmd::Stop, TrNoop("&Stop\tEnter"), H::Playback, E::MenuItem, cmd::Stop,
     KeyEnter, K::None, P::Playback, false,
     R(On(4), On(0) | On(5))},
    {cmd::SkipToZero, cmd::SkipToZero, TrNoop("Skip to &zero"), H::Playback,
     E::MenuItem, cmd::SkipToZero, KeyHome, K::MenuItem, P::Playback, false,
     R(On(1), On(0))},
    {cmd::SkipToEnd, cmd::SkipToEnd, TrNoop("Skip to &end"), H::Playback, E::MenuItem,
     cmd::SkipToEnd, KeyEnd, K::MenuItem, P::Playback, true,
     R(On(1), On(0))},
    {cmd::Streaming, cmd::Streaming, TrNoop("St&reaming..."), H::Streaming, E::MenuItem,
     cmd::Streaming, 0, K::None, P::Playback, true},
    {cmd::PositionWindow, cmd::PositionWindow, TrNoop("P&osition window\tCtrl+P"), H::Window,
     E::Always, 0, 'P', K::None, P::Playback, true},
    {cmd::HrtfImport, cmd::HrtfImport, TrNoop("&Import SOFA file..."), H::HrtfSets, E::Always,
     0, 0, K::None, P::HrtfSet},
    {cmd::FirstHrtfSet, cmd::LastHrtfSet, "HRTF set item", H::HrtfSets, E::Always, 0, 0},
    {cmd::RecordingFolder, cmd::RecordingFolder, TrNoop("Select recording &folder..."),
     H::Recording, E::MenuItem, cmd::RecordingFolder, 0, K::None, P::Recording, false,
     R(On(5), On(4))},
    {cmd::RecordControl, cmd::RecordControl, TrNoop("Open record &control"), H::Recording,
     E::MenuItem, cmd::RecordControl, 0, K::None, P::Recording, false,
     R(On(5), On(4))},
    {cmd::SoundDevices, cmd::SoundDevices, TrNoop("Sound &devices..."), H::Recording,
     E::MenuItem, cmd::SoundDevices, 0, K::None, P::Recording},
    {cmd::Equalizer, cmd::Equalizer, TrNoop("Graphic &equalizer..."), H::Equalizer, E::MenuItem,
     cmd::Equalizer, 0, K::None, P::Waveform, false,
     FileRule},
    // The Template popup shows the placeholder (a blank item) until templates stand above it.
    {cmd::TemplatePlaceholder, cmd::TemplatePlaceholder, " ", H::LocationFiles, E::Always, 0, 0,
     K::None, P::Template},
    {cmd::FirstTemplate, cmd::LastTemplate, "template item", H::LocationFiles, E::MenuItem,
     cmd::TemplatePopup, 0, K::None, P::None, false,
     R(On(2) | StoppedWithSelection, On(0) | On(3) | On(4), ItemRole::Plain,
       ModeRule::SingleOnly)},
    {cmd::VersionInfo, cmd::VersionInfo, TrNoop("&Version info"), H::Shell, E::MenuItem,
     cmd::VersionInfo, 0, K::None, P::Help, false,
     R(On(5), On(4))},
    // Each language is named in its own words, whatever the interface speaks.
    {cmd::LanguageEnglish, cmd::LanguageEnglish, "English", H::Language, E::Always, 0, 0,
     K::None, P::Language},
    {cmd::LanguageJapanese, cmd::LanguageJapanese, "\u65e5\u672c\u8a9e", H::Language,
     E::Always, 0, 0, K::None, P::Language},
    {cmd::OpenAudioDropped, cmd::OpenAudioDropped, "Open audio file (dropped)", H::FileSlots,
     E::Always, 0, 0},
    {cmd::Rewind, cmd::Rewind, "Rew", H::Playback, E::TransportState, 0, 0},
    {cmd::FastForward, cmd::FastForward, "Fwd", H::Playback, E::TransportState, 0, 0},
    {cmd::Single, cmd::Single, "Single", H::Shell, E::MultiMode, 0, 0},
    {cmd::Multi, cmd::Multi, "Multi", H::Shell, E::SingleMode, 0, 0},
    {cmd::ModeAzimuth, cmd::ModeAzimuth, base::TrNoop("Azimuth"), H::Shell, E::SingleMode, 0, 0},
    {cmd::ModeElevation, cmd::ModeElevation, base::TrNoop("Elevation"), H::Shell, E::SingleMode, 0, 0},
    {cmd::ModeDistance, cmd::ModeDistance, base::TrNoop("Distance"), H::Shell, E::SingleMode, 0, 0},
    {cmd::ModeRate3D, cmd::ModeRate3D, base::TrNoop("3D rate"), H::Shell, E::SingleMode, 0, 0},
    {cmd::Spatial3D, cmd::Spatial3D, "3D", H::Window, E::SingleMode, 0, 0},
    {cmd::VolumeReset, cmd::VolumeReset, "0 (volume)", H::Window, E::Always, 0, 0},
    {cmd::PanReset, cmd::PanReset, "0 (pan)", H::Window, E::Always, 0, 0},
    {cmd::ClearSolos, cmd::ClearSolos, "All", H::Window, E::MultiMode, 0, 0},
    {cmd::PointJump, cmd::PointJump, "point jump", H::Shell, E::SingleMode, 0, 0},
    {cmd::PointDialog, cmd::PointDialog, "P", H::LocationDialog, E::SingleMode, 0, 0},
    {cmd::TransportBgn, cmd::TransportBgn + 7, "transport", H::Playback, E::TransportState, 0,
     0},
    {cmd::TransportRec, cmd::TransportRec, "REC", H::Recording, E::TransportState, 0, 0},
    {cmd::ZoomIn, cmd::ZoomIn, "+", H::Window, E::Always, 0, 0},
    {cmd::ZoomOut, cmd::ZoomOut, "-", H::Window, E::Always, 0, 0},
    {cmd::FileList, cmd::FileList, "FileList", H::FileSlots, E::Always, 0, 0},
};

// Template alone has an id here, the same number the template row gives as its menuItem, so the
// state kept under that number belongs to the popup as a whole and not to single templates.
constexpr PopupRow Popups[] = {
    {P::File, TrNoop("&File"), P::None, 0},
    {P::Edit, TrNoop("&Edit"), P::None, 0},
    {P::Playback, TrNoop("&Playback"), P::None, 0},
    {P::HrtfSet, TrNoop("&HRTF set"), P::Playback, 0},
    {P::Recording, TrNoop("&Recording"), P::None, 0},
    {P::Waveform, TrNoop("&Waveform"), P::None, 0},
    {P::Template, TrNoop("&Template"), P::None, cmd::TemplatePopup},
    {P::Help, TrNoop("&Help"), P::None, 0},
    {P::Language, TrNoop("&Language"), P::Help, 0},
};

// Counts distinct non-zero menu items: each row looks back through the earlier rows, and one whose
// item already occurred adds nothing. Rows may therefore share a governing item.
constexpr size_t CountMenuItems() {
  size_t n = 0;
  for (size_t i = 0; i < std::size(Commands); ++i) {
    // A row without a menu item starts out as seen, which skips the search and keeps 0 out of the
    // count.
    bool seen = Commands[i].menuItem == 0;
    for (size_t j = 0; j < i && !seen; ++j) seen = Commands[j].menuItem == Commands[i].menuItem;
    n += seen ? 0 : 1;
  }
  return n;
}
// MenuItemCount is a constant in the header that sizes MenuState. A row with a new menu item makes
// the count 31 and stops the build until the constant is raised to match.
static_assert(CountMenuItems() == MenuItemCount, "MenuItemCount follows the table");

// Collects the ids in order of first appearance, with the same notion of a duplicate as
// CountMenuItems. Because the assertion holds, n ends exactly at the array's size and no entry is
// left at its initial 0.
constexpr std::array<int, MenuItemCount> CollectMenuItems() {
  std::array<int, MenuItemCount> ids{};
  size_t n = 0;
  for (const CommandRow& row : Commands) {
    if (row.menuItem == 0) continue;
    bool seen = false;
    for (size_t j = 0; j < n; ++j) seen = seen || ids[j] == row.menuItem;
    if (!seen) ids[n++] = row.menuItem;
  }
  return ids;
}
constexpr std::array<int, MenuItemCount> ItemIds = CollectMenuItems();

// The position returned here is also the index into MenuState::enabled, so the two arrays must
// keep the same length and order. Id 0 gives -1, since rows without a menu item are left out of
// ItemIds.
int ItemIndex(int id) {
  for (size_t i = 0; i < ItemIds.size(); ++i)
    if (ItemIds[i] == id) return static_cast<int>(i);
  return -1;
}

// Judges one row's key rule against a snapshot of the state. None passes without a look at the
// item's flag, while MenuItem depends on that flag alone; the remaining rules share the open-file
// and Single mode test before their own condition.
bool KeyAllowed(const CommandRow& row, const KeyContext& c) {
  const KeyRule rule = row.keyRule;
  if (rule == KeyRule::None) return true;
  if (rule == KeyRule::MenuItem) return c.menu != nullptr && c.menu->Enabled(row.menuItem);
  const bool fileOpen =
      c.interfaceState != InterfaceNothingOpen && c.interfaceState != InterfacePlaying;
  // Undo, redo, cut, copy, paste, close, save and select all stop here while something plays or in
  // Multi mode, whatever the history, selection or clipboard says.
  if (!fileOpen || c.multiMode != 0) return false;
  switch (rule) {
    case KeyRule::FileOpenSingle:
      return true;
    case KeyRule::UndoOffered:
      // historyState works as two bits, 1 for undo and 2 for redo, so 3 satisfies both this rule
      // and the next.
      return c.historyState == 1 || c.historyState == 3;
    case KeyRule::RedoOffered:
      return c.historyState == 2 || c.historyState == 3;
    case KeyRule::SelectionMade:
      return c.selecting == 1;
    case KeyRule::ClipboardFull:
      return c.clipboardFull != 0;
    // Both rules have returned above; they are listed so that the switch names every KeyRule
    // value.
    case KeyRule::None:
    case KeyRule::MenuItem:
      break;
  }
  return true;
}

}  // namespace

// The map's order must follow the numbering of the transport controls, because the offset from
// TransportBgn is the index: TransportBgn + 2 gives Play and TransportBgn + 4 gives Stop.
int TransportToMenu(int controlId) {
  static constexpr int map[] = {cmd::SkipToZero, cmd::Rewind, cmd::Play,      cmd::Pause,
                                cmd::Stop,       cmd::FastForward, cmd::SkipToEnd, cmd::Loop};
  const int i = controlId - cmd::TransportBgn;
  // The lower bound matters as much as the upper one, since an id below TransportBgn makes i
  // negative.
  return i >= 0 && i < 8 ? map[i] : 0;
}

std::span<const CommandRow> CommandTable() { return Commands; }

std::span<const PopupRow> PopupTable() { return Popups; }

// The first row whose range holds the number wins, so ranges in the table must not overlap; a
// single command is a range of one, with id equal to lastId.
const CommandRow* FindCommand(int id) {
  for (const CommandRow& row : Commands)
    if (id >= row.id && id <= row.lastId) return &row;
  return nullptr;
}

std::span<const int> MenuItemIds() { return ItemIds; }

// A second registration for the same handler replaces the first. The array is sized from
// Handler::Window, so that value has to stay the last in the enumeration.
void CommandRouter::Register(Handler handler, Run run) {
  runs_[static_cast<size_t>(handler)] = std::move(run);
}

bool CommandRouter::Handles(int command) const {
  const CommandRow* row = FindCommand(command);
  return row != nullptr && static_cast<bool>(runs_[static_cast<size_t>(row->handler)]);
}

// The module receives the number itself, not the row's id, which is how a handler of a range can
// tell which template or HRTF set was chosen.
bool CommandRouter::Dispatch(int command) const {
  const CommandRow* row = FindCommand(command);
  if (row == nullptr) return false;
  const Run& run = runs_[static_cast<size_t>(row->handler)];
  // Calling an empty std::function throws, so an unregistered handler is caught by the test on the
  // left and yields false.
  return run && run(command);
}

// An id without a stored flag reads as disabled, even though a fresh MenuState has all its flags
// on.
bool MenuState::Enabled(int id) const {
  const int i = ItemIndex(id);
  return i >= 0 && enabled[static_cast<size_t>(i)];
}

void MenuState::Set(int id, bool on) {
  const int i = ItemIndex(id);
  if (i >= 0) enabled[static_cast<size_t>(i)] = on;
}

// The steps run from weakest to strongest, and a later one overrides an earlier one. With
// multiMode 1 and undo 3, the Undo item is first switched on by its role and then off again by the
// mode rule.
void ApplyMenuState(MenuState& m, const AppState& app, MenuType type, int clipboard,
                    int undo) {
  const int slot = app.currentSlot;
  const bool selecting =
      slot >= 0 && slot < SlotCount && app.views[static_cast<size_t>(slot)].selecting == 1;
  // MenuNone is 100, and shifting by that much is undefined, so the type masks are read only for 0
  // to 5. The role and mode steps below still run for MenuNone.
  const bool known = type >= MenuNothingOpen && type <= MenuStopped;
  for (const CommandRow& row : Commands) {
    if (row.menuItem == 0) continue;
    const MenuRule& r = row.rule;
    const int id = row.menuItem;
    if (known) {
      const uint8_t bit = On(type);
      if ((r.enableOn & bit) != 0) m.Set(id, true);
      // The extra flag is bit 6, outside the six type bits. With type 5 and no selection, the
      // Template item is not switched off here but keeps its earlier state.
      if (type == MenuStopped && (r.enableOn & StoppedWithSelection) != 0 && selecting)
        m.Set(id, true);
      // Disabling comes after enabling, so a type present in both masks would leave the item off.
      if ((r.disableOn & bit) != 0) m.Set(id, false);
    }
    switch (r.role) {
      case ItemRole::CutCopy:
        // A clipboard of 1 does not enable cut and copy; they need a selection, which type 2
        // reports.
        if (clipboard == 0) m.Set(id, false);
        break;
      case ItemRole::Paste:
        // Values other than 0 and 1, such as MenuNone, leave the item alone.
        if (clipboard == 0 || clipboard == 1) m.Set(id, clipboard == 1);
        break;
      case ItemRole::Undo:
        // With undo 2 this switches Undo off, and the Redo case switches Redo on; MenuNone falls
        // outside 0 to 3 and changes neither.
        if (undo >= 0 && undo <= 3) m.Set(id, undo == 1 || undo == 3);
        break;
      case ItemRole::Redo:
        if (undo >= 0 && undo <= 3) m.Set(id, undo == 2 || undo == 3);
        break;
      case ItemRole::Plain:
        break;
    }
    // This only takes SingleOnly items away. After a return to Single mode they stay greyed until
    // a type or role step enables them again.
    if (app.multiMode == 1) {
      if (r.mode == ModeRule::SingleOnly) m.Set(id, false);
      if (r.mode == ModeRule::MultiOnly && (type == MenuFileOpen || type == MenuStopped))
        m.Set(id, true);
    } else if (app.multiMode == 0 && r.mode == ModeRule::MultiOnly) {
      m.Set(id, false);
    }
  }
}

// The row of this item carries an empty rule, so ApplyMenuState leaves its flag untouched and this
// function is what changes it. Flags other than 0 and 1 are ignored.
void SetUndoMenuState(MenuState& menu, int flag) {
  if (flag == 1) {
    menu.Set(cmd::UndoWaveform, true);
  } else if (flag == 0) {
    menu.Set(cmd::UndoWaveform, false);
  }
}

int KeyCommand(int key, bool ctrl, const KeyContext& ctx) {
  // Play and Stop both carry KeyEnter in the table, and a search would stop at Play each time, so
  // playing decides before the search, with or without Ctrl.
  if (key == KeyEnter) return ctx.playing ? cmd::Stop : cmd::Play;
  const bool plain = key == KeyHome || key == KeyEnd;
  if (!ctrl && !plain) return 0;
  // Rows store capitals, so 'z' (122) becomes 'Z' (90). Home and End are excluded because their
  // codes are not letters.
  if (!plain && key >= 'a' && key <= 'z') key = key - 'a' + 'A';
  // The first row with the key settles the answer: if its rule fails, the result is 0 and no later
  // row is tried. A letter must therefore stand on one row only.
  for (const CommandRow& row : Commands)
    if (row.key == key) return KeyAllowed(row, ctx) ? row.id : 0;
  return 0;
}

// The caller must check Ctrl itself, since only the key code is tested. Rows with key 0 have no
// key and are skipped.
bool IsCommandKey(int key) {
  if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
  for (const CommandRow& row : Commands)
    if (row.key != 0 && row.key != KeyEnter && row.key != KeyHome && row.key != KeyEnd &&
        row.key == key)
      return true;
  return false;
}

}  // namespace vesk::shell
