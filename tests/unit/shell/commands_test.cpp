/*
 * Checks which commands are available and where they go: the enabled state of menu items, the
 * command a key stands for, the command table and the router. ApplyMenuState works on a MenuState
 * that keeps its flags between calls, so the menu tests start either from everything off or
 * everything on, or follow one state through a session. The keyboard tests put the same conditions
 * into a KeyContext. The router tests look up a command's row and run the callback registered for
 * that row's handler.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "shell/commands.h"

namespace vesk::shell {
namespace {

std::set<int> EnabledIds(const MenuState& m) {
  std::set<int> out;
  for (int id : MenuItemIds())
    if (m.Enabled(id)) out.insert(id);
  return out;
}

// The range is made from two separate calls, so MenuItemIds must hand out the same container each
// time; iterators of two copies would not form a range.
std::set<int> AllIds() { return {MenuItemIds().begin(), MenuItemIds().end()}; }

// Takes its first set by value, so the caller's set stays whole. Ids that are not in it are
// ignored.
std::set<int> Minus(std::set<int> a, const std::set<int>& b) {
  for (int id : b) a.erase(id);
  return a;
}

// A default MenuState has every item enabled, so items that a call turns on show up only when
// starting from this one.
MenuState AllOff() {
  MenuState m;
  m.enabled.fill(false);
  return m;
}

// An id in neither set must keep the state it had before the call.
struct TypeCase {
  MenuType type;
  std::set<int> enables;
  std::set<int> disables;
};

// The MenuStopped row leaves out 500, because that item also depends on a selection and has its
// own test. The last row passes a number that is no menu type and expects it to act like MenuNone.
const TypeCase Types[] = {
    {MenuNothingOpen,
     {},
     {3, 4, 5, 9, 10, 7, 11, 101, 102, 107, 301, 302, 303, 306, 307, 308, 602, 500}},
    {MenuFileOpen, {3, 4, 5, 9, 10, 7, 107, 301, 306, 307, 308, 602}, {}},
    {MenuSelectionMade, {103, 104, 500}, {}},
    {MenuSelectionRemoved, {}, {103, 104, 500}},
    {MenuPlaying, {302, 303}, {1, 2, 3, 4, 5, 11, 7, 9, 10, 107, 301, 401, 402, 701, 500, 602}},
    {MenuStopped, {1, 2, 3, 4, 5, 7, 9, 10, 107, 301, 401, 402, 701, 602}, {302, 303}},
    {MenuNone, {}, {}},
    {static_cast<MenuType>(-1), {}, {}},
};

class MenuStateTest : public testing::Test {
 protected:
  // The tests rely on the defaults set here, Single mode and no selection; those that need another
  // state change app before calling ApplyMenuState.
  void SetUp() override { InitAppState(app); }
  AppState app;
};

TEST_F(MenuStateTest, EachTypeInSingleMode) {
  // Single mode's rule always greys "Audio mixdown...".
  for (const TypeCase& c : Types) {
    MenuState off = AllOff();
    ApplyMenuState(off, app, c.type, MenuNone, MenuNone);
    EXPECT_EQ(EnabledIds(off), Minus(c.enables, {11})) << "type " << c.type;

    // The second pass starts with everything on, so the items now off are exactly those the call
    // disabled. Together the two passes also prove that unlisted items are untouched.
    MenuState on;
    ApplyMenuState(on, app, c.type, MenuNone, MenuNone);
    std::set<int> disabled = Minus(AllIds(), EnabledIds(on));
    std::set<int> expected = c.disables;
    expected.insert(11);
    EXPECT_EQ(disabled, expected) << "type " << c.type;
  }
}

TEST_F(MenuStateTest, StoppedEnablesTemplatesOnlyWithASelection) {
  MenuState m = AllOff();
  ApplyMenuState(m, app, MenuStopped, MenuNone, MenuNone);
  EXPECT_FALSE(m.Enabled(500));
  // The selection is read from the view of the current slot, so the flag has to be set on that
  // one.
  app.views[app.currentSlot].selecting = 1;
  ApplyMenuState(m, app, MenuStopped, MenuNone, MenuNone);
  EXPECT_TRUE(m.Enabled(500));
}

// The arguments are codes, not flags. Clipboard 0 greys 103 to 105, 1 enables 105 alone, and 2
// changes nothing. Undo 1 and 2 each enable one of 101 and 102 and grey the other, 3 enables both,
// 0 greys both, and 4 changes nothing.
TEST_F(MenuStateTest, ClipboardAndUndoArguments) {
  struct Case {
    int clipboard, undo;
    std::set<int> on, off;
  };
  const Case cases[] = {
      {0, MenuNone, {}, {103, 104, 105}},
      {1, MenuNone, {105}, {}},
      {2, MenuNone, {}, {}},
      {MenuNone, 0, {}, {101, 102}},
      {MenuNone, 1, {101}, {102}},
      {MenuNone, 2, {102}, {101}},
      {MenuNone, 3, {101, 102}, {}},
      {MenuNone, 4, {}, {}},
  };
  for (const Case& c : cases) {
    MenuState off = AllOff();
    ApplyMenuState(off, app, MenuNone, c.clipboard, c.undo);
    EXPECT_EQ(EnabledIds(off), c.on) << c.clipboard << "/" << c.undo;
    MenuState on;
    ApplyMenuState(on, app, MenuNone, c.clipboard, c.undo);
    std::set<int> expectedOff = c.off;
    expectedOff.insert(11);
    EXPECT_EQ(Minus(AllIds(), EnabledIds(on)), expectedOff) << c.clipboard << "/" << c.undo;
  }
}

// The mode rule has to run after the type and the arguments. Clipboard 1 and undo 3 would enable
// 105, 101 and 102, yet all three must end up off.
TEST_F(MenuStateTest, MultiModeRuleComesLast) {
  app.multiMode = 1;
  const std::set<int> singleOnly = {3, 4, 5, 9, 10, 7, 101, 102, 103, 104, 105, 107, 602, 500};
  for (MenuType type : {MenuFileOpen, MenuStopped, MenuSelectionMade, MenuPlaying}) {
    MenuState m;
    // Even arguments that enable them lose against the mode rule.
    ApplyMenuState(m, app, type, 1, 3);
    for (int id : singleOnly) EXPECT_FALSE(m.Enabled(id)) << "type " << type << " id " << id;
    // Only these two types enable the mixdown in Multi mode. MenuSelectionMade leaves the item
    // alone, so it is on below merely because a new MenuState starts with everything enabled.
    const bool mixdown = type == MenuFileOpen || type == MenuStopped;
    EXPECT_EQ(m.Enabled(cmd::Mixdown), mixdown || type == MenuSelectionMade) << type;
  }
  // Type 4 disables mixdown itself and the rule does not enable it again.
  MenuState m;
  ApplyMenuState(m, app, MenuPlaying, MenuNone, MenuNone);
  EXPECT_FALSE(m.Enabled(cmd::Mixdown));
  // Type 0 disables mixdown; Multi mode enables it only for 1 and 5.
  ApplyMenuState(m, app, MenuNothingOpen, MenuNone, MenuNone);
  EXPECT_FALSE(m.Enabled(cmd::Mixdown));
}

// One MenuState passes through all the steps, so each expectation depends on the calls before it
// and the order cannot be changed.
TEST_F(MenuStateTest, TransitionsOfAnEditingSession) {
  MenuState m;
  // Passing 0 for the clipboard adds 103, 104 and 105 to the items that MenuNothingOpen disables
  // by itself.
  ApplyMenuState(m, app, MenuNothingOpen, 0, 0);  // creation
  EXPECT_EQ(Minus(AllIds(), EnabledIds(m)),
            (std::set<int>{3, 4, 5, 9, 10, 7, 11, 101, 102, 103, 104, 105, 107, 301, 302, 303,
                           306, 307, 308, 602, 500}));
  ApplyMenuState(m, app, MenuFileOpen, MenuNone, 0);  // first file
  EXPECT_TRUE(m.Enabled(cmd::Close) && m.Enabled(cmd::Play) && m.Enabled(cmd::Export));
  EXPECT_FALSE(m.Enabled(cmd::Stop) || m.Enabled(cmd::Cut) || m.Enabled(cmd::TemplatePopup));
  // This flag stays set for the rest of the session, which is why the later MenuStopped brings the
  // template popup back.
  app.views[0].selecting = 1;
  ApplyMenuState(m, app, MenuSelectionMade, MenuNone, MenuNone);  // select all
  EXPECT_TRUE(m.Enabled(cmd::Cut) && m.Enabled(cmd::Copy) && m.Enabled(cmd::TemplatePopup));
  ApplyMenuState(m, app, MenuPlaying, MenuNone, MenuNone);
  EXPECT_TRUE(m.Enabled(cmd::Stop) && m.Enabled(cmd::Pause));
  EXPECT_FALSE(m.Enabled(cmd::OpenAudio) || m.Enabled(cmd::Close) || m.Enabled(cmd::Play) ||
               m.Enabled(cmd::TemplatePopup) || m.Enabled(cmd::VersionInfo));
  EXPECT_TRUE(m.Enabled(cmd::Cut));  // playing leaves the edit items alone
  ApplyMenuState(m, app, MenuStopped, MenuNone, MenuNone);
  EXPECT_TRUE(m.Enabled(cmd::OpenAudio) && m.Enabled(cmd::Play) && m.Enabled(cmd::TemplatePopup));
  EXPECT_FALSE(m.Enabled(cmd::Stop) || m.Enabled(cmd::Pause));
  app.multiMode = 1;
  ApplyMenuState(m, app, MenuStopped, MenuNone, MenuNone);  // "Multi"
  EXPECT_TRUE(m.Enabled(cmd::Mixdown) && m.Enabled(cmd::Play));
  EXPECT_FALSE(m.Enabled(cmd::Close) || m.Enabled(cmd::SaveLocation) || m.Enabled(cmd::Cut));
  app.multiMode = 0;
  // Going back to Single mode only stops the mode rule from greying items; it takes MenuFileOpen
  // to enable Close and SaveLocation again.
  ApplyMenuState(m, app, MenuFileOpen, MenuNone, MenuNone);  // "Single"
  EXPECT_FALSE(m.Enabled(cmd::Mixdown));
  EXPECT_TRUE(m.Enabled(cmd::Close) && m.Enabled(cmd::SaveLocation));
  ApplyMenuState(m, app, MenuNothingOpen, MenuNone, 0);  // last file closed
  EXPECT_FALSE(m.Enabled(cmd::Close) || m.Enabled(cmd::SaveLocation) ||
               m.Enabled(cmd::Export) || m.Enabled(cmd::Play));
  EXPECT_TRUE(m.Enabled(cmd::OpenAudio) && m.Enabled(cmd::OpenLocation));
}

// Only the value 1 enables the item. The 5 shows that the flag is not tested for being merely
// nonzero.
TEST(UndoWaveformMenu, FollowsItsFlag) {
  MenuState m;
  SetUndoMenuState(m, 0);
  EXPECT_FALSE(m.Enabled(cmd::UndoWaveform));
  SetUndoMenuState(m, 5);
  EXPECT_FALSE(m.Enabled(cmd::UndoWaveform));
  SetUndoMenuState(m, 1);
  EXPECT_TRUE(m.Enabled(cmd::UndoWaveform));
}

TEST(Keyboard, TableAndConditions) {
  KeyContext open;  // a file open, stopped, Single mode
  open.interfaceState = InterfaceFileOpen;
  struct Case {
    int key;
    bool ctrl;
    KeyContext ctx;
    int command;
  };
  KeyContext none;
  KeyContext playing = open;
  playing.interfaceState = InterfacePlaying;
  playing.playing = true;
  KeyContext multi = open;
  multi.multiMode = 1;
  KeyContext undo = open;
  undo.historyState = 1;
  KeyContext both = open;
  both.historyState = 3;
  KeyContext redo = open;
  redo.historyState = 2;
  KeyContext selected = open;
  selected.selecting = 1;
  selected.interfaceState = InterfaceSelectionMade;
  KeyContext clip = open;
  clip.clipboardFull = 1;
  const Case cases[] = {
      {KeyEnter, false, open, cmd::Play},     {KeyEnter, false, playing, cmd::Stop},
      {KeyEnter, false, none, cmd::Play},     {'O', true, none, cmd::OpenLocation},
      {'O', false, open, 0},                  {'I', true, playing, cmd::OpenAudio},
      {'i', true, none, cmd::OpenAudio},      {'Q', true, playing, cmd::Quit},
      {'W', true, open, cmd::Close},          {'W', true, none, 0},
      {'W', true, playing, 0},                {'W', true, multi, 0},
      {'S', true, open, cmd::SaveLocation},   {'S', true, multi, 0},
      {'Z', true, open, 0},                   {'Z', true, undo, cmd::Undo},
      {'Z', true, both, cmd::Undo},           {'Z', true, redo, 0},
      {'Y', true, undo, 0},                   {'Y', true, redo, cmd::Redo},
      {'Y', true, both, cmd::Redo},           {'X', true, open, 0},
      {'X', true, selected, cmd::Cut},        {'C', true, selected, cmd::Copy},
      {'C', false, selected, 0},              {'V', true, open, 0},
      {'V', true, clip, cmd::Paste},          {'A', true, open, cmd::SelectAll},
      {'A', true, multi, 0},                  {'B', true, open, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyCommand(c.key, c.ctrl, c.ctx), c.command)
        << "key " << c.key << " ctrl " << c.ctrl;
  // Cut depends on the selection flag and not on the interface state being InterfaceSelectionMade,
  // so it still works after a stop.
  KeyContext stopped = selected;
  stopped.interfaceState = InterfaceStopped;
  EXPECT_EQ(KeyCommand('X', true, stopped), cmd::Cut);
}

TEST(CommandTable, RowsAndTransportMapping) {
  EXPECT_EQ(FindCommand(6)->handler, Handler::FileSlots);
  EXPECT_EQ(FindCommand(530)->id, cmd::FirstTemplate);
  EXPECT_EQ(FindCommand(5004)->handler, Handler::Playback);
  EXPECT_EQ(FindCommand(5008)->handler, Handler::Recording);
  EXPECT_EQ(FindCommand(8), nullptr);
  EXPECT_EQ(FindCommand(566), nullptr);
  // The transport controls do not map in rising order: 5003 gives 303 and 5004 gives 302. Control
  // 5008 belongs to recording and has no menu item, hence 0.
  const int expected[] = {306, 304, 301, 303, 302, 305, 307, 308};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(TransportToMenu(5000 + i), expected[i]);
  EXPECT_EQ(TransportToMenu(5008), 0);
  // Every shortcut in the table is one the keyboard handles.
  for (const CommandRow& row : CommandTable()) {
    // Rows without a key have nothing to try, and Enter is left out because the call below holds
    // Ctrl.
    if (row.key == 0 || row.key == KeyEnter) continue;
    KeyContext ctx;
    ctx.interfaceState = InterfaceFileOpen;
    // History state 3, a selection and a full clipboard meet the conditions of undo, redo, cut,
    // copy and paste together, so a mismatch points to the key mapping and not to a missing
    // condition.
    ctx.historyState = 3;
    ctx.selecting = 1;
    ctx.clipboardFull = 1;
    const MenuState everything;
    // The context holds only a pointer, so the menu state has to outlive the KeyCommand call.
    ctx.menu = &everything;
    EXPECT_EQ(KeyCommand(row.key, true, ctx), row.id) << row.caption;
  }
  // A letter no row takes is not a command key; Enter is not a Ctrl letter.
  EXPECT_TRUE(IsCommandKey('q'));
  EXPECT_FALSE(IsCommandKey('B'));
  EXPECT_FALSE(IsCommandKey(KeyEnter));
}

TEST(CommandRouter, RunsARowThroughItsHandlersModuleOnly) {
  CommandRouter router;
  std::vector<std::pair<Handler, int>> ran;
  // The callback copies h, since the loop variable changes with each round, but refers to ran,
  // which therefore has to live as long as the callbacks are used.
  for (Handler h : {Handler::Playback, Handler::Curves})
    router.Register(h, [&ran, h](int c) {
      ran.emplace_back(h, c);
      return true;
    });
  EXPECT_TRUE(router.Dispatch(5003)) << "a transport control runs through playback";
  EXPECT_TRUE(router.Dispatch(cmd::Undo));
  EXPECT_FALSE(router.Dispatch(cmd::Equalizer)) << "nobody took the equalizer's rows";
  EXPECT_FALSE(router.Dispatch(8)) << "a number no row has";
  // Two entries in call order: the failed dispatches ran no callback, and 5003 arrives as it was
  // sent, not translated to menu item 303.
  EXPECT_EQ(ran, (std::vector<std::pair<Handler, int>>{{Handler::Playback, 5003},
                                                       {Handler::Curves, cmd::Undo}}));
  EXPECT_TRUE(router.Handles(cmd::Play));
  EXPECT_FALSE(router.Handles(cmd::UndoWaveform));
  // Registering later takes effect at once: UndoWaveform belongs to the equalizer's rows, so it
  // becomes available with that handler.
  router.Register(Handler::Equalizer, [](int) { return true; });
  EXPECT_TRUE(router.Handles(cmd::UndoWaveform));
}

}  // namespace
}  // namespace vesk::shell
