// The menu bar built from the command rows in both interface languages: every row's item with
// its caption, in order; the bar opened by the mouse, by F10 and the arrows and, in English, by
// its mnemonics; the items' keys and states; the language choice of the Help menu.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/stockitem.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "app/eq_dialog.h"
#include "app/location_dialog_window.h"
#include "app/stream_dialog.h"
#include "app/menu_bar.h"
#include "app/platform/ui_text.h"
#include "app/platform/window_system.h"
#include "app/platform/resources.h"
#include "base/text.h"
#include "shell/commands.h"
#include "tests/support/editor_window.h"
#include "tests/support/glyphs.h"
#include "tests/support/menu_path.h"

namespace vesk::app {
namespace {

using base::Language;
using test_support::PumpFor;
using test_support::PumpUntil;
namespace fs = std::filesystem;

std::string Utf8(const wxString& s) { return s.utf8_string(); }

// The language of the process for the life of one test.
class LanguageFor {
 public:
  explicit LanguageFor(Language language) : before_(base::CurrentLanguage()) {
    platform::UseLanguage(language, VESK_RUN_DIR);
  }
  ~LanguageFor() { platform::UseLanguage(before_, VESK_RUN_DIR); }

 private:
  Language before_;
};

struct MenuItemCase {
  int id;
  const char* english;
  const char* japanese;
};

const MenuItemCase MenuItems[] = {
    {1, "&Open location info...\tCtrl+O", "位置情報を開く...\tCtrl+O"},
    {2, "Open &audio file...\tCtrl+I", "オーディオファイルを開く...\tCtrl+I"},
    {5, "&Close\tCtrl+W", "閉じる\tCtrl+W"},
    {4, "&Save location info\tCtrl+S", "位置情報を保存\tCtrl+S"},
    {3, "Save location info &as...", "名前を付けて位置情報を保存..."},
    {9, "&Import location info...", "位置情報のインポート..."},
    {10, "&Replace wav audio...", "wavオーディオの差し替え..."},
    {11, "Audio &mixdown...", "オーディオのミックスダウン..."},
    {7, "&Export to wav file...", "wavファイルへ書き出し..."},
    {99, "&Quit\tCtrl+Q", "終了\tCtrl+Q"},
    {101, "&Undo\tCtrl+Z", "元に戻す\tCtrl+Z"},
    {102, "&Redo\tCtrl+Y", "やり直し\tCtrl+Y"},
    {110, "Undo &waveform change", "波形の変更を元に戻す"},
    {103, "Cu&t\tCtrl+X", "切り取り\tCtrl+X"},
    {104, "&Copy\tCtrl+C", "コピー\tCtrl+C"},
    {105, "&Paste\tCtrl+V", "貼り付け\tCtrl+V"},
    {107, "Select &all\tCtrl+A", "すべて選択\tCtrl+A"},
    {301, "&play\tEnter", "再生\tEnter"},
    {308, "&Loop", "ループ再生"},
    {303, "Pa&use", "一時停止"},
    {302, "&Stop\tEnter", "停止\tEnter"},
    {306, "Skip to &zero", "先頭へ移動"},
    {307, "Skip to &end", "末尾へ移動"},
    {309, "St&reaming...", "ストリーミング..."},
    {390, "P&osition window\tCtrl+P", "位置ウィンドウ\tCtrl+P"},
    {310, "&Import SOFA file...", "SOFAファイルのインポート..."},
    {401, "Select recording &folder...", "録音フォルダの選択..."},
    {402, "Open record &control", "録音コントロールを開く"},
    {403, "Sound &devices...", "サウンドデバイス..."},
    {602, "Graphic &equalizer...", "グラフィックイコライザ..."},
    {701, "&Version info", "バージョン情報"},
    {702, "English", "English"},
    {703, "日本語", "日本語"},
};

// Items of one menu in order, separators as 0, submenus as -1.
std::vector<int> ItemIds(const wxMenu* menu) {
  std::vector<int> ids;
  for (const wxMenuItem* item : menu->GetMenuItems())
    ids.push_back(item->IsSeparator() ? 0 : item->IsSubMenu() ? -1 : item->GetId());
  return ids;
}

TEST(MenuBar, HoldsEveryCommandWithItsCaptionInOrderInBothLanguages) {
  for (Language language : {Language::Japanese, Language::English}) {
    const bool english = language == Language::English;
    LanguageFor chosen(language);
    std::unique_ptr<wxMenuBar> bar(BuildMenuBar());
    ASSERT_EQ(bar->GetMenuCount(), 7u);
    const char* titlesEn[] = {"&File", "&Edit", "&Playback", "&Recording", "&Waveform",
                              "&Template", "&Help"};
    const char* titlesJa[] = {"ファイル", "編集", "再生", "録音", "波形", "テンプレート", "ヘルプ"};
    for (size_t i = 0; i < 7; ++i)
      EXPECT_EQ(Utf8(bar->GetMenuLabel(i)), english ? titlesEn[i] : titlesJa[i]);
    for (const MenuItemCase& c : MenuItems) {
      const wxMenuItem* item = bar->FindItem(c.id);
      ASSERT_NE(item, nullptr) << c.id;
      EXPECT_EQ(Utf8(item->GetItemLabel()), english ? c.english : c.japanese) << c.id;
    }
    // Order and separators.
    EXPECT_EQ(ItemIds(bar->GetMenu(0)), (std::vector<int>{1, 2, 0, 5, 0, 4, 3, 0, 9, 10, 0, 11, 7, 0, 99}));
    EXPECT_EQ(ItemIds(bar->GetMenu(1)), (std::vector<int>{101, 102, 0, 110, 0, 103, 104, 105, 0, 107}));
    EXPECT_EQ(ItemIds(bar->GetMenu(2)),
              (std::vector<int>{301, 308, 303, 302, 306, 307, 0, 309, 0, 390, 0, -1}));
    const wxMenuItem* hrtf = bar->GetMenu(2)->FindItemByPosition(11);
    ASSERT_TRUE(hrtf->IsSubMenu());
    EXPECT_EQ(Utf8(hrtf->GetItemLabel()), english ? "&HRTF set" : "頭部伝達関数");
    EXPECT_EQ(ItemIds(hrtf->GetSubMenu()), (std::vector<int>{310}));
    EXPECT_EQ(ItemIds(bar->GetMenu(3)), (std::vector<int>{401, 402, 403}));
    EXPECT_EQ(ItemIds(bar->GetMenu(4)), (std::vector<int>{602}));
    EXPECT_EQ(ItemIds(bar->GetMenu(5)), (std::vector<int>{501}));
    EXPECT_EQ(ItemIds(bar->GetMenu(6)), (std::vector<int>{701, -1}));
    const wxMenuItem* languages = bar->GetMenu(6)->FindItemByPosition(1);
    EXPECT_EQ(Utf8(languages->GetItemLabel()), english ? "&Language" : "言語");
    EXPECT_EQ(ItemIds(languages->GetSubMenu()), (std::vector<int>{702, 703}));
    EXPECT_TRUE(bar->IsChecked(english ? 702 : 703)) << "the language in use is checked";
    EXPECT_FALSE(bar->IsChecked(english ? 703 : 702));
  }
}

// Every row that stands in a menu has its item in both languages, and no two rows share one.
TEST(MenuBar, EveryMenuRowHasItsItem) {
  for (Language language : {Language::Japanese, Language::English}) {
    LanguageFor chosen(language);
    std::unique_ptr<wxMenuBar> bar(BuildMenuBar());
    std::set<int> seen;
    for (const shell::CommandRow& row : shell::CommandTable()) {
      if (row.popup == shell::Popup::None) continue;
      EXPECT_NE(bar->FindItem(platform::WxIdOf(row.id)), nullptr) << row.caption;
      EXPECT_TRUE(seen.insert(row.id).second) << row.caption;
    }
  }
}

// The next message boxes as the user sees them on the screen: text, caption and the captions of
// the toolkit's buttons; each answered by a real press of key once it is shown.
class MessageBoxesOnScreen : public wxModalDialogHook {
 public:
  struct Seen {
    std::string text, caption;
    std::vector<std::string> buttons;  // Yes, No, Cancel, OK as shown, the mnemonics' marks dropped
  };
  MessageBoxesOnScreen(wxUIActionSimulator& sim, int key) : sim_(sim), key_(key) { Register(); }
  ~MessageBoxesOnScreen() override { Unregister(); }
  std::vector<Seen> seen;

 protected:
  int Enter(wxDialog* dialog) override {
    auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
    if (!box) return wxID_NONE;
    seen.push_back({Utf8(box->GetMessage()), Utf8(dialog->GetTitle()), {}});
    timer_.Bind(wxEVT_TIMER, [this, dialog](wxTimerEvent&) {
      GtkWidget* widget = dialog->GetHandle();
      if (widget == nullptr || !gtk_widget_get_mapped(widget)) return;
      if (seen.back().buttons.empty()) {
        for (int response : {GTK_RESPONSE_YES, GTK_RESPONSE_NO, GTK_RESPONSE_CANCEL, GTK_RESPONSE_OK}) {
          GtkWidget* b = gtk_dialog_get_widget_for_response(GTK_DIALOG(widget), response);
          if (b == nullptr || !GTK_IS_BUTTON(b)) continue;
          std::string label = gtk_button_get_label(GTK_BUTTON(b)) ? gtk_button_get_label(GTK_BUTTON(b)) : "";
          label.erase(std::remove(label.begin(), label.end(), '_'), label.end());
          seen.back().buttons.push_back(label);
        }
      }
      sim_.Char(key_);
    });
    timer_.Start(250);
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    if (dynamic_cast<wxMessageDialogBase*>(dialog)) timer_.Stop();
  }

 private:
  wxUIActionSimulator& sim_;
  int key_;
  wxTimer timer_;
};

// wx's own texts (its stock labels, the texts of its dialogs) follow the interface's language:
// its catalog is loaded beside the program's for Japanese.
TEST(WxStockTexts, FollowTheInterfaceLanguage) {
  for (Language language : {Language::Japanese, Language::English}) {
    LanguageFor chosen(language);
    EXPECT_EQ(Utf8(wxGetStockLabel(wxID_APPLY)),
              language == Language::Japanese ? "適用 (&A)" : "&Apply");
  }
}

// ---- The real window by real input, in each language ---------------------------------------

class MenusByHand : public test_support::EditorAtOwnSink,
                    public ::testing::WithParamInterface<Language> {
 protected:
  void BeforeWindow() override {
    test_support::EditorAtOwnSink::BeforeWindow();
    language_ = std::make_unique<LanguageFor>(GetParam());
  }
  void TearDown() override {
    test_support::EditorAtOwnSink::TearDown();
    language_.reset();
  }
  bool English() const { return GetParam() == Language::English; }
  const char* Says(const char* english, const char* japanese) const {
    return English() ? english : japanese;
  }

  void OpenTone(const std::string& name = "voice.wav") {
    ASSERT_TRUE(test_support::MakeSine(files_ / name, 3.0));
    OpenByKeys(files_ / name);
    ASSERT_EQ(app_.openCount, 1) << "Ctrl+I opened the file";
  }
  ViewState& View() { return app_.views[static_cast<size_t>(app_.currentSlot)]; }

  // The captions of the popups in the order the menu bar opens them, from F10 and Right.
  std::vector<std::string> WalkThePopupsByKeys() {
    std::vector<std::string> opened;
    wxMenuBar* bar = window_->GetMenuBar();
    auto record = [&](wxMenuEvent& e) {
      e.Skip();
      for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        if (bar->GetMenu(i) == e.GetMenu()) opened.push_back(Utf8(bar->GetMenuLabelText(i)));
    };
    window_->Bind(wxEVT_MENU_OPEN, record);
    Key(WXK_F10);
    PumpFor(150);
    // The Template popup is greyed with nothing open: the arrows pass over it.
    for (size_t i = 2; i < bar->GetMenuCount(); ++i) {
      Key(WXK_RIGHT);
      PumpFor(80);
    }
    Key(WXK_ESCAPE);
    Key(WXK_ESCAPE);
    PumpFor(150);
    window_->Unbind(wxEVT_MENU_OPEN, record);
    return opened;
  }

  std::unique_ptr<LanguageFor> language_;
};

TEST_P(MenusByHand, F10AndTheArrowsOpenEveryPopupWithItsCaption) {
  const std::vector<std::string> en = {"File", "Edit", "Playback", "Recording", "Waveform",
                                       "Help"};
  const std::vector<std::string> ja = {"ファイル", "編集", "再生", "録音", "波形", "ヘルプ"};
  EXPECT_EQ(WalkThePopupsByKeys(), English() ? en : ja);
  EXPECT_EQ(Utf8(window_->GetTitle()), "Vesk");
}

TEST_P(MenusByHand, AClickOnTheBarThenTheArrowsOpenAFileAndTheTitleNamesIt) {
  ASSERT_TRUE(test_support::MakeSine(files_ / "voice.wav", 3.0));
  paths_.push_back((files_ / "voice.wav").string());
  int opened = 0;
  auto count = [&opened](wxMenuEvent& e) {
    e.Skip();
    ++opened;
  };
  window_->Bind(wxEVT_MENU_OPEN, count);
  // The window manager may still be placing the window: click again where the bar is now.
  for (int attempt = 0; attempt < 4 && opened == 0; ++attempt) {
    const wxRect r = window_->GetMenuBar()->GetScreenRect();
    ClickAt(wxPoint(r.x + 20, r.y + r.height / 2));
    PumpUntil([&] { return opened > 0; }, 1000);
  }
  window_->Unbind(wxEVT_MENU_OPEN, count);
  ASSERT_GT(opened, 0) << "the File menu did not open";
  // Open location info..., then Open audio file...
  Key(WXK_DOWN);
  Key(WXK_DOWN);
  Key(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([this] { return app_.openCount == 1; }, 3000)) << "the file opened";
  EXPECT_EQ(Utf8(window_->GetTitle()), "voice.wav - Vesk");
  // An edit marks the title; the mark names unsaved location info.
  Click(W(shell::Child::Graph), wxPoint(200, 60));
  EXPECT_TRUE(PumpUntil([this] { return window_->GetTitle() == "voice.wav * - Vesk"; }, 1000))
      << Utf8(window_->GetTitle());
}

TEST_P(MenusByHand, TheMnemonicsOfTheEnglishMenusOpenThem) {
  if (!English()) GTEST_SKIP() << "the Japanese menus have no mnemonics, as before";
  ASSERT_TRUE(test_support::MakeSine(files_ / "voice.wav", 3.0));
  paths_.push_back((files_ / "voice.wav").string());
  // Alt+F opens File, "a" chooses "Open &audio file...".
  Key('F', wxMOD_ALT);
  PumpFor(200);
  Key('A');
  ASSERT_TRUE(PumpUntil([this] { return app_.openCount == 1; }, 3000)) << "Alt+F, A opened a file";
}

TEST_P(MenusByHand, SpaceHomeAndEndWorkLikeTheirMenuItems) {
  OpenTone();
  Key(WXK_SPACE);
  EXPECT_TRUE(PumpUntil([this] { return Playback().Playing(); }, 4000)) << "Space plays";
  Key(WXK_SPACE);
  EXPECT_TRUE(PumpUntil([this] { return !Playback().Playing(); }, 2000)) << "Space stops";
  Key(WXK_END);
  EXPECT_TRUE(PumpUntil([this] { return View().cursor == View().totalFrames; }, 1000))
      << "End goes to the end: " << View().cursor;
  Key(WXK_HOME);
  EXPECT_TRUE(PumpUntil([this] { return View().cursor == 0; }, 1000)) << "Home goes to the start";
}

// Every row's key, pressed on the window, reaches the row's handler while its rule holds, and
// none of the file keys does in Multi mode. The handlers are stood in for, so the state the
// rules read stays as set.
TEST_P(MenusByHand, EveryRowsKeyRunsItsCommandWhileItsRuleHolds) {
  OpenTone();
  std::vector<int> ran;
  for (const shell::CommandRow& row : shell::CommandTable())
    window_->Commands().Router().Register(row.handler, [&ran](int c) {
      ran.push_back(c);
      return true;
    });
  // Every rule holds: a file open and stopped, a selection, something to paste and to undo
  // and redo.
  app_.historyState = 3;
  View().selecting = 1;
  window_->Commands().State().clipboardFull = 1;
  struct Press {
    int key;
    int modifiers;
    int command;
  };
  std::vector<Press> presses;
  for (const shell::CommandRow& row : shell::CommandTable()) {
    if (row.key >= 'A' && row.key <= 'Z') presses.push_back({row.key, wxMOD_CONTROL, row.id});
    if (row.key == shell::KeyHome) presses.push_back({WXK_HOME, wxMOD_NONE, row.id});
    if (row.key == shell::KeyEnd) presses.push_back({WXK_END, wxMOD_NONE, row.id});
  }
  presses.push_back({WXK_RETURN, wxMOD_NONE, shell::cmd::Play});
  presses.push_back({WXK_SPACE, wxMOD_NONE, shell::cmd::Play});
  ASSERT_EQ(presses.size(), 12u + 4u) << "twelve Ctrl letters, Home, End, Enter and Space";
  for (const Press& p : presses) {
    ran.clear();
    Activate();
    Key(p.key, p.modifiers);
    EXPECT_EQ(ran, std::vector<int>{p.command}) << "key " << p.key;
  }
  // Multi mode: the keys of the one file's commands do nothing.
  app_.multiMode = 1;
  for (int key : {'W', 'S', 'Z', 'Y', 'X', 'C', 'V', 'A'}) {
    ran.clear();
    Key(key, wxMOD_CONTROL);
    EXPECT_TRUE(ran.empty()) << "Ctrl+" << static_cast<char>(key) << " in Multi mode";
  }
  app_.multiMode = 0;
}

TEST_P(MenusByHand, EscapeClosesTheThreeDialogs) {
  OpenTone();
  EditorComponents& c = *window_->Components();
  // Each dialog in the language of the window (the English twins in English).
  struct Case {
    const char* what;
    std::function<void()> open;
    std::function<bool()> shown;
    std::function<wxDialog*()> dialog;
    const char* title;
  } cases[] = {
      {"the location dialog", [&] { Click(W(shell::Child::PointDialog)); },
       [&] { return c.LocationDialog().Shown(); }, [&] { return c.LocationDialog().Dialog(); },
       Says("Edit location info", "位置情報の編集")},
      {"the equalizer",
       [&] {
         // Waveform > Graphic equalizer...: F10, four to the right, down, Enter.
         Key(WXK_F10);
         for (int i = 0; i < 4; ++i) Key(WXK_RIGHT);
         Key(WXK_DOWN);
         Key(WXK_RETURN);
       },
       [&] { return c.Equalizer().Shown(); }, [&] { return c.Equalizer().Dialog(); },
       Says("Graphic equalizer", "グラフィックイコライザ")},
      {"the streaming dialog",
       [&] {
         // Playback > Streaming...: the fifth item that can be chosen while stopped (pause
         // and stop are greyed).
         Key(WXK_F10);
         Key(WXK_RIGHT);
         Key(WXK_RIGHT);
         for (int i = 0; i < 5; ++i) Key(WXK_DOWN);
         Key(WXK_RETURN);
       },
       [&] { return c.Streaming().Shown(); }, [&] { return c.Streaming().Dialog(); },
       Says("Streaming", "ストリーミング")},
  };
  for (const Case& k : cases) {
    Activate();
    k.open();
    ASSERT_TRUE(PumpUntil(k.shown, 3000)) << k.what << " opened";
    EXPECT_EQ(Utf8(k.dialog()->GetTitle()), k.title);
    PumpFor(200);
    Key(WXK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return !k.shown(); }, 2000)) << "Escape closes " << k.what;
  }
}

// Help > Language, chosen by F10 and the arrows and then by the mouse, switches the window at
// once: the bar's captions, a button's caption, a painted label and the open location dialog
// change; the choice is remembered, the check mark follows it, and no restart is asked for.
TEST_P(MenusByHand, HelpLanguageSwitchesTheWindowAtOnceByKeysAndByMouse) {
  const fs::path config = files_ / "config";
  window_->Commands().SetConfigFolder(config.string());
  OpenTone();
  EditorComponents& c = *window_->Components();
  // The status bar names the mode a click on its button chose.
  Click(W(shell::Child::ElevationButton));
  ASSERT_TRUE(PumpUntil([this] { return app_.editMode == Elevation; }, 1000));
  Click(W(shell::Child::PointDialog));
  ASSERT_TRUE(PumpUntil([&] { return c.LocationDialog().Shown(); }, 3000));
  // What the dialog holds stays through the switches.
  auto azimuthField = [&] {
    return dynamic_cast<wxTextCtrl*>(
        c.LocationDialog().Dialog()->FindWindow(platform::WxIdOf(bin_dial::Azimuth)));
  };
  ASSERT_NE(azimuthField(), nullptr);
  azimuthField()->ChangeValue("45");
  // The equalizer (Waveform > Graphic equalizer...) and the streaming dialog (Playback >
  // Streaming...) open beside it.
  Activate();
  Key(WXK_F10);
  for (int i = 0; i < 4; ++i) Key(WXK_RIGHT);
  Key(WXK_DOWN);
  Key(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return c.Equalizer().Shown(); }, 3000));
  Activate();
  Key(WXK_F10);
  Key(WXK_RIGHT);
  Key(WXK_RIGHT);
  for (int i = 0; i < 5; ++i) Key(WXK_DOWN);
  Key(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return c.Streaming().Shown(); }, 3000));
  Activate();
  wxMenuBar* bar = window_->GetMenuBar();
  // The time display's label, painted: its pixels before the switch.
  const wxRect time = W(shell::Child::TimeDisplay)->GetRect();
  auto paintedLabel = [&] {
    window_->Invalidate();
    return window_->FrameSnapshot().ConvertToImage().GetSubImage(
        wxRect(time.x, time.y, time.width, time.height / 2));
  };
  const wxImage labelBefore = paintedLabel();
  auto samePixels = [](const wxImage& a, const wxImage& b) {
    return a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + 3 * a.GetWidth() * a.GetHeight(), b.GetData());
  };
  struct Looks {
    const char* file;
    const char* azimuth;
    const char* dialog;
    const char* equalizer;
    const char* preview;
    const char* streaming;
    const char* start;
    const char* status;
  };
  const Looks en{"&File", "Azimuth", "Edit location info", "Graphic equalizer", "Preview",
                 "Streaming", "Start streaming", "Elevation edit mode"};
  const Looks ja{"ファイル", "方位", "位置情報の編集", "グラフィックイコライザ", "プレビュー",
                 "ストリーミング", "ストリーミング開始", "高度編集モード"};
  auto label = [](wxDialog* d, int id) { return Utf8(d->FindWindow(id)->GetLabel()); };
  auto expectLooks = [&](const Looks& looks, const char* how) {
    EXPECT_EQ(Utf8(bar->GetMenuLabel(0)), looks.file) << how;
    EXPECT_EQ(Utf8(W(shell::Child::AzimuthButton)->GetLabel()), looks.azimuth) << how;
    EXPECT_EQ(Utf8(c.LocationDialog().Dialog()->GetTitle()), looks.dialog) << how;
    EXPECT_TRUE(c.LocationDialog().Shown()) << how;
    EXPECT_EQ(Utf8(azimuthField()->GetValue()), "45") << how;
    ASSERT_TRUE(c.Equalizer().Shown() && c.Streaming().Shown()) << how;
    EXPECT_EQ(Utf8(c.Equalizer().Dialog()->GetTitle()), looks.equalizer) << how;
    EXPECT_EQ(label(c.Equalizer().Dialog(), platform::WxIdOf(eq_dlg::Preview)), looks.preview) << how;
    EXPECT_EQ(Utf8(c.Streaming().Dialog()->GetTitle()), looks.streaming) << how;
    EXPECT_EQ(label(c.Streaming().Dialog(), stream_dlg::StartStop), looks.start) << how;
    EXPECT_EQ(Utf8(window_->GetStatusBar()->GetStatusText(2)), looks.status) << how;
  };

  // By keys: F10, Left (Help), Down twice, Right into the submenu, then English (first) or
  // 日本語 (second).
  Key(WXK_F10);
  Key(WXK_LEFT);
  Key(WXK_DOWN);
  Key(WXK_DOWN);
  Key(WXK_RIGHT);
  if (English()) Key(WXK_DOWN);
  Key(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return base::CurrentLanguage() != GetParam(); }, 2000))
      << "the language switched";
  PumpFor(100);
  expectLooks(English() ? ja : en, "after the keys");
  EXPECT_FALSE(samePixels(paintedLabel(), labelBefore)) << "the painted label changed";
  Language remembered = GetParam();
  ASSERT_TRUE(platform::ReadRememberedLanguage(config, remembered));
  EXPECT_NE(remembered, GetParam()) << "the other language is remembered";
  EXPECT_TRUE(bar->IsChecked(English() ? shell::cmd::LanguageJapanese : shell::cmd::LanguageEnglish));
  EXPECT_TRUE(messages_.empty()) << "no restart asked for: " << messages_.front();

  // By the mouse, back: a click on Help, the pointer on Language, a click on the language.
  Activate();
  wxMenu* help = bar->GetMenu(bar->GetMenuCount() - 1);
  ClickAt(test_support::TitleOnScreen(help));
  wxMenuItem* language = help->FindItemByPosition(1);
  ASSERT_TRUE(PumpUntil([&] { return test_support::ItemOnScreen(language).x >= 0; }, 2000))
      << "the Help menu opened";
  ClickAt(test_support::ItemOnScreen(language));
  wxMenuItem* back = bar->FindItem(
      platform::WxIdOf(English() ? shell::cmd::LanguageEnglish : shell::cmd::LanguageJapanese));
  ASSERT_TRUE(PumpUntil([&] { return test_support::ItemOnScreen(back).x >= 0; }, 2000))
      << "the Language submenu opened";
  PumpFor(100);
  ClickAt(test_support::ItemOnScreen(back));
  ASSERT_TRUE(PumpUntil([&] { return base::CurrentLanguage() == GetParam(); }, 2000))
      << "the language switched back";
  PumpFor(100);
  expectLooks(English() ? en : ja, "after the mouse");
  EXPECT_TRUE(samePixels(paintedLabel(), labelBefore)) << "the painted label is as it was";
  ASSERT_TRUE(platform::ReadRememberedLanguage(config, remembered));
  EXPECT_EQ(remembered, GetParam());
}

// Every painted label inside its box in the window's language, read on the frame's pixels:
// the location panel's lines at the widest values it shows each whole on a line of its own,
// the file info, the time display and the track titles clear of their boxes' right edges
// (where the box would cut them), and the labels beside the rendering controls whole.
TEST_P(MenusByHand, ThePaintedLabelsFitTheirBoxes) {
  OpenTone();
  LocationInfo& location = app_.files[static_cast<size_t>(app_.currentSlot)].location;
  const double widest[4] = {179.0, -90.0, 38.4, 100.0};
  for (int p = 0; p < 4; ++p) {
    location.blocks.count[p] = 1;
    location.blocks.values[p] = {widest[p]};
  }
  window_->Invalidate();
  const auto inkLike = [](int r, int g, int b) {
    return [=](unsigned char red, unsigned char green, unsigned char blue) {
      return std::abs(red - r) < 60 && std::abs(green - g) < 60 && std::abs(blue - b) < 60;
    };
  };
  const auto inside = [](const wxRect& r) { return wxRect(r.x + 1, r.y + 1, r.width - 2, r.height - 2); };
  wxImage frame = window_->FrameSnapshot().ConvertToImage();
  const fs::path artifacts = fs::path(VESK_BINARY_DIR) / "test-artifacts";
  fs::create_directories(artifacts);
  frame.SaveFile((artifacts / (std::string("painted-labels-") + Says("en", "ja") + ".png")).string(),
                 wxBITMAP_TYPE_PNG);

  const wxRect panel = W(shell::Child::LocationValues)->GetRect();
  const std::vector<vesk::test::InkBox> lines =
      vesk::test::InkRows(frame, inside(panel), inkLike(255, 255, 255));
  ASSERT_EQ(lines.size(), 4u) << "Location, azimuth, elevation, distance: one line each";
  for (const vesk::test::InkBox& line : lines) EXPECT_LT(line.right, panel.GetRight() - 1);
  EXPECT_LT(lines.back().bottom, panel.GetBottom() - 1) << "the last line shows whole";

  const struct {
    const char* what;
    shell::Child box;
    vesk::test::InkTest ink;
    size_t lines;
  } boxes[] = {
      {"file info", shell::Child::FileInfo, inkLike(255, 255, 255), 3},
      {"time display", shell::Child::TimeDisplay, inkLike(250, 254, 163), 2},
  };
  for (const auto& b : boxes) {
    const wxRect r = W(b.box)->GetRect();
    const std::vector<vesk::test::InkBox> rows = vesk::test::InkRows(frame, inside(r), b.ink);
    EXPECT_EQ(rows.size(), b.lines) << b.what;
    for (const vesk::test::InkBox& row : rows) EXPECT_LT(row.right, r.GetRight() - 1) << b.what;
  }
  // The labels beside the rendering controls and the edit-mode buttons' captions (the toolkit
  // draws those; a caption wider than its control is cut).
  for (shell::Child label :
       {shell::Child::MinDistanceLabel, shell::Child::DiffusionLabel, shell::Child::SeparationLabel,
        shell::Child::AzimuthButton, shell::Child::ElevationButton, shell::Child::DistanceButton,
        shell::Child::Rate3DButton}) {
    wxWindow* w = W(label);
    EXPECT_LE(w->GetTextExtent(w->GetLabel()).x, w->GetSize().x - 2) << Utf8(w->GetLabel());
  }

  // Multi mode: each track's title on one line above its buttons.
  Click(W(shell::Child::MultiRadio));
  ASSERT_TRUE(PumpUntil([this] { return app_.multiMode == 1; }, 1000));
  window_->Invalidate();
  frame = window_->FrameSnapshot().ConvertToImage();
  const wxRect heads = W(shell::Child::TrackHeads)->GetRect();
  for (int track = 0; track < TrackCount; ++track) {
    const int top = heads.y + track * heads.height / 6;
    const int buttons = heads.y + static_cast<int>((track + 0.3) * heads.height / 6);
    const wxRect title(heads.x + 1, top + 1, heads.width - 2, buttons - top - 1);
    const std::vector<vesk::test::InkBox> rows =
        vesk::test::InkRows(frame, title, inkLike(0, 255, 0));
    ASSERT_EQ(rows.size(), 1u) << "track " << track + 1;
    EXPECT_LT(rows[0].right, heads.GetRight() - 1) << "track " << track + 1;
  }
}

// A message box by real input in the window's language: an edit, Ctrl+W, the toolkit's box with
// the question and its buttons in that language; Escape answers Cancel and keeps the file.
TEST_P(MenusByHand, AMessageBoxAsksInTheWindowsLanguage) {
  OpenTone();
  Click(W(shell::Child::Graph), wxPoint(200, 60));
  ASSERT_TRUE(PumpUntil([this] { return app_.locationSaved == 0; }, 1000)) << "an unsaved edit";
  platform::InstallMessageBoxes([this]() -> wxWindow* { return window_; });
  MessageBoxesOnScreen boxes(sim_, WXK_ESCAPE);
  Activate();
  Key('W', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return !boxes.seen.empty() && !boxes.seen[0].buttons.empty(); }, 3000))
      << "the box was shown";
  PumpFor(300);
  const MessageBoxesOnScreen::Seen& box = boxes.seen.at(0);
  EXPECT_EQ(box.text, Says("The location info has been changed. Save it?",
                           "位置情報は変更されています。保存しますか？"));
  const std::vector<std::string> en = {"Yes", "No", "Cancel"}, ja = {"はい", "いいえ", "キャンセル"};
  EXPECT_EQ(box.buttons, English() ? en : ja);
  EXPECT_EQ(app_.openCount, 1) << "Cancel keeps the file open";
}

INSTANTIATE_TEST_SUITE_P(Languages, MenusByHand,
                         ::testing::Values(Language::English, Language::Japanese),
                         [](const ::testing::TestParamInfo<Language>& info) {
                           return info.param == Language::English ? "English" : "Japanese";
                         });

}  // namespace
}  // namespace vesk::app
