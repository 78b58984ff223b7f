// The REC command over a recorder that writes real files: the names of one run (1, 3, 5) from
// an injected clock, the question after the stop, closing during a recording, failures with
// their messages, and the recording clock.
#include "shell/recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/unit/shell/shell_fixture.h"

namespace vesk::shell {
namespace {

using testing_support::ShellTest;
namespace fs = std::filesystem;

// Writes a fixed number of frames into a real recording file of the folder.
class FileRecorder : public Recorder {
 public:
  int Start(const std::string& folder, std::string& error) override {
    ++starts;
    if (deviceError) {
      error = *deviceError;
      return -1;
    }
    file = std::make_unique<audio::RecordingFile>();
    if (file->Create(folder) != audio::RecordOk) return -2;
    std::vector<uint8_t> frames(framesPerRecording * 4, 0x11);
    file->Append(frames);
    return 1;
  }
  RecorderResult Stop(int tailMs) override {
    tail = tailMs;
    RecorderResult r;
    r.status = status;
    r.dataBytes = file->DataBytes();
    r.tempPath = file->TempPath();
    file->Finish();
    file.reset();
    return r;
  }
  int Status() override { return status; }

  std::optional<std::string> deviceError;
  std::unique_ptr<audio::RecordingFile> file;
  size_t framesPerRecording = 4096;  // whole blocks, so the opened length is exact
  int status = audio::RecordOk;
  int starts = 0;
  int tail = -1;
};

class FakeRecordingHost : public Ports {
 public:
  std::string Folder() override { return folder; }
  audio::RecordingTime Now() override { return now; }
  void StartTimer() override { timer = true; }
  void KillTimer() override { timer = false; }
  void ShowRecButton(bool pressed) override { recPressed = pressed; }
  void ShowStop(int state) override { stopShown = state; }

  std::string folder;
  audio::RecordingTime now{2011, 10, 12, 9, 5};
  bool timer = false;
  bool recPressed = false;
  int stopShown = -1;
};

// The window around the shell: stop runs the playback's stop (which issues REC while
// recording), REC runs the recording control, open audio opens the given path.
struct RecordingTest;
class WindowHost : public testing_support::FakeHost {
 public:
  explicit WindowHost(RecordingTest& t) : t_(t) {}
  bool Recording() override;
  void IssueCommand(int command) override;
  bool AskFolder(std::string& start) override {
    folderStarts.push_back(start);
    if (folderAnswers.empty()) return false;
    const std::optional<std::string> answer = folderAnswers.front();
    folderAnswers.pop_front();
    if (answer) start = *answer;
    return answer.has_value();
  }
  bool StartProgram(const std::vector<std::string>& argv) override {
    programs.push_back(argv);
    return programStarts;
  }

  std::deque<std::optional<std::string>> folderAnswers;  // nullopt cancels
  std::vector<std::string> folderStarts;
  std::vector<std::vector<std::string>> programs;
  bool programStarts = true;

 private:
  RecordingTest& t_;
};

struct QuietPlayback : Ports {
  void EnterPlayingState() override {}
  void EnterStoppedState() override {}
  void Invalidate(bool) override {}
  void SetWaveScroll(int, int) override {}
  bool Recording() override { return recording && *recording; }
  void IssueCommand(int command) override { if (issue) issue(command); }
  const int* recording = nullptr;
  std::function<void(int)> issue;
};

struct SilentDevice : PlaybackOutput {
  void Write(int, const int16_t*) override { ++writes; }
  void Reset() override {}
  void Pause() override {}
  void Restart() override {}
  int writes = 0;
};

struct RecordingTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    // The window host in place of the fixture's plain one.
    ctx = std::make_unique<ShellContext>(ShellContext{*app, state, window});
    folder = dir / "rec";
    fs::create_directories(folder);
    recHost.folder = folder.string();
    rctx = std::make_unique<RecordingContext>(RecordingContext{*ctx, *pb, recorder, recHost});
    pctx = std::make_unique<PlaybackContext>(PlaybackContext{*app, set, playbackHost, device, settings});
    playbackHost.recording = &rec.flag;
    playbackHost.issue = [this](int c) { window.IssueCommand(c); };
  }
  void Rec() { window.IssueCommand(CmdRec); }
  ShellContext& Shell() { return *ctx; }
  int OpenFile(const std::string& path) {
    window.dialogAnswers.push_back(path);
    return OpenAudioCommand(*ctx);
  }
  std::vector<std::string> FilesInFolder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  int Issued(int command) const {
    return static_cast<int>(std::count(window.issued.begin(), window.issued.end(), command));
  }
  // Recording is idle and looks it.
  void ExpectIdle() {
    EXPECT_EQ(rec.flag, 0);
    EXPECT_FALSE(recHost.recPressed);
    EXPECT_FALSE(recHost.timer);
    EXPECT_EQ(pb->timeDisplayMode, 0);
    EXPECT_EQ(pb->transport[Stop], 0);
  }

  WindowHost window{*this};
  fs::path folder;
  std::unique_ptr<Playback> pb = std::make_unique<Playback>();
  FileRecorder recorder;
  FakeRecordingHost recHost;
  Recording rec;
  std::unique_ptr<RecordingContext> rctx;
  engine::HrtfSet set;
  QuietPlayback playbackHost;
  SilentDevice device;
  RenderSettings settings{.separationIndex = 0};
  std::unique_ptr<PlaybackContext> pctx;  // made once the model exists
};

bool WindowHost::Recording() { return t_.rec.flag == 1; }

void WindowHost::IssueCommand(int command) {
  FakeHost::IssueCommand(command);
  if (command == cmd::Stop) StopCommand(*t_.pb, *t_.pctx);
  if (command == CmdRec) ToggleRecording(t_.rec, *t_.rctx);
  if (command == cmd::OpenAudio) OpenAudioCommand(t_.Shell());
}

TEST_F(RecordingTest, ARunNumbersItsRecordingsOneThreeFive) {
  struct Step {
    audio::RecordingTime stoppedAt;
    const char* name;
  };
  // Three stops within one minute, then one on a day whose digits run into the month.
  const Step steps[] = {
      {{2011, 10, 12, 9, 5}, "Rec20111012_95_1.wav"},
      {{2011, 10, 12, 9, 5}, "Rec20111012_95_3.wav"},
      {{2011, 10, 12, 9, 5}, "Rec20111012_95_5.wav"},
      {{2011, 1, 11, 23, 0}, "Rec2011111_230_7.wav"},
  };
  messages.answers.assign(3, AnswerNo);  // from the second on a file is open
  for (const Step& s : steps) {
    recHost.now = s.stoppedAt;
    Rec();
    ASSERT_EQ(rec.flag, 1);
    Rec();
    ASSERT_EQ(rec.flag, 0);
    EXPECT_EQ(rec.lastPath, (folder / s.name).string());
  }
  EXPECT_EQ(FilesInFolder(),
            (std::vector<std::string>{"Rec20111012_95_1.wav", "Rec20111012_95_3.wav",
                                      "Rec20111012_95_5.wav", "Rec2011111_230_7.wav"}));
  EXPECT_EQ(recorder.tail, RecordingTailMs);
}

TEST_F(RecordingTest, AnEarlierRunsFileOfTheSameNameIsKept) {
  // 1 November of an earlier run, then 11 January of this one: the same digits.
  const fs::path earlier = folder / "Rec2011111_95_1.wav";
  std::ofstream(earlier) << "earlier";
  recHost.now = {2011, 1, 11, 9, 5};
  Rec();
  Rec();
  EXPECT_EQ(rec.lastPath, (folder / "Rec2011111_95_1-2.wav").string());
  std::ifstream in(earlier);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "earlier");
}

TEST_F(RecordingTest, WithNoFileOpenTheRecordingOpensWithoutAsking) {
  Rec();
  EXPECT_EQ(rec.flag, 1);
  EXPECT_TRUE(recHost.recPressed);
  EXPECT_TRUE(recHost.timer);
  EXPECT_EQ(pb->transport[Stop], 1);
  EXPECT_EQ(recHost.stopShown, 1);
  EXPECT_EQ(pb->timeDisplayMode, 1);
  Rec();
  ExpectIdle();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(Issued(cmd::OpenAudio), 1);
  EXPECT_TRUE(window.dialogsShown.empty());
  ASSERT_EQ(app->openCount, 1);
  EXPECT_EQ(Current().path, rec.lastPath);
  EXPECT_EQ(Current().frames, 4096);
}

TEST_F(RecordingTest, WithAFileOpenTheQuestionDecides) {
  ASSERT_EQ(OpenFile(MakeWav("open.wav", 0.5)), 1);
  struct Case {
    int answer;
    int openCountAfter;
  };
  for (const Case c : {Case{AnswerNo, 1}, Case{AnswerYes, 2}}) {
    messages.shown.clear();
    messages.answers.push_back(c.answer);
    Rec();
    Rec();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, OpenRecordingText);
    EXPECT_EQ(messages.shown[0].caption, "確認");
    EXPECT_EQ(messages.shown[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(app->openCount, c.openCountAfter);
    EXPECT_FALSE(state.pathGiven);
    // Kept on disk either way.
    EXPECT_TRUE(fs::exists(rec.lastPath)) << rec.lastPath;
  }
  EXPECT_EQ(Current().path, rec.lastPath);
}

TEST_F(RecordingTest, ClosingTheWindowDuringARecordingSavesItAndAsksNothing) {
  ASSERT_EQ(OpenFile(MakeWav("open.wav", 0.5)), 1);
  Rec();
  app->locationSaved = 1;
  ASSERT_TRUE(CloseMainWindow(*ctx));
  EXPECT_TRUE(window.destroyed);
  ExpectIdle();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"Rec20111012_95_1.wav"});
  EXPECT_EQ(app->openCount, 1);
}

TEST_F(RecordingTest, FailuresToStartTellTheUserAndLeaveEverythingAsItWas) {
  ASSERT_EQ(OpenFile(MakeWav("open.wav", 0.5)), 1);
  struct Case {
    const char* what;
    std::optional<std::string> deviceError;
    std::string folder;
    std::string text;      // the message, or a part of it
    std::string caption;
  };
  const std::string missing = (dir / "no such folder").string();
  const Case cases[] = {
      {"no input device", std::string("Invalid device"), folder.string(), "Invalid device", ""},
      {"folder that takes no file", std::nullopt, missing, missing, RecordingErrorCaption},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.shown.clear();
    recorder.deviceError = c.deviceError;
    recHost.folder = c.folder;
    Rec();
    ExpectIdle();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find(c.text), std::string::npos) << messages.shown[0].text;
    EXPECT_EQ(messages.shown[0].caption, c.caption);
    EXPECT_EQ(app->openCount, 1);
    EXPECT_EQ(rec.counter, 0) << "a failed start takes no number";
  }
  EXPECT_TRUE(FilesInFolder().empty());
  // The next start that works is the run's first.
  recorder.deviceError.reset();
  recHost.folder = folder.string();
  messages.answers.push_back(AnswerNo);
  Rec();
  Rec();
  EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"Rec20111012_95_1.wav"});
}

TEST_F(RecordingTest, AWriterThatStoppedByItselfIsSavedAtTheNextTickWithAMessage) {
  struct Case {
    int status;
    std::string text;
  };
  for (const Case& c : {Case{audio::RecordFull, "上限"}, Case{audio::RecordIoFailed, "失敗"}}) {
    messages.shown.clear();
    messages.answers.push_back(AnswerNo);
    recorder.status = audio::RecordOk;
    Rec();
    RecordingTick(rec, *rctx);
    EXPECT_EQ(rec.flag, 1);
    recorder.status = c.status;
    RecordingTick(rec, *rctx);
    ExpectIdle();
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_NE(messages.shown[0].text.find(c.text), std::string::npos) << messages.shown[0].text;
    EXPECT_NE(messages.shown[0].text.find(rec.lastPath), std::string::npos);
    EXPECT_TRUE(fs::exists(rec.lastPath));
  }
}

TEST_F(RecordingTest, TheClockCountsTheRecordingAndLeavesTheCursorsAlone) {
  ASSERT_EQ(OpenFile(MakeWav("open.wav", 0.5)), 1);  // 22,050 frames
  ViewState& view = app->views[app->currentSlot];
  // A cursor away from 0 (after an export it is at the end): the clock starts from 0 anyway,
  // and the next Play starts where the cursor was.
  view.cursor = 10000;
  view.cursorBytes = 40000;
  Rec();
  EXPECT_EQ(pb->timeDisplayMode, 1);
  EXPECT_EQ(rec.clockFrames, 0);
  for (int i = 0; i < 3; ++i) RecordingTick(rec, *rctx);
  EXPECT_EQ(rec.clockFrames, 3 * RecordingTickFrames);
  EXPECT_EQ(view.cursor, 10000);
  EXPECT_EQ(view.cursorBytes, 40000);

  // Play during the recording: the display switches to recording while playing.
  pb->transport[Play] = 1;
  pb->transport[Rep] = 1;
  PlayCommand(*pb, *pctx, false);
  EXPECT_EQ(pb->timeDisplayMode, 2);
  EXPECT_EQ(pb->playStartBytes[app->currentSlot], 40000);
  RecordingTick(rec, *rctx);
  EXPECT_EQ(rec.clockFrames, 4 * RecordingTickFrames);
  EXPECT_EQ(view.cursorBytes, 40000) << "nothing rendered yet: the tick moved nothing";

  // Stop ends both and goes back to where Play started.
  messages.answers.push_back(AnswerNo);
  window.IssueCommand(cmd::Stop);
  ExpectIdle();
  EXPECT_EQ(pb->stopped, 1);
  EXPECT_EQ(view.cursorBytes, 40000);

  // The next recording's clock starts from 0 again.
  Rec();
  EXPECT_EQ(rec.clockFrames, 0);
  messages.answers.push_back(AnswerNo);
  Rec();
}

// "Recording folder...": the chooser starts from the folder in use; a folder chosen becomes the
// recordings' folder and is remembered, while cancel keeps both. While recording the chooser
// does not open (the item is greyed; a stray command changes nothing either).
TEST_F(RecordingTest, ChosenRecordingFolderIsUsedAndRemembered) {
  const fs::path other = dir / "other";
  fs::create_directories(other);
  std::string recordingFolder = folder.string();

  window.folderAnswers = {std::nullopt};
  SelectRecordingFolder(Shell(), recordingFolder);
  EXPECT_EQ(recordingFolder, folder.string());
  EXPECT_EQ(RememberedFolder(state, FileKind::Recording), "");

  window.folderAnswers = {other.string()};
  SelectRecordingFolder(Shell(), recordingFolder);
  EXPECT_EQ(window.folderStarts, (std::vector<std::string>{folder.string(), folder.string()}));
  EXPECT_EQ(recordingFolder, other.string());
  EXPECT_EQ(RememberedFolder(state, FileKind::Recording), other.string());

  rec.flag = 1;
  window.folderAnswers = {folder.string()};
  SelectRecordingFolder(Shell(), recordingFolder);
  rec.flag = 0;
  EXPECT_EQ(window.folderStarts.size(), 2u) << "no chooser while recording";
  EXPECT_EQ(recordingFolder, other.string());
}

// "Record control" starts PulseAudio's volume control on its input tab; when it cannot be
// started the user is told what to install, and nothing else happens.
TEST_F(RecordingTest, RecordControlStartsTheVolumeControlOrSaysWhatIsMissing) {
  const std::vector<std::string> control = {"pavucontrol", "--tab=4"};
  OpenRecordControl(Shell());
  EXPECT_EQ(window.programs, (std::vector<std::vector<std::string>>{control}));
  EXPECT_TRUE(messages.shown.empty());

  window.programStarts = false;
  OpenRecordControl(Shell());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, std::string(RecordControlMissingText.c_str()));
  EXPECT_EQ(messages.shown[0].caption, std::string(RecordControlCaption.c_str()));
  EXPECT_NE(messages.shown[0].text.find("pavucontrol"), std::string::npos);
}

}  // namespace
}  // namespace vesk::shell
