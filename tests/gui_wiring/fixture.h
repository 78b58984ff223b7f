// A plain frame with the editor's editing controls (named as the main window names them), a
// recording Ports, and the helpers the wiring tests share: event pumping, WAV fixtures made
// by sox, the HRTF set of the run folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/slider.h>
#include <wx/window.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/platform/resources.h"
#include "audio/audio_load.h"
#include "engine/hrtf_set.h"
#include "location/message.h"
#include "location/model.h"
#include "shell/shell_state.h"
#include "tests/support/event_pump.h"

namespace vesk::app::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Handles events for the given time (the GUI thread's share of a real session).
inline void Pump(std::chrono::milliseconds span) { vesk::testing::PumpEvents(span); }

// Handles events until done() or the timeout; returns done().
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return vesk::testing::PumpEventsUntil(done, timeout);
}

inline fs::path TempDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("vesk_wiring_" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// A stereo 16-bit 44.1 kHz WAV made by sox: `seconds` of noise (left and right differ), so a
// render matches itself only where it is aligned.
inline fs::path NoiseWav(const std::string& name, double seconds, double level = 0.3) {
  const fs::path path = TempDir() / name;
  if (!fs::exists(path)) {
    const std::string cmd = "sox -n -r 44100 -c 2 -b 16 '" + path.string() + "' synth " +
                            std::to_string(seconds) + " whitenoise vol " + std::to_string(level) +
                            " 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return {};
  }
  return path;
}

inline std::vector<char> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The run folder's HRTF set, read once.
inline const engine::HrtfSet* Hrtf() {
  static std::unique_ptr<engine::HrtfSet> set = [] {
    auto s = std::make_unique<engine::HrtfSet>();
    if (engine::ReadHrtfSet(fs::path(VESK_RUN_DIR) / "hrtf" / "head01.bir", *s) != 0) s.reset();
    return s;
  }();
  return set.get();
}

// What the components ask of the main window, recorded.
class FakeHost : public shell::Ports {
 public:
  bool AskPath(shell::FileDialog which, std::string& path, int& filterIndex) override {
    ++askCalls;
    askedWhich = which;
    askedFilter = &filterIndex;
    if (!answerPath) return false;
    path = *answerPath;
    return true;
  }
  void ListInsert(int row, const std::string& name) override { inserted.emplace_back(row, name); }
  void ListSelect(int row) override { selected.push_back(row); }
  void ApplyMenu(const shell::MenuState& menu) override {
    menus.push_back(menu);
  }
  void SetStatus(int part, const std::string& text) override {
    if (part >= 0 && part < 3) status[static_cast<size_t>(part)] = text;
  }
  void Invalidate(bool) override { ++invalidates; }
  void FocusMainWindow() override { ++focuses; }
  void SetWaveScroll(int position, int maximum) override {
    scrollPosition = position;
    scrollMaximum = maximum;
  }
  void SetSliders(double volume, double pan) override {
    sliders = {volume, pan};
    ++sliderSets;
  }
  bool Recording() override { return false; }
  void IssueCommand(int command) override { issued.push_back(command); }
  void RefreshLocationDialog() override { ++dialogRefreshes; }

  std::optional<std::string> answerPath;
  int askCalls = 0;
  shell::FileDialog askedWhich = shell::FileDialog::OpenAudio;
  int* askedFilter = nullptr;
  std::vector<std::pair<int, std::string>> inserted;
  std::vector<int> selected;
  std::vector<shell::MenuState> menus;
  std::array<std::string, 3> status;
  int invalidates = 0, focuses = 0, dialogRefreshes = 0, sliderSets = 0;
  int scrollPosition = -1, scrollMaximum = -1;
  std::pair<double, double> sliders{0, 0};
  std::vector<int> issued;
};

// The editing controls at the size the main window gives them for a 772-pixel client: graphs
// 500 pixels wide.
constexpr int GraphWidth = 500;

class TestFrame : public wxFrame {
 public:
  TestFrame() : wxFrame(nullptr, wxID_ANY, "wiring", wxPoint(0, 0), wxSize(760, 700)) {
    graph = new wxWindow(this, wxID_ANY, wxPoint(130, 10), wxSize(GraphWidth, 200), 0, "BinInfo");
    waveform = new wxWindow(this, wxID_ANY, wxPoint(130, 220), wxSize(GraphWidth, 80), 0, "WavInfo");
    toggleStrip =
        new wxWindow(this, wxID_ANY, wxPoint(130, 305), wxSize(GraphWidth, 20), 0, "PBToggleB");
    trackHeads =
        new wxWindow(this, wxID_ANY, wxPoint(10, 330), wxSize(110, 240), 0, "TrackLabel");
    multitrack =
        new wxWindow(this, wxID_ANY, wxPoint(130, 330), wxSize(GraphWidth, 240), 0, "WavInfo");
    volume = new wxSlider(this, wxID_ANY, 0, -200, 200, wxPoint(640, 10), wxSize(40, 200),
                          wxSL_VERTICAL);
    pan = new wxSlider(this, wxID_ANY, 0, -100, 100, wxPoint(690, 10), wxSize(40, 200),
                       wxSL_VERTICAL);
    const wxString diffusionItems[] = {"0", "10", "30", "60", "90", "120"};
    const wxString separationItems[] = {"0", "10", "30", "60", "90", "120", "180"};
    diffusion = new wxChoice(this, wxID_ANY, wxPoint(10, 10), wxSize(100, 30), 6, diffusionItems);
    separation =
        new wxChoice(this, wxID_ANY, wxPoint(10, 50), wxSize(100, 30), 7, separationItems);
    diffusion->SetSelection(0);
    separation->SetSelection(2);
    for (wxWindow* w : {graph, waveform, toggleStrip, trackHeads, multitrack})
      w->SetBackgroundColour(*wxWHITE);
  }

  wxWindow* graph;
  wxWindow* waveform;
  wxWindow* toggleStrip;
  wxWindow* trackHeads;
  wxWindow* multitrack;
  wxSlider* volume;
  wxSlider* pan;
  wxChoice* diffusion;
  wxChoice* separation;
};

// The model, the shell's state, the host and a shown frame; slot 0 holds `wav` when given.
class WiringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under scripts/test-env.sh)";
    platform::LoadResources();
    InitAppState(*app);
    app->graphWidth = GraphWidth;
    frame = new TestFrame();
    frame->Show();
    frame->Raise();
    Pump(100ms);
    previousMessages = SetMessageFunction([this](const std::string& text, const std::string&,
                                                 MessageButtons buttons, MessageIcon) {
      messages.push_back(text);
      return buttons == MessageButtons::Ok ? AnswerOk : answer;
    });
  }
  void TearDown() override {
    SetMessageFunction(previousMessages);
    if (frame) {
      frame->Destroy();
      Pump(50ms);
    }
  }

  // Loads wav into slot as the open command leaves it (current, listed, whole file visible).
  void OpenFile(int slot, const fs::path& wav) {
    ASSERT_FALSE(wav.empty()) << "sox could not make the fixture";
    ASSERT_EQ(audio::LoadAudioFile(*app, slot, wav.string()), audio::LoadOk);
    AudioFile& f = app->files[static_cast<size_t>(slot)];
    if (f.location.points.count[0] == 0)
      CreateDefaultLocation(app->views[static_cast<size_t>(slot)], f.location.points,
                            f.location.blocks, slot);
    app->listRowToSlot[static_cast<size_t>(app->openCount)] = slot;
    state->fileRows.push_back(f.name);
    ++app->openCount;
    app->currentSlot = slot;
    state->interfaceState = shell::InterfaceFileOpen;
  }

  std::unique_ptr<AppState> app = std::make_unique<AppState>();
  std::unique_ptr<shell::ShellState> state = std::make_unique<shell::ShellState>();
  FakeHost host;
  shell::ShellContext ctx{*app, *state, host};
  TestFrame* frame = nullptr;
  std::vector<std::string> messages;
  int answer = AnswerYes;
  MessageFunction previousMessages;
};

}  // namespace vesk::app::testing
