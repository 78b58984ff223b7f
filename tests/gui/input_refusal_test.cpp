// Bad input in the real window, under a user's hands: a distance that is none typed into the
// minimum-distance box, and a project whose audio has gone opened with Ctrl+O.
#include <gtest/gtest.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/hrtf_set.h"
#include "shell/hrtf_choice.h"
#include "shell/location_commands.h"
#include "tests/support/editor_window.h"

namespace vesk::test_support {
namespace {

// Each test drives the window with real clicks and keys, then checks what the user would see (box,
// list, status bar) against the editor's own state. Both tests start from OpenTone, which gives
// them one open file and one row in the file list.
class InputRefusal : public EditorUnderHands {
 protected:
  void OpenTone() {
    ASSERT_TRUE(MakeSine(files_ / "tone.wav", 2.0));
    OpenByKeys(files_ / "tone.wav");
    ASSERT_EQ(app_.openCount, 1) << "Ctrl+I opened the file";
  }
  std::string StatusPart(int part) {
    return window_->GetStatusBar()->GetStatusText(part).utf8_string();
  }
  // Clicks into the box, empties it with the keys and types text.
  void TypeIntoBox(const std::string& text) {
    // End puts the caret after the last character, so the six Backspaces clear texts of up to six
    // characters, such as "1.0"; a longer starting text would need more of them.
    wxTextCtrl* edit = window_->MinDistanceEdit();
    Click(edit);
    // Keys go to whatever holds the focus, so typing has to wait until the click has taken effect.
    ASSERT_TRUE(PumpUntil([&] { return Focus() == edit; }, 2000));
    Key(WXK_END);
    for (int i = 0; i < 6; ++i) Key(WXK_BACK);
    Type(text);
    // The raw text must still stand here, even "abc": it is judged when the edit ends, not while
    // it is typed.
    EXPECT_EQ(edit->GetValue().utf8_string(), text);
  }
};

TEST_F(InputRefusal, TheDistanceBoxGoesBackToTheLastValidValueAndTheStatusBarSaysWhy) {
  OpenTone();
  wxTextCtrl* edit = window_->MinDistanceEdit();
  // Held by reference, so the later checks read the settings as they are by then.
  const auto& settings = window_->Commands().State().settings;

  // Enter ends the edit.
  TypeIntoBox("abc");
  Key(WXK_RETURN);
  EXPECT_EQ(edit->GetValue(), "1.0");
  EXPECT_EQ(settings.minDistanceText, "1.0");
  EXPECT_NE(StatusPart(1).find("最小減衰距離「abc」は数値ではありません"), std::string::npos)
      << StatusPart(1);

  // So does a click elsewhere (the file list).
  TypeIntoBox("-5");
  ClickAt(ListRow(0));
  EXPECT_TRUE(PumpUntil([&] { return edit->GetValue() == "1.0"; }, 2000)) << edit->GetValue();
  // "-5" is a number, so its message differs from the one for "abc".
  EXPECT_NE(StatusPart(1).find("最小減衰距離「-5」は範囲外です"), std::string::npos)
      << StatusPart(1);

  // A good value is kept and answers the message.
  TypeIntoBox("2.5");
  Key(WXK_RETURN);
  EXPECT_EQ(edit->GetValue(), "2.5");
  EXPECT_EQ(settings.minDistanceText, "2.5");
  // The "-5" message was still in this part, so an empty text shows that the good value cleared
  // it.
  EXPECT_EQ(StatusPart(1), "");
}

TEST_F(InputRefusal, AProjectWhoseAudioHasGoneOpensOverSilenceWithANote) {
  OpenTone();
  const fs::path bbi = files_ / "tone.bbi";
  // Queued before the key press, because the file dialog takes its answer from here.
  paths_.push_back(bbi.string());
  Key('S', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(bbi); }, 3000)) << "Ctrl+S saved";
  // Copied as a value, since Ctrl+W closes the file before the comparison.
  const int32_t frames = app_.files[static_cast<size_t>(app_.currentSlot)].frames;
  Key('W', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return app_.openCount == 0; }, 2000)) << "Ctrl+W closed";
  // Removed only after the save, so the project was written while its audio still existed.
  fs::remove(files_ / "tone.wav");

  // Leaves only messages from the opening to be counted below.
  messages_.clear();
  paths_.push_back(bbi.string());
  Key('O', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return app_.openCount == 1; }, 3000)) << "Ctrl+O opened it";
  const AudioFile& f = app_.files[static_cast<size_t>(app_.currentSlot)];
  EXPECT_EQ(f.frames, frames);
  EXPECT_EQ(f.path, (files_ / "tone.wav").string());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], shell::MissingAudioText((files_ / "tone.wav").string(), frames));
  EXPECT_EQ(window_->FileList()->GetCount(), 1u);
}

// The editor itself, started with a remembered HRTF set whose azimuths are out of range: it
// refuses the set and starts with head01 (its diffused versions overflowed an int before, and
// the sanitizer build died here before showing a window).
TEST(EditorStart, ARememberedSetWithAzimuthsOutOfRangeIsRefusedAndTheEditorStarts) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under scripts/test-env.sh)";
  const fs::path root = fs::temp_directory_path() / ("vesk-start-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "run" / "hrtf");
  const fs::path builtSet = fs::path(VESK_RUN_DIR) / "hrtf" / "head01.bir";
  fs::copy_file(builtSet, root / "run" / "hrtf" / "head01.bir");
  for (const char* folder : {"filter", "template"})
    if (fs::exists(fs::path(VESK_RUN_DIR) / folder))
      fs::copy(fs::path(VESK_RUN_DIR) / folder, root / "run" / folder, fs::copy_options::recursive);
  {
    auto bad = std::make_unique<engine::HrtfSet>();
    ASSERT_EQ(engine::ReadHrtfSet(builtSet, *bad, false), 0);
    // INT32_MIN has no positive counterpart in an int: negated it would be 2147483648, one above
    // the maximum. The second value is too large in the ordinary way.
    bad->azimuthDeg[0][0] = INT32_MIN;
    bad->azimuthDeg[4][71] = 100000;
    const std::vector<uint8_t> bytes = engine::SerializeHrtfSet(*bad, bad->headerValue);
    std::ofstream(root / "run" / "hrtf" / "bad.bir", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The child gets root/config as XDG_CONFIG_HOME, and "bad" matches bad.bir in its hrtf folder.
  ASSERT_TRUE(shell::RememberSet(root / "config" / "vesk", "bad"));

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The exit codes tell a failed chdir (90) from a failed exec (91); _exit keeps the forked copy
    // from running the test program's exit handlers.
    if (::chdir((root / "run").c_str()) != 0) ::_exit(90);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::execl(VESK_EDITOR, VESK_EDITOR, static_cast<char*>(nullptr));
    ::_exit(91);
  }
  auto mainWindowShown = [pid] {
    // xdotool prints the ids of matching windows, so any output means the window is visible. The
    // anchored title leaves out message boxes with other titles.
    const std::string cmd = "xdotool search --onlyvisible --pid " + std::to_string(pid) +
                            " --name '^Vesk$' 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
      char buf[256];
      while (std::fgets(buf, sizeof buf, p)) out += buf;
      ::pclose(p);
    }
    return !out.empty();
  };
  bool shown = false;
  int status = 0;
  bool exited = false;
  // Up to 300 pauses of 50 ms give the editor at least 15 s, and either outcome ends the wait
  // early.
  for (int i = 0; i < 300 && !shown && !exited; ++i) {
    shown = mainWindowShown();
    exited = ::waitpid(pid, &status, WNOHANG) == pid;
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // This is the raw wait status: exit code 90 appears as 90 * 256 = 23040.
  EXPECT_FALSE(exited) << "the editor ended at start-up (status " << status << ")";
  EXPECT_TRUE(shown) << "the main window did not appear";
  // Once waitpid has returned the pid, the child is reaped and its pid must not be signalled or
  // waited for again.
  if (!exited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // With WNOHANG, 0 means the child is still running.
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the editor died after its window appeared";
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace vesk::test_support
