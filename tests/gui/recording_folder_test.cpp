// The recording-folder chooser by real input: it opens in the recording folder itself, a
// folder typed into its location and Return enters that folder, and Return again chooses it.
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
  // The chooser is modal: what the user does in it runs from a timer inside its loop.
  std::string openedIn, enteredIn;
  bool typedIn = false;
  int step = 0;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    GtkWidget* chooser = nullptr;
    const std::string shown = ChooserFolder(&chooser);
    if (!chooser) {
      if (++step > 40) timer.Stop();  // it never opened
      return;
    }
    if (openedIn.empty()) {
      // Ctrl+L opens the chooser's location entry, as a user who types paths does.
      openedIn = shown;
      sim_.Char('L', wxMOD_CONTROL);
      return;
    }
    if (!typedIn) {
      typedIn = true;
      sim_.Text((typed_.string() + "/").c_str());
      return;
    }
    if (enteredIn.empty()) {
      sim_.Char(WXK_RETURN);
      enteredIn = "?";
      return;
    }
    if (enteredIn == "?") {
      enteredIn = shown;
      sim_.Char(WXK_RETURN);
      return;
    }
    // Still open after the second Return: end it so that the test can report.
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    timer.Stop();
  });
  timer.Start(600);
  Activate();
  const std::string failure =
      test_support::ChooseFromMenuByKeys(window_, platform::WxIdOf(shell::cmd::RecordingFolder));
  if (!failure.empty()) timer.Stop();
  ASSERT_EQ(failure, "");
  test_support::PumpUntil([&] { return !timer.IsRunning() || window_->Commands().RecordingFolder() != start_.string(); }, 10000);
  timer.Stop();
  EXPECT_EQ(openedIn, start_.string()) << "the chooser did not open in the recording folder";
  EXPECT_EQ(enteredIn, typed_.string()) << "Return on a typed folder did not enter it";
  EXPECT_EQ(window_->Commands().RecordingFolder(), typed_.string());
  EXPECT_EQ(ChooserFolder(), "") << "the chooser is still open";
}

}  // namespace
}  // namespace vesk
