/*
 * Runs the shell's file commands against a host and message boxes that answer from queues, then
 * compares the things that must agree after each step: the slots in app, the row list with its
 * row-to-slot table, the highlight, the menu and the prompts. An open file keeps its slot, while
 * its row can move when another file leaves the list, so rows are turned into slots through
 * listRowToSlot. Answers have to be queued before the command that asks for them.
 */
#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace vesk::shell::testing_support {
namespace {

using FileSlots = ShellTest;

// Covers the step from nothing open to one file: slot 0, row 0 and the highlight have to agree,
// and the commands that need a file turn on together. Mixdown and Undo stay off, as no clip has
// been placed and no edit made.
TEST_F(FileSlots, FirstFileEnablesTheFileCommands) {
  ASSERT_FALSE(host.menu.Enabled(cmd::Close));
  ASSERT_EQ(Open(MakeWav("one.wav", 1.0)), 1);
  EXPECT_EQ(app->openCount, 1);
  EXPECT_EQ(app->currentSlot, 0);
  EXPECT_EQ(Current().name, "one");
  EXPECT_EQ(host.list, std::vector<std::string>{"one"});
  EXPECT_EQ(host.selected, 0);
  EXPECT_EQ(app->listRowToSlot[0], 0);
  EXPECT_TRUE(host.fileViews);
  EXPECT_EQ(host.transport, 1);
  EXPECT_EQ(state.interfaceState, InterfaceFileOpen);
  for (int id : {cmd::Close, cmd::SaveLocation, cmd::Export, cmd::Play, cmd::SelectAll})
    EXPECT_TRUE(host.menu.Enabled(id)) << id;
  EXPECT_FALSE(host.menu.Enabled(cmd::Mixdown));
  EXPECT_FALSE(host.menu.Enabled(cmd::Undo));
  // 44100 frames fill 43 blocks of 1024 and part of another, so 44 blocks count: 44 * 1024 =
  // 45056.
  EXPECT_EQ(app->views[0].totalFrames, 45056);  // one second, rounded up to whole blocks
  EXPECT_TRUE(app->locationPath.empty());
  EXPECT_TRUE(state.audioPath.empty());
}

TEST_F(FileSlots, OpeningWhilePlayingStopsFirst) {
  ASSERT_EQ(Open(MakeWav("a.wav", 0.1)), 1);
  // No sound runs here. The host's flag, the interface state and the menu are put into the playing
  // state by hand, so that the next open finds all three as playback would leave them.
  host.playing = true;
  state.interfaceState = InterfacePlaying;
  SetMenu(*ctx, MenuPlaying, MenuNone, MenuNone);
  ASSERT_EQ(Open(MakeWav("b.wav", 0.1)), 1);
  // The counter covers both opens, so 1 also says that opening a.wav with nothing playing did not
  // stop anything.
  EXPECT_EQ(host.stopsForLoad, 1);
  EXPECT_EQ(state.interfaceState, InterfaceStopped);
  EXPECT_FALSE(host.menu.Enabled(cmd::Stop));
  EXPECT_TRUE(host.menu.Enabled(cmd::OpenAudio) && host.menu.Enabled(cmd::Close));
  // The shortcut returns the id of the command it runs, so this shows that Ctrl+W works again
  // after the stop; with nothing open it returns 0.
  EXPECT_EQ(KeyDownCommand(*ctx, 'W', true), cmd::Close);
}

TEST_F(FileSlots, CancelledDialogChangesNothing) {
  // nullopt in the queue is a cancelled dialog; a string is the path chosen.
  host.dialogAnswers.push_back(std::nullopt);
  EXPECT_EQ(OpenAudioCommand(*ctx), 0);
  EXPECT_EQ(app->openCount, 0);
  EXPECT_TRUE(host.list.empty());
  EXPECT_EQ(state.interfaceState, InterfaceNothingOpen);
}

// With slots 0 to 7 taken, a further open goes into the current file's slot, so that file's
// unsaved edits have to be settled first. The three tries give Cancel, then No with a cancelled
// dialog, then No with a file.
TEST_F(FileSlots, EightFilesThenANinthReplacesTheCurrentAfterThePrompt) {
  for (int i = 0; i < 8; ++i) ASSERT_EQ(Open(MakeWav("f" + std::to_string(i) + ".wav", 0.1)), 1);
  ASSERT_EQ(app->openCount, 8);
  // Drops what the eight opens recorded, so the check for no dialog after Cancel sees that one
  // command alone.
  host.dialogsShown.clear();
  Show("f3");
  ASSERT_EQ(app->currentSlot, 3);
  app->locationSaved = 0;  // an edit

  // Cancel at the prompt: nothing happens, no dialog.
  messages.answers = {AnswerCancel};
  EXPECT_EQ(OpenAudioCommand(*ctx), 0);
  EXPECT_TRUE(host.dialogsShown.empty());
  EXPECT_EQ(app->locationSaved, 0);

  // No, then a cancelled dialog: the edits count as unsaved again.
  messages.answers = {AnswerNo};
  host.dialogAnswers.push_back(std::nullopt);
  EXPECT_EQ(OpenAudioCommand(*ctx), 0);
  EXPECT_EQ(app->locationSaved, 0);
  EXPECT_EQ(app->openCount, 8);

  // No, then a file: it takes the current file's slot; the count stays 8.
  messages.answers = {AnswerNo};
  ASSERT_EQ(Open(MakeWav("ninth.wav", 0.2)), 1);
  // One prompt for each of the three tries. The third appears because the cancelled dialog set
  // locationSaved back to 0; had it stayed at 1, the edits would have been lost without a
  // question.
  EXPECT_EQ(messages.Count(UnsavedLocationText), 3);
  EXPECT_EQ(app->openCount, 8);
  EXPECT_EQ(app->currentSlot, 3);
  EXPECT_EQ(Current().name, "ninth");
  EXPECT_EQ(app->locationSaved, 1);
  // Slot and row part here: the new file takes slot 3, but f3's row is removed, the rows below
  // move up and the new name goes last. Row 3 now leads to slot 4 and row 7 to slot 3.
  const std::vector<std::string> rows = {"f0", "f1", "f2", "f4", "f5", "f6", "f7", "ninth"};
  EXPECT_EQ(host.list, rows);
  EXPECT_EQ(state.fileRows, rows);
  EXPECT_EQ(host.selected, 7);
  for (int r = 0; r < 8; ++r)
    EXPECT_EQ(app->files[app->listRowToSlot[r]].name, rows[r]) << "row " << r;
}

// Yes puts a save in front of the open, and the open goes on only if that save was carried out.
TEST_F(FileSlots, PromptYesSavesBeforeReplacing) {
  for (int i = 0; i < 8; ++i) ASSERT_EQ(Open(MakeWav("f" + std::to_string(i) + ".wav", 0.1)), 1);
  app->locationSaved = 0;
  host.dialogsShown.clear();
  const std::string bbi = (dir / "f7.bbi").string();
  messages.answers = {AnswerYes};
  // The queue is read in the order the dialogs appear: first the path for the info file, then the
  // audio to open. Swapped, the save would be given the WAV file's path.
  host.dialogAnswers = {bbi, MakeWav("new.wav", 0.1)};
  ASSERT_EQ(OpenAudioCommand(*ctx), 1);
  EXPECT_EQ(host.dialogsShown,
            (std::vector<FileDialog>{FileDialog::SaveLocation, FileDialog::OpenAudio}));
  EXPECT_TRUE(fs::exists(bbi));
  EXPECT_EQ(app->openCount, 8);

  // Yes with the save dialog cancelled stops the open.
  app->locationSaved = 0;
  messages.answers = {AnswerYes};
  host.dialogAnswers = {std::nullopt};
  EXPECT_EQ(OpenAudioCommand(*ctx), 0);
  // The save dialog being the last one shown means that no open dialog followed its cancelling.
  EXPECT_EQ(host.dialogsShown.back(), FileDialog::SaveLocation);
  EXPECT_EQ(app->locationSaved, 0);
}

// The new file has to be read successfully before the current one gives up its slot. Otherwise a
// bad file would cost the user f7, which was open and intact.
TEST_F(FileSlots, BrokenNinthFileKeepsTheCurrentOne) {
  for (int i = 0; i < 8; ++i) ASSERT_EQ(Open(MakeWav("f" + std::to_string(i) + ".wav", 0.1)), 1);
  // RIFF at the start and WAVE at offset 8 look like a WAV file, but no usable chunk follows, so
  // reading it fails.
  const std::string broken = WriteText("broken.wav", "RIFF....WAVEnothing of use here");
  EXPECT_EQ(Open(broken), 0);
  EXPECT_FALSE(messages.shown.empty());  // the reader's message
  EXPECT_EQ(app->openCount, 8);
  EXPECT_EQ(Current().name, "f7");
  // The name alone could survive a load that had already emptied the samples, so the samples are
  // checked too.
  EXPECT_FALSE(Current().left.empty());
  EXPECT_EQ(host.list.size(), 8u);
}

// With the mixdown listed as a ninth file, an open is refused outright instead of replacing the
// current file as it does with eight. The refusal comes before any dialog.
TEST_F(FileSlots, EightFilesAndAMixdownRefuseAnOpen) {
  for (int i = 0; i < 8; ++i) ASSERT_EQ(Open(MakeWav("f" + std::to_string(i) + ".wav", 0.1)), 1);
  // What a finished mixdown leaves: slot 8 filled, counted and listed.
  AudioFile& mix = app->files[MixdownSlot];
  mix.occupied = 1;
  mix.name = "Mixdown";
  mix.left.assign(4096, 0);
  mix.right.assign(4096, 0);
  // The count, the row table and the host's list have to grow together: nine files, with row 8
  // leading to the mixdown's slot.
  ++app->openCount;
  app->listRowToSlot[8] = MixdownSlot;
  ListMixdown(*ctx, 8, true);
  ASSERT_EQ(host.list.size(), 9u);
  host.dialogsShown.clear();

  const std::string wav = MakeWav("late.wav", 0.1);
  host.dialogAnswers.push_back(wav);  // never asked for
  EXPECT_EQ(OpenAudioCommand(*ctx), 0);
  EXPECT_EQ(messages.Count(SlotsFullText), 1);
  EXPECT_TRUE(host.dialogsShown.empty());
  EXPECT_EQ(app->openCount, 9);
  EXPECT_EQ(host.list.size(), 9u);
  for (int s = 0; s < 8; ++s) EXPECT_EQ(app->files[s].name, "f" + std::to_string(s));

  // A dropped file and a binaural info file are refused the same way.
  DropFiles(*ctx, {wav});
  EXPECT_EQ(messages.Count(SlotsFullText), 2);
  // The flag marks a path that came with a drop. It has to be cleared on refusal too, or it would
  // still be set for the next open.
  EXPECT_FALSE(state.pathGiven);
  EXPECT_EQ(OpenLocationCommand(*ctx), 0);
  EXPECT_EQ(messages.Count(SlotsFullText), 3);
}

// Close moves on to the next occupied slot upwards and wraps round: from 1 to 2, from 2 to 0, then
// nothing is left. Slots are not packed together, so after the first close c is still in slot 2
// although its row is now 1.
TEST_F(FileSlots, CloseMovesToTheNextFileAndTheLastCloseDisablesEverything) {
  for (const char* n : {"a", "b", "c"}) ASSERT_EQ(Open(MakeWav(std::string(n) + ".wav", 0.1)), 1);
  Show("b");
  ASSERT_EQ(app->currentSlot, 1);
  ASSERT_EQ(CloseCommand(*ctx), 1);
  EXPECT_EQ(app->openCount, 2);
  EXPECT_EQ(app->files[1].occupied, 0);
  EXPECT_TRUE(app->files[1].left.empty());
  EXPECT_EQ(app->currentSlot, 2);  // the next occupied slot after 1
  EXPECT_EQ(host.list, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(app->listRowToSlot[0], 0);
  EXPECT_EQ(app->listRowToSlot[1], 2);
  EXPECT_EQ(host.selected, 1);
  EXPECT_EQ(state.rememberedRow, 1);

  ASSERT_EQ(CloseCommand(*ctx), 1);
  EXPECT_EQ(app->currentSlot, 0);  // cyclic: after 2 comes 0
  ASSERT_EQ(CloseCommand(*ctx), 1);
  EXPECT_EQ(app->openCount, 0);
  EXPECT_TRUE(host.list.empty());
  EXPECT_FALSE(host.fileViews);
  EXPECT_EQ(host.transport, 0);
  EXPECT_EQ(state.interfaceState, InterfaceNothingOpen);
  for (int id : {cmd::Close, cmd::SaveLocation, cmd::Export, cmd::Play, cmd::Stop})
    EXPECT_FALSE(host.menu.Enabled(id)) << id;
  // Nothing open: Ctrl+W does nothing, and Close itself closes nothing.
  EXPECT_EQ(KeyDownCommand(*ctx, 'W', true), 0);
  EXPECT_EQ(CloseCommand(*ctx), 0);
}

// Close can ask two things in turn: first about unsaved edits, then, if the file has clips in the
// multitrack, about those. Stopping at either one leaves the file open.
TEST_F(FileSlots, CloseAsksAboutUnsavedEditsAndClips) {
  ASSERT_EQ(Open(MakeWav("a.wav", 0.1)), 1);
  ASSERT_EQ(Open(MakeWav("b.wav", 0.1)), 1);
  app->locationSaved = 0;
  messages.answers = {AnswerCancel};
  EXPECT_EQ(CloseCommand(*ctx), 0);
  EXPECT_EQ(app->openCount, 2);

  // b has clips on two tracks: one question; No keeps everything.
  Track& t0 = app->multitrack.tracks[0];
  Track& t3 = app->multitrack.tracks[3];
  // b, the file shown, is in slot 1. Track 0 gets one clip of a and one of b, track 3 one of b, so
  // a close must remove a clip from each track and spare a's.
  t0.clipCount = 2;
  t0.slot[0] = 0;
  t0.slot[1] = 1;
  t3.clipCount = 1;
  t3.slot[0] = 1;
  // The first answer drops the edits, the second refuses to remove the clips. The refusal has to
  // undo the first answer's effect on locationSaved, or the next Close would not ask about the
  // edits.
  messages.answers = {AnswerNo, AnswerNo};
  EXPECT_EQ(CloseCommand(*ctx), 0);
  EXPECT_EQ(messages.Count(UsedInMultitrackText), 1);
  EXPECT_EQ(app->locationSaved, 0);  // the file stays open with its edits unsaved
  EXPECT_EQ(t0.clipCount, 2);
  EXPECT_EQ(app->openCount, 2);

  messages.answers = {AnswerNo, AnswerYes};
  EXPECT_EQ(CloseCommand(*ctx), 1);
  // Cancel, No and No were the answers to this prompt. The clips question came up in the last two
  // tries, since the first was made before there were clips.
  EXPECT_EQ(messages.Count(UnsavedLocationText), 3);
  EXPECT_EQ(messages.Count(UsedInMultitrackText), 2);
  EXPECT_EQ(t0.clipCount, 1);
  EXPECT_EQ(t0.slot[0], 0);
  EXPECT_EQ(t3.clipCount, 0);
}

// Replacing keeps the slot, the row and the curves, unlike a ninth open, which moves the new name
// to the end of the list.
TEST_F(FileSlots, ReplaceKeepsTheCurvesAndTheRow) {
  ASSERT_EQ(Open(MakeWav("a.wav", 0.1)), 1);
  ASSERT_EQ(Open(MakeWav("b.wav", 1.0)), 1);
  ASSERT_EQ(Open(MakeWav("c.wav", 0.1)), 1);
  Show("b");
  // The imported time of 500 ms becomes frame 22050. With the start and end points that makes the
  // three points counted below.
  const std::string txt = WriteText("turn.txt", "1 0:0:0:500 90\n");
  host.dialogAnswers.push_back(txt);
  ASSERT_EQ(ImportLocationCommand(*ctx), 1);
  ASSERT_EQ(Current().location.points.count[0], 3);

  host.dialogAnswers.push_back(MakeWav("longer.wav", 2.0));
  ASSERT_EQ(ReplaceAudioCommand(*ctx), 1);
  EXPECT_EQ(app->currentSlot, 1);
  EXPECT_EQ(Current().name, "longer");
  EXPECT_EQ(host.list, (std::vector<std::string>{"a", "longer", "c"}));
  EXPECT_EQ(host.selected, 1);
  const CurveSet& pts = Current().location.points;
  EXPECT_EQ(pts.count[0], 4);  // the old end stays as an inner point
  EXPECT_EQ(pts.times[0][1], 22050);
  // The curve must reach the new end: 88200 frames round up to 87 blocks, 89088 frames.
  EXPECT_EQ(pts.times[0][3], app->views[1].totalFrames);
  EXPECT_EQ(app->openCount, 3);

  // Replacing with something that is not a WAV file changes nothing.
  host.dialogAnswers.push_back(WriteText("x.wav", "not audio"));
  EXPECT_EQ(ReplaceAudioCommand(*ctx), 0);
  EXPECT_EQ(Current().name, "longer");
}

// Clips may not reach past the end of their file. The new file has 5120 frames, so a clip from
// 1024 to 45056 is cut to 1024 to 5120, and its length drops from 44032 to 4096.
TEST_F(FileSlots, ReplacingWithAShorterFileKeepsClipsInsideIt) {
  ASSERT_EQ(Open(MakeWav("long.wav", 1.0)), 1);
  Track& t = app->multitrack.tracks[2];
  t.clipCount = 1;
  t.slot[0] = 0;
  t.inPoint[0] = 1024;
  t.outPoint[0] = 45056;
  t.length[0] = 45056 - 1024;
  host.dialogAnswers.push_back(MakeWav("short.wav", 0.1));
  ASSERT_EQ(ReplaceAudioCommand(*ctx), 1);
  ASSERT_EQ(app->views[0].totalFrames, 5120);
  EXPECT_EQ(t.inPoint[0], 1024);
  EXPECT_EQ(t.outPoint[0], 5120);
  EXPECT_EQ(t.length[0], 4096);
  EXPECT_EQ(app->views[0].cursor, 0);
}

// DropFiles returns the id of the command it ran, or 0 when it took nothing.
TEST_F(FileSlots, DropsTakeExactLowerCaseExtensions) {
  const std::string upper = MakeWav("LOUD.WAV", 0.1);
  EXPECT_EQ(DropFiles(*ctx, {upper}), 0);
  EXPECT_EQ(app->openCount, 0);
  EXPECT_EQ(DropFiles(*ctx, {(dir / "no_extension").string()}), 0);
  // The dot belongs to the folder's name, so this file has no extension.
  EXPECT_EQ(DropFiles(*ctx, {(dir / "folder.d" / "file").string()}), 0);
  EXPECT_EQ(DropFiles(*ctx, {}), 0);
  EXPECT_TRUE(host.dialogsShown.empty());

  const std::string lower = MakeWav("quiet.wav", 0.1);
  // The lower-case path is opened and the upper-case one beside it is not: the count below is 1.
  EXPECT_EQ(DropFiles(*ctx, {lower, upper}), cmd::OpenAudioDropped);
  EXPECT_TRUE(host.dialogsShown.empty());  // the path came with the drop
  EXPECT_FALSE(state.pathGiven);
  EXPECT_EQ(app->openCount, 1);
  EXPECT_EQ(Current().name, "quiet");
}

// A click on a row shows that file at once in Single mode; in Multi mode it only picks the
// file the next click on a track places. Letting go of the button over the multitrack places
// the file pressed in Multi mode only, and only when a row was pressed.
TEST_F(FileSlots, RowChosenAndReleasedFollowTheMode) {
  ASSERT_EQ(Open(MakeWav("a.wav", 0.1)), 1);
  ASSERT_EQ(Open(MakeWav("b.wav", 0.1)), 1);
  const int shown = app->currentSlot;
  // b is shown from slot 1 and row 0 leads to slot 0, so other is 0, the row of a; 1 - other is
  // the row of b.
  const int other = app->listRowToSlot[0] == shown ? 0 : 1;
  FileListNotify(*ctx, FileListEvent::RowChosen, other);
  EXPECT_EQ(app->currentSlot, app->listRowToSlot[static_cast<size_t>(other)]);
  EXPECT_EQ(app->multiMode, 0);

  host.pointerInMultitrack = true;
  FileListNotify(*ctx, FileListEvent::Released);
  EXPECT_EQ(host.multitrackDrops, 0) << "Single mode has no tracks to drop on";

  MultiCommand(*ctx);
  host.pointerInMultitrack = false;
  const int before = app->currentSlot;
  FileListNotify(*ctx, FileListEvent::RowChosen, 1 - other);
  EXPECT_EQ(app->multiMode, 1);
  EXPECT_EQ(app->currentSlot, before);
  EXPECT_EQ(app->draggedSlot, app->listRowToSlot[static_cast<size_t>(1 - other)]);

  // A drop needs both the pointer over the multitrack and a pressed row. The first two cases each
  // lack one of these, the third has both.
  struct Case {
    bool pointerInMultitrack;
    int draggedSlot;
    int drops;
  };
  // Kept aside because the second case overwrites draggedSlot with -1 and the third needs the real
  // slot again.
  const int pressed = app->draggedSlot;
  for (const Case c : {Case{false, pressed, 0}, Case{true, -1, 0}, Case{true, pressed, 1}}) {
    host.multitrackDrops = 0;
    host.pointerInMultitrack = c.pointerInMultitrack;
    app->draggedSlot = c.draggedSlot;
    FileListNotify(*ctx, FileListEvent::Released);
    EXPECT_EQ(host.multitrackDrops, c.drops)
        << "pointer in multitrack " << c.pointerInMultitrack << ", dragged " << c.draggedSlot;
  }
}

TEST_F(FileSlots, FileListNotifications) {
  ASSERT_EQ(Open(MakeWav("a.wav", 0.1)), 1);
  ASSERT_EQ(Open(MakeWav("b.wav", 0.1)), 1);
  // Focus: the selected row's slot is the one a drag onto the multitrack carries.
  FileListNotify(*ctx, FileListEvent::SelectionChanged, 0);
  FileListNotify(*ctx, FileListEvent::FocusGained);
  EXPECT_EQ(app->draggedSlot, 0);
  EXPECT_EQ(state.rememberedRow, 0);
  FileListNotify(*ctx, FileListEvent::SelectionChanged, 1);
  FileListNotify(*ctx, FileListEvent::FocusLost);
  EXPECT_EQ(host.selected, 1);  // dragging: the row of the file shown ("b") is selected again
  host.pointerInMultitrack = true;
  // This event places the dragged file as well, and here without Multi mode, while Released does
  // nothing in Single mode.
  FileListNotify(*ctx, FileListEvent::Other);
  EXPECT_EQ(host.multitrackDrops, 1);

  // A double click in Multi mode shows that file in Single mode, track entry 6.
  MultiCommand(*ctx);
  // A track other than the default shows that leaving Multi mode stores the selection and coming
  // back restores it.
  app->currentTrack = 4;
  FileListNotify(*ctx, FileListEvent::SelectionChanged, 1);
  FileListNotify(*ctx, FileListEvent::DoubleClick);
  EXPECT_EQ(app->multiMode, 0);
  EXPECT_EQ(app->currentSlot, 1);
  EXPECT_EQ(app->currentTrack, SingleModeSettings);
  EXPECT_EQ(host.modeSwitches.back(), Mode::Single);
  EXPECT_TRUE(host.menu.Enabled(cmd::Close));
  MultiCommand(*ctx);
  EXPECT_EQ(app->currentTrack, 4);  // the track selected before
}

TEST_F(FileSlots, OpeningInMultiModeReturnsToSingle) {
  ASSERT_EQ(Open(MakeWav("a.wav", 0.1)), 1);
  MultiCommand(*ctx);
  ASSERT_EQ(app->currentSlot, MultitrackSlot);
  // Forgets what the switch to Multi mode issued, so the comparison below holds only what the open
  // itself issued.
  host.issued.clear();
  ASSERT_EQ(Open(MakeWav("b.wav", 0.1)), 1);
  EXPECT_EQ(app->multiMode, 0);
  EXPECT_EQ(host.issued, std::vector<int>{cmd::Stop});
  EXPECT_EQ(app->currentSlot, 1);
  EXPECT_EQ(app->currentTrack, SingleModeSettings);
  EXPECT_FALSE(host.menu.Enabled(cmd::Mixdown));
}

}  // namespace
}  // namespace vesk::shell::testing_support
