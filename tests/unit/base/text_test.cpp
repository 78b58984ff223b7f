/*
 * Checks how the interface language is chosen and how texts follow it. The language is derived
 * from the locale variables, set for the process with SetLanguage, and then used by Tr, by the
 * catalog objects and by JoinSentences at the moment of each call. Environment and language are
 * both shared state, so a guard object and the fixture restore them after each test.
 */
#include "base/text.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace vesk::base {
namespace {

// Sets the three locale variables for one case and puts them back afterwards.
class LocaleVariables {
 public:
  // The values are copied because a later setenv or unsetenv may invalidate the pointer getenv
  // returned. had_ keeps an unset variable apart from an empty one, which the saved string alone
  // cannot do.
  LocaleVariables() {
    for (int i = 0; i < 3; ++i) {
      const char* v = std::getenv(Names[i]);
      saved_[i] = v != nullptr ? std::string(v) : std::string();
      had_[i] = v != nullptr;
    }
  }
  ~LocaleVariables() {
    for (int i = 0; i < 3; ++i) Set(Names[i], had_[i] ? saved_[i].c_str() : nullptr);
  }
  // Null removes the variable, while "" sets it to empty; the table below needs both.
  static void Set(const char* name, const char* value) {
    if (value == nullptr)
      ::unsetenv(name);
    else
      ::setenv(name, value, 1);
  }
  static constexpr const char* Names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};

 private:
  std::string saved_[3];
  bool had_[3] = {};
};

// Restores the language the test binary started with.
class TextTest : public ::testing::Test {
 protected:
  void TearDown() override { SetLanguage(before_); }
  // Initialised when the fixture is built, which is before the test body can change the language.
  Language before_ = CurrentLanguage();
};

TEST_F(TextTest, TheLanguageFollowsTheFirstLocaleVariableSet) {
  LocaleVariables keep;
  const struct {
    const char* all;
    const char* messages;
    const char* lang;
    Language expected;
  } cases[] = {
      {nullptr, nullptr, nullptr, Language::English},
      {nullptr, nullptr, "ja_JP.UTF-8", Language::Japanese},
      {nullptr, nullptr, "ja", Language::Japanese},
      {nullptr, nullptr, "en_US.UTF-8", Language::English},
      {nullptr, nullptr, "C.UTF-8", Language::English},
      {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", Language::Japanese},
      {nullptr, "en_US.UTF-8", "ja_JP.UTF-8", Language::English},
      {"en_US.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", Language::English},
      {"ja_JP.eucJP", "en_US.UTF-8", nullptr, Language::Japanese},
      // An empty variable counts as not set, as in gettext.
      {"", "", "ja_JP.UTF-8", Language::Japanese},
      {"", "en_GB.UTF-8", "ja_JP.UTF-8", Language::English},
      {nullptr, nullptr, "jaxx", Language::Japanese},
      {nullptr, nullptr, "de_DE.UTF-8", Language::English},
  };
  // Each row sets or removes all three variables, so nothing from the machine or an earlier row
  // leaks in. The first one that is neither unset nor empty decides, even if it names another
  // language: LC_ALL=en_US.UTF-8 wins over two Japanese values.
  for (const auto& c : cases) {
    LocaleVariables::Set("LC_ALL", c.all);
    LocaleVariables::Set("LC_MESSAGES", c.messages);
    LocaleVariables::Set("LANG", c.lang);
    EXPECT_EQ(LanguageFromLocale(), c.expected)
        << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

// The compiled catalog of the run folder gives the Japanese; English is the key itself.
TEST_F(TextTest, TrGivesTheCatalogsJapaneseAndTheKeyInEnglish) {
  // Stops here if the catalog is absent, since every Japanese text below would then fail for the
  // same reason.
  ASSERT_FALSE(CatalogFile(Language::Japanese).empty()) << "no vesk.mo beside the test binary";
  EXPECT_TRUE(CatalogFile(Language::English).empty());

  SetLanguage(Language::Japanese);
  EXPECT_EQ(CurrentLanguage(), Language::Japanese);
  EXPECT_STREQ(Tr("Confirm"), "確認");
  EXPECT_STREQ(Tr("Playing time"), "再生時間");
  EXPECT_STREQ(Tr("Location\n\nAzimuth=%s%d°\nElevation=%d°\nDistance=%2.1fm"),
               "位置情報\n\n方位=%s%d゜\n高度=%d゜\n距離=%2.1fm");
  // The same pointer each time: callers keep it.
  EXPECT_EQ(Tr("Confirm"), Tr("Confirm"));
  // A text the catalog does not hold comes back as it is.
  const char* unknown = "A text no catalog holds";
  // Compares pointers, not characters: an unknown text must come back as the very argument, not as
  // a copy.
  EXPECT_EQ(Tr(unknown), unknown);
  EXPECT_EQ(Tr(nullptr), nullptr);
  // The catalog header (msgid "") is no translation.
  EXPECT_STREQ(Tr(""), "");

  SetLanguage(Language::English);
  const char* confirm = "Confirm";
  EXPECT_EQ(Tr(confirm), confirm);
}

TEST_F(TextTest, ACatalogTextReadsInTheLanguageOfTheMomentItIsUsed) {
  // Both objects are constants built before a language is chosen, so they can hold just the key.
  // The lookup has to happen at each conversion, which is why the same object reads differently
  // after SetLanguage.
  static constexpr CatalogText caption{TrNoop("Confirm")};
  static constexpr CatalogLabel label{TrNoop("Confirm")};
  SetLanguage(Language::English);
  EXPECT_EQ(std::string(caption), "Confirm");
  EXPECT_STREQ(label, "Confirm");
  SetLanguage(Language::Japanese);
  EXPECT_EQ(std::string(caption), "確認");
  EXPECT_EQ(caption, std::string("確認"));
  EXPECT_EQ(caption + "?", "確認?");
  EXPECT_STREQ(label, "確認");
  // The key stays available while Japanese is the current language.
  EXPECT_STREQ(caption.English(), "Confirm");
}

TEST_F(TextTest, FillPutsTheValuesWhereTheLanguagePutsThem) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"{1} and {2}", "a and b"},
      {"{2} before {1}", "b before a"},
      {"{1}.bir: {1}", "a.bir: a"},
      {"{3} is not given", "{3} is not given"},
      {"{0}, {x}, {12} and {", "{0}, {x}, {12} and {"},
      {"no places", "no places"},
  };
  // Two values are given, so {1} and {2} are the places that can be filled. Other numbers, names
  // and an unclosed brace stay in the text as they are.
  for (const auto& c : cases) EXPECT_EQ(Fill(c.text, {"a", "b"}), c.expected) << c.text;
  // A value holding a place is not filled again.
  EXPECT_EQ(Fill("{1}{2}", {"{2}", "x"}), "{2}x");
  SetLanguage(Language::Japanese);
  // The space between sentences depends on the language: none in Japanese, one in English.
  EXPECT_EQ(JoinSentences("一。", "二。"), "一。二。");
  SetLanguage(Language::English);
  EXPECT_EQ(JoinSentences("One.", "Two."), "One. Two.");
}

}  // namespace
}  // namespace vesk::base
