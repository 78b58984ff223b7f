// The minimum-distance box: a distance takes effect as it is typed when it is a valid one; when
// the editing ends on anything else, the box goes back to the value it held before and the
// status bar says why. Saving takes only a valid value.
#include <gtest/gtest.h>

#include "location/binary_info.h"
#include "location/min_distance.h"
#include "shell/location_commands.h"
#include "shell/playback.h"
#include "shell_fixture.h"

namespace vesk::shell::testing_support {
namespace {

using MinDistanceBox = ShellTest;

TEST_F(MinDistanceBox, RefusesWhatIsNoDistanceWhenTheEditingEnds) {
  const struct {
    const char* typed;
    bool taken;
    const char* why;  // in status part 1 when refused
  } cases[] = {
      {"2.5", true, ""},
      {" 12 ", true, ""},
      {"1000", true, ""},
      {"0.01", true, ""},
      {"abc", false, "最小減衰距離「abc」は数値ではありません"},
      {"", false, "最小減衰距離「」は数値ではありません"},
      {"2.5 m", false, "は数値ではありません"},
      {"1,5", false, "は数値ではありません"},
      {"nan", false, "は数値ではありません"},
      {"-5", false, "最小減衰距離「-5」は範囲外です。0より大きく1000以下（3.0 に戻しました）"},
      {"0", false, "は範囲外です"},
      {"1000.1", false, "は範囲外です"},
      {"1e400", false, "は数値ではありません"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    ShowMinDistance(*ctx, 3.0);
    SetStatus(*ctx, 1, "");
    // Pasted over the box's text: one report of the whole text.
    const std::string typed = c.typed;
    MinDistanceEdited(*ctx, typed);
    EXPECT_EQ(CommitMinDistance(*ctx), c.taken);
    if (c.taken) {
      EXPECT_EQ(state.settings.minDistanceText, typed);
      EXPECT_EQ(host.status[1], "");
    } else {
      EXPECT_EQ(state.settings.minDistanceText, "3.0") << "the last valid value stays in use";
      EXPECT_EQ(state.settings.minDistanceTyped, "3.0");
      EXPECT_EQ(host.minDistanceText, "3.0") << "the box shows it again";
      EXPECT_NE(host.status[1].find(c.why), std::string::npos) << host.status[1];
      EXPECT_NE(host.status[1].find("（3.0 に戻しました）"), std::string::npos) << host.status[1];
    }
    EXPECT_TRUE(MinDistanceInRange(MinDistanceFromText(state.settings.minDistanceText)));
    EXPECT_EQ(state.settings.minDistance, MinDistanceFromText(state.settings.minDistanceText))
        << "the number in use is the text in use";
  }
  // Typed key by key, a distance passes through texts that are none ("", "0", "0."): they
  // are not used, and the distance is taken once it is whole.
  ShowMinDistance(*ctx, 3.0);
  for (const char* t : {"", "0", "0.", "0.5"}) {
    MinDistanceEdited(*ctx, t);
    EXPECT_EQ(state.settings.minDistanceText, std::string(t) == "0.5" ? "0.5" : "3.0") << t;
  }
  EXPECT_TRUE(CommitMinDistance(*ctx));
  EXPECT_EQ(state.settings.minDistanceText, "0.5");
  // "1,5" key by key: "1" was a distance on the way, but the box goes back to the value it held
  // before this editing, as the playback does.
  for (const char* t : {"1", "1,", "1,5"}) MinDistanceEdited(*ctx, t);
  EXPECT_EQ(state.settings.minDistanceText, "1");
  EXPECT_FALSE(CommitMinDistance(*ctx));
  EXPECT_EQ(host.minDistanceText, "0.5");
  EXPECT_EQ(state.settings.minDistanceText, "0.5");
  EXPECT_NE(host.status[1].find("「1,5」は数値ではありません"), std::string::npos);

  // Ending the editing again with nothing new typed keeps the message; a valid value typed
  // after a refusal clears it.
  MinDistanceEdited(*ctx, "x");
  CommitMinDistance(*ctx);
  ASSERT_FALSE(host.status[1].empty());
  EXPECT_TRUE(CommitMinDistance(*ctx));
  EXPECT_FALSE(host.status[1].empty());
  MinDistanceEdited(*ctx, "4");
  EXPECT_TRUE(CommitMinDistance(*ctx));
  EXPECT_EQ(host.status[1], "");
}

// Ctrl+S while the box still holds a refused text: the box goes back, and the file gets the
// value in use.
TEST_F(MinDistanceBox, SavingTakesTheLastValidValue) {
  ASSERT_EQ(Open(MakeWav("a.wav", 0.2)), 1);
  MinDistanceEdited(*ctx, "2.5");
  ASSERT_TRUE(CommitMinDistance(*ctx));  // the box left
  MinDistanceEdited(*ctx, "-5");
  const std::string bbi = (dir / "a.bbi").string();
  host.dialogAnswers.push_back(bbi);
  ASSERT_EQ(SaveLocationCommand(*ctx, true), 1);
  EXPECT_EQ(host.minDistanceText, "2.5");
  EXPECT_NE(host.status[1].find("「-5」は範囲外です"), std::string::npos);
  std::vector<uint8_t> bytes;
  std::ifstream in(bbi, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  BinaryInfo info;
  ASSERT_EQ(DecodeBinaryInfo(bytes, info, nullptr), 1);
  EXPECT_EQ(info.minDistance, 2.5);
  EXPECT_FALSE(info.minDistanceReplaced);
}

}  // namespace
}  // namespace vesk::shell::testing_support
