// The real main window in-process under Xvfb: geometry against the layout table, the snap,
// the mode switch, menu states, the file slot commands with eight files and the prompt,
// dropped files, location info saved and opened again, the Template menu, screenshots; and
// the editor binary started without its HRTF set.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/scrolbar.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/child_windows.h"
#include "app/main_window.h"
#include "app/platform/resources.h"
#include "app/window_commands.h"
#include "location/message.h"
#include "location/model.h"
#include "shell/commands.h"
#include "shell/layout.h"
#include "tests/support/screenshot.h"
#include "tests/support/event_pump.h"

namespace fs = std::filesystem;
using vesk::app::MainWindow;
using vesk::shell::Child;
using vesk::shell::ChildRect;

namespace {

// Lets wx handle what is queued (size and paint events, idle work, deferred deletions).
void Pump(int ms = 30) { vesk::testing::PumpEvents(std::chrono::milliseconds(ms)); }

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 3000) {
  return vesk::testing::PumpEventsUntil(done, std::chrono::milliseconds(timeoutMs));
}

ChildRect RectOf(const wxWindow* w) {
  const wxRect r = w->GetRect();
  return {r.x, r.y, r.width, r.height};
}

struct Message {
  std::string text, caption;
  vesk::MessageButtons buttons;
};

fs::path MakeTempDir(const std::string& tag) {
  fs::path dir = fs::temp_directory_path() / ("vesk-gui-" + tag + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A stereo 44.1 kHz WAV file written by sox.
void MakeWav(const fs::path& path, double seconds = 0.5, int hz = 440) {
  const std::string cmd = "sox -n -r 44100 -c 2 -b 16 '" + path.string() + "' synth " +
                          std::to_string(seconds) + " sine " + std::to_string(hz) + " 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

fs::path ArtifactDir() {
  fs::path dir = fs::path(VESK_BINARY_DIR) / "test-artifacts";
  fs::create_directories(dir);
  return dir;
}

class EditorWindow : public ::testing::Test {
 protected:
  void SetUp() override { Open(MakeTempDir("run")); }

  void Open(const fs::path& runDir) {
    runDir_ = runDir;
    files_ = MakeTempDir("files");
    vesk::InitAppState(app_);
    previous_ = vesk::SetMessageFunction([this](const std::string& text, const std::string& caption,
                                                vesk::MessageButtons buttons, vesk::MessageIcon) {
      messages_.push_back({text, caption, buttons});
      if (!answers_.empty()) {
        const int a = answers_.front();
        answers_.pop_front();
        return a;
      }
      return buttons == vesk::MessageButtons::Ok ? vesk::AnswerOk : vesk::AnswerNo;
    });
    window_ = new MainWindow(editor_, runDir_.string());
    window_->Commands().SetPathChooser([this](vesk::shell::FileDialog which, std::string& path) {
      dialogs_.push_back(which);
      if (paths_.empty()) return false;
      path = paths_.front();
      paths_.pop_front();
      return true;
    });
    window_->Show();
    ASSERT_TRUE(WaitFor([this] { return window_->IsShownOnScreen() && window_->Placed(); }));
    Pump(100);
  }

  void TearDown() override {
    if (window_) window_->Destroy();
    Pump(50);
    vesk::SetMessageFunction(previous_);
    fs::remove_all(files_);
    fs::remove_all(runDir_);
  }

  wxWindow* W(vesk::shell::Child c) { return window_->ChildWindow(c); }
  wxMenuBar* Menu() { return window_->GetMenuBar(); }
  bool ItemEnabled(int command) {
    return Menu()->IsEnabled(vesk::platform::WxIdOf(command));
  }
  bool TemplatePopupEnabled() {
    for (size_t i = 0; i < Menu()->GetMenuCount(); ++i)
      if (Menu()->GetMenuLabelText(i) == wxString::FromUTF8("テンプレート")) return Menu()->IsEnabledTop(i);
    return false;
  }
  // A pixel of the painted frame inside a child's rectangle (a little in from its top left,
  // clear of borders and texts).
  wxColour FramePixelIn(vesk::shell::Child c) {
    Pump(50);
    const wxImage image = window_->FrameSnapshot().ConvertToImage();
    const wxRect r = W(c)->GetRect();
    const int x = r.x + r.width - 6, y = r.y + r.height / 2 - 4;
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
  }
  std::vector<std::string> ListRows() {
    std::vector<std::string> rows;
    wxListBox* list = window_->FileList();
    for (unsigned i = 0; i < list->GetCount(); ++i) rows.push_back(list->GetString(i).utf8_string());
    return rows;
  }

  // Opens an audio file through "Open audio file..." with the dialog answered by path.
  void OpenAudio(const fs::path& path) {
    paths_.push_back(path.string());
    window_->RunCommand(vesk::shell::cmd::OpenAudio);
    Pump();
  }

  void SetClientSizeAndWait(int w, int h) {
    window_->SetClientSize(w, h);
    WaitFor([&] { return window_->GetClientSize() == wxSize(w, h); });
    Pump(100);
  }

  // The window as it is on the screen, decorations left out, written as a PNG test artifact.
  wxImage Screenshot(const std::string& name) {
    Pump(200);
    const wxImage shot = vesk::test::GrabWindow(*window_);
    const fs::path out = ArtifactDir() / name;
    EXPECT_TRUE(shot.IsOk() && shot.SaveFile(out.string(), wxBITMAP_TYPE_PNG)) << out;
    return shot;
  }

  vesk::shell::Editor editor_;
  vesk::AppState& app_ = editor_.app;
  wxWeakRef<MainWindow> window_;
  fs::path runDir_, files_;
  vesk::MessageFunction previous_;
  std::vector<Message> messages_;
  std::deque<int> answers_;
  std::deque<std::string> paths_;
  std::vector<vesk::shell::FileDialog> dialogs_;
};

// Every child where the layout puts it; a drop-down list's rectangle counts its open list, so
// only its closed box is compared.
void ExpectLayout(MainWindow& window) {
  const wxSize client = window.GetClientSize();
  const vesk::shell::Layout layout = vesk::shell::ComputeLayout(client.x, client.y);
  ASSERT_FALSE(layout.snap);
  for (const vesk::shell::ChildInfo& info : vesk::shell::ChildTable()) {
    const ChildRect want = layout[info.child];
    ChildRect got = RectOf(window.ChildWindow(info.child));
    if (info.kind == vesk::shell::ChildKind::ComboBox) {
      EXPECT_LE(got.height, want.height);
      got.height = want.height;
    }
    EXPECT_EQ(got, want) << "child " << static_cast<int>(info.child) << " \"" << info.text
                         << "\": " << got.x << "," << got.y << " " << got.width << "x"
                         << got.height;
  }
  EXPECT_EQ(window.State().graphWidth, client.x - 272);
}

TEST_F(EditorWindow, StartsAt950x800WithEveryChildLaidOut) {
  EXPECT_EQ(window_->GetSize(), wxSize(950, 800));
  EXPECT_EQ(window_->GetTitle(), "Vesk");
  ExpectLayout(*window_);
  // Window texts are the names the children are found by.
  EXPECT_EQ(window_->FindWindow("FileList"), W(Child::FileList));
  EXPECT_EQ(window_->FindWindow("PBToggleT"), W(Child::UpperRuler));
  EXPECT_EQ(window_->FindWindow("1.0"), W(Child::MinDistanceEdit));
  EXPECT_EQ(window_->FindWindow(wxString::FromUTF8("方位")), W(Child::AzimuthButton));
  // Start-up defaults: Single checked, the Multi group and "All" hidden, the file views
  // disabled, "3D" on, REC the only live transport control.
  EXPECT_TRUE(static_cast<wxRadioButton*>(W(Child::SingleRadio))->GetValue());
  EXPECT_FALSE(W(Child::Multitrack)->IsShown());
  EXPECT_FALSE(W(Child::AllButton)->IsShown());
  EXPECT_FALSE(W(Child::Waveform)->IsEnabled());
  EXPECT_FALSE(W(Child::PointDialog)->IsEnabled());
  EXPECT_TRUE(static_cast<wxToggleButton*>(W(Child::Spatial3D))->GetValue());
  EXPECT_EQ(window_->Transport(Child::Rec)->State(), 1);
  EXPECT_EQ(window_->Transport(Child::Play)->State(), 0);
}

TEST_F(EditorWindow, ClientHeight700PlacesTheColumnsAsTheTableSays) {
  // 700 rather than 600: at 600 the settings column reaches past the bottom, and the window
  // no longer goes that small.
  SetClientSizeAndWait(950, 700);
  ExpectLayout(*window_);
  // a = 210, b = 280, Y0 = 250, Y1 = 530, Y2 = 555; the settings column stops rising at
  // Y0 + 280.
  const struct {
    Child child;
    ChildRect rect;
  } cases[] = {
      {Child::FileList, {0, 25, 150, 504}},         {Child::Waveform, {270, 25, 678, 210}},
      {Child::WaveScroll, {270, 235, 678, 15}},     {Child::Graph, {270, 250, 678, 280}},
      {Child::ValueAxis, {245, 250, 25, 280}},      {Child::LowerRuler, {270, 530, 678, 25}},
      {Child::LevelGauge, {270, 555, 680, 32}},     {Child::MinDistanceLabel, {15, 540, 150, 20}},
      {Child::MinDistanceEdit, {49, 560, 50, 23}},  {Child::MinDistanceUnit, {104, 560, 10, 20}},
      {Child::DiffusionLabel, {15, 585, 150, 20}},  {Child::Spatial3D, {175, 588, 64, 30}},
      {Child::Bgn, {270, 597, 32, 32}},             {Child::Rec, {494, 597, 32, 32}},
      {Child::Rep, {382, 639, 32, 32}},             {Child::ZoomOut, {462, 639, 32, 32}},
      {Child::TimeDisplay, {796, 597, 120, 80}},    {Child::PanReset, {761, 634, 20, 20}},
      {Child::Multitrack, {270, 25, 678, 489}},     {Child::AllButton, {155, 530, 48, 30}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RectOf(W(c.child)), c.rect) << "child " << static_cast<int>(c.child);
  // Status parts end at 0.45 W and 0.8 W.
  wxStatusBar* status = window_->GetStatusBar();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->GetStatusWidth(0), 427);
  EXPECT_EQ(status->GetStatusWidth(1), 760 - 427);
}

TEST_F(EditorWindow, TheWindowGoesNoSmallerThanTheLayoutThatShowsEveryControl) {
  const vesk::shell::ClientSize min = vesk::shell::ClientSizeShowingAll();
  for (const wxSize asked : {wxSize(300, 200), wxSize(300, 300), wxSize(min.width - 1, 2000),
                             wxSize(2000, min.height - 1)}) {
    SCOPED_TRACE(std::to_string(asked.x) + "x" + std::to_string(asked.y));
    SetClientSizeAndWait(1000, 760);
    window_->SetClientSize(asked);
    Pump(200);
    const wxSize client = window_->GetClientSize();
    EXPECT_GE(client.x, min.width);
    EXPECT_GE(client.y, min.height);
    // Every control lies whole inside the client area.
    for (int i = 0; i < vesk::shell::ChildCount; ++i) {
      const ChildRect r = RectOf(W(static_cast<vesk::shell::Child>(i)));
      EXPECT_LE(r.x + r.width, client.x) << "child " << i;
      EXPECT_LE(r.y + r.height, client.y) << "child " << i;
    }
  }
}

TEST_F(EditorWindow, ModeSwitchShowsOneGroupAndKeepsTheCurrentRadioChecked) {
  window_->RunCommand(vesk::shell::cmd::Multi);
  Pump();
  auto* single = static_cast<wxRadioButton*>(W(Child::SingleRadio));
  auto* multi = static_cast<wxRadioButton*>(W(Child::MultiRadio));
  for (vesk::shell::Child c : {Child::Waveform, Child::Graph, Child::FileInfo, Child::ValueAxis,
                               Child::PointJump, Child::PointDialog, Child::AzimuthButton})
    EXPECT_FALSE(W(c)->IsShown()) << static_cast<int>(c);
  for (vesk::shell::Child c : {Child::Multitrack, Child::TrackHeads, Child::MultiScroll, Child::AllButton})
    EXPECT_TRUE(W(c)->IsShown()) << static_cast<int>(c);
  EXPECT_TRUE(multi->GetValue());
  EXPECT_FALSE(multi->IsEnabled());
  EXPECT_FALSE(single->GetValue());
  EXPECT_TRUE(single->IsEnabled());
  EXPECT_FALSE(W(Child::Spatial3D)->IsEnabled());
  EXPECT_EQ(app_.multiMode, 1);
  EXPECT_EQ(app_.currentSlot, vesk::MultitrackSlot);
  // The file and edit commands belong to Single mode.
  EXPECT_FALSE(ItemEnabled(vesk::shell::cmd::SaveLocation));
  EXPECT_FALSE(ItemEnabled(vesk::shell::cmd::SelectAll));
  EXPECT_TRUE(ItemEnabled(vesk::shell::cmd::OpenAudio));
  Screenshot("multi-mode.png");

  window_->RunCommand(vesk::shell::cmd::Single);
  Pump();
  EXPECT_TRUE(W(Child::Waveform)->IsShown());
  EXPECT_FALSE(W(Child::Multitrack)->IsShown());
  EXPECT_FALSE(W(Child::AllButton)->IsShown());
  EXPECT_TRUE(single->GetValue());
  EXPECT_FALSE(single->IsEnabled());
  EXPECT_TRUE(multi->IsEnabled());
  EXPECT_TRUE(W(Child::Spatial3D)->IsEnabled());
  EXPECT_EQ(app_.multiMode, 0);
  EXPECT_EQ(app_.currentTrack, vesk::SingleModeSettings);
}

TEST_F(EditorWindow, MenuStatesFollowTheFirstFileAndTheLastClose) {
  using namespace vesk::shell::cmd;
  const int fileCommands[] = {Close, SaveLocation, SaveLocationAs, ImportLocation, ReplaceAudio,
                              SelectAll};
  for (int id : fileCommands) EXPECT_FALSE(ItemEnabled(id)) << id;
  EXPECT_TRUE(ItemEnabled(vesk::shell::cmd::OpenAudio));
  EXPECT_TRUE(ItemEnabled(OpenLocation));
  EXPECT_FALSE(TemplatePopupEnabled());

  MakeWav(files_ / "tone.wav");
  OpenAudio(files_ / "tone.wav");
  ASSERT_EQ(app_.openCount, 1);
  for (int id : fileCommands) EXPECT_TRUE(ItemEnabled(id)) << id;
  EXPECT_TRUE(W(Child::Waveform)->IsEnabled());
  EXPECT_TRUE(W(Child::PointDialog)->IsEnabled());
  EXPECT_EQ(window_->Transport(Child::Play)->State(), 1);
  // Export, playback and the equalizer follow the state; the mixdown is for Multi mode.
  for (int id : {Export, Play, Loop, Equalizer}) EXPECT_TRUE(ItemEnabled(id)) << id;
  EXPECT_FALSE(ItemEnabled(Mixdown));
  EXPECT_FALSE(TemplatePopupEnabled());
  EXPECT_EQ(FramePixelIn(Child::FileInfo), wxColour(128, 128, 128));

  window_->RunCommand(SelectAll);
  Pump();
  EXPECT_TRUE(TemplatePopupEnabled());
  EXPECT_TRUE(ItemEnabled(Copy));
  // 0.5 s is stored as whole blocks of 1024 frames: 22528 frames, all of them visible.
  EXPECT_EQ(app_.views[app_.currentSlot].anchor, 1);
  EXPECT_EQ(app_.views[app_.currentSlot].selectionEnd, 22527);

  window_->RunCommand(Close);
  Pump();
  EXPECT_EQ(app_.openCount, 0);
  for (int id : fileCommands) EXPECT_FALSE(ItemEnabled(id)) << id;
  EXPECT_FALSE(W(Child::Waveform)->IsEnabled());
  EXPECT_EQ(window_->Transport(Child::Play)->State(), 0);
  EXPECT_EQ(window_->Transport(Child::Rec)->State(), 1);
  EXPECT_TRUE(ListRows().empty());
  // No file: the information panel is blank again, not the last file's picture.
  EXPECT_EQ(FramePixelIn(Child::FileInfo), wxColour(0, 0, 0));
}

TEST_F(EditorWindow, EightFilesThenAnOpenReplacesTheCurrentFileAfterThePrompt) {
  for (int i = 0; i < 9; ++i) MakeWav(files_ / ("take" + std::to_string(i) + ".wav"), 0.2, 300 + 50 * i);
  for (int i = 0; i < 8; ++i) OpenAudio(files_ / ("take" + std::to_string(i) + ".wav"));
  ASSERT_EQ(app_.openCount, 8);
  ASSERT_EQ(ListRows().size(), 8u);
  EXPECT_EQ(ListRows()[7], "take7");
  EXPECT_EQ(window_->FileList()->GetSelection(), 7);
  ASSERT_EQ(app_.currentSlot, 7);
  EXPECT_TRUE(messages_.empty());

  // Unsaved edits: the ninth file asks first. No discards them and the current file goes.
  app_.locationSaved = 0;
  answers_.push_back(vesk::AnswerNo);
  OpenAudio(files_ / "take8.wav");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, "位置情報は変更されています。保存しますか？");
  EXPECT_EQ(messages_[0].caption, "確認");
  EXPECT_EQ(messages_[0].buttons, vesk::MessageButtons::YesNoCancel);
  EXPECT_EQ(app_.openCount, 8);
  const std::vector<std::string> rows = ListRows();
  EXPECT_EQ(rows.size(), 8u);
  EXPECT_THAT(rows, testing::Contains("take8"));
  EXPECT_THAT(rows, testing::Not(testing::Contains("take7")));
  EXPECT_EQ(app_.files[app_.currentSlot].name, "take8");
  EXPECT_EQ(window_->FileList()->GetStringSelection().utf8_string(), "take8");

  // Cancel at the prompt keeps every file.
  app_.locationSaved = 0;
  answers_.push_back(vesk::AnswerCancel);
  window_->RunCommand(vesk::shell::cmd::Close);
  Pump();
  EXPECT_EQ(app_.openCount, 8);
  EXPECT_EQ(messages_.size(), 2u);

  // Replace keeps the row and its place, with the new name.
  MakeWav(files_ / "other.wav", 0.3);
  const int row = window_->FileList()->GetSelection();
  paths_.push_back((files_ / "other.wav").string());
  window_->RunCommand(vesk::shell::cmd::ReplaceAudio);
  Pump();
  EXPECT_EQ(app_.openCount, 8);
  EXPECT_EQ(window_->FileList()->GetSelection(), row);
  EXPECT_EQ(ListRows()[row], "other");
  EXPECT_EQ(app_.files[app_.currentSlot].frames, 13312);  // 0.3 s in whole blocks

  // Closing all of them, the last close greys the file commands again.
  answers_.push_back(vesk::AnswerNo);
  for (int i = 0; i < 8; ++i) window_->RunCommand(vesk::shell::cmd::Close);
  Pump();
  EXPECT_EQ(app_.openCount, 0);
  EXPECT_TRUE(ListRows().empty());
  EXPECT_FALSE(ItemEnabled(vesk::shell::cmd::Close));
}

TEST_F(EditorWindow, ADoubleClickInTheFileListShowsThatFileInSingleMode) {
  MakeWav(files_ / "first.wav", 0.2);
  MakeWav(files_ / "second.wav", 0.4);
  OpenAudio(files_ / "first.wav");
  OpenAudio(files_ / "second.wav");
  ASSERT_EQ(app_.currentSlot, 1);
  window_->RunCommand(vesk::shell::cmd::Multi);
  Pump();
  // A double click: the click's selection change, then the double click itself.
  window_->FileList()->SetSelection(0);
  window_->Commands().ListEvent(vesk::shell::FileListEvent::SelectionChanged);
  window_->Commands().ListEvent(vesk::shell::FileListEvent::DoubleClick);
  Pump();
  EXPECT_EQ(app_.multiMode, 0);
  EXPECT_EQ(app_.currentSlot, 0);
  EXPECT_EQ(app_.currentTrack, vesk::SingleModeSettings);
  EXPECT_TRUE(W(Child::Waveform)->IsShown());
  EXPECT_TRUE(static_cast<wxRadioButton*>(W(Child::SingleRadio))->GetValue());
  EXPECT_TRUE(ItemEnabled(vesk::shell::cmd::SaveLocation));
}

TEST_F(EditorWindow, ADroppedFileOpensOnlyWithALowerCaseExtension) {
  MakeWav(files_ / "LOUD.WAV");
  MakeWav(files_ / "quiet.wav");
  window_->DropFile((files_ / "LOUD.WAV").string());
  Pump();
  EXPECT_EQ(app_.openCount, 0);
  EXPECT_TRUE(ListRows().empty());
  window_->DropFile((files_ / "noextension").string());
  Pump();
  EXPECT_EQ(app_.openCount, 0);

  window_->DropFile((files_ / "quiet.wav").string());
  Pump();
  EXPECT_EQ(app_.openCount, 1);
  EXPECT_EQ(ListRows(), std::vector<std::string>{"quiet"});
  EXPECT_TRUE(dialogs_.empty());  // a dropped path needs no dialog
  Screenshot("single-mode-file-open.png");
}

TEST_F(EditorWindow, SavedLocationInfoOpensAgainWithItsCurves) {
  MakeWav(files_ / "voice.wav", 1.0);
  OpenAudio(files_ / "voice.wav");
  ASSERT_EQ(app_.openCount, 1);
  // An edited azimuth curve: one more breakpoint in the middle.
  vesk::CurveSet& points = app_.files[app_.currentSlot].location.points;
  const int a = vesk::ParamIndex(vesk::Azimuth);
  ASSERT_EQ(points.count[a], 2);
  points.times[a][2] = points.times[a][1];
  points.values[a][2] = points.values[a][1];
  points.times[a][1] = 22050;
  points.values[a][1] = 2500;
  points.count[a] = 3;
  app_.locationSaved = 0;

  // Save asks for a name the first time (opening cleared the path).
  const fs::path bbi = files_ / "voice.bbi";
  paths_.push_back(bbi.string());
  window_->RunCommand(vesk::shell::cmd::SaveLocation);
  Pump();
  ASSERT_EQ(dialogs_.size(), 2u);
  EXPECT_EQ(dialogs_[1], vesk::shell::FileDialog::SaveLocation);
  EXPECT_TRUE(fs::exists(bbi));
  EXPECT_EQ(app_.locationSaved, 1);
  EXPECT_EQ(window_->GetStatusBar()->GetStatusText(0).utf8_string(), bbi.string());

  window_->RunCommand(vesk::shell::cmd::Close);
  Pump();
  ASSERT_EQ(app_.openCount, 0);
  EXPECT_TRUE(messages_.empty());  // saved: nothing to ask

  paths_.push_back(bbi.string());
  window_->RunCommand(vesk::shell::cmd::OpenLocation);
  Pump();
  ASSERT_EQ(app_.openCount, 1);
  EXPECT_EQ(ListRows(), std::vector<std::string>{"voice"});
  const vesk::CurveSet& again = app_.files[app_.currentSlot].location.points;
  ASSERT_EQ(again.count[a], 3);
  EXPECT_EQ(again.times[a][1], 22050);
  EXPECT_DOUBLE_EQ(again.values[a][1], 2500);
  EXPECT_EQ(app_.files[app_.currentSlot].frames, 45056);  // 1 s in whole blocks
  EXPECT_TRUE(W(Child::Graph)->IsEnabled());
  EXPECT_TRUE(ItemEnabled(vesk::shell::cmd::SaveLocation));
}

TEST_F(EditorWindow, VersionInfoAndTheRecordControl) {
  window_->RunCommand(vesk::shell::cmd::VersionInfo);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_THAT(messages_[0].text, testing::HasSubstr("Vesk"));
  EXPECT_THAT(messages_[0].text, testing::ContainsRegex("[0-9]+\\.[0-9]+"));

  // Without pavucontrol the user is told; with it, nothing is shown.
  const bool installed = std::system("command -v pavucontrol >/dev/null 2>&1") == 0;
  if (!installed) {
    window_->RunCommand(vesk::shell::cmd::RecordControl);
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_THAT(messages_[1].text, testing::HasSubstr("pavucontrol"));
  }
}

TEST_F(EditorWindow, KeysReachTheirCommandsUnderTheirConditions) {
  MakeWav(files_ / "keys.wav");
  auto key = [&](int code, bool ctrl, wxWindow* target = nullptr) {
    wxKeyEvent e(wxEVT_CHAR_HOOK);
    e.m_keyCode = code;
    e.SetControlDown(ctrl);
    e.SetEventObject(target ? target : window_.get());
    (target ? target : window_.get())->ProcessWindowEvent(e);
    Pump();
  };
  // Ctrl+I opens the audio dialog whatever is open; a letter without Ctrl does nothing.
  key('I', false);
  EXPECT_TRUE(dialogs_.empty());
  paths_.push_back((files_ / "keys.wav").string());
  key('I', true);
  ASSERT_EQ(app_.openCount, 1);
  // Ctrl+W closes it; a second Ctrl+W finds nothing open and does nothing.
  key('W', true);
  EXPECT_EQ(app_.openCount, 0);
  key('W', true);
  EXPECT_EQ(app_.openCount, 0);
  EXPECT_EQ(dialogs_.size(), 1u);
  // Keys typed into the distance box stay there.
  paths_.push_back((files_ / "keys.wav").string());
  key('I', true, W(Child::MinDistanceEdit));
  EXPECT_EQ(app_.openCount, 0);
}

TEST_F(EditorWindow, ZoomScrollAndArrowsMoveTheCurrentView) {
  using vesk::shell::ScrollRequest;
  MakeWav(files_ / "long.wav", 10.0);
  OpenAudio(files_ / "long.wav");
  ASSERT_EQ(app_.openCount, 1);
  // 950 pixels wide, less the window manager's borders.
  const int gw = window_->GetClientSize().x - 272;
  ASSERT_EQ(app_.graphWidth, gw);
  const vesk::ViewState& v = app_.views[app_.currentSlot];
  const int total = v.totalFrames;  // 441344: ten seconds in whole blocks
  ASSERT_EQ(v.visibleFrames, total);
  auto* bar = static_cast<wxScrollBar*>(W(Child::WaveScroll));

  window_->RunCommand(vesk::shell::cmd::ZoomIn);
  EXPECT_EQ(v.visibleFrames, total / 2);
  EXPECT_EQ(v.viewStart, 0);
  EXPECT_EQ(bar->GetRange() - bar->GetThumbSize(), total - total / 2);

  // Lines are 10 pixels and pages 50 pixels of frames; the thumb follows the pointer.
  const int spp = (total / 2) / gw;
  window_->Commands().Scroll(Child::WaveScroll, ScrollRequest::LineRight, 678, 0);
  EXPECT_EQ(v.viewStart, 10 * spp);
  window_->Commands().Scroll(Child::WaveScroll, ScrollRequest::PageRight, 678, 0);
  EXPECT_EQ(v.viewStart, 60 * spp);
  EXPECT_EQ(bar->GetThumbPosition(), 60 * spp);
  window_->Commands().Scroll(Child::WaveScroll, ScrollRequest::ThumbTrack, 678, 128);
  EXPECT_EQ(v.viewStart, ((total - total / 2) / 622) * 100);
  window_->Commands().Scroll(Child::WaveScroll, ScrollRequest::PageLeft, 678, 0);
  window_->Commands().Scroll(Child::WaveScroll, ScrollRequest::PageLeft, 678, 0);
  window_->Commands().Scroll(Child::WaveScroll, ScrollRequest::PageLeft, 678, 0);
  EXPECT_EQ(v.viewStart, 0);
  EXPECT_EQ(v.viewStartBytes, 0);
  // The multitrack bar is hidden in Single mode and moves nothing.
  window_->Commands().Scroll(Child::MultiScroll, ScrollRequest::PageRight, 678, 0);
  EXPECT_EQ(app_.views[vesk::MultitrackSlot].viewStart, 0);

  // Zoom in stops once a pixel holds 44 frames or fewer; zoom out shows the whole file again.
  for (int i = 0; i < 10; ++i) window_->RunCommand(vesk::shell::cmd::ZoomIn);
  EXPECT_LE(v.visibleFrames / gw, 44);
  EXPECT_GT(2 * v.visibleFrames / gw, 44);
  for (int i = 0; i < 10; ++i) window_->RunCommand(vesk::shell::cmd::ZoomOut);
  EXPECT_EQ(v.visibleFrames, total);
  EXPECT_EQ(v.viewStart, 0);

  // The volume up arrow stops at 200; the pan's right arrow moves it right; resets go to 0.
  for (int i = 0; i < 205; ++i) window_->Commands().Arrow(Child::VolumeUpDown, -1);
  EXPECT_EQ(app_.volume[vesk::SingleModeSettings], 200);
  EXPECT_EQ(static_cast<wxSlider*>(W(Child::VolumeSlider))->GetValue(), 200);
  window_->Commands().Arrow(Child::PanUpDown, -1);
  EXPECT_EQ(app_.pan[vesk::SingleModeSettings], 1);
  window_->RunCommand(vesk::shell::cmd::VolumeReset);
  EXPECT_EQ(app_.volume[vesk::SingleModeSettings], 0);
  EXPECT_EQ(static_cast<wxSlider*>(W(Child::VolumeSlider))->GetValue(), 0);

  // The point-jump arrows walk the cursor over the azimuth curve's breakpoints: right to the
  // next one after the cursor, left to the one before.
  vesk::CurveSet& points = app_.files[app_.currentSlot].location.points;
  const int a = vesk::ParamIndex(vesk::Azimuth);
  points.times[a][2] = points.times[a][1];
  points.values[a][2] = points.values[a][1];
  points.times[a][1] = 100000;
  points.count[a] = 3;
  const int steps[] = {-1, -1, -1, +1, +1, +1};
  const int cursors[] = {100000, total, total, 100000, 0, 0};
  for (int i = 0; i < 6; ++i) {
    window_->Commands().Arrow(Child::PointJump, steps[i]);
    EXPECT_EQ(v.cursor, cursors[i]) << "step " << i;
    EXPECT_EQ(v.cursorBytes, 4 * cursors[i]);
  }

  // "3D" toggles the Single-mode switch and its button.
  window_->RunCommand(vesk::shell::cmd::Spatial3D);
  EXPECT_EQ(app_.spatial[vesk::SingleModeSettings], 0);
  EXPECT_FALSE(static_cast<wxToggleButton*>(W(Child::Spatial3D))->GetValue());
}

TEST_F(EditorWindow, ClosingTheWindowAsksAboutUnsavedChangesFirst) {
  MakeWav(files_ / "edited.wav");
  OpenAudio(files_ / "edited.wav");
  app_.locationSaved = 0;
  answers_.push_back(vesk::AnswerCancel);
  window_->Close();
  Pump(100);
  ASSERT_TRUE(window_);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, "位置情報は変更されています。保存しますか？");
  EXPECT_TRUE(window_->IsShown());

  // Quit asks the same; No lets the window go.
  answers_.push_back(vesk::AnswerNo);
  window_->RunCommand(vesk::shell::cmd::Quit);
  EXPECT_TRUE(WaitFor([this] { return !window_; }));
  EXPECT_EQ(messages_.size(), 2u);
  EXPECT_EQ(app_.locationSaved, 1);
}

// The controls' own events reach their commands through the controls' ids (the zoom buttons'
// numbers lie in wx's stock range and are mapped). The events are sent to the controls rather
// than clicked, so that other windows on a shared display cannot take them.
TEST_F(EditorWindow, ControlEventsRunTheirCommands) {
  MakeWav(files_ / "click.wav", 4.0);
  OpenAudio(files_ / "click.wav");
  ASSERT_EQ(app_.openCount, 1);
  const int total = app_.views[app_.currentSlot].totalFrames;
  auto click = [&](vesk::shell::Child c, wxEventType type) {
    wxWindow* w = W(c);
    wxCommandEvent e(type, w->GetId());
    e.SetEventObject(w);
    if (auto* radio = dynamic_cast<wxRadioButton*>(w)) radio->SetValue(true);
    w->ProcessWindowEvent(e);
    Pump();
  };
  EXPECT_NE(W(Child::ZoomIn)->GetId(), 5100);
  click(Child::ZoomIn, wxEVT_BUTTON);
  EXPECT_EQ(app_.views[app_.currentSlot].visibleFrames, total / 2);
  click(Child::ZoomOut, wxEVT_BUTTON);
  EXPECT_EQ(app_.views[app_.currentSlot].visibleFrames, total);
  click(Child::DistanceButton, wxEVT_BUTTON);
  EXPECT_EQ(app_.editMode, vesk::Distance);
  EXPECT_EQ(window_->GetStatusBar()->GetStatusText(2).utf8_string(), "距離編集モード");
  click(Child::Spatial3D, wxEVT_TOGGLEBUTTON);
  EXPECT_EQ(app_.spatial[vesk::SingleModeSettings], 0);
  click(Child::MultiRadio, wxEVT_RADIOBUTTON);
  EXPECT_EQ(app_.multiMode, 1);
  app_.multitrack.tracks[2].solo = 1;
  click(Child::AllButton, wxEVT_BUTTON);
  EXPECT_EQ(app_.multitrack.tracks[2].solo, 2);
  click(Child::SingleRadio, wxEVT_RADIOBUTTON);
  EXPECT_EQ(app_.multiMode, 0);
  // A menu item's event, as the menu bar sends it.
  wxCommandEvent menu(wxEVT_MENU, vesk::platform::WxIdOf(vesk::shell::cmd::VersionInfo));
  window_->ProcessWindowEvent(menu);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_THAT(messages_[0].text, testing::HasSubstr("Vesk"));
}

// What the user types into the minimum-distance box and chooses in the two lists becomes the
// settings that playback and export read.
TEST_F(EditorWindow, RenderingControlsWriteTheirSettingsAsTheUserChangesThem) {
  const vesk::shell::RenderSettings& settings = window_->Commands().State().settings;
  auto* edit = dynamic_cast<wxTextCtrl*>(W(Child::MinDistanceEdit));
  ASSERT_NE(edit, nullptr);
  window_->Raise();
  Pump(100);
  wxUIActionSimulator sim;
  const wxSize size = edit->GetClientSize();
  sim.MouseMove(edit->ClientToScreen(wxPoint(size.x / 2, size.y / 2)));
  Pump();
  sim.MouseClick();
  ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == edit; }));
  edit->SelectAll();
  sim.Text("2.5");
  ASSERT_TRUE(WaitFor([&] { return settings.minDistanceText == "2.5"; }))
      << "the box holds " << edit->GetValue().utf8_string();

  auto* diffusion = dynamic_cast<wxChoice*>(W(Child::DiffusionCombo));
  ASSERT_NE(diffusion, nullptr);
  EXPECT_EQ(settings.diffusionIndex, vesk::shell::DiffusionInitial);
  // A choice as the list reports it when the user picks an item.
  diffusion->SetSelection(3);
  wxCommandEvent chosen(wxEVT_CHOICE, diffusion->GetId());
  chosen.SetEventObject(diffusion);
  chosen.SetInt(3);
  diffusion->ProcessWindowEvent(chosen);
  EXPECT_EQ(settings.diffusionIndex, 3);
}

// The real window plays a file to its natural end and gives the cursor back; a real click on
// the curve graph places a breakpoint; an export writes the file's whole length.
TEST_F(EditorWindow, PlaysClicksAndExportsInTheRealWindow) {
  MakeWav(files_ / "hear.wav", 0.5);
  OpenAudio(files_ / "hear.wav");
  ASSERT_EQ(app_.openCount, 1);
  const int slot = app_.currentSlot;
  app_.views[slot].cursor = app_.views[slot].cursorBytes = 0;

  window_->RunCommand(vesk::shell::cmd::Play);
  Pump();
  EXPECT_EQ(window_->Transport(Child::Play)->State(), 2);
  EXPECT_TRUE(ItemEnabled(vesk::shell::cmd::Stop));
  ASSERT_TRUE(WaitFor([&] { return window_->Transport(Child::Play)->State() == 1; }, 8000));
  EXPECT_EQ(app_.views[slot].cursor, 0);

  wxWindow* graph = W(Child::Graph);
  const wxSize size = graph->GetClientSize();
  const int pointsBefore = app_.files[slot].location.points.count[0];
  wxUIActionSimulator sim;
  sim.MouseMove(graph->ClientToScreen(wxPoint(size.x / 2, size.y / 4)));
  Pump();
  sim.MouseClick();
  ASSERT_TRUE(WaitFor([&] { return app_.files[slot].location.points.count[0] == pointsBefore + 1; }));
  EXPECT_EQ(app_.locationSaved, 0);

  paths_.push_back((files_ / "out.wav").string());
  window_->RunCommand(vesk::shell::cmd::Export);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(files_ / "out.wav"); }, 8000));
  EXPECT_EQ(fs::file_size(files_ / "out.wav"), 44u + app_.files[slot].bytes);
}

class TemplateFolder : public EditorWindow {
 protected:
  void SetUp() override {
    const fs::path run = MakeTempDir("templates");
    fs::create_directories(run / "template");
    for (int i = 0; i < 70; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "move%02d.btp", i);
      std::ofstream(run / "template" / name) << "%\n1 0 90\n";
    }
    Open(run);
  }
};

TEST_F(TemplateFolder, SeventyTemplatesGiveSixtyFourItemsAndNoBlankOne) {
  wxMenu* popup = nullptr;
  ASSERT_NE(Menu()->FindItem(vesk::shell::cmd::FirstTemplate, &popup), nullptr);
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(popup->GetMenuItemCount(), 64u);
  // By name from the top, each item the template of its place; the blank placeholder is gone.
  const wxMenuItemList& items = popup->GetMenuItems();
  EXPECT_EQ(items.front()->GetId(), vesk::shell::cmd::FirstTemplate);
  EXPECT_EQ(items.front()->GetItemLabelText(), "move00");
  EXPECT_EQ(items.back()->GetId(), vesk::shell::cmd::FirstTemplate + 63);
  EXPECT_EQ(items.back()->GetItemLabelText(), "move63");
  EXPECT_EQ(Menu()->FindItem(vesk::shell::cmd::TemplatePlaceholder), nullptr);
}

// A folder without templates: one greyed item that says so, instead of a blank one.
TEST_F(EditorWindow, WithoutTemplatesTheTemplateMenuSaysSo) {
  wxMenuItem* item = Menu()->FindItem(vesk::shell::cmd::TemplatePlaceholder);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetMenu()->GetMenuItemCount(), 1u);
  EXPECT_EQ(item->GetItemLabelText().utf8_string(), "(テンプレートがありません)");
  EXPECT_FALSE(item->IsEnabled());
}

// The editor in a folder without hrtf/: only the HRTF set's message, exit code 0, and no main
// window.
TEST(EditorStartup, WithoutTheHrtfSetTheEditorEndsWithoutAWindow) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display";
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
  const fs::path empty = MakeTempDir("empty");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::chdir(empty.c_str()) != 0) ::_exit(90);
    ::execl(VESK_EDITOR, VESK_EDITOR, static_cast<char*>(nullptr));
    ::_exit(91);
  }
  auto run = [](const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
      char buf[256];
      while (std::fgets(buf, sizeof buf, p)) out += buf;
      ::pclose(p);
    }
    return out;
  };
  // The editor's visible windows by title (titles are matched here: xdotool's own name search
  // does not see non-ASCII titles).
  auto visibleWindows = [&run] {
    std::vector<std::pair<std::string, std::string>> windows;
    const std::string ids = run("xdotool search --onlyvisible --classname vesk 2>/dev/null");
    size_t at = 0;
    while (at < ids.size()) {
      const size_t end = ids.find('\n', at);
      const std::string id = ids.substr(at, end - at);
      at = end == std::string::npos ? ids.size() : end + 1;
      if (id.empty()) continue;
      std::string title = run("xdotool getwindowname " + id + " 2>/dev/null");
      if (!title.empty() && title.back() == '\n') title.pop_back();
      windows.emplace_back(id, title);
    }
    return windows;
  };
  std::string box;
  bool mainShown = false;
  for (int i = 0; i < 200 && box.empty(); ++i) {
    for (const auto& [id, title] : visibleWindows()) {
      if (title == "Vesk") mainShown = true;
      if (title.find("オープンエラー") != std::string::npos) box = id;
    }
    if (box.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(box.empty()) << "the HRTF set's message did not appear";
  EXPECT_FALSE(mainShown) << "the main window was shown";
  // OK the message (again, should another window have taken the key).
  int status = -1;
  bool ended = false;
  for (int attempt = 0; attempt < 5 && !box.empty() && !ended; ++attempt) {
    const std::string cmd = "xdotool windowfocus --sync " + box + " key Return 2>/dev/null";
    std::system(cmd.c_str());
    for (int i = 0; i < 40 && !ended; ++i) {
      ended = ::waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(ended) << "the editor did not end after the message";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  fs::remove_all(empty);
}

}  // namespace
