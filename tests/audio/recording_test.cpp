// Recording in the real editor under Xvfb, with a private PulseAudio null sink whose monitor is
// the default input: paplay plays a known signal into the sink while REC, Play and Stop are
// clicked on the transport bar. The recorded file must hold the played signal sample for
// sample. Also: the question after the stop, closing the window while recording, a missing
// input device and a folder that takes no file, and a recording process killed with SIGKILL.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/child_windows.h"
#include "app/editor_components.h"
#include "app/main_window.h"
#include "app/platform/input_recorder.h"
#include "app/platform/resources.h"
#include "app/startup.h"
#include "app/window_commands.h"
#include "audio/wav_reader.h"
#include "engine/hrtf_set.h"
#include "location/message.h"
#include "shell/layout.h"
#include "shell/recording.h"
#include "tests/support/pulse_capture.h"
#include "tests/support/event_pump.h"

// Drives a real editor window with simulated mouse and key events, then checks the recorded files,
// the button states, the time display and the messages shown. The fixture replaces what a user or
// the day would supply: message answers, chosen paths, the recording folder and the time. Tests
// queue their answers before the click that needs them and wait by pumping events, since the
// window lives on this same thread. The kill test starts this program a second time with an
// environment variable that turns it into a bare recorder before main runs.
extern char** environ;

namespace vesk {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using shell::Child;

// Started as the recording child of the kill test, this process only records, until killed.
const bool RecordingChild = [] {
  // This initializer runs before main, so the child never reaches the test framework or opens a
  // window. Without the variable it returns at once and the tests run as usual.
  const char* folder = std::getenv("VESK_RECORDING_CHILD");
  if (folder == nullptr) return false;
  platform::InputRecorder recorder;
  std::string error;
  if (recorder.Start(folder, error) != 1) {
    std::fprintf(stderr, "recording child: %s\n", error.c_str());
    // _exit ends the process without running exit handlers or static destructors, which belong to
    // a test program that never started here.
    _exit(3);
  }
  // pause returns after a handled signal, hence the loop. This thread does nothing more, so the
  // recorder has to fill the file without its help.
  for (;;) pause();
}();

void PumpFor(int ms) { vesk::testing::PumpEvents(std::chrono::milliseconds(ms)); }

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  return vesk::testing::PumpEventsUntil(done, std::chrono::milliseconds(timeoutMs));
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// bytes is what the reader returned, and the tests take a value above 0 as success. samples holds
// left and right interleaved, two entries a frame.
struct WavContent {
  int32_t bytes = 0;
  WaveFormat format{};
  std::vector<int16_t> samples;
};

// The file as the editor's own reader sees it.
WavContent ReadWav(const fs::path& path) {
  WavContent w;
  audio::LoadBuffer buffer;
  w.format = audio::InitialLoadFormat();
  w.bytes = audio::ReadWavFile(path.string(), w.format, buffer, 0);
  // Two bytes make one sample, and an odd last byte is left out: 5 bytes give 2 samples.
  w.samples.resize(buffer.data.size() / 2);
  // An empty vector may hand out a null pointer, which memcpy must not be given even for a size of
  // zero.
  if (!w.samples.empty()) std::memcpy(w.samples.data(), buffer.data.data(), w.samples.size() * 2);
  return w;
}

// The first frame of recorded at which the whole of played appears, or -1.
long FindSignal(const std::vector<int16_t>& recorded, const std::vector<int16_t>& played) {
  // Both vectors must hold whole stereo frames, because the search compares left and right of the
  // first frame and moves on by frames.
  const size_t n = played.size();
  if (n == 0 || recorded.size() < n) return -1;
  // Steps by two samples so that a match cannot start on a right channel. A match at sample 10 is
  // returned as frame 5.
  for (size_t at = 0; at + n <= recorded.size(); at += 2) {
    // Comparing the first frame alone rules out nearly all places before the full comparison is
    // paid for.
    if (recorded[at] != played[0] || recorded[at + 1] != played[1]) continue;
    if (std::equal(played.begin(), played.end(), recorded.begin() + static_cast<long>(at)))
      return static_cast<long>(at / 2);
  }
  return -1;
}

// Looks the program up in PATH and returns its pid, or -1 if it could not be started. The caller
// has to reap the process with waitpid or Wait.
pid_t Spawn(const std::vector<std::string>& args, char** env = environ) {
  std::vector<char*> argv;
  // The pointers lead into args, which outlives the call. The cast is needed because posix_spawnp
  // takes char* for its arguments.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), env) != 0) return -1;
  return pid;
}

// Blocks without pumping events, so it is for processes that are about to end. The raw status is
// returned for macros such as WIFSIGNALED.
int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// Gives each test its own window, sink and temporary folder. The lambdas installed in SetUp
// capture this and read the queues and folder_ when they are called, so a test may change those at
// any time.
class RecordingInTheEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip leaves SetUp here, but TearDown still runs, with no window and no saved message
    // function.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under scripts/test-env.sh)";
    if (!test_support::PulseAudioRunning()) GTEST_SKIP() << "no PulseAudio server";
    // The process id and test name keep runs side by side apart. A folder left by an earlier
    // process with the same id is removed first.
    dir_ = fs::temp_directory_path() /
           ("vesk-rec-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "rec");
    sink_ = std::make_unique<test_support::PrivateSink>("vrec", true);

    if (editor_.hrtf->rowCount == 0)
      engine::ReadHrtfSet(fs::path(VESK_RUN_DIR) / "hrtf" / "head01.bir", *editor_.hrtf);
    InitAppState(app_);
    // Stands in for the message boxes, which would otherwise wait for a user. Messages with only
    // an OK button are answered at once and take nothing from answers_; a question takes the next
    // queued answer.
    previous_ = SetMessageFunction([this](const std::string& text, const std::string& caption,
                                          MessageButtons buttons, MessageIcon icon) {
      messages_.push_back({text, caption, icon});
      if (buttons == MessageButtons::Ok) return AnswerOk;
      if (answers_.empty()) {
        // A question nobody queued an answer for fails the test, yet still gets a No so that the
        // editor can carry on.
        ADD_FAILURE() << "unexpected question: " << text;
        return AnswerNo;
      }
      const int a = answers_.front();
      answers_.pop_front();
      return a;
    });
    window_ = new app::MainWindow(editor_, VESK_RUN_DIR);
    window_->Commands().SetPathChooser([this](shell::FileDialog, std::string& path) {
      // With no path queued, the dialog counts as cancelled.
      if (paths_.empty()) return false;
      path = paths_.front();
      paths_.pop_front();
      return true;
    });
    Recorder().SetFolderSource([this] { return folder_.string(); });
    // The fixed time makes file names predictable: 2011-10-12 at 9:05 gives Rec20111012_95_1.wav,
    // with hour and minute not padded.
    Recorder().SetClock([] { return audio::RecordingTime{2011, 10, 12, 9, 5}; });
    window_->Show();
    // The window system shows, resizes and activates windows asynchronously, so each request is
    // followed by a wait before the next.
    ASSERT_TRUE(PumpUntil([this] { return window_->IsShownOnScreen(); }, 3000));
    window_->SetSize(0, 0, 950, 800);
    PumpUntil([this] { return window_->GetSize() == wxSize(950, 800); }, 2000);
    window_->Raise();
    PumpUntil([this] { return window_->IsActive(); }, 1500);
    PumpFor(100);
  }

  void TearDown() override {
    // The weak reference is null if the test closed the window itself or SetUp skipped. Destroy
    // only schedules the deletion of a top-level window; the pumping after it lets that happen.
    if (window_) window_->Destroy();
    PumpFor(50);
    // Restored only after the window has gone, so that a message sent while it closes still
    // reaches this fixture's function.
    if (previous_) SetMessageFunction(previous_);
    sink_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  app::RecordingWindow& Recorder() { return window_->Components()->Recorder(); }
  shell::Playback& Playback() { return window_->Components()->Playback().State(); }
  // Checks the window first, because a test that closes it leaves the reference null.
  bool Recording() { return window_ && Recorder().Recording(); }

  // Clicks the middle of a child window. Events are pumped between move, press and release so that
  // the editor handles them one at a time, as with a real mouse.
  void Click(Child c) {
    wxWindow* w = window_->ChildWindow(c);
    const wxSize s = w->GetClientSize();
    sim_.MouseMove(w->ClientToScreen(wxPoint(s.x / 2, s.y / 2)));
    PumpFor(30);
    sim_.MouseDown();
    PumpFor(20);
    sim_.MouseUp();
    PumpFor(40);
  }
  void Key(int key, int modifiers) {
    sim_.Char(key, modifiers);
    PumpFor(80);
  }
  // Opens an audio file as the user does: Ctrl+I, the dialog answered with path.
  void OpenByKeys(const fs::path& path) {
    // Queued before the key press, because the path chooser asks for it while the key is being
    // handled.
    paths_.push_back(path.string());
    Key('I', wxMOD_CONTROL);
    // Works only for the first file of a test: with one already open the condition holds at once.
    // A failed ASSERT here leaves this helper, not the calling test.
    ASSERT_TRUE(PumpUntil([&] { return app_.openCount > 0; }, 3000));
  }
  // Noise (left and right differ), with lead-in silence: the sound server fades a new stream
  // in over its first few milliseconds.
  fs::path MakeNoise(const std::string& name, double seconds, double leadIn = 0) {
    // The lead-in adds to the length: 2 s of noise with 0.25 s of silence makes 88,200 + 11,025 =
    // 99,225 frames.
    const fs::path p = dir_ / name;
    const std::string cmd = "sox -n -r 44100 -c 2 -b 16 '" + p.string() + "' synth " +
                            std::to_string(seconds) + " whitenoise vol 0.4 pad " +
                            std::to_string(leadIn) + " 0 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return p;
  }
  pid_t Play(const fs::path& file) {
    // A sink's monitor is named after the sink with ".monitor" added, so cutting that ending off
    // gives the name paplay needs.
    const std::string monitor = sink_->Monitor();
    const std::string sink = monitor.substr(0, monitor.size() - std::strlen(".monitor"));
    return Spawn({"paplay", "-d", sink, file.string()});
  }
  std::vector<std::string> FolderFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename());
    // Directory iteration has no defined order, so the names are sorted to be comparable with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }
  // The colour of the time display's background as last painted.
  wxColour TimeDisplayColour() {
    // Reads one pixel, 100 to the right and 4 down from the display's corner, a spot the tests
    // expect to show plain background.
    const wxImage frame = window_->FrameSnapshot().ConvertToImage();
    const wxPoint p = window_->ChildWindow(Child::TimeDisplay)->GetPosition();
    return wxColour(frame.GetRed(p.x + 100, p.y + 4), frame.GetGreen(p.x + 100, p.y + 4),
                    frame.GetBlue(p.x + 100, p.y + 4));
  }
  // REC is 1 when it can be pressed and 2 while a recording runs. Stop is 1 when offered and 0
  // when not.
  int RecState() { return window_->Transport(Child::Rec)->State(); }
  // REC released, the flag idle, the clock stopped, Stop as playback leaves it.
  void ExpectIdle() {
    EXPECT_FALSE(Recorder().Recording());
    EXPECT_EQ(RecState(), 1);
    EXPECT_EQ(Playback().timeDisplayMode, 0);
  }

  struct Shown {
    std::string text, caption;
    MessageIcon icon;
  };

  shell::Editor editor_;
  // Refers into editor_, so it must stay declared after it.
  AppState& app_ = editor_.app;
  wxWeakRef<app::MainWindow> window_;
  fs::path dir_;
  fs::path folder_ = fs::path();
  std::unique_ptr<test_support::PrivateSink> sink_;
  MessageFunction previous_;
  std::vector<Shown> messages_;
  // One answer for each expected question, used from the front.
  std::deque<int> answers_;
  std::deque<std::string> paths_;
  wxUIActionSimulator sim_;
};

TEST_F(RecordingInTheEditor, TheFileHoldsThePlayedSignalAndOpensWithoutAQuestion) {
  folder_ = dir_ / "rec";
  constexpr int LeadInFrames = 11025;
  const fs::path signal = MakeNoise("signal.wav", 2.0, LeadInFrames / 44100.0);
  const WavContent played = ReadWav(signal);
  ASSERT_EQ(played.samples.size(), 2u * (LeadInFrames + 88200));
  // Only the noise is searched for. The silent lead-in takes the fade of the new stream, so its
  // place in the recording proves nothing.
  const std::vector<int16_t> noise(played.samples.begin() + 2 * LeadInFrames,
                                   played.samples.end());

  Click(Child::Rec);
  ASSERT_TRUE(PumpUntil([&] { return Recording(); }, 2000));
  const auto started = Clock::now();
  EXPECT_EQ(RecState(), 2);
  EXPECT_EQ(window_->Transport(Child::Stop)->State(), 1);
  PumpFor(300);
  const pid_t player = Play(signal);
  ASSERT_GT(player, 0);
  // Polling with WNOHANG keeps the editor's events flowing while paplay runs, and also reaps it.
  PumpUntil([&] { return waitpid(player, nullptr, WNOHANG) == player; }, 6000);
  PumpFor(400);
  const auto stopClick = Clock::now();
  Click(Child::Rec);
  // The recording outlasts the click by its 500 ms tail, so its end has to be waited for.
  ASSERT_TRUE(PumpUntil([&] { return !Recording(); }, 3000));
  const auto ended = Clock::now();
  ExpectIdle();

  // No file was open: the recording is opened at once.
  EXPECT_TRUE(messages_.empty()) << messages_.front().text;
  // First recording of the run, hence the 1 at the end.
  const fs::path file = folder_ / "Rec20111012_95_1.wav";
  ASSERT_EQ(FolderFiles(), std::vector<std::string>{file.filename()});
  ASSERT_EQ(app_.openCount, 1);
  EXPECT_EQ(app_.files[app_.currentSlot].path, file.string());

  const WavContent recorded = ReadWav(file);
  ASSERT_GT(recorded.bytes, 0);
  EXPECT_EQ(recorded.format.channels, 2);
  EXPECT_EQ(recorded.format.samplesPerSec, 44100u);
  EXPECT_EQ(recorded.format.bitsPerSample, 16);
  EXPECT_GE(FindSignal(recorded.samples, noise), 0)
      << "the played noise is not in the recording sample for sample";

  // From the press to the stop, plus the 500 ms recorded after it; one buffer either way.
  const double seconds = recorded.bytes / 176400.0;
  // One second is 44,100 frames of 2 channels with 2 bytes each, 176,400 bytes.
  const double buffer = platform::InputRecorder::BufferBytes / 176400.0;
  // If the click came 3.0 s after the start, the file must hold at least 3.4 s less one buffer;
  // the 0.1 s is slack for timing.
  EXPECT_GE(seconds, Seconds(stopClick - started) + 0.5 - buffer - 0.1) << seconds;
  EXPECT_LE(seconds, Seconds(ended - started) + buffer) << seconds;
}

TEST_F(RecordingInTheEditor, TheClockCountsThenPlayAndStopTakeOverAndTheQuestionDecides) {
  folder_ = dir_ / "rec";
  const fs::path open = MakeNoise("open.wav", 3.0);
  OpenByKeys(open);
  // Bound to the slot of the file opened first. The Yes case switches to another slot, so it has
  // to come last.
  const ViewState& view = app_.views[app_.currentSlot];
  struct Case {
    int answer;
    int openCountAfter;
    const char* name;
  };
  // The order matters, since the open count carries over: No leaves it at 1, Yes raises it to 2.
  // The second recording's name ends in 3, not 2.
  for (const Case c : {Case{AnswerNo, 1, "Rec20111012_95_1.wav"},
                       Case{AnswerYes, 2, "Rec20111012_95_3.wav"}}) {
    SCOPED_TRACE(c.name);
    const int startCursor = view.cursor;
    Click(Child::Rec);
    ASSERT_TRUE(PumpUntil([&] { return Recording(); }, 2000));
    EXPECT_EQ(Playback().timeDisplayMode, 1);
    // At 44,100 frames a second a tick of 4,410 lasts 100 ms, so 700 ms makes about seven. Asking
    // for only four leaves room for a slow start.
    PumpFor(700);
    // The recording clock: the recording's own length, 4,410 frames a tick, painted in the
    // recording colour; the cursor stays where it was.
    EXPECT_GE(Recorder().State().clockFrames, 4 * shell::RecordingTickFrames);
    // The clock moves in whole ticks only.
    EXPECT_EQ(Recorder().State().clockFrames % shell::RecordingTickFrames, 0);
    EXPECT_EQ(view.cursor, startCursor);
    EXPECT_EQ(TimeDisplayColour(), wxColour(128, 0, 0));

    Click(Child::Bgn);
    Click(Child::Play);
    ASSERT_TRUE(PumpUntil([&] { return Playback().transport[shell::Play] == 2; }, 2000));
    // Mode 1 shows the recording alone, 2 playback during a recording, and 0 neither.
    EXPECT_EQ(Playback().timeDisplayMode, 2);
    PumpFor(300);
    EXPECT_EQ(TimeDisplayColour(), wxColour(128, 0, 0));

    // Stop ends playback and the recording together, then asks.
    answers_.push_back(c.answer);
    // Cleared so that the count below covers only what this Stop brings up.
    messages_.clear();
    Click(Child::Stop);
    // In the No case the count is already right, so the end of the recording is what is waited
    // for; in the Yes case both have to happen.
    ASSERT_TRUE(PumpUntil([&] { return !Recording() && app_.openCount == c.openCountAfter; },
                          3000));
    ExpectIdle();
    EXPECT_NE(Playback().transport[shell::Play], 2);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, shell::OpenRecordingText);
    EXPECT_EQ(messages_[0].caption, "確認");
    EXPECT_TRUE(fs::exists(folder_ / c.name));
    // Gives the display time to repaint before its colour is read.
    PumpFor(100);
    EXPECT_EQ(TimeDisplayColour(), wxColour(53, 51, 85));
  }
  EXPECT_EQ(app_.files[app_.currentSlot].path, (folder_ / "Rec20111012_95_3.wav").string());
}

// Playback that ends by itself while a recording runs leaves Stop offered (it ends the
// recording) and the recording folder greyed (the file goes where the recording started); the
// clock shows the recording again.
TEST_F(RecordingInTheEditor, PlaybackEndingDuringARecordingLeavesStopToEndIt) {
  folder_ = dir_ / "rec";
  // One second long, so that playback reaches its end within the wait below.
  OpenByKeys(MakeNoise("open.wav", 1.0));
  auto MenuEnabled = [this](int command) {
    return window_->GetMenuBar()->IsEnabled(platform::WxIdOf(command));
  };
  EXPECT_TRUE(MenuEnabled(shell::cmd::RecordingFolder));
  Click(Child::Rec);
  ASSERT_TRUE(PumpUntil([&] { return Recording(); }, 2000));
  EXPECT_FALSE(MenuEnabled(shell::cmd::RecordingFolder)) << "greyed while recording";
  Click(Child::Play);
  ASSERT_TRUE(PumpUntil([&] { return Playback().transport[shell::Play] == 2; }, 2000));
  // Waiting for 2 first is essential: Play is also 1 before it starts, and this wait would then
  // pass without any playback.
  ASSERT_TRUE(PumpUntil([&] { return Playback().transport[shell::Play] == 1; }, 5000))
      << "playback ended by itself";
  EXPECT_EQ(window_->Transport(Child::Stop)->State(), 1) << "Stop still ends the recording";
  EXPECT_EQ(Playback().timeDisplayMode, 1);
  EXPECT_FALSE(MenuEnabled(shell::cmd::RecordingFolder));
  answers_.push_back(AnswerNo);
  Click(Child::Stop);
  ASSERT_TRUE(PumpUntil([&] { return !Recording(); }, 3000));
  // With playback and recording both over, Stop has nothing left to end.
  EXPECT_EQ(window_->Transport(Child::Stop)->State(), 0);
  EXPECT_TRUE(MenuEnabled(shell::cmd::RecordingFolder));
  EXPECT_EQ(FolderFiles(), std::vector<std::string>{"Rec20111012_95_1.wav"});
}

TEST_F(RecordingInTheEditor, ClosingTheWindowWhileRecordingSavesTheFileAndAsksNothing) {
  folder_ = dir_ / "rec";
  // With a file open, an ordinary stop would ask whether to open the recording; closing the window
  // must not.
  OpenByKeys(MakeNoise("open.wav", 1.0));
  Click(Child::Rec);
  ASSERT_TRUE(PumpUntil([&] { return Recording(); }, 2000));
  PumpFor(800);
  messages_.clear();
  Key('Q', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return !window_; }, 4000)) << "the window stayed open";
  // The text after << is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(messages_.empty()) << messages_.front().text;
  ASSERT_EQ(FolderFiles(), std::vector<std::string>{"Rec20111012_95_1.wav"});
  const WavContent recorded = ReadWav(folder_ / "Rec20111012_95_1.wav");
  // 0.8 s plus the 0.5 s tail would be 229,320 bytes; asking for one second leaves 0.3 s of slack.
  EXPECT_GE(recorded.bytes, 176400);  // 0.8 s and the tail
}

TEST_F(RecordingInTheEditor, StopStillEndsARecordingAfterTheLastFileIsClosed) {
  folder_ = dir_ / "rec";
  OpenByKeys(MakeNoise("open.wav", 1.0));
  Click(Child::Rec);
  ASSERT_TRUE(PumpUntil([&] { return Recording(); }, 2000));
  Key('W', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return app_.openCount == 0; }, 2000));
  EXPECT_TRUE(Recording());
  EXPECT_EQ(window_->Transport(Child::Stop)->State(), 1);
  Click(Child::Stop);
  // No answer is queued, so a question here would fail the test: with no file open the recording
  // must open directly.
  ASSERT_TRUE(PumpUntil([&] { return !Recording() && app_.openCount == 1; }, 3000));
  ExpectIdle();
  EXPECT_EQ(app_.files[app_.currentSlot].path, (folder_ / "Rec20111012_95_1.wav").string());
}

TEST_F(RecordingInTheEditor, FailuresToStartSayWhyAndLeaveTheEditorAsItWas) {
  OpenByKeys(MakeNoise("open.wav", 1.0));
  struct Case {
    const char* what;
    fs::path folder;
    const char* pulseServer;  // nullptr: the test's server
    std::string says;
    std::string caption;
  };
  // The first case fails at the input device, the second at creating the file, since /proc accepts
  // no new files.
  const Case cases[] = {
      {"no sound server for the input", dir_ / "rec", "unix:/nonexistent/pulse",
       "録音デバイスを開けません。", ""},
      {"a folder that takes no file", "/proc", nullptr, "/proc", shell::RecordingErrorCaption},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder_ = c.folder;
    // Copied into a string, because setenv may invalidate the pointer getenv returned.
    const std::optional<std::string> server =
        std::getenv("PULSE_SERVER") ? std::optional<std::string>(std::getenv("PULSE_SERVER"))
                                    : std::nullopt;
    if (c.pulseServer) setenv("PULSE_SERVER", c.pulseServer, 1);
    messages_.clear();
    Click(Child::Rec);
    PumpFor(300);
    // Restored before the checks, so that a failing ASSERT cannot leave the wrong server set for
    // later tests.
    if (server) setenv("PULSE_SERVER", server->c_str(), 1);
    else unsetenv("PULSE_SERVER");
    ExpectIdle();
    EXPECT_EQ(window_->Transport(Child::Stop)->State(), 0);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].text.find(c.says), std::string::npos) << messages_[0].text;
    EXPECT_EQ(messages_[0].caption, c.caption);
    EXPECT_EQ(messages_[0].icon, MessageIcon::Warning);
    EXPECT_EQ(app_.openCount, 1);
  }
  folder_ = dir_ / "rec";
  // Neither failed start may leave a file behind.
  EXPECT_TRUE(FolderFiles().empty());

  // Both failures took no number: the next recording is the run's first.
  Click(Child::Rec);
  ASSERT_TRUE(PumpUntil([&] { return Recording(); }, 2000));
  answers_.push_back(AnswerNo);
  Click(Child::Rec);
  ASSERT_TRUE(PumpUntil([&] { return !Recording(); }, 3000));
  EXPECT_EQ(FolderFiles(), std::vector<std::string>{"Rec20111012_95_1.wav"});
}

TEST_F(RecordingInTheEditor, AKilledRecorderLeavesAReadableFileWithAllButTheLastSecond) {
  folder_ = dir_ / "rec";
  const fs::path noise = MakeNoise("noise.wav", 6.0);
  const pid_t player = Play(noise);
  std::vector<std::string> env;
  // Copied after SetUp, so the child also inherits whatever the environment holds by then.
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back("VESK_RECORDING_CHILD=" + folder_.string());
  std::vector<char*> envp;
  // Pointers are taken only once env is complete; adding a string later could move the others and
  // leave them dangling.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char self[4096] = {};
  // readlink adds no terminator. The zeroed buffer, one byte larger than the length passed,
  // supplies it.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const pid_t child = Spawn({self}, envp.data());
  ASSERT_GT(child, 0);

  // About three seconds in, by what has reached the file.
  fs::path temp;
  const bool grown = PumpUntil(
      [&] {
        // The child is the only writer to this folder, so the entry found is its recording.
        for (const auto& e : fs::directory_iterator(folder_)) temp = e.path();
        std::error_code ec;
        // 44 header bytes and three seconds of 176,400 bytes make 529,244.
        return !temp.empty() && fs::file_size(temp, ec) > 44 + 3 * 176400;
      },
      8000);
  // SIGKILL cannot be caught, so the child gets no chance to finish its file. Both processes are
  // ended and reaped before the first check, so a failure leaves none running.
  kill(child, SIGKILL);
  const int status = Wait(child);
  kill(player, SIGTERM);
  Wait(player);
  ASSERT_TRUE(grown) << "the child did not record";
  // Shows that the child died from the signal and did not leave by itself through the exit code 3
  // of a failed start.
  ASSERT_TRUE(WIFSIGNALED(status));

  const uint64_t onDisk = fs::file_size(temp) - 44;
  const WavContent left = ReadWav(temp);
  ASSERT_GT(left.bytes, 0) << "the editor's reader refused the left file";
  EXPECT_EQ(left.format.channels, 2);
  EXPECT_EQ(left.format.samplesPerSec, 44100u);
  EXPECT_LE(static_cast<uint64_t>(left.bytes), onDisk);
  // At most one second may be missing: with 600,000 sample bytes on disk the reader must find at
  // least 423,600, and never more than are there.
  EXPECT_GE(static_cast<uint64_t>(left.bytes) + 176400, onDisk);
}

}  // namespace
}  // namespace vesk
