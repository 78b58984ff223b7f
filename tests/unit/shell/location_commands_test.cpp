#include <gtest/gtest.h>

#include "location/curve_edit.h"
#include "location/resample.h"
#include "shell_fixture.h"

namespace vesk::shell::testing_support {
namespace {

bool SameCurves(const CurveSet& a, const CurveSet& b) {
  for (int p = 0; p < ParamCount; ++p) {
    if (a.count[p] != b.count[p]) return false;
    for (int i = 0; i < a.count[p]; ++i)
      if (a.times[p][i] != b.times[p][i] || a.values[p][i] != b.values[p][i]) return false;
  }
  return true;
}

using LocationCommands = ShellTest;

// An edit as the graph makes it: a breakpoint inserted, the blocks around it resampled,
// locationSaved cleared.
void EditCurve(AppState& app, int param, int32_t frame, double value) {
  AudioFile& f = app.files[app.currentSlot];
  PointEdit request;
  request.index = 1;
  request.kind = DirectInsert;
  request.time = frame;
  request.value = value;
  PlacePoint(param, f.location.points, 100, app.views[app.currentSlot], app.graphWidth, request);
  ResampleAround(1, param, f.location.points, f.location.blocks);
  app.locationSaved = 0;
}

TEST_F(LocationCommands, SaveAndReopenThroughTheCommands) {
  const std::string wav = MakeWav("voice.wav", 1.0);
  ASSERT_EQ(Open(wav), 1);
  EditCurve(*app, Azimuth, 20000, 3000);
  EditCurve(*app, Distance, 30000, 6000);
  MinDistanceEdited(*ctx, " 2.5");
  const LocationInfo before = Current().location;

  // Save with no path yet: the dialog asks.
  const std::string bbi = (dir / "voice.bbi").string();
  host.dialogAnswers.push_back(bbi);
  ASSERT_EQ(DispatchCommand(*ctx, KeyDownCommand(*ctx, 'S', true)), true);
  EXPECT_EQ(host.dialogsShown.back(), FileDialog::SaveLocation);
  ASSERT_TRUE(fs::exists(bbi));
  EXPECT_EQ(app->locationSaved, 1);
  EXPECT_EQ(app->locationPath, bbi);
  EXPECT_EQ(host.status[0], bbi);
  EXPECT_DOUBLE_EQ(Current().minDistance, 2.5);

  // Save again: the same file, no dialog.
  const size_t dialogs = host.dialogsShown.size();
  app->locationSaved = 0;
  ASSERT_EQ(SaveLocationCommand(*ctx, false), 1);
  EXPECT_EQ(host.dialogsShown.size(), dialogs);
  EXPECT_EQ(app->locationSaved, 1);

  ASSERT_EQ(CloseCommand(*ctx), 1);  // saved: no prompt
  EXPECT_TRUE(messages.shown.empty());

  host.dialogAnswers.push_back(bbi);
  MinDistanceEdited(*ctx, "1.0");
  ASSERT_EQ(DispatchCommand(*ctx, cmd::OpenLocation), true);
  ASSERT_EQ(app->openCount, 1);
  EXPECT_EQ(Current().path, wav);
  EXPECT_EQ(Current().name, "voice");
  EXPECT_EQ(host.list, std::vector<std::string>{"voice"});
  EXPECT_TRUE(SameCurves(Current().location.points, before.points));
  EXPECT_TRUE(SameCurves(Current().location.blocks, before.blocks));
  EXPECT_EQ(host.minDistanceText, "2.5");
  EXPECT_EQ(state.settings.minDistanceText, "2.5") << "the setting follows the file";
  EXPECT_FALSE(Current().left.empty());
  EXPECT_TRUE(host.fileViews);
  EXPECT_TRUE(host.menu.Enabled(cmd::SaveLocation));
  EXPECT_EQ(state.interfaceState, InterfaceFileOpen);

  // The opened file is the one Ctrl+S writes, without a dialog, and the one Save as offers.
  EXPECT_EQ(app->locationPath, bbi);
  app->locationSaved = 0;
  const size_t shown = host.dialogsShown.size();
  ASSERT_EQ(DispatchCommand(*ctx, KeyDownCommand(*ctx, 'S', true)), true);
  EXPECT_EQ(host.dialogsShown.size(), shown);
  EXPECT_EQ(app->locationSaved, 1);
  host.dialogAnswers.push_back(std::nullopt);
  EXPECT_EQ(SaveLocationCommand(*ctx, true), 0);
  EXPECT_EQ(host.dialogsShown.back(), FileDialog::SaveLocation);
  EXPECT_EQ(host.dialogStarts.back(), bbi);
}

// Each kind of file has its own folder, remembered in the settings file: a dialog opens where
// the last one of its kind was answered, and a save offers a name.
TEST_F(LocationCommands, FileDialogsStartInTheFolderOfTheirKindAndOfferNames) {
  fs::create_directories(dir / "music");
  fs::create_directories(dir / "curves");
  const std::string settings = (dir / "config" / "settings").string();
  state.remembered = base::Settings(settings);
  const std::string wav = MakeWav("music/voice.wav", 0.2);
  host.dialogAnswers.push_back(wav);
  ASSERT_EQ(DispatchCommand(*ctx, cmd::OpenAudio), true);
  EXPECT_EQ(host.dialogStarts.back(), "") << "nothing remembered yet: the system chooses";

  // Before a location folder is known, the name goes beside the audio file.
  const std::string music = (dir / "music").string();
  EXPECT_EQ(DialogStartPath(*app, state, FileDialog::Export, ""), music + "/voice_binaural.wav");
  host.dialogAnswers.push_back((dir / "curves" / "take.bbi").string());
  ASSERT_EQ(SaveLocationCommand(*ctx, false), 1);
  EXPECT_EQ(host.dialogStarts.back(), music + "/voice.bbi");

  const struct {
    FileDialog which;
    std::string start;
  } starts[] = {
      {FileDialog::OpenAudio, music + "/"},
      {FileDialog::OpenLocation, (dir / "curves").string() + "/"},
      {FileDialog::ImportLocation, (dir / "curves").string() + "/"},
      {FileDialog::SaveLocation, (dir / "curves" / "take.bbi").string()},
      {FileDialog::Export, music + "/voice_binaural.wav"},
  };
  for (const auto& s : starts)
    EXPECT_EQ(DialogStartPath(*app, state, s.which, state.slotLocationPath[0]), s.start)
        << static_cast<int>(s.which);
  // The export's name takes the extension of the file type shown first.
  EXPECT_EQ(DialogStartPath(*app, state, FileDialog::Export, "", 3), music + "/voice_binaural.flac");
  EXPECT_EQ(DialogStartPath(*app, state, FileDialog::Export, "", 5), music + "/voice_binaural.wav");

  // A new run reads the folders back; one that has gone is forgotten.
  ShellState next;
  next.remembered = base::Settings(settings);
  EXPECT_EQ(RememberedFolder(next, FileKind::Audio), music);
  EXPECT_EQ(RememberedFolder(next, FileKind::Location), (dir / "curves").string());
  EXPECT_EQ(RememberedFolder(next, FileKind::Export), "");
  fs::remove_all(dir / "curves");
  EXPECT_EQ(RememberedFolder(next, FileKind::Location), "");
  // A cancelled dialog remembers nothing.
  host.dialogAnswers.push_back(std::nullopt);
  std::string path;
  EXPECT_FALSE(AskFilePath(*ctx, FileDialog::ImportLocation, path, state.openLocationFilter));
  EXPECT_EQ(RememberedFolder(state, FileKind::Location), "");
}

TEST_F(LocationCommands, OpenWithEightFilesReplacesTheCurrentOnlyWhenTheFileIsGood) {
  for (int i = 0; i < 8; ++i) ASSERT_EQ(Open(MakeWav("f" + std::to_string(i) + ".wav", 0.1)), 1);
  const std::string bbi = (dir / "f7.bbi").string();
  host.dialogAnswers.push_back(bbi);
  ASSERT_EQ(SaveLocationCommand(*ctx, false), 1);
  Show("f2");
  Track& track = app->multitrack.tracks[1];
  track.clipCount = 1;
  track.slot[0] = 2;

  // A damaged file: Yes to the clip question, but nothing goes, the clips included.
  messages.answers = {AnswerYes};
  host.dialogAnswers.push_back(WriteText("junk.bbi", "junk"));
  EXPECT_EQ(OpenLocationCommand(*ctx), 0);
  EXPECT_EQ(app->openCount, 8);
  EXPECT_EQ(Current().name, "f2");
  EXPECT_EQ(track.clipCount, 1);

  // No to the clip question: nothing happens.
  messages.answers = {AnswerNo};
  host.dialogAnswers.push_back(bbi);
  EXPECT_EQ(OpenLocationCommand(*ctx), 0);
  EXPECT_EQ(Current().name, "f2");

  messages.answers = {AnswerYes};
  host.dialogAnswers.push_back(bbi);
  ASSERT_EQ(OpenLocationCommand(*ctx), 1);
  EXPECT_EQ(app->openCount, 8);
  EXPECT_EQ(app->currentSlot, 2);
  EXPECT_EQ(Current().name, "f7");
  EXPECT_EQ(track.clipCount, 0);
  EXPECT_EQ(host.list,
            (std::vector<std::string>{"f0", "f1", "f3", "f4", "f5", "f6", "f7", "f7"}));
  EXPECT_EQ(app->listRowToSlot[7], 2);
}

TEST_F(LocationCommands, DroppedBinaryInfoOpensWithoutADialog) {
  ASSERT_EQ(Open(MakeWav("a.wav", 0.2)), 1);
  const std::string bbi = (dir / "a.bbi").string();
  host.dialogAnswers.push_back(bbi);
  ASSERT_EQ(SaveLocationCommand(*ctx, true), 1);
  const size_t dialogs = host.dialogsShown.size();
  EXPECT_EQ(DropFiles(*ctx, {bbi}), cmd::OpenLocation);
  EXPECT_EQ(host.dialogsShown.size(), dialogs);
  EXPECT_EQ(app->openCount, 2);
  EXPECT_EQ(app->currentSlot, 1);
  EXPECT_EQ(host.list, (std::vector<std::string>{"a", "a"}));
  // ".BBI" is not a binaural info file to the drop.
  EXPECT_EQ(DropFiles(*ctx, {(dir / "A.BBI").string()}), 0);
}

TEST_F(LocationCommands, DropWithEightFilesSavesThenOpensTheDroppedFile) {
  ASSERT_EQ(Open(MakeWav("voice.wav", 0.5)), 1);
  const std::string dropped = (dir / "voice.bbi").string();
  host.dialogAnswers.push_back(dropped);
  ASSERT_EQ(SaveLocationCommand(*ctx, false), 1);
  for (int i = 1; i < 8; ++i) ASSERT_EQ(Open(MakeWav("f" + std::to_string(i) + ".wav", 0.1)), 1);
  EditCurve(*app, Azimuth, 1000, 4000);
  // Yes: the current file is saved under a new name, then the dropped file opens in its slot.
  const std::string saved = (dir / "f7.bbi").string();
  messages.answers = {AnswerYes};
  host.dialogAnswers.push_back(saved);
  EXPECT_EQ(DropFiles(*ctx, {dropped}), cmd::OpenLocation);
  EXPECT_TRUE(fs::exists(saved));
  EXPECT_EQ(app->openCount, 8);
  EXPECT_EQ(Current().name, "voice");
  EXPECT_EQ(app->currentSlot, 7);
  EXPECT_EQ(host.list.back(), "voice");
}

TEST_F(LocationCommands, EachFileKeepsItsOwnLocationPath) {
  ASSERT_EQ(Open(MakeWav("a.wav", 0.2)), 1);
  const std::string aBbi = (dir / "a.bbi").string();
  host.dialogAnswers.push_back(aBbi);
  ASSERT_EQ(SaveLocationCommand(*ctx, false), 1);
  const auto aSize = fs::file_size(aBbi);
  ASSERT_EQ(Open(MakeWav("b.wav", 1.0)), 1);
  Show("a");
  Show("b");
  EditCurve(*app, Azimuth, 1000, 4000);
  // b has never been saved: its save asks, and a's file is left alone.
  host.dialogAnswers.push_back(std::nullopt);
  EXPECT_EQ(SaveLocationCommand(*ctx, false), 0);
  EXPECT_EQ(host.dialogsShown.back(), FileDialog::SaveLocation);
  EXPECT_EQ(fs::file_size(aBbi), aSize);
  EXPECT_EQ(app->locationSaved, 0);

  // Back on a, Save writes a's own file without asking.
  Show("a");
  EXPECT_EQ(app->locationPath, aBbi);
  const size_t dialogs = host.dialogsShown.size();
  EXPECT_EQ(SaveLocationCommand(*ctx, false), 1);
  EXPECT_EQ(host.dialogsShown.size(), dialogs);
}

TEST_F(LocationCommands, FailedSaveTellsTheUserAndKeepsTheEditsUnsaved) {
  ASSERT_EQ(Open(MakeWav("a.wav", 0.2)), 1);
  EditCurve(*app, Elevation, 2000, 4000);
  const std::string target = (dir / "missing_folder" / "a.bbi").string();
  host.dialogAnswers.push_back(target);
  EXPECT_EQ(SaveLocationCommand(*ctx, false), 0);
  // The message says what failed, why, and where.
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text.rfind(SaveFailedText, 0), 0u) << messages.shown[0].text;
  EXPECT_NE(messages.shown[0].text.find("No such file or directory"), std::string::npos);
  EXPECT_NE(messages.shown[0].text.find(target), std::string::npos);
  EXPECT_EQ(app->locationSaved, 0);
  EXPECT_TRUE(app->locationPath.empty());

  // The close box then asks; Yes with a failing save keeps the window.
  messages.answers = {AnswerYes};
  host.dialogAnswers.push_back((dir / "missing_folder" / "a.bbi").string());
  EXPECT_FALSE(CloseMainWindow(*ctx));
  EXPECT_FALSE(host.destroyed);
  EXPECT_FALSE(state.closing);
  messages.answers = {AnswerNo};
  EXPECT_TRUE(CloseMainWindow(*ctx));
  EXPECT_TRUE(host.destroyed);
  EXPECT_TRUE(state.closing);
}

TEST_F(LocationCommands, CloseWindowStopsPlaybackAndAsksOnlyWhenUnsaved) {
  ASSERT_EQ(Open(MakeWav("a.wav", 0.2)), 1);
  host.playing = true;
  EXPECT_TRUE(CloseMainWindow(*ctx));
  EXPECT_EQ(host.issued, std::vector<int>{cmd::Stop});
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LocationCommands, QuitOffersEveryFileWithUnsavedCurvesOneAfterTheOther) {
  ASSERT_EQ(Open(MakeWav("a.wav", 0.2)), 1);
  const int slotA = app->currentSlot;
  EditCurve(*app, Azimuth, 2000, 3000);
  ASSERT_EQ(Open(MakeWav("b.wav", 0.2)), 1);
  ASSERT_EQ(Open(MakeWav("c.wav", 0.2)), 1);
  const int slotC = app->currentSlot;
  EditCurve(*app, Elevation, 3000, 4000);
  // Looking at the clean file in between neither hides nor moves the other two's edits.
  Show("b");
  EXPECT_EQ(app->locationSaved, 1);
  Show("c");
  EXPECT_EQ(app->locationSaved, 0);

  // No to both: the window closes after exactly two questions, c (shown) first, then a.
  messages.answers = {AnswerNo, AnswerCancel};
  EXPECT_FALSE(CloseMainWindow(*ctx)) << "Cancel at the second file cancels the quit";
  EXPECT_EQ(messages.Count(UnsavedLocationText), 2);
  EXPECT_EQ(app->currentSlot, slotA) << "the file asked about is shown";
  EXPECT_EQ(host.list[host.selected], "a");
  EXPECT_FALSE(host.destroyed);

  // c was declined; a is still unsaved. Yes on a saves a's curves to a's own file.
  const std::string aBbi = (dir / "a.bbi").string();
  messages.answers = {AnswerYes};
  host.dialogAnswers.push_back(aBbi);
  EXPECT_TRUE(CloseMainWindow(*ctx));
  EXPECT_EQ(messages.Count(UnsavedLocationText), 3);
  EXPECT_EQ(state.slotLocationPath[static_cast<size_t>(slotA)], aBbi);
  EXPECT_TRUE(state.slotLocationPath[static_cast<size_t>(slotC)].empty());
  EXPECT_TRUE(host.destroyed);
}

TEST_F(LocationCommands, ClosingOrReplacingAFileForgetsOnlyItsOwnUnsavedEdits) {
  ASSERT_EQ(Open(MakeWav("a.wav", 0.2)), 1);
  EditCurve(*app, Azimuth, 2000, 3000);
  ASSERT_EQ(Open(MakeWav("b.wav", 0.2)), 1);
  EditCurve(*app, Azimuth, 2000, 3000);
  messages.answers = {AnswerNo};
  ASSERT_EQ(CloseCommand(*ctx), 1);  // b, declined
  EXPECT_EQ(Current().name, "a");
  EXPECT_EQ(app->locationSaved, 0) << "a's edits are still unsaved";
  SetStatus(*ctx, 0, (dir / "export of a.wav").string());  // as an export leaves it
  ASSERT_EQ(Open(MakeWav("d.wav", 0.2)), 1);
  EXPECT_EQ(app->locationSaved, 1) << "a new file has nothing to save";
  EXPECT_EQ(host.status[0], "") << "no path of another file stays in the status bar";
  messages.answers = {AnswerNo};
  EXPECT_TRUE(CloseMainWindow(*ctx));
  EXPECT_EQ(messages.Count(UnsavedLocationText), 2);
}

TEST_F(LocationCommands, ImportTextAndBinaryInfo) {
  ASSERT_EQ(Open(MakeWav("a.wav", 1.0)), 1);
  // A text file: fresh defaults plus its entries, not saved anywhere yet.
  host.dialogAnswers.push_back(WriteText("path.txt", "3 0:0:0:500 2.0\n1 -1:0:0:0 90\n"));
  ASSERT_EQ(ImportLocationCommand(*ctx), 1);
  const CurveSet& pts = Current().location.points;
  ASSERT_EQ(pts.count[ParamIndex(Distance)], 3);
  EXPECT_EQ(pts.times[ParamIndex(Distance)][1], 22050);
  EXPECT_EQ(pts.values[ParamIndex(Distance)][1], 5328);
  EXPECT_EQ(app->locationSaved, 0);
  EXPECT_EQ(app->historyState, 0);
  EXPECT_EQ(state.interfaceState, InterfaceFileOpen);

  // A binaural info file of another (shorter) file: its curves, joined to this length.
  const LocationInfo imported = Current().location;
  host.dialogAnswers.push_back((dir / "a.bbi").string());
  ASSERT_EQ(SaveLocationCommand(*ctx, true), 1);
  ASSERT_EQ(Open(MakeWav("b.wav", 2.0)), 1);
  host.dialogAnswers.push_back((dir / "a.bbi").string());
  ASSERT_EQ(ImportLocationCommand(*ctx), 1);
  const CurveSet& b = Current().location.points;
  EXPECT_EQ(b.count[ParamIndex(Distance)], 4);
  EXPECT_EQ(b.times[ParamIndex(Distance)][1], 22050);
  EXPECT_EQ(b.times[ParamIndex(Distance)][3], app->views[app->currentSlot].totalFrames);

  EXPECT_EQ(app->locationSaved, 0);

  // A file that cannot be read keeps the curves, unsaved as they are after the prompt's No.
  messages.answers = {AnswerNo, AnswerNo};
  host.dialogAnswers.push_back((dir / "gone.txt").string());
  EXPECT_EQ(ImportLocationCommand(*ctx), 0);
  EXPECT_EQ(Current().location.points.count[ParamIndex(Distance)], 4);
  host.dialogAnswers.push_back(WriteText("junk.bbi", "not a binaural info file"));
  EXPECT_EQ(ImportLocationCommand(*ctx), 0);
  EXPECT_EQ(Current().location.points.count[ParamIndex(Distance)], 4);
  EXPECT_EQ(app->locationSaved, 0);
}

TEST_F(LocationCommands, TemplateFolderOfSeventyListsSixtyFour) {
  for (int i = 0; i < 70; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "t%02d.btp", i);
    WriteText("template/" + std::string(name), "%\n4 50 0\n");
  }
  WriteText("template/readme.txt", "not a template");
  fs::create_directories(dir / "template" / "folder.btp");
  InitShell(*ctx, dir.string());
  ASSERT_EQ(state.templates.size(), 64u);
  const std::vector<TemplateMenuItem> items = TemplateMenuItems(state.templates);
  ASSERT_EQ(items.size(), 64u);
  EXPECT_EQ(items.front().command, 502);  // by name from the top
  EXPECT_EQ(items.front().caption, "t00");
  EXPECT_EQ(items.back().command, 565);
  EXPECT_EQ(items.back().caption, "t63");

  // Item 502 + k applies template k: 0 % 3D rate at the middle of the file.
  ASSERT_EQ(Open(MakeWav("a.wav", 1.0)), 1);
  ASSERT_TRUE(DispatchCommand(*ctx, 502 + 5));
  const CurveSet& pts = Current().location.points;
  const int r = ParamIndex(Rate3D);
  ASSERT_EQ(pts.count[r], 3);
  EXPECT_EQ(pts.times[r][1], 45056 / 2);
  EXPECT_EQ(pts.values[r][1], 9750);
  EXPECT_EQ(app->locationSaved, 0);
  EXPECT_FALSE(DispatchCommand(*ctx, 566));  // not a template item
}

TEST_F(LocationCommands, SelectAllCoversTheVisibleSpan) {
  ASSERT_EQ(Open(MakeWav("a.wav", 1.0)), 1);
  ASSERT_TRUE(DispatchCommand(*ctx, KeyDownCommand(*ctx, 'A', true)));
  const ViewState& v = app->views[app->currentSlot];
  EXPECT_EQ(v.anchor, 1);
  EXPECT_EQ(v.cursor, 1);
  EXPECT_EQ(v.selectionEnd, 45055);
  EXPECT_EQ(v.selectionEndBytes, 45055 * 4);
  EXPECT_EQ(v.selecting, 1);
  EXPECT_EQ(state.interfaceState, InterfaceSelectionMade);
  EXPECT_TRUE(host.menu.Enabled(cmd::Cut) && host.menu.Enabled(cmd::TemplatePopup));
  app->views[app->currentSlot].visibleFrames = 22528;  // zoomed in
  SelectAllCommand(*ctx);
  EXPECT_EQ(v.selectionEnd, 22527);
}

TEST_F(LocationCommands, SingleAndMultiKeepTheirSlotAndTrack) {
  // Multi can be entered with nothing open.
  MultiCommand(*ctx);
  EXPECT_EQ(app->currentSlot, MultitrackSlot);
  EXPECT_EQ(app->currentTrack, 0);
  EXPECT_TRUE(host.menu.Enabled(cmd::Mixdown));
  SingleCommand(*ctx);
  EXPECT_EQ(app->currentSlot, 0);
  EXPECT_FALSE(host.menu.Enabled(cmd::Play));

  ASSERT_EQ(Open(MakeWav("a.wav", 0.2)), 1);
  ASSERT_EQ(Open(MakeWav("b.wav", 0.2)), 1);
  host.issued.clear();
  MultiCommand(*ctx);
  EXPECT_EQ(app->multiMode, 1);
  EXPECT_EQ(host.issued, std::vector<int>{cmd::Stop});
  EXPECT_EQ(host.modeSwitches.back(), Mode::Multi);
  EXPECT_FALSE(host.menu.Enabled(cmd::SaveLocation));
  EXPECT_FALSE(host.menu.Enabled(cmd::Close));
  EXPECT_TRUE(host.menu.Enabled(cmd::Mixdown));
  EXPECT_EQ(KeyDownCommand(*ctx, 'S', true), 0);
  app->currentTrack = 2;  // a track header clicked
  SingleCommand(*ctx);
  EXPECT_EQ(app->currentSlot, 1);
  EXPECT_EQ(app->currentTrack, SingleModeSettings);
  EXPECT_TRUE(host.menu.Enabled(cmd::SaveLocation));
  EXPECT_FALSE(host.menu.Enabled(cmd::Mixdown));
  MultiCommand(*ctx);
  EXPECT_EQ(app->currentTrack, 2);

  // The prompt in Multi mode saves the file Single mode shows, also after a mixdown made
  // slot 8 current.
  app->files[MixdownSlot].occupied = 1;
  app->files[MixdownSlot].name = "Mixdown";
  app->currentSlot = MixdownSlot;
  app->locationSaved = 0;
  messages.answers = {AnswerYes};
  host.dialogAnswers.push_back((dir / "b.bbi").string());
  EXPECT_TRUE(CloseMainWindow(*ctx));
  EXPECT_TRUE(fs::exists(dir / "b.bbi"));
  EXPECT_EQ(state.slotLocationPath[1], (dir / "b.bbi").string());
  EXPECT_TRUE(state.slotLocationPath[MixdownSlot].empty());
}

TEST_F(LocationCommands, EditModeButtonsAndPointJump) {
  ASSERT_EQ(Open(MakeWav("a.wav", 1.0)), 1);
  EditCurve(*app, Elevation, 10000, 4000);
  ASSERT_TRUE(DispatchCommand(*ctx, cmd::ModeElevation));
  EXPECT_EQ(app->editMode, Elevation);
  EXPECT_EQ(host.status[2], "高度編集モード");
  ASSERT_TRUE(DispatchCommand(*ctx, cmd::ModeRate3D));
  EXPECT_EQ(host.status[2], "立体度編集モード");
  ASSERT_TRUE(DispatchCommand(*ctx, cmd::ModeElevation));
  // Up arrow (delta < 0): to the first point after the cursor.
  PointJumpCommand(*ctx, -1);
  EXPECT_EQ(app->views[app->currentSlot].cursor, 10000);
  PointJumpCommand(*ctx, -1);
  EXPECT_EQ(app->views[app->currentSlot].cursor, 45056);
  PointJumpCommand(*ctx, 1);
  EXPECT_EQ(app->views[app->currentSlot].cursor, 10000);
  EXPECT_EQ(app->views[app->currentSlot].cursorBytes, 40000);
}

TEST(MinDistanceText, Format) {
  EXPECT_EQ(FormatMinDistance(1.0), "1.0");
  EXPECT_EQ(FormatMinDistance(12.345), "12.3");
  EXPECT_EQ(FormatMinDistance(0.05), "0.1");
}

}  // namespace
}  // namespace vesk::shell::testing_support
