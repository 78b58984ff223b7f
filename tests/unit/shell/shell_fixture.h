// A shell without a window: the model, the shell state, a fake window host that records what
// the shell asks of the window and answers its file dialogs from a queue, a message recorder
// that answers questions from a queue, and audio fixtures made by sox in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "location/message.h"
#include "location/model.h"
#include "shell/file_slots.h"
#include "shell/location_commands.h"
#include "shell/shell_commands.h"
#include "shell/shell_state.h"

namespace vesk::shell::testing_support {

namespace fs = std::filesystem;

struct FakeHost : Ports {
  // Answers of the file dialogs in order; nullopt cancels. An unexpected dialog cancels and
  // fails the test.
  std::deque<std::optional<std::string>> dialogAnswers;
  std::vector<FileDialog> dialogsShown;
  std::vector<std::string> dialogStarts;  // the name buffer each dialog started from

  std::vector<std::string> list;  // the list widget
  int selected = -1;
  MenuState menu;
  std::vector<std::string> status = {"", "", ""};
  bool fileViews = false;
  int transport = -1;  // -1 never set, 0 disabled, 1 enabled
  bool playing = false;
  std::vector<int> issued;
  std::vector<Mode> modeSwitches;
  std::string minDistanceText = "1.0";
  bool destroyed = false;
  int invalidations = 0;
  int stopsForLoad = 0;
  bool pointerInMultitrack = false;
  int multitrackDrops = 0;
  int waveScrollMaximum = -1;
  std::vector<std::pair<bool, int>> bars;     // (multitrack, position) of each bar set
  std::vector<std::pair<bool, int>> sliders;  // (volume, position) of each slider set
  std::optional<bool> shown3D;
  int focusReturns = 0;

  bool AskPath(FileDialog which, std::string& path, int& /*filterIndex*/) override {
    dialogsShown.push_back(which);
    dialogStarts.push_back(path);
    if (dialogAnswers.empty()) {
      ADD_FAILURE() << "unexpected file dialog " << static_cast<int>(which);
      return false;
    }
    const std::optional<std::string> answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    if (!answer) return false;
    path = *answer;
    return true;
  }
  void ListInsert(int row, const std::string& name) override {
    list.insert(list.begin() + row, name);
  }
  void ListDelete(int row) override {
    list.erase(list.begin() + row);
    if (selected == row) selected = -1;
    else if (selected > row) --selected;
  }
  void ListSelect(int row) override { selected = row; }
  void ApplyMenu(const MenuState& m) override { menu = m; }
  void SetStatus(int part, const std::string& text) override { status[part] = text; }
  void Invalidate(bool) override { ++invalidations; }
  void EnableFileViews(bool on) override { fileViews = on; }
  void SetWaveScroll(int position, int maximum) override {
    waveScrollMaximum = maximum;
    bars.push_back({false, position});
  }
  void SetMultiScroll(int position, int) override { bars.push_back({true, position}); }
  void SetSlider(bool volume, int position) override { sliders.push_back({volume, position}); }
  void Show3D(bool on) override { shown3D = on; }
  void FocusMainWindow() override { ++focusReturns; }
  void ApplyModeSwitch(Mode to) override { modeSwitches.push_back(to); }
  void SetMinDistanceText(const std::string& text) override { minDistanceText = text; }
  bool Playing() override { return playing; }
  void StopForLoad() override {
    ++stopsForLoad;
    playing = false;
  }
  void EnableTransport(bool on) override { transport = on ? 1 : 0; }
  void IssueCommand(int command) override {
    issued.push_back(command);
    if (command == cmd::Stop) playing = false;
  }
  bool PointerInMultitrack() override { return pointerInMultitrack; }
  void DropOnMultitrack() override { ++multitrackDrops; }
  void DestroyMainWindow() override { destroyed = true; }
};

struct Shown {
  std::string text, caption;
  MessageButtons buttons;
};

// Installs itself as the message function. Questions take their answer from `answers`; a
// question with no answer queued fails the test and is cancelled.
struct MessageRecorder {
  std::vector<Shown> shown;
  std::deque<int> answers;
  MessageFunction previous;

  MessageRecorder() {
    previous = SetMessageFunction([this](const std::string& text, const std::string& caption,
                                         MessageButtons buttons, MessageIcon) {
      shown.push_back({text, caption, buttons});
      if (buttons == MessageButtons::Ok) return AnswerOk;
      if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text;
        return AnswerCancel;
      }
      const int a = answers.front();
      answers.pop_front();
      return a;
    });
  }
  ~MessageRecorder() { SetMessageFunction(previous); }
  int Count(const std::string& text) const {
    int n = 0;
    for (const Shown& s : shown) n += s.text == text;
    return n;
  }
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<AppState>();
    InitAppState(*app);
    app->graphWidth = 678;
    ctx = std::make_unique<ShellContext>(ShellContext{*app, state, host});
    dir = fs::temp_directory_path() /
          ("vesk_shell_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "template");
    InitShell(*ctx, dir.string());
  }
  void TearDown() override { fs::remove_all(dir); }

  // A 44.1 kHz 16-bit WAV file made by sox.
  std::string MakeWav(const std::string& name, double seconds, int channels = 2) {
    const fs::path p = dir / name;
    const std::string command = "sox -q -n -r 44100 -b 16 -c " + std::to_string(channels) +
                                " '" + p.string() + "' synth " + std::to_string(seconds) +
                                " sine 440 gain -6";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return p.string();
  }
  std::string WriteText(const std::string& name, const std::string& text) {
    const fs::path p = dir / name;
    std::ofstream(p) << text;
    return p.string();
  }

  // Opens a file through the dialog of "Open audio file...".
  int Open(const std::string& path) {
    host.dialogAnswers.push_back(path);
    return OpenAudioCommand(*ctx);
  }
  // Double click on the row showing name.
  void Show(const std::string& name) {
    const int row = FindRowByPrefix(state, name);
    ASSERT_GE(row, 0) << name;
    FileListNotify(*ctx, FileListEvent::SelectionChanged, row);
    FileListNotify(*ctx, FileListEvent::DoubleClick);
  }
  const AudioFile& Current() const { return app->files[app->currentSlot]; }

  std::unique_ptr<AppState> app;
  ShellState state;
  FakeHost host;
  std::unique_ptr<ShellContext> ctx;
  MessageRecorder messages;
  fs::path dir;
};

}  // namespace vesk::shell::testing_support
