// The editor as it appears on a desktop: the real binary started under the window manager
// opens at its size every time, without GTK warnings; the window's own pixels show legible
// painted labels, the bottom-left controls clear of each other and the whole layout; and the
// README's picture of a window with a file and a template applied.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/language_switch.h"
#include "app/main_window.h"
#include "app/platform/ui_text.h"
#include "app/platform/wx_canvas.h"
#include "app/window_commands.h"
#include "location/message.h"
#include "location/model.h"
#include "shell/commands.h"
#include "shell/layout.h"
#include "tests/support/glyphs.h"
#include "tests/support/screenshot.h"
#include "tests/support/event_pump.h"

namespace fs = std::filesystem;
using vesk::app::MainWindow;
using vesk::shell::Child;

namespace {

void Pump(int ms = 30) { vesk::testing::PumpEvents(std::chrono::milliseconds(ms)); }

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 3000) {
  return vesk::testing::PumpEventsUntil(done, std::chrono::milliseconds(timeoutMs));
}

std::string Shell(const std::string& cmd) { return vesk::testing::CommandOutput(cmd); }

fs::path ArtifactDir() {
  fs::path dir = fs::path(VESK_BINARY_DIR) / "test-artifacts";
  fs::create_directories(dir);
  return dir;
}

// The outer size of an X window: its own geometry plus the frame the window manager put
// around it (_NET_FRAME_EXTENTS: left, right, top, bottom), as the user sees it.
wxSize OuterSize(const std::string& id) {
  int w = 0, h = 0;
  std::istringstream geometry(Shell("xdotool getwindowgeometry --shell " + id + " 2>/dev/null"));
  for (std::string line; std::getline(geometry, line);) {
    if (line.rfind("WIDTH=", 0) == 0) w = std::stoi(line.substr(6));
    if (line.rfind("HEIGHT=", 0) == 0) h = std::stoi(line.substr(7));
  }
  const std::string extents = Shell("xprop -id " + id + " _NET_FRAME_EXTENTS 2>/dev/null");
  int l = 0, r = 0, t = 0, b = 0;
  const size_t eq = extents.find('=');
  if (eq != std::string::npos) std::sscanf(extents.c_str() + eq + 1, " %d, %d, %d, %d", &l, &r, &t, &b);
  return wxSize(w + l + r, h + t + b);
}

// Starts the editor from the run folder with its stderr in a file, waits for its main window
// and reports the window's outer size; ends the editor again.
struct StartResult {
  bool shown = false;
  wxSize outer;
  std::string stderrText;
};

// The visible X windows of a process with the given title.
std::vector<std::string> WindowsOf(pid_t pid, const std::string& title) {
  std::vector<std::string> ids;
  std::istringstream list(Shell("xdotool search --onlyvisible --pid " + std::to_string(pid) +
                              " --name '^" + title + "$' 2>/dev/null"));
  for (std::string id; std::getline(list, id);)
    if (!id.empty()) ids.push_back(id);
  return ids;
}

// while_running gets the editor's pid and its main window once it is placed.
StartResult StartEditorOnce(const fs::path& errFile,
                            const std::function<void(pid_t, const std::string&)>& whileRunning = {}) {
  StartResult result;
  const pid_t pid = ::fork();
  if (pid < 0) return result;
  if (pid == 0) {
    if (::chdir(VESK_RUN_DIR) != 0) ::_exit(90);
    std::FILE* err = std::freopen(errFile.c_str(), "w", stderr);
    (void)err;
    ::execl(VESK_EDITOR, VESK_EDITOR, static_cast<char*>(nullptr));
    ::_exit(91);
  }
  std::string id;
  for (int i = 0; i < 200 && id.empty(); ++i) {
    const std::vector<std::string> ids = WindowsOf(pid, "Vesk");
    if (!ids.empty()) id = ids.front();
    if (id.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!id.empty()) {
    result.shown = true;
    // The window manager has placed it once the size holds still.
    wxSize last;
    for (int i = 0; i < 40; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const wxSize now = OuterSize(id);
      if (now == last && i >= 10) break;
      last = now;
    }
    result.outer = last;
    if (whileRunning) whileRunning(pid, id);
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 50 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (::waitpid(pid, &status, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  std::ifstream in(errFile);
  result.stderrText.assign(std::istreambuf_iterator<char>(in), {});
  return result;
}

// Under openbox the first size the window got was tiny, the snap made it 400 x 250 for good,
// and GTK warned about the menu bar; every start alike.
TEST(DesktopStart, TheEditorOpensAt950x800EveryStartWithoutGtkWarnings) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display";
  if (std::system("command -v xdotool >/dev/null && command -v xprop >/dev/null") != 0)
    GTEST_SKIP() << "needs xdotool and xprop (scripts/setup.sh installs them)";
  const fs::path err = fs::temp_directory_path() / ("vesk-start-" + std::to_string(::getpid()) + ".err");
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start + 1));
    const StartResult r = StartEditorOnce(err);
    ASSERT_TRUE(r.shown) << r.stderrText;
    EXPECT_EQ(r.outer, wxSize(950, 800)) << r.outer.x << "x" << r.outer.y;
    EXPECT_EQ(r.stderrText.find("Gtk-CRITICAL"), std::string::npos) << r.stderrText;
    EXPECT_EQ(r.stderrText.find("Gtk-WARNING"), std::string::npos) << r.stderrText;
  }
  fs::remove(err);
}

// The version box is wide enough for its title beside the window manager's icon and buttons
// (it was 136 pixels wide, the title cut to "V… k"). Opened from the Help menu by its keys.
TEST(DesktopStart, TheVersionBoxShowsItsTitle) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display";
  if (std::system("command -v xdotool >/dev/null && command -v xprop >/dev/null") != 0)
    GTEST_SKIP() << "needs xdotool and xprop (scripts/setup.sh installs them)";
  const fs::path err = fs::temp_directory_path() / ("vesk-version-" + std::to_string(::getpid()) + ".err");
  wxSize box;
  const StartResult r = StartEditorOnce(err, [&box](pid_t pid, const std::string& main) {
    // F10 opens the first menu, Left wraps round to Help, its first item is Version info.
    Shell("xdotool windowfocus --sync " + main + " key F10 2>/dev/null");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shell("xdotool key Left 2>/dev/null");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shell("xdotool key Down Return 2>/dev/null");
    for (int i = 0; i < 60 && box == wxSize(); ++i) {
      for (const std::string& id : WindowsOf(pid, "Vesk"))
        if (id != main) box = OuterSize(id);
      if (box == wxSize()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  ASSERT_TRUE(r.shown) << r.stderrText;
  ASSERT_NE(box, wxSize()) << "no version box";
  EXPECT_GE(box.x, 200) << "the title bar leaves no room for \"Vesk\"";
  fs::remove(err);
}

// Segments of the level gauge (cyan, green, magenta) in a picture.
int GaugeSegmentPixels(const wxImage& img) {
  int n = 0;
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x) {
      const wxColour c(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
      if (c == wxColour(0, 255, 255) || c == wxColour(255, 0, 255)) ++n;
    }
  return n;
}

// Playing, with a menu open: the level gauge keeps following the sound. The file is opened
// through the file dialog and played with Enter, the menu opened with F10, all by keys.
TEST(DesktopStart, TheLevelGaugeMovesWhileAMenuIsOpen) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display";
  if (std::system("command -v xdotool >/dev/null && command -v sox >/dev/null") != 0)
    GTEST_SKIP() << "needs xdotool and sox (scripts/setup.sh installs them)";
  const fs::path dir = fs::temp_directory_path() / ("vesk-gauge-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path wav = dir / "pluck.wav";
  // A plucked string: loud at first, fading over three seconds.
  ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + wav.string() +
                         "' synth 4 pluck A2 2>/dev/null").c_str()), 0);
  std::vector<int> levels;
  const StartResult r = StartEditorOnce(dir / "err.txt", [&](pid_t, const std::string& main) {
    Shell("xdotool windowfocus --sync " + main + " key ctrl+i 2>/dev/null");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The file dialog takes a typed path after Ctrl+L.
    Shell("xdotool key ctrl+l 2>/dev/null");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shell("xdotool type --delay 5 '" + wav.string() + "' 2>/dev/null");
    Shell("xdotool key Return 2>/dev/null");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    Shell("xdotool windowfocus --sync " + main + " key Return 2>/dev/null");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Shell("xdotool key F10 2>/dev/null");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int x = 0, y = 0, w = 0, h = 0;
    std::istringstream geometry(Shell("xdotool getwindowgeometry --shell " + main + " 2>/dev/null"));
    for (std::string line; std::getline(geometry, line);) {
      if (line.rfind("X=", 0) == 0) x = std::stoi(line.substr(2));
      if (line.rfind("Y=", 0) == 0) y = std::stoi(line.substr(2));
      if (line.rfind("WIDTH=", 0) == 0) w = std::stoi(line.substr(6));
      if (line.rfind("HEIGHT=", 0) == 0) h = std::stoi(line.substr(7));
    }
    for (int i = 0; i < 5; ++i) {
      const wxImage shot = vesk::test::GrabScreen(wxRect(x, y, w, h));
      if (shot.IsOk()) levels.push_back(GaugeSegmentPixels(shot));
      if (i == 0 && shot.IsOk()) shot.SaveFile((ArtifactDir() / "desktop-menu-open.png").string(), wxBITMAP_TYPE_PNG);
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    Shell("xdotool key Escape 2>/dev/null");
  });
  ASSERT_TRUE(r.shown) << r.stderrText;
  ASSERT_EQ(levels.size(), 5u);
  EXPECT_GT(*std::max_element(levels.begin(), levels.end()), 0) << "no level shown while playing";
  EXPECT_NE(*std::max_element(levels.begin(), levels.end()), *std::min_element(levels.begin(), levels.end()))
      << "the gauge stood still";
  fs::remove_all(dir);
}

// The file dialogs of a new run open in the folders the last run used, and export offers the
// audio file's name with "_binaural.wav": Return alone in the export dialog writes it beside
// the audio file, and in the next run a bare name opens the file from its remembered folder.
// File is opened once by F10 and the arrows, once by a click on its title.
TEST(DesktopStart, FileDialogsRememberTheirFoldersAndExportOffersAName) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display";
  if (std::system("command -v xdotool >/dev/null && command -v sox >/dev/null") != 0)
    GTEST_SKIP() << "needs xdotool and sox (scripts/setup.sh installs them)";
  const fs::path dir = fs::temp_directory_path() / ("vesk-folders-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "music");
  const fs::path wav = dir / "music" / "pluck.wav";
  ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + wav.string() +
                         "' synth 1 pluck A3 2>/dev/null").c_str()), 0);
  const fs::path exported = dir / "music" / "pluck_binaural.wav";
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string keepConfig = oldConfig ? oldConfig : "";
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  // A file dialog takes its time to appear on a busy machine: the keys wait until it is on the
  // screen (a second titled window of the editor's), and the next step until it has gone.
  pid_t editor = 0;
  auto waitDialog = [&](bool shown) {
    for (int i = 0; i < 200; ++i) {
      const std::string list = Shell("xdotool search --onlyvisible --pid " +
                                     std::to_string(editor) + " --name '.+' 2>/dev/null");
      if ((std::count(list.begin(), list.end(), '\n') >= 2) == shown) break;
      pause(50);
    }
    pause(300);
  };
  // Ctrl+I, then the name typed into the dialog's location box.
  auto openByName = [&](const std::string& main, const std::string& name) {
    Shell("xdotool windowfocus --sync " + main + " key ctrl+i 2>/dev/null");
    waitDialog(true);
    Shell("xdotool key ctrl+l 2>/dev/null");
    pause(300);
    Shell("xdotool type --delay 20 '" + name + "' 2>/dev/null");
    Shell("xdotool key Return 2>/dev/null");
    waitDialog(false);
    pause(1000);
  };
  // With File open: eight enabled items down to "Export to wav file..." (mixdown is greyed).
  auto exportWithReturn = [&] {
    for (int i = 0; i < 8; ++i) {
      Shell("xdotool key Down 2>/dev/null");
      pause(100);
    }
    Shell("xdotool key Return 2>/dev/null");
    waitDialog(true);
    pause(700);
    const fs::path shot = ArtifactDir() / "desktop-export-dialog.png";
    Shell("ffmpeg -loglevel error -y -f x11grab -i \"$DISPLAY\" -frames:v 1 '" + shot.string() +
          "' 2>/dev/null");
    Shell("xdotool key Return 2>/dev/null");
    for (int i = 0; i < 60 && !fs::exists(exported); ++i) pause(100);
    pause(300);
  };

  StartResult first = StartEditorOnce(dir / "err1.txt", [&](pid_t pid, const std::string& main) {
    editor = pid;
    openByName(main, wav.string());
    Shell("xdotool windowfocus --sync " + main + " key F10 2>/dev/null");
    pause(300);
    exportWithReturn();
  });
  ASSERT_TRUE(first.shown) << first.stderrText;
  EXPECT_TRUE(fs::exists(exported)) << "Return in the export dialog wrote the offered name";
  std::ifstream settings(dir / "config" / "vesk" / "settings");
  const std::string text((std::istreambuf_iterator<char>(settings)), {});
  EXPECT_NE(text.find("folder.audio=" + (dir / "music").string() + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("folder.export=" + (dir / "music").string() + "\n"), std::string::npos) << text;

  fs::remove(exported);
  StartResult second = StartEditorOnce(dir / "err2.txt", [&](pid_t pid, const std::string& main) {
    editor = pid;
    openByName(main, "pluck.wav");
    // The File title is at the left of the menu bar, the window's top row.
    Shell("xdotool windowfocus --sync " + main + " mousemove --window " + main +
          " 30 12 mousedown 1 sleep 0.06 mouseup 1 2>/dev/null");
    pause(400);
    exportWithReturn();
  });
  ASSERT_TRUE(second.shown) << second.stderrText;
  EXPECT_TRUE(fs::exists(exported)) << "the bare name opened from the remembered folder, and "
                                       "the export dialog started there";
  if (oldConfig) setenv("XDG_CONFIG_HOME", keepConfig.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  fs::remove_all(dir);
}

class DesktopWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    files_ = fs::temp_directory_path() / ("vesk-desktop-" + std::to_string(::getpid()));
    fs::remove_all(files_);
    fs::create_directories(files_);
    vesk::InitAppState(app_);
    previous_ = vesk::SetMessageFunction([](const std::string&, const std::string&,
                                            vesk::MessageButtons buttons, vesk::MessageIcon) {
      return buttons == vesk::MessageButtons::Ok ? vesk::AnswerOk : vesk::AnswerNo;
    });
    window_ = new MainWindow(editor_, VESK_RUN_DIR);
    window_->Commands().SetPathChooser([this](vesk::shell::FileDialog, std::string& path) {
      if (path_.empty()) return false;
      path = path_;
      path_.clear();
      return true;
    });
    window_->Show();
    ASSERT_TRUE(WaitFor([this] { return window_->IsShownOnScreen() && window_->Placed(); }));
    window_->Raise();
    Pump(300);
  }

  void TearDown() override {
    if (window_) window_->Destroy();
    Pump(50);
    vesk::SetMessageFunction(previous_);
    fs::remove_all(files_);
  }

  wxRect RectOf(Child c) { return window_->ChildWindow(c)->GetRect(); }

  // A font of the views, to find glyphs by their advances.
  static vesk::platform::WxCanvas& Measure(int height) {
    static vesk::platform::WxCanvas canvas;
    canvas.Begin(8, 8);
    vesk::views::Font font;
    font.height = height;
    canvas.SetFont(font);
    return canvas;
  }

  vesk::shell::Editor editor_;
  vesk::AppState& app_ = editor_.app;
  wxWeakRef<MainWindow> window_;
  fs::path files_;
  std::string path_;
  vesk::MessageFunction previous_;
};

// The painted labels on the frame's own pixels: the first ruler label keeps its point and the
// value axis's "L180" its 8, in the 10-pixel font.
TEST_F(DesktopWindow, RulerAndAxisLabelsAreLegibleOnThePaintedFrame) {
  const wxImage frame = window_->FrameSnapshot().ConvertToImage();
  vesk::platform::WxCanvas& ten = Measure(10);

  // The first label of the upper ruler, drawn 5 pixels left of its major tick; row 9 holds
  // only the major ticks (the minor ones end at 8, the text begins at 10).
  const wxRect ruler = RectOf(Child::UpperRuler);
  const std::vector<vesk::test::InkBox> ticks =
      vesk::test::InkGroups(frame, wxRect(ruler.x, ruler.y + 9, ruler.width, 1));
  ASSERT_FALSE(ticks.empty()) << "no major tick";
  const int left = ticks.front().left - 5;
  const int top = ruler.y + 10;
  const int x3 = left + ten.TextExtent("100").width, x4 = left + ten.TextExtent("100.").width;
  const vesk::test::InkBox one = vesk::test::InkIn(frame, wxRect(left, top, x3 - left, 10));
  EXPECT_GE(one.Height(), 6) << "digits of a 10-pixel cell";
  const vesk::test::InkBox point = vesk::test::InkIn(frame, wxRect(x3, top, x4 - x3, 10));
  ASSERT_GT(point.Width(), 0) << "\"100.00\" reads \"100 00\"";
  EXPECT_LE(point.Height(), 3);

  // "L180" at (1, 2) of the value axis.
  const wxRect axis = RectOf(Child::ValueAxis);
  const int a = axis.x + 1 + ten.TextExtent("L1").width, b = axis.x + 1 + ten.TextExtent("L18").width;
  const vesk::test::InkBox eight = vesk::test::InkIn(frame, wxRect(a, axis.y + 1, b - a, 11));
  EXPECT_TRUE(vesk::test::ClosedOnTheLeft(frame, eight)) << "\"L180\" reads \"L130\"";
}

// Every painted label of the 12- and 16-pixel fonts, found by its colour on the painted frame:
// its glyphs stand about as high as the font's cell asks (a cap or a digit 0.72 em of an em of
// 0.87 cell; a Japanese glyph nearly the em), not at half that.
TEST_F(DesktopWindow, PaintedLabelsStandAtTheHeightsOfTheirFonts) {
  const fs::path wav = files_ / "take.wav";
  ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + wav.string() + "' synth 1 sine 500 2>/dev/null").c_str()), 0);
  path_ = wav.string();
  window_->RunCommand(vesk::shell::cmd::OpenAudio);
  Pump();
  ASSERT_EQ(app_.openCount, 1);
  const struct Label {
    const char* what;
    Child child;
    double top, bottom;  // the label's band, as fractions of the window's height
    int cell;
    wxColour ink;
  } single[] = {
      {"L of the channel strip", Child::ChannelStrip, 0.2, 0.5, 12, wxColour(255, 255, 125)},
      {"the file name", Child::FileInfo, 0.0, 0.25, 12, wxColour(0, 255, 0)},
      {"L of the level gauge", Child::LevelGauge, 0.0, 0.5, 12, wxColour(255, 255, 0)},
      {"再生時間", Child::TimeDisplay, 0.05, 0.45, 12, wxColour(250, 254, 163)},
      {"the play time", Child::TimeDisplay, 0.45, 0.8, 16, wxColour(250, 254, 163)},
  };
  const struct Label multi[] = {
      {"Track 1", Child::TrackHeads, 0.0, 0.06, 12, wxColour(0, 255, 0)},
  };
  auto check = [&](const Label& l) {
    SCOPED_TRACE(l.what);
    const wxImage frame = window_->FrameSnapshot().ConvertToImage();
    const wxRect r = RectOf(l.child);
    const int top = r.y + static_cast<int>(l.top * r.height);
    const wxRect band(r.x + 1, top, r.width - 2, r.y + static_cast<int>(l.bottom * r.height) - top);
    const wxColour want = l.ink;
    const vesk::test::InkBox ink = vesk::test::InkIn(
        frame, band, [want](unsigned char red, unsigned char g, unsigned char b) {
          return wxColour(red, g, b) == want;
        });
    ASSERT_GT(ink.Width(), 0) << "not drawn";
    EXPECT_GE(ink.Height(), l.cell * 0.55);
    EXPECT_LE(ink.Height(), l.cell);
  };
  for (const Label& l : single) check(l);
  window_->RunCommand(vesk::shell::cmd::Multi);
  Pump();
  for (const Label& l : multi) check(l);
}

// The window as the screen shows it at start: the whole layout within it (the gauge reaches
// the right edge with its clip lamps), and the bottom-left labels and drop-down lists clear of
// each other, each label's text in full.
TEST_F(DesktopWindow, TheScreenShowsTheWholeWindowAndTheBottomLeftControlsApart) {
  const wxImage shot = vesk::test::GrabWindow(*window_);
  ASSERT_TRUE(shot.IsOk());
  shot.SaveFile((ArtifactDir() / "desktop-start.png").string(), wxBITMAP_TYPE_PNG);
  const wxPoint origin = vesk::test::ClientOriginInGrab(*window_);
  const wxSize client = window_->GetClientSize();
  EXPECT_GE(client.x, 940) << "a 950-pixel window";
  EXPECT_EQ(shot.GetWidth(), client.x);

  // The clip lamps at the gauge's right end: bright green, the last pixels of the layout.
  const wxRect gauge = RectOf(Child::LevelGauge);
  EXPECT_EQ(gauge.GetRight(), client.x - 1);
  const int lampX = origin.x + gauge.GetRight() - 5, lampY = origin.y + gauge.y + 8;
  EXPECT_EQ(wxColour(shot.GetRed(lampX, lampY), shot.GetGreen(lampX, lampY), shot.GetBlue(lampX, lampY)),
            wxColour(0, 255, 0));

  const struct {
    Child combo, labelBelow;
  } stacks[] = {{Child::DiffusionCombo, Child::SeparationLabel}};
  for (const auto& s : stacks) {
    const wxRect combo = RectOf(s.combo), label = RectOf(s.labelBelow);
    EXPECT_LE(combo.GetBottom(), label.y - 1) << "the drop-down reaches into the label below";
  }
  for (Child c : {Child::DiffusionCombo, Child::SeparationCombo})
    EXPECT_LE(RectOf(c).height, 20) << "taller than its slot";

  // Each label's text shows to its end: a drop-down drawn over it would hide its right part.
  for (Child c : {Child::MinDistanceLabel, Child::DiffusionLabel, Child::SeparationLabel}) {
    const wxRect r = RectOf(c);
    const vesk::test::InkBox ink = vesk::test::InkIn(
        shot, wxRect(origin.x + r.x, origin.y + r.y, r.width, r.height),
        [](unsigned char red, unsigned char g, unsigned char b) { return red < 110 && g < 110 && b < 110; });
    ASSERT_GT(ink.Width(), 0) << "label " << static_cast<int>(c) << " not drawn";
    const int textWidth = window_->ChildWindow(c)->GetTextExtent(window_->ChildWindow(c)->GetLabel()).x;
    EXPECT_GE(ink.right - (origin.x + r.x), textWidth - 4) << "label " << static_cast<int>(c) << " cut";
  }
}

// The README's picture (docs/window.png is a copy): a file open, a template applied to all of it,
// scaled to two thirds; in English, the README's language.
TEST_F(DesktopWindow, ReadmePictureOfAFileWithATemplateApplied) {
  struct English {
    vesk::base::Language before = vesk::base::CurrentLanguage();
    explicit English(vesk::app::MainWindow& w) { vesk::app::ApplyLanguageAtOnce(w, vesk::base::Language::English); }
    ~English() { vesk::platform::UseLanguage(before, VESK_RUN_DIR); }
  } english(*window_);
  ASSERT_EQ(window_->GetMenuBar()->GetMenuLabel(0), "&File");
  const fs::path wav = files_ / "voice.wav";
  const std::string sox = "sox -n -r 44100 -c 2 -b 16 '" + wav.string() +
                          "' synth 6 sine 220-880 tremolo 3 60 2>/dev/null";
  ASSERT_EQ(std::system(sox.c_str()), 0);
  path_ = wav.string();
  window_->RunCommand(vesk::shell::cmd::OpenAudio);
  Pump();
  ASSERT_EQ(app_.openCount, 1);
  window_->RunCommand(vesk::shell::cmd::SelectAll);
  Pump();
  // The template by its menu item, as the menu sends it.
  wxMenuBar* bar = window_->GetMenuBar();
  wxMenu* templates = nullptr;
  ASSERT_NE(bar->FindItem(vesk::shell::cmd::FirstTemplate, &templates), nullptr) << "template/ of the run folder";
  int circle = -1;
  for (wxMenuItem* item : templates->GetMenuItems())
    if (item->GetItemLabelText() == "Circle around the head") circle = item->GetId();
  ASSERT_GE(circle, 0) << "template/ of the run folder";
  const int before = app_.files[app_.currentSlot].location.points.count[0];
  wxCommandEvent pick(wxEVT_MENU, circle);
  window_->ProcessWindowEvent(pick);
  Pump(300);
  EXPECT_GT(app_.files[app_.currentSlot].location.points.count[0], before);

  const wxImage shot = vesk::test::GrabWindow(*window_);
  ASSERT_TRUE(shot.IsOk());
  shot.SaveFile((ArtifactDir() / "desktop-template.png").string(), wxBITMAP_TYPE_PNG);
  // The azimuth curve in its bright red crosses the graph.
  const wxPoint origin = vesk::test::ClientOriginInGrab(*window_);
  const wxRect graph = RectOf(Child::Graph);
  const vesk::test::InkBox curve = vesk::test::InkIn(
      shot, wxRect(origin.x + graph.x, origin.y + graph.y, graph.width, graph.height),
      [](unsigned char r, unsigned char g, unsigned char b) { return r == 255 && g == 0 && b == 0; });
  EXPECT_GT(curve.Width(), graph.width / 2);
  const wxImage small = shot.Scale(shot.GetWidth() * 2 / 3, shot.GetHeight() * 2 / 3, wxIMAGE_QUALITY_HIGH);
  EXPECT_TRUE(small.SaveFile((ArtifactDir() / "readme-window.png").string(), wxBITMAP_TYPE_PNG));
}

}  // namespace
