#include "shell/shell_commands.h"

#include "base/text.h"
#include "location/history.h"
#include "location/message.h"
#include "shell/curve_commands.h"
#include "shell/file_slots.h"
#include "shell/location_commands.h"

namespace vesk::shell {

namespace {
constexpr char VersionString[] = "0.1.0";
}  // namespace

void InitShell(ShellContext& ctx, const std::string& workingDir) {
  ctx.state.templates = ListTemplates(workingDir);
  ctx.state.menu = MenuState{};
  SetUndoMenuState(ctx.state.menu, 0);  // no waveform change to undo yet
  SetMenu(ctx, MenuNothingOpen, 0, 0);
  ctx.state.interfaceState = InterfaceNothingOpen;
  ctx.state.clipboardFull = 0;
  ctx.app.historyState = 0;
  for (int part = 0; part < 3; ++part) SetStatus(ctx, part, "");
}

void SingleCommand(ShellContext& ctx) {
  AppState& app = ctx.app;
  ShellState& st = ctx.state;
  app.multiMode = 0;
  ctx.host.IssueCommand(cmd::Stop);
  if (app.currentTrack >= 0 && app.currentTrack < TrackCount) st.savedTrack = app.currentTrack;
  app.currentTrack = SingleModeSettings;
  int slot = st.savedSlot;
  if (slot < 0 || slot >= FileSlotCount) slot = 0;
  // The file Single mode showed may be gone (a mixdown replaced, ...): show another one.
  if (app.files[static_cast<size_t>(slot)].occupied != 1 && AnyFileOpen(app))
    slot = NextOccupiedSlot(app, slot);
  MakeCurrentSlot(ctx, slot);
  app.views[static_cast<size_t>(slot)].dirty = 1;
  // A row clicked in Multi mode (to place a clip) stays highlighted otherwise, and Close would
  // then take another file than the row says.
  if (const int row = RowOfSlot(app, st, slot); row >= 0) {
    st.rememberedRow = row;
    SelectFileRow(ctx, row);
  }
  ctx.host.ApplyModeSwitch(Mode::Single);
  // Undo and Redo come back as the file's history offers them.
  UpdateHistoryState(app);
  SetMenu(ctx, AnyFileOpen(app) ? MenuFileOpen : MenuNothingOpen, MenuNone,
          AnyFileOpen(app) ? app.historyState : 0);
  ctx.host.SetSliders(app.volume[SingleModeSettings], app.pan[SingleModeSettings]);
  ctx.host.Invalidate(false);
}

void ChooseLanguage(ShellContext& ctx, int command) {
  const base::Language chosen =
      command == cmd::LanguageJapanese ? base::Language::Japanese : base::Language::English;
  const bool remembered = ctx.host.RememberLanguage(chosen);
  ctx.host.ApplyLanguage(chosen);
  if (!remembered)
    ShowMessage(LanguageNotRememberedText, LanguageCaption, MessageButtons::Ok,
                MessageIcon::Warning);
  // A radio item is checked by the click itself: the language in use is the one checked.
  ctx.host.CheckMenuItem(base::CurrentLanguage() == base::Language::Japanese
                             ? cmd::LanguageJapanese
                             : cmd::LanguageEnglish);
}

void MultiCommand(ShellContext& ctx) {
  AppState& app = ctx.app;
  ShellState& st = ctx.state;
  app.multiMode = 1;
  ctx.host.IssueCommand(cmd::Stop);
  app.currentTrack = st.savedTrack >= 0 && st.savedTrack < TrackCount ? st.savedTrack : 0;
  if (app.currentSlot >= 0 && app.currentSlot < FileSlotCount) st.savedSlot = app.currentSlot;
  app.currentSlot = MultitrackSlot;
  app.locationPath = st.slotLocationPath[static_cast<size_t>(st.savedSlot)];
  app.views[MultitrackSlot].dirty = 1;
  ctx.host.ApplyModeSwitch(Mode::Multi);
  SetMenu(ctx, MenuStopped, MenuNone, MenuNone);
  const size_t t = static_cast<size_t>(app.currentTrack);
  ctx.host.SetSliders(app.volume[t], app.pan[t]);
  ctx.host.Invalidate(false);
}

void SelectAllCommand(ShellContext& ctx) {
  const int slot = CurrentFileSlot(ctx.app);
  if (slot < 0) return;
  ViewState& v = ctx.app.views[static_cast<size_t>(slot)];
  // The visible span, from frame 1: a template applied to it then covers the whole view.
  v.anchor = 1;
  v.cursor = 1;
  v.selectionEnd = v.visibleFrames - 1;
  v.anchorBytes = v.anchor * BytesPerFrame;
  v.cursorBytes = v.cursor * BytesPerFrame;
  v.selectionEndBytes = v.selectionEnd * BytesPerFrame;
  v.selecting = 1;
  v.dirty = 1;
  SetMenu(ctx, MenuSelectionMade, MenuNone, MenuNone);
  ctx.state.interfaceState = InterfaceSelectionMade;
  ctx.host.Invalidate(false);
}

void EditModeCommand(ShellContext& ctx, int command) {
  const std::string text = SwitchEditMode(ctx.app, command);
  // A click toggles a button by itself: every click, even one that changes nothing, leaves
  // the mode's button down and the others up.
  ctx.host.ShowEditMode(ctx.app.editMode);
  if (text.empty()) return;
  SetStatus(ctx, 2, text);
  SetMenu(ctx, MenuNone, MenuNone, ctx.app.historyState);
  ctx.host.FocusMainWindow();
  ctx.host.Invalidate(false);
}

void PointJumpCommand(ShellContext& ctx, int delta) {
  JumpToPoint(ctx.app, delta);
  ctx.host.RefreshLocationDialog();
  ctx.host.Invalidate(false);
}

bool CloseMainWindow(ShellContext& ctx) {
  ctx.state.closing = true;
  if (ctx.host.Playing() || ctx.host.Recording()) ctx.host.IssueCommand(cmd::Stop);
  if (!AskToSaveEveryFile(ctx)) {
    ctx.state.closing = false;
    return false;
  }
  ctx.host.DestroyMainWindow();
  return true;
}

int KeyDownCommand(const ShellContext& ctx, int key, bool ctrl) {
  KeyContext k;
  k.interfaceState = ctx.state.interfaceState;
  k.multiMode = ctx.app.multiMode;
  k.historyState = ctx.app.historyState;
  const int slot = ctx.app.currentSlot;
  k.selecting = slot >= 0 && slot < SlotCount ? ctx.app.views[static_cast<size_t>(slot)].selecting : 0;
  k.clipboardFull = ctx.state.clipboardFull;
  k.playing = ctx.host.Playing();
  k.menu = &ctx.state.menu;
  return KeyCommand(key, ctrl, k);
}

// Long enough that the box is wide enough for its title under a window manager's decorations.
std::string VersionText() {
  return std::string(ProgramName) + " " + VersionString + "\n" +
         base::Tr("Binaural 3D sound editor");
}

bool DispatchCommand(ShellContext& ctx, int command) {
  SyncSavedFlag(ctx);
  switch (command) {
    case cmd::OpenLocation:
      OpenLocationCommand(ctx);
      return true;
    case cmd::OpenAudio:
    case cmd::OpenAudioDropped:
      OpenAudioCommand(ctx);
      return true;
    case cmd::SaveLocationAs:
      SaveLocationCommand(ctx, true);
      return true;
    case cmd::SaveLocation:
      SaveLocationCommand(ctx, false);
      return true;
    case cmd::Close:
      CloseCommand(ctx);
      return true;
    case cmd::ImportLocation:
      ImportLocationCommand(ctx);
      return true;
    case cmd::ReplaceAudio:
      ReplaceAudioCommand(ctx);
      return true;
    case cmd::Quit:
      CloseMainWindow(ctx);
      return true;
    case cmd::SelectAll:
      SelectAllCommand(ctx);
      return true;
    case cmd::VersionInfo:
      ShowMessage(VersionText(), ProgramName, MessageButtons::Ok, MessageIcon::Information);
      return true;
    case cmd::Single:
      SingleCommand(ctx);
      return true;
    case cmd::Multi:
      MultiCommand(ctx);
      return true;
    case cmd::ModeAzimuth:
    case cmd::ModeElevation:
    case cmd::ModeDistance:
    case cmd::ModeRate3D:
      EditModeCommand(ctx, command);
      return true;
    default:
      break;
  }
  if (command >= cmd::FirstTemplate && command <= cmd::LastTemplate) {
    ApplyTemplateCommand(ctx, command);
    return true;
  }
  return false;
}

}  // namespace vesk::shell
