// The shell's and the core's texts in both languages: the English keys under English, the
// catalog's Japanese (today's texts) under Japanese, switched while the program runs.
#include <gtest/gtest.h>

#include <string>

#include "audio/wav_reader.h"
#include "base/text.h"
#include "location/history.h"
#include "location/location_files.h"
#include "location/model.h"
#include "shell/layout.h"
#include "shell/shell_commands.h"
#include "shell/shell_state.h"
#include "shell/streaming.h"
#include "tests/unit/shell/shell_fixture.h"
#include "views/geometry.h"

namespace vesk::shell {
namespace {

using base::Language;

// The language is one setting for the whole process, so a test that switches it would change the
// texts every later test sees. This fixture puts back what it found; layout_test.cpp, for one,
// expects Japanese texts without choosing a language itself.
class ShellLanguage : public ::testing::Test {
 protected:
  // Google Test runs this even when an ASSERT has ended the test body early, so the language comes
  // back after a failure too.
  void TearDown() override { base::SetLanguage(before_); }
  // Read while the fixture object is built, which happens anew for each test and before its body,
  // so it holds the language from before any switch.
  Language before_ = base::CurrentLanguage();
};

TEST_F(ShellLanguage, EveryKindOfTextInBothLanguages) {
  const struct {
    const char* what;
    // A function rather than a stored string: the text is fetched at each call, after the switch,
    // while a string kept here would stay in the language the table was built under. Returning
    // std::string also makes EXPECT_EQ compare contents, not pointers.
    std::string (*text)();
    const char* english;
    const char* japanese;
  } cases[] = {
      {"edit-mode button", [] { return std::string(Info(Child::AzimuthButton).text); }, "Azimuth",
       "方位"},
      {"edit-mode button", [] { return std::string(Info(Child::Rate3DButton).text); }, "3D rate",
       "立体"},
      {"label", [] { return std::string(Info(Child::MinDistanceLabel).label); }, "Min. distance",
       "最小減衰距離"},
      {"label", [] { return std::string(Info(Child::SeparationLabel).label); },
       "Separation angle", "CH分離角度"},
      // A window name is no text: it stays as it is in both.
      {"window name", [] { return std::string(Info(Child::MinDistanceLabel).text); },
       "MinDisLabel", "MinDisLabel"},
      {"dialog title", [] { return std::string(DialogSpec(FileDialog::Export).title); },
       "Export WAV audio", "wavオーディオの書き出し"},
      {"dialog filter",
       [] { return std::string(DialogSpec(FileDialog::OpenLocation).filters.back().first); },
       "All Files(*.*)", "All Files(*.*)"},
      {"status text", [] { return EditModeText(Distance); }, "Distance edit mode",
       "距離編集モード"},
      {"painted label", [] { return views::TimeDisplayLabel(1); }, "Recording time", "録音時間"},
      {"message", [] { return std::string(audio::WavNotWaveText); },
       "This file cannot be opened. It is not a WAV file.",
       "このファイルは開けません。wavファイルではありません。"},
      {"question", [] { return std::string(UnsavedLocationText); },
       "The location info has been changed. Save it?", "位置情報は変更されています。保存しますか？"},
      {"button", [] { return std::string(StreamStartText.c_str()); }, "Start streaming",
       "ストリーミング開始"},
      {"filled message", [] { return MinDistanceRefusal("abc", "1.0"); },
       "Minimum distance \"abc\" is not a number. Above 0, at most 1000 (set back to 1.0)",
       "最小減衰距離「abc」は数値ではありません。0より大きく1000以下（1.0 に戻しました）"},
  };
  // Twice over, to show the switch goes both ways while the tables stay built.
  for (int round = 0; round < 2; ++round) {
    // The two rounds run English, Japanese, English, Japanese, so the second round is what proves
    // the way back from Japanese.
    for (const Language language : {Language::English, Language::Japanese}) {
      base::SetLanguage(language);
      for (const auto& c : cases)
        EXPECT_EQ(c.text(), language == Language::English ? c.english : c.japanese)
            << c.what << (language == Language::English ? " in English" : " in Japanese");
    }
  }
}

TEST_F(ShellLanguage, TheLocationPanelInEnglishAndJapanese) {
  LocationInfo location;
  for (int p = 0; p < 4; ++p) {
    // One value per curve. Azimuth 270 must come out as R90, that is 360 - 270 on the right-hand
    // side. The fourth curve's 50 appears in neither expected text, so the exact comparison also
    // proves that the panel leaves it out.
    location.blocks.count[p] = 1;
    location.blocks.values[p] = {p == 0 ? 270.0 : (p == 1 ? -20.0 : (p == 2 ? 2.5 : 50.0))};
  }
  base::SetLanguage(Language::English);
  EXPECT_EQ(views::FormatLocationValues(location, 0),
            "Location\n\nAzimuth=R90°\nElevation=-20°\nDistance=2.5m");
  base::SetLanguage(Language::Japanese);
  // The degree mark here is a different character from the one in the English text, though they
  // look alike; copying one over the other breaks the comparison.
  EXPECT_EQ(views::FormatLocationValues(location, 0),
            "位置情報\n\n方位=R90゜\n高度=-20゜\n距離=2.5m");
}

// Help > English / Japanese: the language named is applied at once and remembered; one that
// cannot be remembered still applies, and the warning comes in the new language. The item
// checked is the language in use.
TEST_F(ShellLanguage, ChoosingALanguageAppliesItAndSaysWhenItCannotBeRemembered) {
  struct LanguageHost : Ports {
    // The request is recorded before the answer is given, so a refused write still counts as an
    // attempt.
    bool RememberLanguage(Language language) override {
      remembered.push_back(language);
      return writable;
    }
    // Switches for real instead of only recording the call, because the test reads CurrentLanguage
    // afterwards and expects the warning in the new language.
    void ApplyLanguage(Language language) override { base::SetLanguage(language); }
    void CheckMenuItem(int command) override { checked.push_back(command); }
    bool writable = true;
    std::vector<Language> remembered;
    std::vector<int> checked;
  };
  // Each row asks for another language than the row before it left: Japanese, English, Japanese.
  // The last two therefore show a real switch although the write is refused.
  const struct {
    int command;
    bool writable;
    Language language;
    const char* warning;  // "" for none
  } cases[] = {
      {cmd::LanguageJapanese, true, Language::Japanese, ""},
      {cmd::LanguageEnglish, false, Language::English,
       "The language could not be remembered: the settings file cannot be written."},
      {cmd::LanguageJapanese, false, Language::Japanese,
       "言語を記録できません。設定ファイルに書き込めません。"},
  };
  // State, host and recorder are new for each row, so one call means exactly one entry. The
  // language itself carries over to the next row.
  for (const auto& c : cases) {
    AppState app;
    ShellState state;
    LanguageHost host;
    host.writable = c.writable;
    ShellContext ctx{app, state, host};
    testing_support::MessageRecorder messages;
    ChooseLanguage(ctx, c.command);
    // Comparing the whole list checks both the language and that it was asked for only once.
    EXPECT_EQ(host.remembered, std::vector<Language>{c.language});
    EXPECT_EQ(base::CurrentLanguage(), c.language);
    EXPECT_EQ(host.checked, std::vector<int>{c.command});
    if (*c.warning == '\0') {
      EXPECT_TRUE(messages.shown.empty()) << c.command;
    } else {
      // ASSERT, not EXPECT: with an empty list the next line would read past its end.
      ASSERT_EQ(messages.shown.size(), 1u) << c.command;
      EXPECT_EQ(messages.shown[0].text, c.warning);
    }
  }
}

}  // namespace
}  // namespace vesk::shell
