// Live input in the real editor under private null sinks: a known signal played into the input
// shows its level in the main gauge while recording and in the streaming dialog's gauges (read
// from the screen's pixels), a full-scale one lights the clip mark until it is clicked; the
// "Sound devices" dialog used by clicks routes streaming to the sink chosen, the choice
// survives a restart, a chosen sink that has gone falls back to the default with a note, and
// the feedback question comes for an input that records the output and not otherwise.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/statusbr.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/platform/resources.h"
#include "app/platform/sound_device.h"
#include "app/sound_devices_dialog.h"
#include "app/stream_dialog.h"
#include "shell/streaming.h"
#include "tests/support/editor_window.h"
#include "tests/support/menu_path.h"
#include "tests/support/screenshot.h"
#include "views/geometry.h"

extern char** environ;

namespace vesk {
namespace {

namespace fs = std::filesystem;
using platform::DeviceDirection;
using shell::Child;
using test_support::PrivateSink;
using test_support::PumpFor;

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

void EndChild(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

std::string SinkOf(const PrivateSink& s) {
  return s.Monitor().substr(0, s.Monitor().size() - std::strlen(".monitor"));
}

// What a level gauge shows in a picture of it: the right end of each channel's lit segments
// (0: none) and whether each clip lamp is red.
struct GaugeReading {
  int end[2] = {0, 0};
  bool clip[2] = {false, false};
};

GaugeReading ReadGauge(const wxImage& image, const wxRect& gauge) {
  GaugeReading r;
  const int rows[2] = {8, 21};
  for (int ch = 0; ch < 2; ++ch) {
    const int y = gauge.y + rows[ch];
    // Segments are cyan, green or magenta on the panel's dark green; the lamp is apart.
    for (int x = gauge.x + 10; x < gauge.GetRight() - 12; ++x) {
      const int red = image.GetRed(x, y), green = image.GetGreen(x, y), blue = image.GetBlue(x, y);
      if (green == 255 || (red == 255 && blue == 255)) r.end[ch] = x - gauge.x + 1;
    }
    const int lx = gauge.GetRight() - 5, ly = gauge.y + rows[ch];
    r.clip[ch] = image.GetRed(lx, ly) == 255 && image.GetGreen(lx, ly) == 0;
  }
  return r;
}

// Where the lit segments of a peak end in a gauge width pixels wide: the last segment that
// fits under the bar ends 2 .. 10 pixels before it.
bool EndShowsPeak(int end, double peak, int width) {
  const double bar = views::LevelBar(peak, width);
  return end >= bar - 10 && end <= bar - 1;
}

class LiveInput : public test_support::EditorUnderHands {
 protected:
  void BeforeWindow() override {
    if (!test_support::PulseAudioRunning()) GTEST_SKIP() << "no PulseAudio server";
    // The first two are the sinks a user chooses between; the last made is the default output
    // and its monitor the default input of this process.
    first_ = std::make_unique<PrivateSink>("vlive_first_");
    second_ = std::make_unique<PrivateSink>("vlive_second_");
    default_ = std::make_unique<PrivateSink>("vlive_default_", true);
    platform::ChooseSoundDevice(DeviceDirection::Input, "");
    platform::ChooseSoundDevice(DeviceDirection::Output, "");
    // A sine at about -20 dBFS (peak 3277) and a square clipped to full scale (sox keeps a
    // square at "vol 1" below it).
    quiet_ = files_ / "quiet.wav";
    loud_ = files_ / "loud.wav";
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + quiet_.string() +
                           "' synth 10 sine 441 vol 0.1 2>/dev/null").c_str()), 0);
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + loud_.string() +
                           "' synth 0.3 square 441 vol 1.5 2>/dev/null").c_str()), 0);
  }
  void TearDown() override {
    for (pid_t p : players_) EndChild(p);
    if (window_) {
      if (app::SoundDevicesDialog* d = window_->Commands().SoundDevices()) d->Destroy();
      window_->Components()->Streaming().Close();
    }
    EditorUnderHands::TearDown();
    platform::ChooseSoundDevice(DeviceDirection::Input, "");
    platform::ChooseSoundDevice(DeviceDirection::Output, "");
    default_.reset();
    second_.reset();
    first_.reset();
  }

  void PlayInto(const PrivateSink& sink, const fs::path& file) {
    players_.push_back(Spawn({"paplay", "-d", SinkOf(sink), file.string()}));
  }
  void StopPlayers() {
    for (pid_t p : players_) EndChild(p);
    players_.clear();
  }

  // A menu item from the keyboard: F10, across to its popup, down to it, Return.
  void MenuByKeys(int command) {
    const test_support::MenuPath path =
        test_support::FindMenuPath(window_->GetMenuBar(), platform::WxIdOf(command));
    ASSERT_GE(path.popup, 0) << command;
    Activate();
    Key(WXK_F10);
    PumpFor(100);
    for (int i = 0; i < path.popup; ++i) Key(WXK_RIGHT);
    for (int i = 0; i < path.downs; ++i) Key(WXK_DOWN);
    Key(WXK_RETURN);
    PumpFor(200);
  }

  app::StreamDialogWindow& Streaming() { return window_->Components()->Streaming(); }
  void OpenStreaming() {
    MenuByKeys(shell::cmd::Streaming);
    ASSERT_TRUE(test_support::PumpUntil([this] { return Streaming().Shown(); }, 3000));
    Streaming().Dialog()->Raise();
    PumpFor(300);
  }
  void ClickStartStop() {
    wxWindow* button = Streaming().Dialog()->FindWindow(app::stream_dlg::StartStop);
    ASSERT_NE(button, nullptr);
    Click(button);
    PumpFor(200);
  }

  // The dialog by clicks: the rows of the input and the output, then OK.
  void ChooseDevices(const std::string& inputId, const std::string& outputId) {
    MenuByKeys(shell::cmd::SoundDevices);
    app::SoundDevicesDialog* dialog = nullptr;
    ASSERT_TRUE(test_support::PumpUntil([&] {
      dialog = window_->Commands().SoundDevices();
      return dialog && dialog->IsShownOnScreen();
    }, 3000));
    PumpFor(300);
    for (DeviceDirection d : {DeviceDirection::Input, DeviceDirection::Output}) {
      const std::string& id = d == DeviceDirection::Input ? inputId : outputId;
      wxListBox* list = dialog->List(d);
      int row = -1;
      for (int i = 0; i < static_cast<int>(list->GetCount()); ++i)
        if (dialog->Entry(d, i) && dialog->Entry(d, i)->id == id) row = i;
      ASSERT_GE(row, 0) << id << " is not listed";
      list->EnsureVisible(row);
      PumpFor(100);
      int top = -1, bottom = -1;
      for (int y = 0; y < list->GetClientSize().y; ++y)
        if (list->HitTest(wxPoint(40, y)) == row) {
          if (top < 0) top = y;
          bottom = y;
        }
      ASSERT_GE(top, 0) << "row " << row << " not on the screen";
      Click(list, wxPoint(40, (top + bottom) / 2));
      EXPECT_EQ(list->GetSelection(), row);
    }
    wxWindow* ok = dialog->FindWindow(wxID_OK);
    ASSERT_NE(ok, nullptr);
    Click(ok);
    ASSERT_TRUE(test_support::PumpUntil([this] { return !window_->Commands().SoundDevices(); }, 2000));
  }

  std::string Id(const PrivateSink& s, bool monitor) {
    return std::string("PulseAudio:") + (monitor ? s.Monitor() : SinkOf(s));
  }

  std::unique_ptr<PrivateSink> first_, second_, default_;
  fs::path quiet_, loud_;
  std::vector<pid_t> players_;
};

TEST_F(LiveInput, TheGaugeShowsTheInputWhileRecordingAndAFullScalePeakLightsTheClipMark) {
  wxWindow* gauge = W(Child::LevelGauge);
  const wxRect onScreen = gauge->GetScreenRect();
  const auto reading = [&] {
    return ReadGauge(test::GrabScreen(onScreen), wxRect(0, 0, onScreen.width, onScreen.height));
  };
  Click(W(Child::Rec));
  ASSERT_TRUE(test_support::PumpUntil([this] { return window_->Components()->Recorder().Recording(); }, 3000));
  PlayInto(*default_, quiet_);
  const int refreshes = window_->Components()->Recorder().GaugeRefreshes();
  const auto since = std::chrono::steady_clock::now();
  PumpFor(800);
  const double perSecond = (window_->Components()->Recorder().GaugeRefreshes() - refreshes) /
                           std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  std::printf("gauge refreshes while recording: %.1f a second\n", perSecond);
  EXPECT_GE(perSecond, 10.0);
  ASSERT_TRUE(test_support::PumpUntil(
      [this] { return window_->Components()->Recorder().InputPeaks().left > 0; }, 5000))
      << "the played sine never reached the recorder";
  PumpFor(200);
  GaugeReading r = reading();
  for (int ch = 0; ch < 2; ++ch) {
    EXPECT_TRUE(EndShowsPeak(r.end[ch], 3277, onScreen.width))
        << "channel " << ch << ": segments end at " << r.end[ch] << ", the bar of a -20 dB peak at "
        << views::LevelBar(3277, onScreen.width);
    EXPECT_FALSE(r.clip[ch]);
  }

  PlayInto(*default_, loud_);
  // The sound server takes its time on a busy machine: each reading is waited for.
  test_support::PumpUntil([&] {
    r = reading();
    return r.clip[0] && r.clip[1];
  }, 3000);
  EXPECT_TRUE(r.clip[0] && r.clip[1]) << "a full-scale peak left the clip marks dark";
  // Once the loud part is over and the quiet one plays on, the marks stay.
  test_support::PumpUntil([&] {
    r = reading();
    return EndShowsPeak(r.end[0], 3277, onScreen.width);
  }, 3000);
  EXPECT_TRUE(EndShowsPeak(r.end[0], 3277, onScreen.width)) << r.end[0];
  EXPECT_TRUE(r.clip[0] && r.clip[1]) << "the clip marks went out by themselves";
  Click(gauge);
  PumpFor(200);
  r = reading();
  EXPECT_FALSE(r.clip[0] || r.clip[1]) << "a click left the clip marks lit";

  StopPlayers();
  Click(W(Child::Rec));
  ASSERT_TRUE(test_support::PumpUntil([this] { return !window_->Components()->Recorder().Recording(); }, 3000));
  EXPECT_EQ(reading().end[0], 0) << "the gauge still shows the input after the stop";
}

TEST_F(LiveInput, TheChosenDevicesRouteStreamingAndItsGaugesShowTheLevels) {
  // Unchosen, the input is the monitor of the output: the question comes, and No keeps it
  // stopped.
  OpenStreaming();
  answers_.push_back(AnswerNo);
  ClickStartStop();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], std::string(shell::StreamFeedbackText));
  EXPECT_FALSE(Streaming().Streaming());
  Streaming().Close();
  messages_.clear();

  // Input: the second sink's monitor; output: the first sink.
  ChooseDevices(Id(*second_, true), Id(*first_, false));
  OpenStreaming();
  wxWindow* names = Streaming().Dialog()->FindWindow(app::StreamDialogWindow::DevicesName);
  ASSERT_NE(names, nullptr);
  EXPECT_NE(names->GetLabel().utf8_string().find(second_->Monitor()), std::string::npos)
      << names->GetLabel().utf8_string();
  EXPECT_NE(names->GetLabel().utf8_string().find(SinkOf(*first_) + ")"), std::string::npos)
      << names->GetLabel().utf8_string();
  PlayInto(*second_, quiet_);
  PumpFor(300);
  ClickStartStop();
  ASSERT_TRUE(Streaming().Streaming()) << (messages_.empty() ? "" : messages_.back());
  EXPECT_TRUE(messages_.empty()) << "asked about feedback for two different sinks";
  const int refreshes = Streaming().LevelRefreshes();
  const auto since = std::chrono::steady_clock::now();
  PumpFor(800);
  const double perSecond = (Streaming().LevelRefreshes() - refreshes) /
                           std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  std::printf("streaming gauge refreshes: %.1f a second\n", perSecond);
  EXPECT_GE(perSecond, 10.0);

  // The dialog's gauges: the input at -20 dB on both channels, the output sounding (once the
  // player's stream has reached the sink: a new client can take a second to connect).
  ASSERT_TRUE(test_support::PumpUntil([this] { return Streaming().ShownLevels().output.left > 0; }, 5000))
      << "the played sine never reached the streaming output";
  PumpFor(200);
  wxWindow* levels = Streaming().Levels();
  ASSERT_NE(levels, nullptr);
  const wxRect onScreen = levels->GetScreenRect();
  const int gaugeWidth = onScreen.width - app::StreamDialogWindow::LevelsLabelWidth;
  const auto reading = [&](int row) {
    return ReadGauge(test::GrabScreen(onScreen),
                     wxRect(app::StreamDialogWindow::LevelsLabelWidth, row * 40, gaugeWidth, 32));
  };
  GaugeReading in = reading(0), out = reading(1);
  for (int ch = 0; ch < 2; ++ch) {
    EXPECT_TRUE(EndShowsPeak(in.end[ch], 3277, gaugeWidth))
        << "input channel " << ch << " ends at " << in.end[ch] << ", not at "
        << views::LevelBar(3277, gaugeWidth);
    EXPECT_GT(out.end[ch], 10) << "output channel " << ch << " shows nothing";
    EXPECT_FALSE(in.clip[ch]);
  }
  const fs::path atFirst = files_ / "first.raw", atDefault = files_ / "default.raw";
  {
    test_support::MonitorCapture first(atFirst, first_->Monitor()), def(atDefault, default_->Monitor());
    ASSERT_TRUE(first.Ok() && def.Ok());
    PumpFor(700);
    const std::vector<int16_t> heardFirst = first.Stop(), heardDefault = def.Stop();
    int loudest = 0;
    for (int16_t v : heardFirst) loudest = std::max(loudest, std::abs(static_cast<int>(v)));
    EXPECT_GT(loudest, 300) << "the chosen output heard nothing";
    EXPECT_TRUE(std::all_of(heardDefault.begin(), heardDefault.end(), [](int16_t v) { return v == 0; }))
        << "the default sink heard the stream";
  }

  PlayInto(*second_, loud_);
  PumpFor(700);
  in = reading(0);
  EXPECT_TRUE(in.clip[0] && in.clip[1]) << "a full-scale input left the clip marks dark";
  Click(levels, wxPoint(onScreen.width / 2, 16));
  PumpFor(200);
  in = reading(0);
  EXPECT_FALSE(in.clip[0] || in.clip[1]) << "a click left the clip marks lit";
  ClickStartStop();
  EXPECT_FALSE(Streaming().Streaming());
  StopPlayers();

  // The choice is read from the settings file at the next start.
  Streaming().Close();
  window_->Destroy();
  PumpFor(100);
  platform::ChooseSoundDevice(DeviceDirection::Input, "");
  platform::ChooseSoundDevice(DeviceDirection::Output, "");
  window_ = new app::MainWindow(editor_, VESK_RUN_DIR);
  window_->Show();
  ASSERT_TRUE(test_support::PumpUntil([this] { return window_->IsShownOnScreen(); }, 3000));
  window_->SetSize(0, 0, 950, 800);
  Activate();
  EXPECT_EQ(platform::ChosenSoundDevice(DeviceDirection::Input), Id(*second_, true));
  EXPECT_EQ(platform::ChosenSoundDevice(DeviceDirection::Output), Id(*first_, false));

  // The first sink goes: streaming plays to the default, and the status bar says why.
  first_.reset();
  // (the sink's own clean-up took the default of this process with it)
  setenv("PULSE_SINK", SinkOf(*default_).c_str(), 1);
  setenv("PULSE_SOURCE", default_->Monitor().c_str(), 1);
  OpenStreaming();
  PlayInto(*second_, quiet_);
  ClickStartStop();
  ASSERT_TRUE(Streaming().Streaming()) << (messages_.empty() ? "" : messages_.back());
  PumpFor(300);
  const std::string note = window_->GetStatusBar()->GetStatusText(2).utf8_string();
  EXPECT_EQ(note, app::DeviceFallbackNote(DeviceDirection::Output, "PulseAudio:" + std::string("vlive_first_") +
                                                                       std::to_string(getpid())));
  ClickStartStop();
  StopPlayers();
}

}  // namespace
}  // namespace vesk
