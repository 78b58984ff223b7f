// Choosing the head in the running editor: the "HRTF set" submenu opened with a click on the
// menu bar and walked with the arrow keys, the SOFA file typed into the real file dialog, Play
// clicked on the transport and the sound captured from a null sink of the test's own. The
// editor is started by its own start-up code in a run folder of the test's, with the settings
// folder in a temporary directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/child_windows.h"
#include "app/editor_components.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "app/window_commands.h"
#include "location/message.h"
#include "shell/commands.h"
#include "shell/hrtf_choice.h"
#include "tests/support/pulse_capture.h"
#include "tests/support/event_pump.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vesk::app::MainWindow;
using vesk::shell::Child;

void Pump(std::chrono::milliseconds span = 30ms) { vesk::testing::PumpEvents(span); }

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5000ms) {
  return vesk::testing::PumpEventsUntil(done, timeout);
}

std::string Shell(const std::string& cmd) { return vesk::testing::CommandOutput(cmd); }

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A SOFA file of four horizontal directions and the zenith, written as netCDF text and turned
// into SOFA by ncgen. Every direction sends the left ear `left` and the right ear `right` as a
// single tap (right one tap later).
bool WriteSofa(const fs::path& file, double left, double right) {
  const int taps = 8;
  std::string ir;
  for (int m = 0; m < 5; ++m)
    for (int ear = 0; ear < 2; ++ear)
      for (int t = 0; t < taps; ++t) {
        const double v = ear == 0 ? (t == 0 ? left : 0) : (t == 1 ? right : 0);
        if (!ir.empty()) ir += ", ";
        ir += std::to_string(v);
      }
  std::ofstream(file.string() + ".cdl")
      << "netcdf fixture {\ndimensions:\n I = 1 ;\n C = 3 ;\n R = 2 ;\n E = 1 ;\n N = " << taps
      << " ;\n M = 5 ;\nvariables:\n double ListenerPosition(I, C) ;\n"
      << "  ListenerPosition:Type = \"cartesian\" ;\n  ListenerPosition:Units = \"metre\" ;\n"
      << " double ListenerUp(I, C) ;\n double ListenerView(I, C) ;\n"
      << "  ListenerView:Type = \"cartesian\" ;\n  ListenerView:Units = \"metre\" ;\n"
      << " double ReceiverPosition(R, C, I) ;\n  ReceiverPosition:Type = \"cartesian\" ;\n"
      << "  ReceiverPosition:Units = \"metre\" ;\n double SourcePosition(M, C) ;\n"
      << "  SourcePosition:Type = \"spherical\" ;\n"
      << "  SourcePosition:Units = \"degree, degree, metre\" ;\n"
      << " double EmitterPosition(E, C, I) ;\n  EmitterPosition:Type = \"cartesian\" ;\n"
      << "  EmitterPosition:Units = \"metre\" ;\n double Data.IR(M, R, N) ;\n"
      << " double Data.SamplingRate(I) ;\n  Data.SamplingRate:Units = \"hertz\" ;\n"
      << " double Data.Delay(I, R) ;\n :Conventions = \"SOFA\" ;\n :Version = \"1.0\" ;\n"
      << " :SOFAConventions = \"SimpleFreeFieldHRIR\" ;\n :SOFAConventionsVersion = \"1.0\" ;\n"
      << " :APIName = \"vesk tests\" ;\n :APIVersion = \"1.0\" ;\n :AuthorContact = \"\" ;\n"
      << " :Organization = \"\" ;\n :License = \"\" ;\n :DataType = \"FIR\" ;\n"
      << " :RoomType = \"free field\" ;\n :Title = \"\" ;\n :DateCreated = \"\" ;\n"
      << " :DateModified = \"\" ;\ndata:\n ListenerPosition = 0, 0, 0 ;\n"
      << " ListenerUp = 0, 0, 1 ;\n ListenerView = 1, 0, 0 ;\n EmitterPosition = 0, 0, 0 ;\n"
      << " ReceiverPosition = 0, 0.09, 0, 0, -0.09, 0 ;\n"
      << " SourcePosition = 0, 0, 1, 90, 0, 1, 180, 0, 1, 270, 0, 1, 0, 90, 1 ;\n"
      << " Data.IR = " << ir << " ;\n Data.SamplingRate = 44100 ;\n Data.Delay = 0, 0 ;\n}\n";
  const std::string cmd =
      "ncgen -k nc4 -o '" + file.string() + "' '" + file.string() + ".cdl' 2>/dev/null";
  return std::system(cmd.c_str()) == 0;
}

struct Levels {
  double left = 0, right = 0;
  size_t frames = 0;  // frames above the silence floor
};

// RMS per channel over the frames of a capture where either channel is not silent.
Levels Measure(const std::vector<int16_t>& s) {
  Levels l;
  double sl = 0, sr = 0;
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    if (std::abs(s[i]) < 8 && std::abs(s[i + 1]) < 8) continue;
    sl += double(s[i]) * s[i];
    sr += double(s[i + 1]) * s[i + 1];
    ++l.frames;
  }
  if (l.frames) {
    l.left = std::sqrt(sl / double(l.frames));
    l.right = std::sqrt(sr / double(l.frames));
  }
  return l;
}

class HrtfSetInTheEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
    root_ = fs::temp_directory_path() / ("vesk-hrtf-e2e-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    run_ = root_ / "run";
    files_ = root_ / "files";
    fs::create_directories(run_ / "hrtf");
    fs::create_directories(files_);
    for (const char* folder : {"filter", "template"})
      fs::copy(fs::path(VESK_RUN_DIR) / folder, run_ / folder, fs::copy_options::recursive);
    fs::copy_file(fs::path(VESK_RUN_DIR) / "hrtf" / "head01.bir", run_ / "hrtf" / "head01.bir");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    savedXdg_ = xdg ? std::optional<std::string>(xdg) : std::nullopt;
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    savedCwd_ = fs::current_path();
    fs::current_path(run_);
    previous_ = vesk::SetMessageFunction([this](const std::string& text, const std::string&,
                                                vesk::MessageButtons buttons, vesk::MessageIcon) {
      messages_.push_back(text);
      if (buttons == vesk::MessageButtons::Ok) return vesk::AnswerOk;
      if (answers_.empty()) return vesk::AnswerNo;
      const int a = answers_.front();
      answers_.pop_front();
      return a;
    });
    const int status = std::system(("sox -n -r 44100 -c 2 -b 16 '" + (files_ / "noise.wav").string() +
                                    "' synth 1.5 whitenoise vol 0.3 2>/dev/null")
                                       .c_str());
    ASSERT_EQ(status, 0);
  }

  void TearDown() override {
    Quit();
    if (!savedCwd_.empty()) fs::current_path(savedCwd_);
    if (savedXdg_) setenv("XDG_CONFIG_HOME", savedXdg_->c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    vesk::SetMessageFunction(previous_);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // The editor's start-up in the run folder, as the program runs it.
  void Start() {
    vesk::app::Program& program = program_;
    program.editor = std::make_unique<vesk::shell::Editor>();
    ASSERT_TRUE(vesk::app::StartEditor(program));
    window_ = program.window.get();
    ASSERT_NE(window_, nullptr);
    window_->SetSize(0, 0, 950, 800);
    window_->Raise();
    Pump(300ms);
  }

  void Quit() {
    vesk::app::Program& program = program_;
    if (MainWindow* w = program.window.get()) {
      w->Destroy();
      PumpUntil([&] { return program.window.get() == nullptr; }, 3000ms);
    }
    window_ = nullptr;
  }

  vesk::app::HrtfMenu& Menu() { return *window_->Components()->HrtfSets(); }
  std::string StatusPart(int part) {
    return window_->GetStatusBar()->GetStatusText(part).utf8_string();
  }
  bool ItemEnabled(int id) {
    wxMenuItem* item = window_->GetMenuBar()->FindItem(id);
    return item != nullptr && item->IsEnabled();
  }
  bool Checked(int index) {
    wxMenuItem* item = window_->GetMenuBar()->FindItem(vesk::shell::cmd::FirstHrtfSet + index);
    return item != nullptr && item->IsChecked();
  }

  // Opens the Playback menu's "HRTF set" submenu: a click on the menu bar's first title, then
  // the arrows (the open menu holds the keyboard): two menus right, up to its last item (the
  // submenu), right into the submenu (its first item).
  void OpenHrtfSubmenu() {
    int opened = 0;
    auto count = [&opened](wxMenuEvent& e) {
      e.Skip();
      ++opened;
    };
    window_->Bind(wxEVT_MENU_OPEN, count);
    wxUIActionSimulator sim;
    // The window manager may still be placing the window: click again where the bar is now.
    for (int attempt = 0; attempt < 4 && opened == 0; ++attempt) {
      Pump(200ms);
      const wxRect r = window_->GetMenuBar()->GetScreenRect();
      sim.MouseMove(r.x + 20, r.y + r.height / 2);
      Pump(100ms);
      sim.MouseClick();
      PumpUntil([&] { return opened > 0; }, 1000ms);
    }
    window_->Unbind(wxEVT_MENU_OPEN, count);
    ASSERT_GT(opened, 0) << "the menu bar did not open";
    Pump(200ms);
    for (int key : {WXK_RIGHT, WXK_RIGHT, WXK_UP, WXK_RIGHT}) {
      sim.Char(key);
      Pump(150ms);
    }
  }

  // Chooses set `index` of the submenu by the keyboard.
  void ChooseSet(int index) {
    OpenHrtfSubmenu();
    wxUIActionSimulator sim;
    for (int i = 0; i < index; ++i) {
      sim.Char(WXK_DOWN);
      Pump(100ms);
    }
    sim.Char(WXK_RETURN);
    Pump(300ms);
  }

  // "Import SOFA file..." (the submenu's last item), with path typed into the file dialog.
  void ImportByDialog(const fs::path& sofa) {
    OpenHrtfSubmenu();
    wxUIActionSimulator sim;
    sim.Char(WXK_UP);
    Pump(100ms);
    // The dialog runs its own loop inside the command: a second thread finds it among this
    // process's windows by its title and types the path into it.
    std::atomic<bool> typed{false};
    std::thread typist([&typed, sofa] {
      const std::string pid = std::to_string(::getpid());
      for (int i = 0; i < 200 && !typed; ++i) {
        std::this_thread::sleep_for(50ms);
        const std::string ids = Shell("xdotool search --onlyvisible --pid " + pid + " 2>/dev/null");
        size_t at = 0;
        while (at < ids.size() && !typed) {
          const size_t end = ids.find('\n', at);
          const std::string id = ids.substr(at, end - at);
          at = end == std::string::npos ? ids.size() : end + 1;
          if (id.empty() ||
              Shell("xdotool getwindowname " + id + " 2>/dev/null").find("SOFAファイルのインポート") ==
                  std::string::npos)
            continue;
          std::this_thread::sleep_for(300ms);
          Shell("xdotool windowfocus --sync " + id + " 2>/dev/null");
          Shell("xdotool key --clearmodifiers ctrl+l 2>/dev/null");
          std::this_thread::sleep_for(200ms);
          Shell("xdotool type --delay 10 '" + sofa.string() + "' 2>/dev/null");
          std::this_thread::sleep_for(200ms);
          Shell("xdotool key Return 2>/dev/null");
          typed = true;
        }
      }
    });
    sim.Char(WXK_RETURN);
    Pump(500ms);
    typist.join();
    Pump(300ms);
    EXPECT_TRUE(typed) << "the file dialog did not appear";
  }

  void OpenNoise() {
    window_->DropFile((files_ / "noise.wav").string());
    ASSERT_TRUE(PumpUntil([&] { return window_->State().openCount == 1; }));
  }

  // Export through the editor's command into `out`.
  void Export(const fs::path& out) {
    window_->Commands().SetPathChooser([out](vesk::shell::FileDialog, std::string& path) {
      path = out.string();
      return true;
    });
    window_->RunCommand(vesk::shell::cmd::Export);
    window_->Commands().SetPathChooser({});
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(out); }, 10000ms));
    Pump(100ms);
  }

  // Enter (play) with the pointer on the window, and what reaches the sink until playback has
  // ended.
  std::vector<int16_t> PlayAndCapture(const vesk::test_support::PrivateSink& sink) {
    vesk::test_support::MonitorCapture capture(root_ / "capture.raw", sink.Monitor());
    EXPECT_TRUE(capture.Ok());
    wxWindow* display = window_->ChildWindow(Child::TimeDisplay);
    wxUIActionSimulator sim;
    const wxRect r = display->GetScreenRect();
    sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    window_->SetFocus();
    Pump(100ms);
    sim.Char(WXK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return window_->Components()->Playback().Playing(); }, 2000ms));
    Pump(100ms);
    greyedWhilePlaying_ = !ItemEnabled(vesk::shell::cmd::HrtfImport) &&
                          !ItemEnabled(vesk::shell::cmd::FirstHrtfSet);
    EXPECT_TRUE(PumpUntil([&] { return !window_->Components()->Playback().Playing(); }, 8000ms));
    Pump(500ms);
    return capture.Stop();
  }

  fs::path root_, run_, files_, savedCwd_;
  std::optional<std::string> savedXdg_;
  vesk::app::Program program_;  // what the start-up builds, as the application object keeps it
  MainWindow* window_ = nullptr;
  bool greyedWhilePlaying_ = false;
  std::vector<std::string> messages_;
  std::deque<int> answers_;
  vesk::MessageFunction previous_;
};

TEST_F(HrtfSetInTheEditor, AnImportedSofaFileIsSelectedAndExportsAsVeskRenderDoes) {
  ASSERT_TRUE(WriteSofa(files_ / "my head.sofa", 0.8, 0.3));
  Start();
  OpenNoise();
  EXPECT_EQ(StatusPart(2), "頭部伝達関数: head01");
  EXPECT_TRUE(PumpUntil([&] { return Checked(0); }));
  Export(files_ / "kemar.wav");

  ImportByDialog(files_ / "my head.sofa");
  EXPECT_THAT(messages_, ::testing::IsEmpty());
  EXPECT_TRUE(fs::exists(run_ / "hrtf" / "my head.bir"));
  EXPECT_EQ(Menu().Choice().Sets(), (std::vector<std::string>{"head01", "my head"}));
  EXPECT_EQ(Menu().Choice().Current(), "my head");
  EXPECT_EQ(StatusPart(2), "頭部伝達関数: my head");
  EXPECT_TRUE(PumpUntil([&] { return Checked(1) && !Checked(0); }));
  wxMenuItem* item = window_->GetMenuBar()->FindItem(vesk::shell::cmd::FirstHrtfSet + 1);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetItemLabelText().utf8_string(), "my head");

  Export(files_ / "mine.wav");
  const fs::path theirs = files_ / "theirs.wav";
  const std::string cmd = std::string("'") + VESK_BINARY_DIR + "/bin/vesk-render' --quiet '" +
                          (files_ / "noise.wav").string() + "' -o '" + theirs.string() +
                          "' --hrtf '" + (files_ / "my head.sofa").string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::string mine = ReadFile(files_ / "mine.wav");
  ASSERT_GT(mine.size(), 44u);
  EXPECT_TRUE(mine == ReadFile(theirs)) << "the editor's export and vesk-render's differ";
  EXPECT_NE(mine, ReadFile(files_ / "kemar.wav"));
}

TEST_F(HrtfSetInTheEditor, BrokenFilesGetAMessageAndPlaybackGoesOnWithTheCurrentSet) {
  std::ofstream(files_ / "broken.sofa") << "not a SOFA file at all\n";
  // A set whose counts promise more than the file holds: row 0 claims 75 directions.
  std::string lying = ReadFile(run_ / "hrtf" / "head01.bir");
  const int32_t claimed = 75;
  lying.replace(8, 4, reinterpret_cast<const char*>(&claimed), 4);
  std::ofstream(run_ / "hrtf" / "lying.bir", std::ios::binary) << lying;
  vesk::test_support::PrivateSink sink("vesk_hrtf_broken_");
  Start();
  OpenNoise();
  const std::vector<int16_t> before = PlayAndCapture(sink);

  ImportByDialog(files_ / "broken.sofa");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_THAT(messages_[0], ::testing::HasSubstr("SOFAファイルを変換できません。"));
  EXPECT_THAT(messages_[0], ::testing::HasSubstr("broken.sofa: SOFAファイルではありません"));
  EXPECT_FALSE(fs::exists(run_ / "hrtf" / "broken.bir"));

  ChooseSet(1);
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_THAT(messages_[1], ::testing::HasSubstr("「lying」を読み込めません"));
  EXPECT_THAT(messages_[1], ::testing::HasSubstr("not a valid HRTF set"));
  EXPECT_EQ(Menu().Choice().Current(), "head01");
  EXPECT_EQ(StatusPart(2), "頭部伝達関数: head01");
  EXPECT_TRUE(PumpUntil([&] { return Checked(0) && !Checked(1); }));

  // Still the same sound.
  const Levels a = Measure(before), b = Measure(PlayAndCapture(sink));
  ASSERT_GT(a.frames, 44100u) << "nothing was heard";
  ASSERT_GT(b.frames, 44100u) << "nothing was heard after the refused sets";
  EXPECT_NEAR(b.left / a.left, 1.0, 0.05);
  EXPECT_NEAR(b.right / a.right, 1.0, 0.05);
}

TEST_F(HrtfSetInTheEditor, TheChoiceSurvivesARestartAndAMissingSetFallsBackToHeadOne) {
  ASSERT_TRUE(WriteSofa(files_ / "kept.sofa", 0.5, 0.5));
  Start();
  ImportByDialog(files_ / "kept.sofa");
  ASSERT_EQ(Menu().Choice().Current(), "kept");
  ChooseSet(0);
  ASSERT_EQ(Menu().Choice().Current(), "head01");
  ChooseSet(1);
  ASSERT_EQ(Menu().Choice().Current(), "kept");
  Quit();

  Start();
  EXPECT_EQ(Menu().Choice().Current(), "kept");
  EXPECT_EQ(StatusPart(2), "頭部伝達関数: kept");
  EXPECT_TRUE(PumpUntil([&] { return Checked(1) && !Checked(0); }));
  Quit();

  fs::remove(run_ / "hrtf" / "kept.bir");
  Start();
  EXPECT_EQ(Menu().Choice().Current(), "head01");
  EXPECT_EQ(StatusPart(2), "頭部伝達関数: head01");
  EXPECT_EQ(StatusPart(0), "頭部伝達関数「kept」が見つからないため head01 を使います");
  EXPECT_EQ(Menu().Choice().Sets(), (std::vector<std::string>{"head01"}));
  EXPECT_TRUE(PumpUntil([&] { return Checked(0); }));
  EXPECT_THAT(messages_, ::testing::IsEmpty());
}

TEST_F(HrtfSetInTheEditor, ASetChosenWhileStoppedIsHeardAtTheNextPlay) {
  // Everything to the left ear: the right channel hears only the file's dry last blocks.
  ASSERT_TRUE(WriteSofa(files_ / "left.sofa", 0.9, 0.0));
  vesk::test_support::PrivateSink sink("vesk_hrtf_switch_");
  Start();
  ImportByDialog(files_ / "left.sofa");
  ChooseSet(0);
  ASSERT_EQ(Menu().Choice().Current(), "head01");
  OpenNoise();

  const Levels kemar = Measure(PlayAndCapture(sink));
  ASSERT_GT(kemar.frames, 44100u) << "nothing was heard";
  EXPECT_TRUE(greyedWhilePlaying_) << "the submenu's items were offered during playback";
  EXPECT_TRUE(PumpUntil([&] { return ItemEnabled(vesk::shell::cmd::FirstHrtfSet + 1); }));
  // In front of a KEMAR head both ears hear about the same.
  EXPECT_NEAR(kemar.right / kemar.left, 1.0, 0.3);

  ChooseSet(1);
  ASSERT_EQ(Menu().Choice().Current(), "left");
  const Levels left = Measure(PlayAndCapture(sink));
  ASSERT_GT(left.frames, 44100u) << "nothing was heard";
  // What the right ear still hears is the dry end of the file.
  EXPECT_LT(left.right, left.left * 0.15);

  ChooseSet(0);
  const Levels again = Measure(PlayAndCapture(sink));
  EXPECT_NEAR(again.right / kemar.right, 1.0, 0.05);
}

}  // namespace
