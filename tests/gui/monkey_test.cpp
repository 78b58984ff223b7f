// A monkey on the real main window: for a fixed time, random commands of the command table
// (only those whose menu item is enabled, as a user could choose them), random clicks, right
// clicks, drags and keys on random controls, the window squeezed through the window manager,
// and files opened, replaced, dropped, saved and closed among them, good and damaged. After
// every step the model must hold together: curves ascending from 0 to the file's length with
// values 270 ... 9,750, clips inside their files, counts within their capacities; and GTK and
// pixman must have reported nothing on stderr by the end. The seed is printed; VESK_MONKEY_SEED replays a run and
// VESK_MONKEY_SECONDS makes it longer (default 20 s); VESK_MONKEY_VERBOSE prints every step.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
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
#include "tests/support/run_folder.h"
#include "tests/support/stderr_capture.h"

// From gdk/gdkx.h, whose X11 macros (None, Status, ...) clash with the editor's own names.
extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

namespace fs = std::filesystem;

namespace {

using vesk::app::MainWindow;
using vesk::shell::Child;

void Pump(int ms) { vesk::testing::PumpEvents(std::chrono::milliseconds(ms)); }

// What must hold whatever the user did. Empty when it holds, else what broke.
std::string CheckModel(const vesk::AppState& app) {
  std::ostringstream why;
  if (app.openCount < 0 || app.openCount > 8) why << "openCount " << app.openCount << "; ";
  for (int s = 0; s < vesk::FileSlotCount; ++s) {
    const vesk::AudioFile& f = app.files[s];
    if (f.occupied != 1) continue;
    const int32_t length = app.views[s].totalFrames;
    const vesk::CurveSet& pts = f.location.points;
    for (int p = 0; p < vesk::ParamCount; ++p) {
      const int n = pts.count[p];
      if (n < 2 || n > vesk::MaxPoints || static_cast<size_t>(n) > pts.times[p].size()) {
        why << "slot " << s << " curve " << p << ": count " << n << "; ";
        continue;
      }
      if (pts.times[p][0] != 0 || pts.times[p][n - 1] != length)
        why << "slot " << s << " curve " << p << ": from " << pts.times[p][0] << " to "
            << pts.times[p][n - 1] << ", length " << length << "; ";
      for (int i = 0; i < n; ++i) {
        if (i > 0 && pts.times[p][i] < pts.times[p][i - 1])
          why << "slot " << s << " curve " << p << ": time goes back at " << i << "; ";
        if (!(pts.values[p][i] >= 270 && pts.values[p][i] <= 9750))
          why << "slot " << s << " curve " << p << ": value " << pts.values[p][i] << " at " << i
              << "; ";
      }
    }
  }
  for (int t = 0; t < vesk::TrackCount; ++t) {
    const vesk::Track& track = app.multitrack.tracks[t];
    if (track.clipCount < 0 || track.clipCount > vesk::MaxClips) {
      why << "track " << t << ": " << track.clipCount << " clips; ";
      continue;
    }
    for (int i = 0; i < track.clipCount; ++i) {
      const int slot = track.slot[i];
      if (slot < 0 || slot >= vesk::FileSlotCount || app.files[slot].occupied != 1) {
        why << "track " << t << " clip " << i << ": slot " << slot << " not open; ";
        continue;
      }
      const int32_t frames = app.files[slot].frames;
      if (track.inPoint[i] < 0 || track.inPoint[i] >= track.outPoint[i] ||
          track.outPoint[i] > frames || track.start[i] < 0)
        why << "track " << t << " clip " << i << ": " << track.inPoint[i] << ".."
            << track.outPoint[i] << " of " << frames << " frames at " << track.start[i] << "; ";
    }
  }
  return why.str();
}

class Monkey : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vesk-monkey-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Whatever the monkey does, GTK and pixman have nothing to complain about.
    stderr_ = std::make_unique<vesk::test_support::StderrCapture>(dir_ / "stderr.txt");
    vesk::engine::LoadHrtfSet(*editor_.hrtf, VESK_RUN_DIR);
    // The files the monkey chooses from: good ones of several lengths and layouts, and
    // damaged ones.
    const char* sox[] = {"-c 2 -b 16 a.wav synth 0.6 sine 440", "-c 1 -b 16 b.wav synth 1.3 sine 300",
                         "-c 2 -b 16 c.wav synth 0.1 sine 600", "-c 2 -b 8 bad8.wav synth 0.2 sine 440"};
    for (const char* args : sox) {
      const std::string cmd = "cd '" + dir_.string() + "' && sox -n -r 44100 " + args +
                              " >/dev/null 2>&1";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    std::system(("cd '" + dir_.string() +
                 "' && ffmpeg -loglevel error -f lavfi -i sine=f=500:d=0.7 -ac 2 -c:a libmp3lame "
                 "d.mp3 >/dev/null 2>&1")
                    .c_str());
    std::ofstream(dir_ / "junk.wav") << "not audio at all";
    std::ofstream(dir_ / "curve.txt") << "1 0:0:0:100 90\n2 0:0:0:300 40\n3 0:0:0:200 3\n";
    std::ofstream(dir_ / "bad.txt") << "1 0:0:0:100 90\n9 0:0:0:200 1\n";
    std::ofstream(dir_ / "junk.bbi") << "BBI?";
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.mp3", "bad8.wav", "junk.wav"})
      audio_.push_back((dir_ / name).string());
    for (const char* name : {"curve.txt", "bad.txt", "junk.bbi", "saved.bbi"})
      location_.push_back((dir_ / name).string());

    const char* seedText = std::getenv("VESK_MONKEY_SEED");
    seed_ = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10))
                     : std::random_device{}();
    const char* secondsText = std::getenv("VESK_MONKEY_SECONDS");
    seconds_ = secondsText ? std::atoi(secondsText) : 20;
    std::printf("monkey seed %u for %d s (VESK_MONKEY_SEED=%u to replay)\n", seed_, seconds_,
                seed_);
    std::fflush(stdout);
    rng_.seed(seed_);

    vesk::InitAppState(app_);
    previous_ = vesk::SetMessageFunction([this](const std::string&, const std::string&,
                                                vesk::MessageButtons buttons, vesk::MessageIcon) {
      // Every answer a user might give.
      if (buttons == vesk::MessageButtons::Ok) return vesk::AnswerOk;
      const int answers[] = {vesk::AnswerYes, vesk::AnswerNo, vesk::AnswerCancel};
      return answers[Pick(buttons == vesk::MessageButtons::YesNo ? 2 : 3)];
    });
    window_ = new MainWindow(editor_, VESK_RUN_DIR);
    // A click on REC records, into the monkey's own folder.
    fs::create_directories(dir_ / "recordings");
    window_->Components()->Recorder().SetFolderSource(
        [folder = dir_ / "recordings"] { return folder.string(); });
    window_->Commands().SetPathChooser([this](vesk::shell::FileDialog which, std::string& path) {
      using vesk::shell::FileDialog;
      if (Pick(8) == 0) return false;  // cancelled
      switch (which) {
        case FileDialog::OpenAudio: path = audio_[Pick(audio_.size())]; break;
        case FileDialog::OpenLocation:
        case FileDialog::ImportLocation: path = location_[Pick(location_.size())]; break;
        case FileDialog::SaveLocation: path = (dir_ / "saved.bbi").string(); break;
        case FileDialog::Export: path = (dir_ / "export.wav").string(); break;
      }
      return true;
    });
    // A command may open a modal dialog of its own (a file or folder chooser of the system):
    // the monkey cancels it as a user would, Escape first, then the dialog's own Cancel.
    watchdog_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      // System dialogs (GTK's file chooser) are not among wx's top-level windows: ask GTK.
      GtkDialog* modal = nullptr;
      GList* all = gtk_window_list_toplevels();
      for (GList* l = all; l; l = l->next)
        if (GTK_IS_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)) &&
            gtk_window_get_modal(GTK_WINDOW(l->data)))
          modal = GTK_DIALOG(l->data);
      g_list_free(all);
      if (!modal) {
        modalTicks_ = 0;
        return;
      }
      ++modalTicks_;
      if (modalTicks_ == 2) wxUIActionSimulator().Char(WXK_ESCAPE);
      if (modalTicks_ >= 6) gtk_dialog_response(modal, GTK_RESPONSE_CANCEL);
    });
    watchdog_.Start(250);
    window_->Show();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!window_->IsShownOnScreen() && std::chrono::steady_clock::now() < end) Pump(20);
    Pump(200);
  }

  void TearDown() override {
    watchdog_.Stop();
    if (window_) window_->Destroy();
    Pump(100);
    vesk::SetMessageFunction(previous_);
    if (stderr_) {
      EXPECT_EQ(vesk::test_support::ToolkitComplaints(stderr_->Stop()), "")
          << "seed " << seed_ << " (VESK_MONKEY_SEED=" << seed_ << " replays it)";
    }
    fs::remove_all(dir_);
    EXPECT_EQ(vesk::test_support::JoinNames(runFolder_.Added()), "")
        << "recordings left in the run folder";
  }

  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

  // Commands a user cannot end from this test (modal system dialogs, other programs, quitting),
  // that need a sound input or that write the user's settings (the language, the devices, the
  // Position window remembered open).
  static bool Excluded(int id) {
    using namespace vesk::shell::cmd;
    return id == Quit || id == VersionInfo || id == RecordingFolder || id == RecordControl ||
           id == Streaming || id == TransportRec || id == Equalizer || id == OpenAudioDropped ||
           id == TemplatePopup || id == TemplatePlaceholder || id == LanguageEnglish ||
           id == LanguageJapanese || id == SoundDevices || id == PositionWindow;
  }

  bool MenuAllows(const vesk::shell::CommandRow& row) {
    if (row.menuItem == 0) return true;
    wxMenuBar* bar = window_->GetMenuBar();
    const int wxId = vesk::platform::WxIdOf(row.menuItem);
    return bar->FindItem(wxId) != nullptr && bar->IsEnabled(wxId);
  }

  std::string RandomCommand() {
    const auto table = vesk::shell::CommandTable();
    for (int tries = 0; tries < 20; ++tries) {
      const vesk::shell::CommandRow& row = table[Pick(table.size())];
      const int id = row.id + static_cast<int>(Pick(static_cast<size_t>(row.lastId - row.id) + 1));
      if (Excluded(id) || !MenuAllows(row)) continue;
      window_->RunCommand(id);
      return "command " + std::to_string(id) + " (" + std::string(row.caption) + ")";
    }
    return "no command";
  }

  wxWindow* RandomControl() {
    for (int tries = 0; tries < 20; ++tries) {
      wxWindow* w = window_->ChildWindow(static_cast<Child>(Pick(vesk::shell::ChildCount)));
      if (w && w->IsShownOnScreen() && w->IsEnabled() && w->GetSize().x > 2) return w;
    }
    return nullptr;
  }

  wxPoint RandomPointIn(wxWindow* w) {
    const wxRect r = w->GetScreenRect();
    return {r.x + 1 + static_cast<int>(Pick(std::max(1, r.width - 2))),
            r.y + 1 + static_cast<int>(Pick(std::max(1, r.height - 2)))};
  }

  std::string RandomMouse() {
    wxWindow* w = RandomControl();
    if (!w) return "no control";
    const std::string name = w->GetName().utf8_string();
    wxUIActionSimulator sim;
    const wxPoint at = RandomPointIn(w);
    sim.MouseMove(at);
    Pump(10);
    switch (Pick(4)) {
      case 0:
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        return "right click on " + name;
      case 1: {
        sim.MouseDown();
        const wxPoint to = RandomPointIn(w);
        for (int step = 1; step <= 6; ++step) {
          sim.MouseMove(at.x + (to.x - at.x) * step / 6, at.y + (to.y - at.y) * step / 6);
          Pump(15);
        }
        sim.MouseUp();
        return "drag in " + name;
      }
      case 2:
        sim.MouseDblClick();
        return "double click on " + name;
      default:
        sim.MouseClick();
        return "click on " + name;
    }
  }

  std::string RandomKey() {
    const struct {
      int key;
      int modifiers;
      const char* name;
    } keys[] = {
        {WXK_RETURN, 0, "Enter"},      {WXK_LEFT, 0, "Left"},       {WXK_RIGHT, 0, "Right"},
        {WXK_UP, 0, "Up"},             {WXK_DOWN, 0, "Down"},       {WXK_DELETE, 0, "Delete"},
        {WXK_BACK, 0, "Backspace"},    {WXK_TAB, 0, "Tab"},         {WXK_ESCAPE, 0, "Escape"},
        {WXK_HOME, 0, "Home"},         {WXK_END, 0, "End"},         {' ', 0, "Space"},
        {'5', 0, "5"},                 {'.', 0, "."},               {'-', 0, "-"},
        {'Z', wxMOD_CONTROL, "Ctrl+Z"}, {'Y', wxMOD_CONTROL, "Ctrl+Y"}, {'A', wxMOD_CONTROL, "Ctrl+A"},
        {'C', wxMOD_CONTROL, "Ctrl+C"}, {'X', wxMOD_CONTROL, "Ctrl+X"}, {'V', wxMOD_CONTROL, "Ctrl+V"},
        {'W', wxMOD_CONTROL, "Ctrl+W"}, {'I', wxMOD_CONTROL, "Ctrl+I"}, {'S', wxMOD_CONTROL, "Ctrl+S"},
    };
    const auto& k = keys[Pick(std::size(keys))];
    wxUIActionSimulator().Char(k.key, k.modifiers);
    return std::string("key ") + k.name;
  }

  // The window's edge dragged through the window manager (xdotool asks it for the size).
  bool ResizeThroughWindowManager(int width, int height) {
    GtkWidget* top = static_cast<GtkWidget*>(window_->GetHandle());
    const std::string cmd =
        "xdotool windowsize " + std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(top))) +
        " " + std::to_string(width) + " " + std::to_string(height) + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  }

  // Now and then the user squeezes the window, down past its smallest size too, while something
  // changes; then it goes back to its usual size, where every control can be reached again.
  std::string RandomSqueeze() {
    if (!hasXdotool_) return "no squeeze";
    const int width = 100 + static_cast<int>(Pick(900)), height = 20 + static_cast<int>(Pick(700));
    ResizeThroughWindowManager(width, height);
    Pump(60);
    const std::string during = Pick(2) == 0 ? RandomCommand() : RandomFileStep();
    Pump(60);
    ResizeThroughWindowManager(950, 800);
    return "squeeze to " + std::to_string(width) + "x" + std::to_string(height) + " with " +
           during;
  }

  std::string RandomFileStep() {
    switch (Pick(4)) {
      case 0:
        window_->DropFile(audio_[Pick(audio_.size())]);
        return "drop";
      case 1:
        window_->RunCommand(vesk::shell::cmd::OpenAudio);
        return "open audio";
      case 2:
        if (app_.openCount > 0) window_->RunCommand(vesk::shell::cmd::ReplaceAudio);
        return "replace audio";
      default:
        if (app_.openCount > 0) window_->RunCommand(vesk::shell::cmd::Close);
        return "close";
    }
  }

  vesk::test_support::RunFolderRecordings runFolder_{VESK_RUN_DIR};
  std::unique_ptr<vesk::test_support::StderrCapture> stderr_;
  const bool hasXdotool_ = std::system("command -v xdotool >/dev/null 2>&1") == 0;
  unsigned seed_ = 0;
  int seconds_ = 20;
  std::mt19937 rng_;
  fs::path dir_;
  std::vector<std::string> audio_, location_;
  vesk::shell::Editor editor_;
  vesk::AppState& app_ = editor_.app;
  wxWeakRef<MainWindow> window_;
  vesk::MessageFunction previous_;
  wxTimer watchdog_;
  int modalTicks_ = 0;
};

TEST_F(Monkey, RandomUseKeepsTheModelWhole) {
  std::deque<std::string> recent;  // the last steps, shown with a failure
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds_);
  int steps = 0;
  const bool verbose = std::getenv("VESK_MONKEY_VERBOSE") != nullptr;
  while (std::chrono::steady_clock::now() < end) {
    ASSERT_TRUE(window_) << "the main window went away after: " << recent.back();
    // The keyboard goes to the main window now and then, as after a click on its title.
    if (Pick(10) == 0) {
      window_->Raise();
      window_->SetFocus();
    }
    std::string step;
    switch (Pick(20)) {
      case 0: case 1: case 2: case 3: case 4: case 5: step = RandomCommand(); break;
      case 6: case 7: case 8: case 9: case 10: case 11: step = RandomMouse(); break;
      case 12: case 13: case 14: case 15: step = RandomKey(); break;
      case 16: step = RandomSqueeze(); break;
      default: step = RandomFileStep(); break;
    }
    Pump(static_cast<int>(20 + Pick(60)));
    ++steps;
    if (verbose) std::fprintf(stderr, "monkey %d: %s\n", steps, step.c_str());
    recent.push_back(std::to_string(steps) + ": " + step);
    if (recent.size() > 15) recent.pop_front();
    const std::string broken = CheckModel(app_);
    if (!broken.empty()) {
      std::string trail;
      for (const std::string& s : recent) trail += "  " + s + "\n";
      FAIL() << "seed " << seed_ << ", after step " << steps << ": " << broken << "\nlast steps:\n"
             << trail;
    }
  }
  std::printf("monkey: %d steps\n", steps);
  // Still the editor: a good file opens and the model holds.
  window_->Raise();
  window_->SetFocus();
  window_->RunCommand(vesk::shell::cmd::Stop);
  window_->DropFile(audio_[0]);
  Pump(300);
  EXPECT_GE(app_.openCount, 1);
  EXPECT_EQ(CheckModel(app_), "");
}

// The user drags the window's edge through the window manager, down to its smallest size and
// past it, with files open in either mode and a file playing: the window snaps back, every view
// and control keeps a size it can be painted at, and GTK and pixman have nothing to complain
// about (TearDown checks what was written to stderr).
TEST_F(Monkey, ShrinkingThroughTheWindowManagerPaintsAtEverySize) {
  if (!hasXdotool_) GTEST_SKIP() << "needs xdotool";
  for (int i : {0, 1, 4}) window_->DropFile(audio_[i]);
  Pump(200);
  ASSERT_GE(app_.openCount, 2);
  auto resize = [this](int width, int height) { return ResizeThroughWindowManager(width, height); };
  const struct {
    int width, height;
  } sizes[] = {{400, 250}, {399, 249}, {300, 600}, {900, 120}, {120, 120}, {1, 1},
               {401, 251}, {420, 300}, {385, 24},  {640, 480}};
  for (const Child radio : {Child::MultiRadio, Child::SingleRadio}) {
    ASSERT_TRUE(resize(950, 800));
    Pump(250);
    window_->Raise();
    Pump(100);
    wxUIActionSimulator sim;
    sim.MouseMove(RandomPointIn(window_->ChildWindow(radio)));
    sim.MouseClick();
    Pump(100);
    sim.Char(WXK_RETURN);  // plays
    Pump(100);
    for (const auto& size : sizes) {
      ASSERT_TRUE(resize(size.width, size.height));
      Pump(250);
      window_->Update();
      const wxSize outer = window_->GetSize();
      EXPECT_TRUE(outer.x >= vesk::shell::SnapOuterWidth && outer.y >= vesk::shell::SnapOuterHeight)
          << "asked " << size.width << "x" << size.height << ", left at " << outer.x << "x"
          << outer.y;
      // The status bar's texts change at the new size: an edit mode named in its last part.
      window_->RunCommand(vesk::shell::cmd::ModeAzimuth + static_cast<int>(Pick(3)));
      Pump(50);
      for (int c = 0; c < vesk::shell::ChildCount; ++c) {
        const wxSize child = window_->ChildWindow(static_cast<Child>(c))->GetSize();
        EXPECT_TRUE(child.x >= 0 && child.y >= 0)
            << "child " << c << " at " << child.x << "x" << child.y << " after " << size.width
            << "x" << size.height;
      }
    }
    wxUIActionSimulator().Char(WXK_RETURN);  // stops
    Pump(100);
  }
  EXPECT_EQ(CheckModel(app_), "");
}

}  // namespace
