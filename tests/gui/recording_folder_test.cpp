// The recording-folder chooser by real input: it opens in the recording folder itself, and a
// folder typed into its location is entered (as the chooser follows the typing, or on Return)
// and chosen.
#include <gtk/gtk.h>
#include <wx/timer.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/editor_window.h"
#include "tests/support/menu_keys.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using test_support::PumpFor;

// The folder the open GTK file chooser shows, or empty when none is open.
std::string ChooserFolder(GtkWidget** chooser = nullptr) {
  std::string folder;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    GtkWidget* widget = GTK_WIDGET(w->data);
    if (!GTK_IS_FILE_CHOOSER(widget) || !gtk_widget_get_mapped(widget)) continue;
    if (gchar* f = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(widget))) {
      folder = f;
      g_free(f);
    }
    if (chooser) *chooser = widget;
  }
  g_list_free(windows);
  return folder;
}

class RecordingFolderChooser : public test_support::EditorUnderHands {
 protected:
  void BeforeWindow() override {
    // A settings folder of this test's own that remembers the recording folder.
    start_ = files_ / "start";
    typed_ = files_ / "typed";
    for (const fs::path& p : {start_, typed_ / "one", typed_ / "two"}) fs::create_directories(p);
    config_ = files_ / "config";
    fs::create_directories(config_ / "vesk");
    std::ofstream(config_ / "vesk" / "settings") << "folder.recording=" << start_.string() << "\n";
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    previousConfig_ = previous ? previous : "";
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  }
  void TearDown() override {
    EditorUnderHands::TearDown();
    if (previousConfig_.empty()) {
      unsetenv("XDG_CONFIG_HOME");
    } else {
      setenv("XDG_CONFIG_HOME", previousConfig_.c_str(), 1);
    }
  }

  fs::path start_, typed_, config_;
  std::string previousConfig_;
};

TEST_F(RecordingFolderChooser, OpensInTheFolderAndATypedFolderIsEnteredThenChosen) {
  ASSERT_EQ(window_->Commands().RecordingFolder(), start_.string());
  // The chooser is modal: what the user does in it runs from a timer inside its loop. Each step
  // waits for what the user would see before the next key (a busy machine is slow to show it).
  std::string openedIn, enteredIn;
  enum class Step { Open, Location, Typed, Entered, Done } step = Step::Open;
  int ticks = 0;
  const std::string typed = typed_.string() + "/";
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    GtkWidget* chooser = nullptr;
    const std::string shown = ChooserFolder(&chooser);
    if (++ticks > 200) {  // 30 s: report what was reached
      if (chooser) gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
      timer.Stop();
      return;
    }
    if (!chooser) return;
    // The typed folder is entered once the chooser shows it, as it follows the typing or on
    // the first Return.
    if (step >= Step::Typed && shown == typed_.string()) enteredIn = shown;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(chooser));
    const std::string entry =
        focus && GTK_IS_ENTRY(focus) ? gtk_entry_get_text(GTK_ENTRY(focus)) : std::string();
    switch (step) {
      case Step::Open:
        // Ctrl+L opens the chooser's location entry, as a user who types paths does.
        if (shown.empty()) return;
        openedIn = shown;
        sim_.Char('L', wxMOD_CONTROL);
        step = Step::Location;
        return;
      case Step::Location:
        if (!focus || !GTK_IS_ENTRY(focus)) return;
        sim_.Text(typed.c_str());
        step = Step::Typed;
        return;
      case Step::Typed:
        // All of it typed, or the chooser already gone into the folder as it followed the typing.
        if (entry != typed && shown != typed_.string()) return;
        sim_.Char(WXK_RETURN);
        step = Step::Entered;
        return;
      case Step::Entered:
        // Still open in the typed folder: Return again chooses it.
        if (shown != typed_.string() && ticks < 150) return;
        sim_.Char(WXK_RETURN);
        step = Step::Done;
        return;
      case Step::Done:
        // Still open some time after the second Return: end it so that the test can report.
        if (ticks < 190) return;
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
        timer.Stop();
        return;
    }
  });
  timer.Start(150);
  Activate();
  const std::string failure =
      test_support::ChooseFromMenuByKeys(window_, platform::WxIdOf(shell::cmd::RecordingFolder));
  if (!failure.empty()) timer.Stop();
  ASSERT_EQ(failure, "");
  test_support::PumpUntil([&] {
    return !timer.IsRunning() || window_->Commands().RecordingFolder() != start_.string();
  }, 10000);
  timer.Stop();
  EXPECT_EQ(openedIn, start_.string()) << "the chooser did not open in the recording folder";
  // Return taken by the entry's completion list chooses the typed folder at once; taken by the
  // chooser, it enters the folder and the second Return chooses it.
  if (step == Step::Done) {
    EXPECT_EQ(enteredIn, typed_.string()) << "Return on a typed folder did not enter it";
  }
  EXPECT_EQ(window_->Commands().RecordingFolder(), typed_.string());
  EXPECT_EQ(ChooserFolder(), "") << "the chooser is still open";
}

}  // namespace
}  // namespace vesk
