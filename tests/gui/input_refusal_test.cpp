// Bad input in the real window, under a user's hands: a distance that is none typed into the
// minimum-distance box, and a project whose audio has gone opened with Ctrl+O.
#include <gtest/gtest.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <string>

#include "shell/location_commands.h"
#include "tests/support/editor_window.h"

namespace vesk::test_support {
namespace {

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
    wxTextCtrl* edit = window_->MinDistanceEdit();
    Click(edit);
    ASSERT_TRUE(PumpUntil([&] { return Focus() == edit; }, 2000));
    Key(WXK_END);
    for (int i = 0; i < 6; ++i) Key(WXK_BACK);
    Type(text);
    EXPECT_EQ(edit->GetValue().utf8_string(), text);
  }
};

TEST_F(InputRefusal, TheDistanceBoxGoesBackToTheLastValidValueAndTheStatusBarSaysWhy) {
  OpenTone();
  wxTextCtrl* edit = window_->MinDistanceEdit();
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
  EXPECT_NE(StatusPart(1).find("最小減衰距離「-5」は範囲外です"), std::string::npos)
      << StatusPart(1);

  // A good value is kept and answers the message.
  TypeIntoBox("2.5");
  Key(WXK_RETURN);
  EXPECT_EQ(edit->GetValue(), "2.5");
  EXPECT_EQ(settings.minDistanceText, "2.5");
  EXPECT_EQ(StatusPart(1), "");
}

TEST_F(InputRefusal, AProjectWhoseAudioHasGoneOpensOverSilenceWithANote) {
  OpenTone();
  const fs::path bbi = files_ / "tone.bbi";
  paths_.push_back(bbi.string());
  Key('S', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(bbi); }, 3000)) << "Ctrl+S saved";
  const int32_t frames = app_.files[static_cast<size_t>(app_.currentSlot)].frames;
  Key('W', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return app_.openCount == 0; }, 2000)) << "Ctrl+W closed";
  fs::remove(files_ / "tone.wav");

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

}  // namespace
}  // namespace vesk::test_support
