// The choice of head without a window: the set list, set names of imported files, the settings
// file, and choosing and importing sets against a run folder in a temporary directory, with SOFA
// files written by ncgen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/hrtf_set.h"
#include "location/message.h"
#include "shell/hrtf_choice.h"
#include "tests/tools/sofa_fixture.h"
#include "tests/tools/tool_run.h"

namespace vesk::shell {
namespace {

namespace fs = std::filesystem;
using tooltest::ReadText;
using tooltest::TempDir;
using tooltest::WriteText;

// The reference set. Tests read or copy it, and damaged variants are written into the temporary
// run folder.
const fs::path Kemar = fs::path(VESK_RUN_DIR) / "hrtf" / "head01.bir";

// Turns a set into its file form, so two sets can be compared as byte vectors. Passing the set's
// own headerValue keeps that field in the comparison.
std::vector<uint8_t> Bytes(const engine::HrtfSet& set) {
  return engine::SerializeHrtfSet(set, set.headerValue);
}

// A small SOFA grid that forms rows: four azimuths on the horizon and the zenith, every
// response a distinct impulse so two sets from it cannot be mistaken for KEMAR or each other.
bool WriteSmallSofa(const fs::path& file, double scale = 0.5) {
  // Each direction is azimuth, elevation and distance, and every response is 8 samples long.
  tooltest::SofaFixture f = tooltest::MakeFixture(
      {{0, 0, 1}, {90, 0, 1}, {180, 0, 1}, {270, 0, 1}, {0, 90, 1}}, 8);
  // Direction m owns responses 2m and 2m + 1. For m = 3 and scale 0.5, response 6 has 0.5 at
  // sample 3 and response 7 has 0.25 at sample 5. The largest position is 4 + 2 = 6, so the
  // remainder by 8 does not wrap.
  for (size_t m = 0; m < 5; ++m) {
    f.ir[2 * m][m % 8] = scale;
    f.ir[2 * m + 1][(m + 2) % 8] = scale / 2;
  }
  return tooltest::WriteSofa(f, file);
}

// Stands in for the window: the file dialog answers from a queue, and status and note texts are
// kept for the tests to read.
struct FakeHost : Ports {
  bool AskSofaPath(std::string& path) override {
    // Counted before the queue is looked at, so asked == 0 proves that the dialog was not even
    // reached.
    ++asked;
    // An empty queue acts as a cancelled dialog and leaves path as it was.
    if (answers.empty()) return false;
    path = answers.front();
    answers.pop_front();
    return true;
  }
  bool Rendering() override { return rendering; }
  void SetsChanged() override { ++changes; }
  void SetHrtfStatus(const std::string& text) override { status = text; }
  void ShowStartNote(const std::string& text) override { note = text; }

  std::deque<std::string> answers;
  bool rendering = false;
  int asked = 0, changes = 0;
  std::string status, note;
};

// A run folder with the KEMAR set as head01, the editor's set loaded from it, a settings folder,
// and the messages recorded (questions answered from a queue, else No).
class HrtfChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(run_.path() / "hrtf");
    fs::copy_file(Kemar, run_.path() / "hrtf" / "head01.bir");
    // Loads the same data that was just copied to head01.bir, as HrtfChoice is given a set that is
    // already filled.
    ASSERT_EQ(engine::ReadHrtfSet(Kemar, *set_), 0);
    // The yardstick for "nothing changed": after a refusal or a fallback the set in place must
    // equal these bytes.
    kemar_ = Bytes(*set_);
    previous_ = SetMessageFunction([this](const std::string& text, const std::string&,
                                          MessageButtons buttons, MessageIcon) {
      messages_.push_back(text);
      // A plain notice does not use up an answer, so answers_ has to hold replies to questions
      // only.
      if (buttons == MessageButtons::Ok) return AnswerOk;
      if (answers_.empty()) return AnswerNo;
      const int a = answers_.front();
      answers_.pop_front();
      return a;
    });
  }
  // The recorder captures this fixture, so the earlier function must be back before the fixture is
  // destroyed.
  void TearDown() override { SetMessageFunction(previous_); }

  fs::path Run() const { return run_.path(); }
  // This subfolder is not created here; the first remembered set has to create it.
  fs::path Config() const { return config_.path() / "vesk"; }
  // Builds and starts a choice on the shared set and folders. Calling it again in one test acts as
  // a restart of the editor, with the files and settings left by the one before.
  std::unique_ptr<HrtfChoice> Choice() {
    auto c = std::make_unique<HrtfChoice>(*set_, Run(), Config(), host_);
    c->Start();
    return c;
  }
  // Returns the row of a name in the list, or -1 when it is not listed.
  int IndexOf(const HrtfChoice& c, const std::string& name) {
    for (size_t i = 0; i < c.Sets().size(); ++i)
      if (c.Sets()[i] == name) return static_cast<int>(i);
    return -1;
  }

  TempDir run_, config_, files_;
  std::unique_ptr<engine::HrtfSet> set_ = std::make_unique<engine::HrtfSet>();
  std::vector<uint8_t> kemar_;
  FakeHost host_;
  std::vector<std::string> messages_;
  std::deque<int> answers_;
  MessageFunction previous_;
};

TEST_F(HrtfChoiceTest, ListHasHeadOneFirstThenNamesInOrder) {
  // The first three are valid sets. The others have to be left out: a wrong extension, a hidden
  // file, a colon in the name, and a backup whose last extension is .bak.
  for (const char* name : {"zeta.bir", "alpha.bir", "Beta.bir", "notes.txt", ".hidden.bir",
                           "odd:name.bir", "head01.bir.bak"})
    WriteText(Run() / "hrtf" / name, "x");
  fs::create_directories(Run() / "hrtf" / "folder.bir");
  // After head01 the order is by character code, so the capital B of Beta comes before alpha.
  EXPECT_EQ(ListHrtfSets(Run()),
            (std::vector<std::string>{"head01", "Beta", "alpha", "zeta"}));
  // At most 64, head01 kept among them.
  for (int i = 0; i < 70; ++i) WriteText(Run() / "hrtf" / ("s" + std::to_string(100 + i) + ".bir"), "x");
  // Four sets and 70 more make 74 candidates, which is over the limit of 64.
  const std::vector<std::string> many = ListHrtfSets(Run());
  ASSERT_EQ(many.size(), static_cast<size_t>(MaxHrtfSets));
  EXPECT_EQ(many.front(), "head01");
  // Without a folder the list is empty; head01 is not added when its file does not exist.
  EXPECT_TRUE(ListHrtfSets(Run() / "nowhere").empty());
}

TEST(HrtfSetName, FromTheFileName) {
  const std::string longName(70, 'a');
  // 63 ASCII bytes then a three-byte character: the cut may not split it.
  const std::string straddling = std::string(63, 'b') + "頭";
  // The rules behind the table: the last extension goes, in capitals too; inner dots and spaces
  // stay; each unusable character becomes one underscore; Japanese names are kept.
  struct Case {
    const char* file;
    std::string name;
  } cases[] = {
      {"/data/subject 003.sofa", "subject 003"},
      {"/data/KEMAR.v2.SOFA", "KEMAR.v2"},
      {"odd:name*?.sofa", "odd_name__"},
      {"/data/..sofa", "sofa"},
      {"/data/頭部.sofa", "頭部"},
  };
  for (const Case& c : cases) EXPECT_EQ(HrtfSetName(c.file), c.name) << c.file;
  EXPECT_EQ(HrtfSetName(longName + ".sofa"), std::string(64, 'a'));
  // 63 + 3 = 66 bytes are over the limit of 64. A cut at 64 would keep one byte of the last
  // character, so the whole character goes and 63 bytes remain.
  EXPECT_EQ(HrtfSetName(straddling + ".sofa"), std::string(63, 'b'));
}

TEST(HrtfSettings, FolderFromTheEnvironment) {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Copied into a string because the pointer from getenv may no longer be valid once setenv has
  // changed the variable.
  const std::string savedXdg = xdg ? xdg : "";
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  setenv("HOME", "/home/listener", 1);
  setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  EXPECT_EQ(UserConfigFolder(), fs::path("/tmp/cfg/vesk"));
  // A relative value is not a usable base (the XDG rule), nor is an empty one.
  setenv("XDG_CONFIG_HOME", "relative", 1);
  EXPECT_EQ(UserConfigFolder(), fs::path("/home/listener/.config/vesk"));
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(UserConfigFolder(), fs::path("/home/listener/.config/vesk"));
  // Puts the process environment back for the tests that follow. XDG_CONFIG_HOME is already unset
  // at this point, so it needs setting only if it had a value.
  if (xdg) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  if (home) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
}

TEST(HrtfSettings, RemembersTheNameAndKeepsOtherLines) {
  TempDir dir;
  const fs::path config = dir / "deep" / "vesk";
  // No settings file yet reads as an empty name and is not an error.
  EXPECT_EQ(ReadRememberedSet(config), "");
  ASSERT_TRUE(RememberSet(config, "subject 7"));
  EXPECT_EQ(ReadRememberedSet(config), "subject 7");
  // The old entry sits between two foreign lines and ends in CR LF, so the rewrite has to
  // recognise it with that ending.
  WriteText(config / "settings", "colour=blue\nhrtf=old\r\nwidth=3\n");
  ASSERT_TRUE(RememberSet(config, "head01"));
  EXPECT_EQ(ReadRememberedSet(config), "head01");
  // The old hrtf line is gone, the other lines keep their order, and the new entry stands at the
  // end.
  EXPECT_EQ(ReadText(config / "settings"), "colour=blue\nwidth=3\nhrtf=head01\n");
  // The folder may hold the settings file alone; a temporary file from the writing would show up
  // here.
  for (const auto& e : fs::directory_iterator(config))
    EXPECT_EQ(e.path().filename(), "settings") << "left behind: " << e.path();
  // A settings path that is a folder cannot be written; nothing is lost.
  fs::create_directories(dir / "blocked" / "settings");
  EXPECT_FALSE(RememberSet(dir / "blocked", "x"));
  EXPECT_EQ(ReadRememberedSet(dir / "blocked"), "");
}

TEST_F(HrtfChoiceTest, ImportWritesListsSelectsAndRemembersTheSet) {
  ASSERT_TRUE(WriteSmallSofa(files_ / "listener 1.sofa"));
  auto choice = Choice();
  EXPECT_EQ(host_.status, "頭部伝達関数: head01");
  host_.answers.push_back((files_ / "listener 1.sofa").string());
  ASSERT_TRUE(choice->Import());
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(messages_.empty()) << messages_.front();

  const fs::path written = Run() / "hrtf" / "listener 1.bir";
  ASSERT_TRUE(fs::exists(written));
  EXPECT_EQ(choice->Sets(), (std::vector<std::string>{"head01", "listener 1"}));
  EXPECT_EQ(choice->Current(), "listener 1");
  EXPECT_EQ(choice->CurrentIndex(), 1);
  EXPECT_EQ(host_.status, "頭部伝達関数: listener 1");
  EXPECT_EQ(ReadRememberedSet(Config()), "listener 1");
  // The set in place is the file's, diffused versions included, and not KEMAR's.
  auto reread = std::make_unique<engine::HrtfSet>();
  // Read back from disk on its own, so the comparison shows that the set in place and the file
  // written hold the same data.
  ASSERT_EQ(engine::ReadHrtfSet(written, *reread), 0);
  EXPECT_EQ(Bytes(*set_), Bytes(*reread));
  EXPECT_NE(Bytes(*set_), kemar_);
  EXPECT_EQ(set_->irLeft[1][0][1], reread->irLeft[1][0][1]);
  // The five directions form two rows: the four on the horizon and the zenith.
  EXPECT_EQ(set_->rowCount, 2);

  // Back to head01 and again to the import, by the list.
  ASSERT_TRUE(choice->Select(0));
  EXPECT_EQ(Bytes(*set_), kemar_);
  // Choosing from the list is remembered as well, not just importing.
  EXPECT_EQ(ReadRememberedSet(Config()), "head01");
  ASSERT_TRUE(choice->Select(1));
  EXPECT_EQ(Bytes(*set_), Bytes(*reread));
}

TEST_F(HrtfChoiceTest, ReplacingASetOfTheSameNameAsksFirst) {
  fs::create_directories(files_ / "a");
  fs::create_directories(files_ / "b");
  // Both files give the set name twin, but their levels differ, so the .bir file shows which one
  // was written last.
  ASSERT_TRUE(WriteSmallSofa(files_ / "a" / "twin.sofa", 0.5));
  ASSERT_TRUE(WriteSmallSofa(files_ / "b" / "twin.sofa", 0.25));
  auto choice = Choice();
  ASSERT_TRUE(choice->ImportFile(files_ / "a" / "twin.sofa"));
  const std::string first = ReadText(Run() / "hrtf" / "twin.bir");
  // Back on head01, so that a refused replacement can be seen to leave the selection and the set
  // in place alone.
  ASSERT_TRUE(choice->Select(0));

  answers_ = {AnswerNo};
  EXPECT_FALSE(choice->ImportFile(files_ / "b" / "twin.sofa"));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("「twin」は既にあります"), std::string::npos) << messages_[0];
  EXPECT_EQ(ReadText(Run() / "hrtf" / "twin.bir"), first);
  EXPECT_EQ(choice->Current(), "head01");
  EXPECT_EQ(Bytes(*set_), kemar_);

  answers_ = {AnswerYes};
  ASSERT_TRUE(choice->ImportFile(files_ / "b" / "twin.sofa"));
  EXPECT_NE(ReadText(Run() / "hrtf" / "twin.bir"), first);
  EXPECT_EQ(choice->Current(), "twin");
  // The replaced set keeps its single entry: head01 and twin.
  EXPECT_EQ(choice->Sets().size(), 2u);
}

TEST_F(HrtfChoiceTest, RefusedFilesSayWhyAndChangeNothing) {
  WriteText(files_ / "text.sofa", "this is not a SOFA file\n");
  tooltest::SofaFixture sos = tooltest::MakeFixture({{0, 0, 1}, {0, 90, 1}}, 4);
  sos.dataType = "SOS";
  ASSERT_TRUE(tooltest::WriteSofa(sos, files_ / "sos.sofa"));
  ASSERT_TRUE(WriteSmallSofa(files_ / "good.sofa"));
  // The first 1500 bytes of a good file: it starts properly and ends too early.
  WriteText(files_ / "cut.sofa", ReadText(files_ / "good.sofa").substr(0, 1500));
  // A set whose counts promise more than the file holds: row 0 claims 75 directions.
  std::string lying = ReadText(Kemar);
  const int32_t claimed = 75;
  // Overwrites four bytes in place, so the file keeps its length and only the count is wrong.
  lying.replace(8, 4, reinterpret_cast<const char*>(&claimed), 4);
  WriteText(Run() / "hrtf" / "lying.bir", lying);
  WriteText(Run() / "hrtf" / "empty.bir", "");

  // Created after both damaged sets are in hrtf/, so that they are in its list and can be
  // selected.
  auto choice = Choice();
  struct ImportCase {
    const char* file;
    const char* says;
  } imports[] = {
      // The reader's reasons in the interface's language too.
      {"text.sofa", "SOFAファイルではありません"},
      {"cut.sofa", "cut.sofa: "},
      {"sos.sofa", "FIR応答がありません"},
      {"missing.sofa", "ファイルを開けません"},
  };
  for (const ImportCase& c : imports) {
    messages_.clear();
    host_.answers.push_back((files_ / c.file).string());
    EXPECT_FALSE(choice->Import()) << c.file;
    ASSERT_EQ(messages_.size(), 1u) << c.file;
    EXPECT_NE(messages_[0].find("SOFAファイルを変換できません。"), std::string::npos);
    EXPECT_NE(messages_[0].find(c.says), std::string::npos) << messages_[0];
    // A failed import must not leave a .bir file behind, as the next listing would offer it as a
    // set.
    EXPECT_FALSE(fs::exists(Run() / "hrtf" / (fs::path(c.file).stem().string() + ".bir")))
        << c.file;
    EXPECT_EQ(Bytes(*set_), kemar_) << c.file;
    EXPECT_EQ(choice->Current(), "head01");
  }
  for (const char* name : {"lying", "empty"}) {
    messages_.clear();
    EXPECT_FALSE(choice->Select(IndexOf(*choice, name))) << name;
    ASSERT_EQ(messages_.size(), 1u) << name;
    EXPECT_NE(messages_[0].find(std::string("「") + name + "」を読み込めません"),
              std::string::npos)
        << messages_[0];
    EXPECT_NE(messages_[0].find("not a valid HRTF set"), std::string::npos) << messages_[0];
    EXPECT_EQ(Bytes(*set_), kemar_);
    EXPECT_EQ(choice->Current(), "head01");
    // No choice has succeeded so far in this test, so the settings still name no set; a failed one
    // must not be remembered.
    EXPECT_EQ(ReadRememberedSet(Config()), "");
  }
  // A set removed behind the editor's back: a message, and the list follows the folder.
  ASSERT_TRUE(choice->ImportFile(files_ / "good.sofa"));
  ASSERT_TRUE(choice->Select(0));
  fs::remove(Run() / "hrtf" / "good.bir");
  messages_.clear();
  // The index is looked up before Select runs, while the list still has the removed set, so Select
  // gets a real row and not -1. The failure then makes it read the folder again.
  EXPECT_FALSE(choice->Select(IndexOf(*choice, "good")));
  EXPECT_NE(messages_.at(0).find("ファイルを開けません"), std::string::npos) << messages_[0];
  EXPECT_EQ(IndexOf(*choice, "good"), -1);
  EXPECT_EQ(Bytes(*set_), kemar_);
}

// While rendering, both ways of importing and the selection return false without a dialog or a
// message, as the set may not change under the renderer.
TEST_F(HrtfChoiceTest, NothingChangesWhileRendering) {
  ASSERT_TRUE(WriteSmallSofa(files_ / "busy.sofa"));
  auto choice = Choice();
  // Imported before rendering starts, so that Select(1) below has a valid row and is refused for
  // the rendering alone.
  ASSERT_TRUE(choice->ImportFile(files_ / "busy.sofa"));
  ASSERT_TRUE(choice->Select(0));
  host_.rendering = true;
  host_.answers.push_back((files_ / "busy.sofa").string());
  EXPECT_FALSE(choice->Import());
  EXPECT_EQ(host_.asked, 0);
  EXPECT_FALSE(choice->Select(1));
  EXPECT_FALSE(choice->ImportFile(files_ / "busy.sofa"));
  EXPECT_EQ(Bytes(*set_), kemar_);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(HrtfChoiceTest, TheRememberedSetIsUsedAtStartAndAMissingOneFallsBack) {
  ASSERT_TRUE(WriteSmallSofa(files_ / "mine.sofa"));
  std::vector<uint8_t> mine;
  {
    auto choice = Choice();
    ASSERT_TRUE(choice->ImportFile(files_ / "mine.sofa"));
    mine = Bytes(*set_);
  }
  // A restart: the set loaded from head01 again, then the remembered one put in place.
  ASSERT_EQ(engine::ReadHrtfSet(Kemar, *set_), 0);
  {
    auto choice = Choice();
    EXPECT_EQ(choice->Current(), "mine");
    EXPECT_EQ(Bytes(*set_), mine);
    EXPECT_EQ(host_.status, "頭部伝達関数: mine");
    EXPECT_EQ(host_.note, "");
  }
  // A set whose azimuths the diffused versions cannot measure (their differences overflowed
  // an int and the sanitizer build died here).
  auto badAzimuth = [&](int32_t azimuth, int row, int index) {
    auto bad = std::make_unique<engine::HrtfSet>();
    ASSERT_EQ(engine::ReadHrtfSet(Kemar, *bad, false), 0);
    // One azimuth is changed and the rest stays valid, so the refusal can be traced to that value.
    bad->azimuthDeg[row][index] = azimuth;
    const std::vector<uint8_t> bytes = engine::SerializeHrtfSet(*bad, bad->headerValue);
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // set is read again.
    std::ofstream(Run() / "hrtf" / "mine.bir", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  // The opening bracket is left out, so the same text matches a note about mine and one about
  // ../mine.
  const char* const missing = "mine」が見つからないため head01 を使います";
  const char* const refused = "mine」を読み込めないため head01 を使います（mine.bir: ";
  // Each damage runs before a restart, and the order counts: the last case changes the remembered
  // name, which the ones before it need to be mine. In the ascending case the changed azimuth
  // repeats a neighbour's 10, and equal values count as not ascending.
  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* note;
    const char* reason;
  } cases[] = {
      {"damaged", [&] { WriteText(Run() / "hrtf" / "mine.bir", "short"); }, refused, "truncated"},
      {"azimuth -2147483648", [&] { badAzimuth(INT32_MIN, 0, 0); }, refused,
       "row 0: azimuth -2147483648 is outside 0 to 359"},
      {"azimuth 100000", [&] { badAzimuth(100000, 4, 71); }, refused,
       "row 4: azimuth 100000 is outside 0 to 359"},
      {"azimuths not ascending", [&] { badAzimuth(10, 4, 1); }, refused,
       "row 4: azimuth 10 does not ascend from 10"},
      {"removed", [&] { fs::remove(Run() / "hrtf" / "mine.bir"); }, missing, ""},
      {"outside hrtf/",
       [&] {
         // A valid set is put where ../mine would lead from hrtf/, so the fallback shows that the
         // name itself is refused and not that the file could not be read.
         fs::copy_file(Kemar, Run() / "mine.bir", fs::copy_options::overwrite_existing);
         fs::remove(Run() / "hrtf" / "mine.bir");
         ASSERT_TRUE(RememberSet(Config(), "../mine"));
       },
       missing, ""},
  };
  for (const Case& c : cases) {
    c.damage();
    // Each case starts like a fresh editor, with head01's data in the set. The fallback must not
    // remember head01, or the following cases would start without a note.
    ASSERT_EQ(engine::ReadHrtfSet(Kemar, *set_), 0);
    auto choice = Choice();
    EXPECT_EQ(choice->Current(), "head01") << c.what;
    EXPECT_EQ(Bytes(*set_), kemar_) << c.what;
    EXPECT_EQ(host_.status, "頭部伝達関数: head01") << c.what;
    EXPECT_THAT(host_.note, ::testing::HasSubstr(c.note)) << c.what;
    EXPECT_THAT(host_.note, ::testing::HasSubstr(c.reason)) << c.what;
    // Trouble at start goes into the note; no message box may open.
    EXPECT_TRUE(messages_.empty()) << c.what;
  }
}

}  // namespace
}  // namespace vesk::shell
