// The real main window in-process, used the way a user uses it: shown under the test display's
// window manager, raised and active, clicked and typed at through the X server
// (wxUIActionSimulator) at the screen positions of its controls. The messages of the core are
// recorded (and answered from a queue), the file dialogs are answered from a queue of paths,
// and the HRTF set of the run folder is loaded so that what plays is the real rendering.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/editor_components.h"
#include "app/main_window.h"
#include "app/recording_window.h"
#include "app/platform/resources.h"
#include "app/startup.h"
#include "app/window_commands.h"
#include "engine/hrtf_set.h"
#include "location/message.h"
#include "location/model.h"
#include "shell/commands.h"
#include "shell/layout.h"
#include "tests/support/event_pump.h"
#include "tests/support/pulse_capture.h"
#include "tests/support/run_folder.h"

namespace vesk::test_support {

namespace fs = std::filesystem;

// Lets wx handle what is queued for ms milliseconds.
inline void PumpFor(int ms) { vesk::testing::PumpEvents(std::chrono::milliseconds(ms)); }

inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  return vesk::testing::PumpEventsUntil(done, std::chrono::milliseconds(timeoutMs));
}

// A stereo 16-bit 44.1 kHz WAV file made by sox: a sine of hz.
inline bool MakeSine(const fs::path& path, double seconds, int hz = 440) {
  const std::string cmd = "sox -n -r 44100 -c 2 -b 16 '" + path.string() + "' synth " +
                          std::to_string(seconds) + " sine " + std::to_string(hz) +
                          " vol 0.5 2>/dev/null";
  return std::system(cmd.c_str()) == 0;
}

class EditorUnderHands : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under scripts/test-env.sh)";
    // One folder level: a parameterised test's name ("Name/0") would make files_ a subfolder
    // and leave its parent behind.
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(test.begin(), test.end(), '/', '-');
    files_ = fs::temp_directory_path() / ("vesk-hands-" + std::to_string(::getpid()) + "-" + test);
    fs::remove_all(files_);
    fs::create_directories(files_);
    if (editor_.hrtf->rowCount == 0)
      engine::ReadHrtfSet(fs::path(VESK_RUN_DIR) / "hrtf" / "head01.bir", *editor_.hrtf);
    BeforeWindow();
    if (IsSkipped()) return;
    InitAppState(app_);
    previous_ = SetMessageFunction([this](const std::string& text, const std::string&,
                                          MessageButtons buttons, MessageIcon) {
      messages_.push_back(text);
      if (!answers_.empty()) {
        const int a = answers_.front();
        answers_.pop_front();
        return a;
      }
      return buttons == MessageButtons::Ok ? AnswerOk : AnswerNo;
    });
    window_ = new app::MainWindow(editor_, VESK_RUN_DIR);
    // A click on REC records into the test's own folder, not the shared run folder.
    fs::create_directories(files_ / "recordings");
    window_->Components()->Recorder().SetFolderSource(
        [folder = files_ / "recordings"] { return folder.string(); });
    window_->Commands().SetPathChooser([this](shell::FileDialog, std::string& path) {
      if (paths_.empty()) return false;
      path = paths_.front();
      paths_.pop_front();
      return true;
    });
    window_->Show();
    ASSERT_TRUE(PumpUntil([this] { return window_->IsShownOnScreen(); }, 3000));
    // The size a user's desktop gives the window at start is another test's concern: here it
    // is the full layout, at a place every control of which is on the screen.
    window_->SetSize(0, 0, 950, 800);
    PumpUntil([this] { return window_->GetSize() == wxSize(950, 800); }, 2000);
    Activate();
  }

  void TearDown() override {
    if (window_) window_->Destroy();
    PumpFor(50);
    if (previous_) SetMessageFunction(previous_);
    std::error_code ec;
    fs::remove_all(files_, ec);
    EXPECT_EQ(JoinNames(runFolder_.Added()), "") << "recordings left in the run folder";
  }

  // What must exist before the window opens its sound device (a sink of the test's own).
  virtual void BeforeWindow() {}

  // The window on top and active, as after a user's click on it; another test's window may
  // have been left over it on the shared display.
  void Activate() {
    window_->Raise();
    PumpUntil([this] { return window_->IsActive(); }, 1500);
    PumpFor(50);
  }

  wxWindow* W(shell::Child c) { return window_->ChildWindow(c); }
  app::PlaybackController& Playback() { return window_->Components()->Playback(); }
  bool Playing() { return Playback().State().transport[shell::Play] == 2; }
  wxWindow* Focus() { return wxWindow::FindFocus(); }

  // Opens an audio file as the user does: Ctrl+I, the dialog answered with path.
  void OpenByKeys(const fs::path& path) {
    paths_.push_back(path.string());
    Key('I', wxMOD_CONTROL);
    PumpFor(100);
  }

  wxPoint Screen(wxWindow* w, wxPoint client) { return w->ClientToScreen(client); }
  wxPoint Centre(wxWindow* w) {
    const wxSize s = w->GetClientSize();
    return Screen(w, wxPoint(s.x / 2, s.y / 2));
  }
  void MoveTo(wxPoint screen) {
    sim_.MouseMove(screen);
    PumpFor(30);
  }
  void ClickAt(wxPoint screen, int button = wxMOUSE_BTN_LEFT) {
    MoveTo(screen);
    sim_.MouseDown(button);
    PumpFor(30);
    sim_.MouseUp(button);
    PumpFor(60);
  }
  void Click(wxWindow* w, int button = wxMOUSE_BTN_LEFT) { ClickAt(Centre(w), button); }
  void Click(wxWindow* w, wxPoint client, int button = wxMOUSE_BTN_LEFT) {
    ClickAt(Screen(w, client), button);
  }
  void DoubleClickAt(wxPoint screen) {
    MoveTo(screen);
    sim_.MouseDblClick();
    PumpFor(100);
  }
  // Press at from, move there in steps, release at to (screen positions).
  void DragAt(wxPoint from, wxPoint to, int steps = 8) {
    MoveTo(from);
    sim_.MouseDown();
    PumpFor(40);
    for (int i = 1; i <= steps; ++i)
      MoveTo(from + wxPoint((to.x - from.x) * i / steps, (to.y - from.y) * i / steps));
    sim_.MouseUp();
    PumpFor(80);
  }
  void Key(int key, int modifiers = wxMOD_NONE) {
    sim_.Char(key, modifiers);
    PumpFor(60);
  }
  void Type(const std::string& text) {
    sim_.Text(text.c_str());
    PumpFor(60);
  }

  // The screen position of the middle of a file list row (found by the list's own hit test).
  wxPoint ListRow(int row) {
    wxListBox* list = window_->FileList();
    int top = -1, bottom = -1;
    for (int y = 0; y < list->GetClientSize().y; ++y) {
      if (list->HitTest(wxPoint(40, y)) == row) {
        if (top < 0) top = y;
        bottom = y;
      }
    }
    EXPECT_GE(top, 0) << "row " << row << " is not in the list";
    return Screen(list, wxPoint(40, (top + bottom) / 2));
  }
  int ListSelection() { return window_->FileList()->GetSelection(); }

  bool MenuEnabled(int command) {
    return window_->GetMenuBar()->IsEnabled(platform::WxIdOf(command));
  }

  RunFolderRecordings runFolder_{VESK_RUN_DIR};
  shell::Editor editor_;
  AppState& app_ = editor_.app;
  wxWeakRef<app::MainWindow> window_;
  fs::path files_;
  MessageFunction previous_;
  std::vector<std::string> messages_;
  std::deque<int> answers_;
  std::deque<std::string> paths_;
  wxUIActionSimulator sim_;
};

// The editor playing into (and with input, recording from) a null sink of the test's own,
// made before the window opens its sound device.
class EditorAtOwnSink : public EditorUnderHands {
 protected:
  void BeforeWindow() override {
    if (!PulseAudioRunning()) GTEST_SKIP() << "no PulseAudio server (run under scripts/test-env.sh)";
    sink_ = std::make_unique<PrivateSink>(SinkPrefix(), SinkIsInput());
  }
  void TearDown() override {
    EditorUnderHands::TearDown();
    sink_.reset();
  }
  virtual std::string SinkPrefix() const { return "vesk_editor_"; }
  virtual bool SinkIsInput() const { return false; }

  std::unique_ptr<PrivateSink> sink_;
};

}  // namespace vesk::test_support
