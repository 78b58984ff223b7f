#include "shell/commands.h"

#include <algorithm>
#include <initializer_list>

#include "base/text.h"

namespace vesk::shell {

namespace {

using H = Handler;
using E = EnableRule;
using K = KeyRule;

constexpr CommandRow Commands[] = {
    // id, last id, name, handler, enabling, menu item, key
    {cmd::OpenLocation, cmd::OpenLocation, "Open location info...\tCtrl+O", H::LocationFiles,
     E::MenuItem, cmd::OpenLocation, 'O'},
    {cmd::OpenAudio, cmd::OpenAudio, "Open audio file...\tCtrl+I", H::FileSlots, E::MenuItem,
     cmd::OpenAudio, 'I'},
    {cmd::OpenAudioDropped, cmd::OpenAudioDropped, "Open audio file (dropped)", H::FileSlots,
     E::Always, 0, 0},
    {cmd::SaveLocationAs, cmd::SaveLocationAs, "Save location info as...", H::LocationFiles,
     E::MenuItem, cmd::SaveLocationAs, 0},
    {cmd::SaveLocation, cmd::SaveLocation, "Save location info\tCtrl+S", H::LocationFiles,
     E::MenuItem, cmd::SaveLocation, 'S', K::FileOpenSingle},
    {cmd::Close, cmd::Close, "Close\tCtrl+W", H::FileSlots, E::MenuItem, cmd::Close, 'W',
     K::FileOpenSingle},
    {cmd::Export, cmd::Export, "Export to wav file...", H::Export, E::MenuItem, cmd::Export, 0},
    {cmd::ImportLocation, cmd::ImportLocation, "Import location info...", H::LocationFiles,
     E::MenuItem, cmd::ImportLocation, 0},
    {cmd::ReplaceAudio, cmd::ReplaceAudio, "Replace wav audio...", H::FileSlots, E::MenuItem,
     cmd::ReplaceAudio, 0},
    {cmd::Mixdown, cmd::Mixdown, "Audio mixdown...", H::Export, E::MenuItem, cmd::Mixdown, 0},
    {cmd::Quit, cmd::Quit, "Quit\tCtrl+Q", H::Shell, E::MenuItem, cmd::Quit, 'Q'},
    {cmd::Undo, cmd::Undo, "Undo\tCtrl+Z", H::Curves, E::MenuItem, cmd::Undo, 'Z',
     K::UndoOffered},
    {cmd::Redo, cmd::Redo, "Redo\tCtrl+Y", H::Curves, E::MenuItem, cmd::Redo, 'Y',
     K::RedoOffered},
    {cmd::Cut, cmd::Cut, "Cut\tCtrl+X", H::Curves, E::MenuItem, cmd::Cut, 'X',
     K::SelectionMade},
    {cmd::Copy, cmd::Copy, "Copy\tCtrl+C", H::Curves, E::MenuItem, cmd::Copy, 'C',
     K::SelectionMade},
    {cmd::Paste, cmd::Paste, "Paste\tCtrl+V", H::Curves, E::MenuItem, cmd::Paste, 'V',
     K::ClipboardFull},
    {cmd::SelectAll, cmd::SelectAll, "Select all\tCtrl+A", H::Shell, E::MenuItem, cmd::SelectAll,
     'A', K::FileOpenSingle},
    {cmd::UndoWaveform, cmd::UndoWaveform, "Undo waveform change", H::Equalizer, E::MenuItem,
     cmd::UndoWaveform, 0},
    {cmd::Play, cmd::Play, "play\tEnter", H::Playback, E::MenuItem, cmd::Play, KeyEnter},
    {cmd::Stop, cmd::Stop, "Stop\tEnter", H::Playback, E::MenuItem, cmd::Stop, KeyEnter},
    {cmd::Pause, cmd::Pause, "Pause", H::Playback, E::MenuItem, cmd::Pause, 0},
    {cmd::Rewind, cmd::Rewind, "Rew", H::Playback, E::TransportState, 0, 0},
    {cmd::FastForward, cmd::FastForward, "Fwd", H::Playback, E::TransportState, 0, 0},
    {cmd::SkipToZero, cmd::SkipToZero, "Skip to zero", H::Playback, E::MenuItem,
     cmd::SkipToZero, 0},
    {cmd::SkipToEnd, cmd::SkipToEnd, "Skip to end", H::Playback, E::MenuItem, cmd::SkipToEnd,
     0},
    {cmd::Loop, cmd::Loop, "Loop", H::Playback, E::MenuItem, cmd::Loop, 0},
    {cmd::Streaming, cmd::Streaming, "Streaming...", H::Streaming, E::MenuItem, cmd::Streaming,
     0},
    {cmd::HrtfImport, cmd::HrtfImport, "Import SOFA file...", H::HrtfSets, E::Always, 0, 0},
    {cmd::FirstHrtfSet, cmd::LastHrtfSet, "HRTF set item", H::HrtfSets, E::Always, 0, 0},
    {cmd::RecordingFolder, cmd::RecordingFolder, "Select recording folder...", H::Recording,
     E::MenuItem, cmd::RecordingFolder, 0},
    {cmd::RecordControl, cmd::RecordControl, "Open record control", H::Recording, E::MenuItem,
     cmd::RecordControl, 0},
    {cmd::FirstTemplate, cmd::LastTemplate, "template item", H::LocationFiles, E::MenuItem,
     cmd::TemplatePopup, 0},
    {cmd::Equalizer, cmd::Equalizer, "Graphic equalizer...", H::Equalizer, E::MenuItem,
     cmd::Equalizer, 0},
    {cmd::VersionInfo, cmd::VersionInfo, "Version info", H::Shell, E::MenuItem,
     cmd::VersionInfo, 0},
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

constexpr size_t CountMenuItems() {
  size_t n = 0;
  for (size_t i = 0; i < std::size(Commands); ++i) {
    bool seen = Commands[i].menuItem == 0;
    for (size_t j = 0; j < i && !seen; ++j) seen = Commands[j].menuItem == Commands[i].menuItem;
    n += seen ? 0 : 1;
  }
  return n;
}
static_assert(CountMenuItems() == MenuItemCount, "MenuItemCount follows the table");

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

int ItemIndex(int id) {
  for (size_t i = 0; i < ItemIds.size(); ++i)
    if (ItemIds[i] == id) return static_cast<int>(i);
  return -1;
}

void SetAll(MenuState& menu, std::initializer_list<int> ids, bool on) {
  for (int id : ids) menu.Set(id, on);
}

bool KeyAllowed(KeyRule rule, const KeyContext& c) {
  if (rule == KeyRule::None) return true;
  const bool fileOpen =
      c.interfaceState != InterfaceNothingOpen && c.interfaceState != InterfacePlaying;
  if (!fileOpen || c.multiMode != 0) return false;
  switch (rule) {
    case KeyRule::FileOpenSingle:
      return true;
    case KeyRule::UndoOffered:
      return c.historyState == 1 || c.historyState == 3;
    case KeyRule::RedoOffered:
      return c.historyState == 2 || c.historyState == 3;
    case KeyRule::SelectionMade:
      return c.selecting == 1;
    case KeyRule::ClipboardFull:
      return c.clipboardFull != 0;
    case KeyRule::None:
      break;
  }
  return true;
}

}  // namespace

int TransportToMenu(int controlId) {
  static constexpr int map[] = {cmd::SkipToZero, cmd::Rewind, cmd::Play,      cmd::Pause,
                                cmd::Stop,       cmd::FastForward, cmd::SkipToEnd, cmd::Loop};
  const int i = controlId - cmd::TransportBgn;
  return i >= 0 && i < 8 ? map[i] : 0;
}

std::span<const CommandRow> CommandTable() { return Commands; }

const CommandRow* FindCommand(int id) {
  for (const CommandRow& row : Commands)
    if (id >= row.id && id <= row.lastId) return &row;
  return nullptr;
}

std::span<const int> MenuItemIds() { return ItemIds; }

void CommandRouter::Register(Handler handler, Run run) {
  runs_[static_cast<size_t>(handler)] = std::move(run);
}

bool CommandRouter::Handles(int command) const {
  const CommandRow* row = FindCommand(command);
  return row != nullptr && static_cast<bool>(runs_[static_cast<size_t>(row->handler)]);
}

bool CommandRouter::Dispatch(int command) const {
  const CommandRow* row = FindCommand(command);
  if (row == nullptr) return false;
  const Run& run = runs_[static_cast<size_t>(row->handler)];
  return run && run(command);
}

bool MenuState::Enabled(int id) const {
  const int i = ItemIndex(id);
  return i >= 0 && enabled[static_cast<size_t>(i)];
}

void MenuState::Set(int id, bool on) {
  const int i = ItemIndex(id);
  if (i >= 0) enabled[static_cast<size_t>(i)] = on;
}

void ApplyMenuState(MenuState& m, const AppState& app, int type, int clipboard, int undo) {
  switch (type) {
    case MenuNothingOpen:
      SetAll(m, {3, 4, 5, 9, 10, 7, 11, 101, 102, 107, 301, 302, 303, 306, 307, 308, 602, 500},
             false);
      break;
    case MenuFileOpen:
      SetAll(m, {3, 4, 5, 9, 10, 7, 107, 301, 306, 307, 308, 602}, true);
      break;
    case MenuSelectionMade:
      SetAll(m, {103, 104, 500}, true);
      break;
    case MenuSelectionRemoved:
      SetAll(m, {103, 104, 500}, false);
      break;
    case MenuPlaying:
      SetAll(m, {302, 303}, true);
      SetAll(m, {1, 2, 3, 4, 5, 11, 7, 9, 10, 107, 301, 401, 402, 701, 500, 602}, false);
      break;
    case MenuStopped: {
      SetAll(m, {1, 2, 3, 4, 5, 7, 9, 10, 107, 301, 401, 402, 701, 602}, true);
      const int slot = app.currentSlot;
      if (slot >= 0 && slot < SlotCount && app.views[static_cast<size_t>(slot)].selecting == 1)
        m.Set(500, true);
      SetAll(m, {302, 303}, false);
      break;
    }
    default:
      break;
  }
  if (clipboard == 0) {
    SetAll(m, {103, 104, 105}, false);
  } else if (clipboard == 1) {
    m.Set(105, true);
  }
  switch (undo) {
    case 0:
      SetAll(m, {101, 102}, false);
      break;
    case 1:
      m.Set(101, true);
      m.Set(102, false);
      break;
    case 2:
      m.Set(102, true);
      m.Set(101, false);
      break;
    case 3:
      SetAll(m, {101, 102}, true);
      break;
    default:
      break;
  }
  if (app.multiMode == 1) {
    SetAll(m, {3, 4, 5, 9, 10, 7, 101, 102, 103, 104, 105, 107, 602, 500}, false);
    if (type == MenuFileOpen || type == MenuStopped) m.Set(11, true);
  } else if (app.multiMode == 0) {
    m.Set(11, false);
  }
}

void SetUndoMenuState(MenuState& menu, int flag) {
  if (flag == 1) {
    menu.Set(cmd::UndoWaveform, true);
  } else if (flag == 0) {
    menu.Set(cmd::UndoWaveform, false);
  }
}

int KeyCommand(int key, bool ctrl, const KeyContext& ctx) {
  if (key == KeyEnter) return ctx.playing ? cmd::Stop : cmd::Play;
  if (!ctrl) return 0;
  if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
  for (const CommandRow& row : Commands)
    if (row.key == key) return KeyAllowed(row.keyRule, ctx) ? row.id : 0;
  return 0;
}

bool IsCommandKey(int key) {
  if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
  for (const CommandRow& row : Commands)
    if (row.key != 0 && row.key != KeyEnter && row.key == key) return true;
  return false;
}

}  // namespace vesk::shell
