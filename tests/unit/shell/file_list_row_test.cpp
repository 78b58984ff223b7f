// The file list's highlighted row names the file shown, whatever the user clicked in Multi mode.
#include <gtest/gtest.h>

#include "shell/file_slots.h"
#include "shell/shell_commands.h"
#include "shell_fixture.h"

namespace vesk::shell::testing_support {
namespace {

class FileListRow : public ShellTest {};

TEST_F(FileListRow, BackToSingleHighlightsTheFileShownAndCloseTakesIt) {
  ASSERT_EQ(Open(MakeWav("a.wav", 0.1)), 1);
  ASSERT_EQ(Open(MakeWav("b.wav", 0.1)), 1);
  ASSERT_EQ(Open(MakeWav("c.wav", 0.1)), 1);
  Show("b");
  const int shown = app->currentSlot;
  MultiCommand(*ctx);
  // In Multi mode the user clicks "c" in the list and then a track.
  FileListNotify(*ctx, FileListEvent::FocusGained);
  FileListNotify(*ctx, FileListEvent::SelectionChanged, FindRowByPrefix(state, "c"));
  app->draggedSlot = -1;  // the clip was placed
  FileListNotify(*ctx, FileListEvent::FocusLost);
  SingleCommand(*ctx);
  ASSERT_EQ(app->currentSlot, shown);
  EXPECT_EQ(host.selected, FindRowByPrefix(state, "b"));
  EXPECT_EQ(state.selectedRow, FindRowByPrefix(state, "b"));

  ASSERT_EQ(CloseCommand(*ctx), 1);
  EXPECT_LT(FindRowByPrefix(state, "b"), 0) << "Close took the file shown";
  EXPECT_GE(FindRowByPrefix(state, "c"), 0);
  EXPECT_EQ(state.selectedRow, host.selected);
  EXPECT_EQ(app->listRowToSlot[static_cast<size_t>(state.selectedRow)], app->currentSlot)
      << "the highlight moved on with the file now shown";
}

}  // namespace
}  // namespace vesk::shell::testing_support
