// The export's file dialog under a user's hands: the menu item reached with F10 and the arrows,
// the name typed, the file type picked from the dialog's list with a click, Down and Enter,
// and Save clicked; the file written is of the type chosen, read back by sox.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/editor_window.h"
#include "tests/support/screenshot.h"

namespace vesk::test_support {
namespace {

// The combo box of the file types: the dialog's one combo whose list holds `rows` entries.
GtkWidget* FindTypeList(GtkWidget* widget, int rows) {
  if (GTK_IS_COMBO_BOX(widget) && gtk_widget_is_visible(widget)) {
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(widget));
    if (model && gtk_tree_model_iter_n_children(model, nullptr) == rows) return widget;
  }
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  struct Search {
    int rows;
    GtkWidget* found;
  } search{rows, nullptr};
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer data) {
        auto* s = static_cast<Search*>(data);
        if (!s->found) s->found = FindTypeList(child, s->rows);
      },
      &search);
  return search.found;
}

// The middle of a widget on the screen.
wxPoint ScreenCentre(GtkWidget* widget) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  int x = 0, y = 0, ox = 0, oy = 0;
  gtk_widget_translate_coordinates(widget, top, gtk_widget_get_allocated_width(widget) / 2,
                                   gtk_widget_get_allocated_height(widget) / 2, &x, &y);
  gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
  return wxPoint(ox + x, oy + y);
}

// Plays the user at the next file dialog, one step per tick of a timer (the dialog runs its
// own loop meanwhile).
class ExportDialogUser : public wxModalDialogHook {
 public:
  ExportDialogUser(std::string name, int downs) : name_(std::move(name)), downs_(downs) {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Step(); });
    Register();
  }
  ~ExportDialogUser() override { Unregister(); }

  std::vector<std::string> types;  // the type list as shown
  std::string nameAfterChoice;     // the name field once the type was chosen
  wxImage listShot;                // the dialog with its type list open
  bool shown = false;

 protected:
  int Enter(wxDialog* dialog) override {
    auto* fd = dynamic_cast<wxFileDialog*>(dialog);
    // The GTK file dialog enters the hook twice per showing (its own and its base's).
    if (!fd || depth_++ > 0) return wxID_NONE;
    dialog_ = fd;
    shown = true;
    timer_.Start(300);
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    if (dynamic_cast<wxFileDialog*>(dialog) && --depth_ == 0) {
      timer_.Stop();
      dialog_ = nullptr;
    }
  }

 private:
  void Press(wxPoint at) {
    sim_.MouseMove(at);
    wxMilliSleep(30);
    sim_.MouseDown();
    wxMilliSleep(60);  // a person's press
    sim_.MouseUp();
  }

  void Step() {
    if (!dialog_) return;
    GtkWidget* dlg = static_cast<GtkWidget*>(dialog_->GetHandle());
    ++ticks_;
    if (ticks_ > 60) {  // a step that never happened: end the dialog, the test then fails
      gtk_dialog_response(GTK_DIALOG(dlg), GTK_RESPONSE_CANCEL);
      return;
    }
    switch (step_) {
      case 0:  // the dialog on the screen with the keyboard in its name field
        if (!gtk_widget_get_mapped(dlg) || !gtk_window_is_active(GTK_WINDOW(dlg))) return;
        sim_.Char('a', wxMOD_CONTROL);
        sim_.Text(name_.c_str());
        ++step_;
        return;
      case 1: {  // a click opens the type list
        GtkWidget* list = FindTypeList(dlg, 5);
        if (!list) return;
        GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(list));
        GtkTreeIter it;
        for (bool ok = gtk_tree_model_get_iter_first(model, &it); ok;
             ok = gtk_tree_model_iter_next(model, &it)) {
          gchar* text = nullptr;
          gtk_tree_model_get(model, &it, 0, &text, -1);
          types.push_back(text ? text : "");
          g_free(text);
        }
        list_ = list;
        Press(ScreenCentre(list));
        ++step_;
        return;
      }
      case 2: {  // Down to the type, Enter
        GtkWidget* top = gtk_widget_get_toplevel(dlg);
        int x = 0, y = 0;
        gdk_window_get_origin(gtk_widget_get_window(top), &x, &y);
        listShot = vesk::test::GrabScreen(wxRect(x, y, gtk_widget_get_allocated_width(top),
                                     gtk_widget_get_allocated_height(top) + 200));
        for (int i = 0; i < downs_; ++i) {
          sim_.Char(WXK_DOWN);
          wxMilliSleep(40);
        }
        sim_.Char(WXK_RETURN);
        ++step_;
        return;
      }
      case 3: {  // what the name field shows now, then a click on Save
        if (gtk_combo_box_get_active(GTK_COMBO_BOX(list_)) != downs_ && ticks_ < 20) return;
        if (gchar* n = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dlg))) {
          nameAfterChoice = n;
          g_free(n);
        }
        GtkWidget* save = gtk_dialog_get_widget_for_response(GTK_DIALOG(dlg), GTK_RESPONSE_ACCEPT);
        if (!save) return;
        Press(ScreenCentre(save));
        ++step_;
        return;
      }
      default:
        return;
    }
  }

  std::string name_;
  int downs_;
  wxFileDialog* dialog_ = nullptr;
  GtkWidget* list_ = nullptr;
  int depth_ = 0, step_ = 0, ticks_ = 0;
  wxTimer timer_;
  wxUIActionSimulator sim_;
};

fs::path Artifacts() {
  fs::path dir = fs::path(VESK_BINARY_DIR) / "test-artifacts";
  fs::create_directories(dir);
  return dir;
}

std::string Soxi(const std::string& flag, const fs::path& file) {
  std::string text;
  if (FILE* p = ::popen(("soxi " + flag + " '" + file.string() + "' 2>/dev/null").c_str(), "r")) {
    char buf[64];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
    ::pclose(p);
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

class ExportDialog : public EditorUnderHands {
 protected:
  // F10 opens the menu bar, Down walks the items that can be chosen (GTK passes over greyed
  // ones and separators), Enter chooses: the export is in the first menu.
  void ChooseExportFromMenu() {
    const int id = platform::WxIdOf(cmd::Export);
    int downs = 0;
    for (wxMenuItem* item : window_->GetMenuBar()->GetMenu(0)->GetMenuItems()) {
      if (!item->IsSeparator() && item->IsEnabled()) ++downs;
      if (item->GetId() == id) break;
    }
    ASSERT_TRUE(MenuEnabled(cmd::Export));
    Activate();
    Key(WXK_F10);
    PumpFor(150);
    for (int i = 0; i < downs; ++i) Key(WXK_DOWN);
    Key(WXK_RETURN);
  }
};

TEST_F(ExportDialog, TheChosenFileTypeDecidesTheFileAndItsExtension) {
  ASSERT_TRUE(MakeSine(files_ / "tone.wav", 1.0));
  OpenByKeys(files_ / "tone.wav");
  ASSERT_EQ(app_.openCount, 1);
  // The real dialog from here on, opening in the test's folder.
  window_->Commands().SetPathChooser({});
  const fs::path previous = fs::current_path();
  fs::current_path(files_);
  {
    ExportDialogUser user("take.wav", 3);  // the fourth type: FLAC 48 kHz
    ChooseExportFromMenu();
    PumpUntil([&] { return fs::exists(files_ / "take.flac") && !Playing(); }, 15000);
    fs::current_path(previous);
    ASSERT_TRUE(user.shown) << "no file dialog came up";
    EXPECT_EQ(user.types, (std::vector<std::string>{"WAV 44.1 kHz 16-bit", "WAV 48 kHz 16-bit",
                                                    "FLAC 44.1 kHz", "FLAC 48 kHz",
                                                    "All Files(*.*)"}));
    EXPECT_EQ(user.nameAfterChoice, "take.flac") << "the extension follows the type";
    if (user.listShot.IsOk())
      user.listShot.SaveFile((Artifacts() / "export-dialog-types.png").string(),
                             wxBITMAP_TYPE_PNG);
  }
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(files_ / "take.flac"); }, 15000));
  EXPECT_FALSE(fs::exists(files_ / "take.wav"));
  EXPECT_EQ(Soxi("-t", files_ / "take.flac"), "flac");
  EXPECT_EQ(Soxi("-r", files_ / "take.flac"), "48000");
  EXPECT_EQ(Soxi("-c", files_ / "take.flac"), "2");
  // 1 s is 45,056 frames in whole blocks; at 48 kHz 49,041.
  EXPECT_EQ(Soxi("-s", files_ / "take.flac"), "49041");
}

}  // namespace
}  // namespace vesk::test_support
