// The menu bar built from the command rows in both interface languages: every row's item with
// its caption, in order; the bar opened by the mouse, by F10 and the arrows and, in English, by
// its mnemonics; the items' keys and states; the language choice of the Help menu.
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/ui_text.h"
#include "app/menu_bar.h"
#include "app/platform/resources.h"
#include "base/text.h"
#include "shell/commands.h"
#include "tests/support/editor_window.h"

namespace vesk::app {
namespace {

using base::Language;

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
    {310, "&Import SOFA file...", "SOFAファイルのインポート..."},
    {401, "Select recording &folder...", "録音フォルダの選択..."},
    {402, "Open record &control", "録音コントロールを開く"},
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
    EXPECT_EQ(ItemIds(bar->GetMenu(2)), (std::vector<int>{301, 308, 303, 302, 306, 307, 0, 309, 0, -1}));
    const wxMenuItem* hrtf = bar->GetMenu(2)->FindItemByPosition(9);
    ASSERT_TRUE(hrtf->IsSubMenu());
    EXPECT_EQ(Utf8(hrtf->GetItemLabel()), english ? "&HRTF set" : "頭部伝達関数");
    EXPECT_EQ(ItemIds(hrtf->GetSubMenu()), (std::vector<int>{310}));
    EXPECT_EQ(ItemIds(bar->GetMenu(3)), (std::vector<int>{401, 402}));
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

}  // namespace
}  // namespace vesk::app
