// The resources and the window-system adapters, in-process under an X display: every menu,
// dialog, bitmap and the icon load; dialogs carry their controls, ids, captions and sizes in
// dialog units; the English twins match the loaded set control for control; the Canvas draws
// exact pixels off screen; timers, dropped files and process start work. Screenshots of the
// dialogs go to the test artifacts.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <tuple>

#include "app/platform/resources.h"
#include "app/platform/sound_events.h"
#include "app/platform/window_system.h"
#include "app/platform/wx_canvas.h"
#include "tests/support/glyphs.h"
#if defined(VESK_HAVE_RASTER_CANVAS)
#include "views/raster_canvas.h"
#endif

namespace vesk::platform {
namespace {

using namespace std::chrono_literals;

// Starts wx at the first call and keeps the result in state, so the tests of one process share a
// single app object and a single loaded set of resources. state goes to -1 before the attempt: if
// any step fails, it stays there and each later call returns false at once instead of starting wx
// a second time.
bool WxReady() {
  static int state = 0;  // 0 not tried, 1 ready, -1 no display
  if (state == 0) {
    state = -1;
    if (std::getenv("DISPLAY")) {
      // argc, name and argv are static so that they outlive this call; wxEntryStart takes argc by
      // reference, and argv needs its closing nullptr.
      static int argc = 1;
      static char name[] = "platform_gui_test";
      static char* argv[] = {name, nullptr};
      // The app object has to be in place before wxEntryStart, which would otherwise create one of
      // its own. The conditions on the next line run in order: toolkit start, the app's own init,
      // then the resources, which need a running wx.
      wxApp::SetInstance(new wxApp());
      if (wxEntryStart(argc, argv) && wxTheApp->CallOnInit() && LoadResources()) state = 1;
    }
  }
  return state == 1;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave the helper and the test would go on. It has to come before the first use
// of wx in a test.
#define REQUIRE_WX() \
  if (!WxReady()) GTEST_SKIP() << "no X display (run under scripts/test-env.sh)"

// No main loop runs in these tests, so timers, posted events and deferred deletions make progress
// while this loop turns. The end is measured on the steady clock, which a change of the system
// time does not move. The span is a minimum: a slow handler can make the call last longer.
void Pump(std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    // The argument true makes a nested Yield return quietly instead of raising an assertion,
    // should a handler already be yielding.
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
    // The short sleep keeps the wait from using a full processor, while 5 ms stays well below the
    // shortest timer period used here, 30 ms.
    std::this_thread::sleep_for(5ms);
  }
}

std::string Utf8(const wxString& s) { return s.utf8_string(); }

// --- Resources -------------------------------------------------------------------------------

TEST(Resources, EveryResourceOfBothSetsIsEmbedded) {
  REQUIRE_WX();
  for (const char* base : {"BIN_DIAL", "EQDLG", "PROGDIAL", "PROGDIAL_MIXDOWN", "STREAMDLG"}) {
    EXPECT_NE(wxXmlResource::Get()->GetResourceNode(base), nullptr) << base;
    // The English twin of a dialog has the same base name with _E added; the dialog tests below
    // build their names the same way.
    EXPECT_NE(wxXmlResource::Get()->GetResourceNode(std::string(base) + "_E"), nullptr) << base << "_E";
  }
  // The three button strips and the icon are looked up under one name each, with no _E form, since
  // both languages use them.
  for (const char* name : {"PBBAR", "PBBARON", "PBBARP", "ICON42"})
    EXPECT_NE(wxXmlResource::Get()->GetResourceNode(name), nullptr) << name;
}

TEST(Resources, TransportStripsHaveNineCellsThatDifferByState) {
  REQUIRE_WX();
  // The strips are kept as wxImage, which gives access to single pixels; a wxBitmap does not. The
  // index is the state: 0 disabled, 1 enabled, 2 active.
  wxImage strips[3];
  for (int state = 0; state < 3; ++state) {
    const wxBitmap b = LoadTransportStrip(state);
    ASSERT_TRUE(b.IsOk()) << state;
    // Nine cells of 32 pixels side by side make 288.
    EXPECT_EQ(b.GetWidth(), 288);
    EXPECT_EQ(b.GetHeight(), 32);
    strips[state] = b.ConvertToImage();
  }
  // The valid states are 0 to 2; a number past them must give an invalid bitmap and not one of the
  // three strips.
  EXPECT_FALSE(LoadTransportStrip(3).IsOk());
  // Per cell: disabled glyphs are pale (nothing dark), enabled ones dark on a light face,
  // active ones bright on a dark face.
  auto luma = [](const wxImage& img, int x, int y) {
    // The weights add up to 1, so white gives 255 and black 0, the same scale as the channels.
    return 0.3 * img.GetRed(x, y) + 0.59 * img.GetGreen(x, y) + 0.11 * img.GetBlue(x, y);
  };
  for (int cell = 0; cell < 9; ++cell) {
    // The minima start at the top of the scale and the maxima at the bottom, so the first pixel
    // replaces them. The arrays are indexed by state and start afresh for each cell.
    double lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0}, mean[3] = {0, 0, 0};
    for (int state = 0; state < 3; ++state)
      for (int y = 0; y < 32; ++y)
        for (int x = cell * 32; x < cell * 32 + 32; ++x) {
          const double l = luma(strips[state], x, y);
          lo[state] = std::min(lo[state], l);
          // Leaves out a border two pixels wide: for cell 1, x runs from 34 to 61 and y from 2 to
          // 29. A bright edge of the button face would otherwise pass for a lit glyph.
          const bool inner = y > 1 && y < 30 && x > cell * 32 + 1 && x < cell * 32 + 30;
          const wxImage& img = strips[state];
          // The strongest channel is used here instead of the luma, because a saturated colour is
          // bright to the eye but low in luma: pure green has a luma of 150, below the limit of
          // 200, yet its strongest channel is 255.
          const double brightest = std::max({img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)});
          if (inner) hi[state] = std::max(hi[state], brightest);
          // A cell has 32 times 32, that is 1024 pixels, so adding l / 1024 for each of them ends
          // at the mean without a separate division.
          mean[state] += l / 1024;
        }
    // lo[0] above 110 means that even the darkest pixel of the disabled cell is fairly light. The
    // next two checks go together: the enabled cell needs both a dark minimum and a light mean,
    // which a cell filled with one colour cannot give.
    EXPECT_GT(lo[0], 110) << "cell " << cell << ": a disabled cell has no dark glyph";
    EXPECT_LT(lo[1], 80) << "cell " << cell << ": an enabled glyph is dark";
    EXPECT_GT(mean[1], 170) << "cell " << cell << ": on a light face";
    EXPECT_LT(mean[2], 100) << "cell " << cell << ": the active face is dark";
    EXPECT_GT(hi[2], 200) << "cell " << cell << ": with a lit glyph";
    // Each cell holds its own glyph: no two cells of a strip are alike.
    for (int other = cell + 1; other < 9; ++other) {
      // Compares the pair at equal offsets inside the two cells, on the red channel of the enabled
      // strip. Since other starts at cell + 1, each pair is looked at once and no cell is compared
      // with itself.
      int differing = 0;
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
          if (strips[1].GetRed(cell * 32 + x, y) != strips[1].GetRed(other * 32 + x, y)) ++differing;
      // More than 20 of the 1024 pixels must differ, so a few stray pixels do not count as a
      // different glyph.
      EXPECT_GT(differing, 20) << "cells " << cell << " and " << other;
    }
  }
  const wxIcon icon = LoadProgramIcon();
  ASSERT_TRUE(icon.IsOk());
  EXPECT_EQ(icon.GetWidth(), 32);
}

TEST(Resources, NumbersInTheStockRangeMapToTheirOwnWxIds) {
  REQUIRE_WX();
  // own tells whether the program number can serve as the wx id unchanged. Numbers such as 5000 or
  // 5100 fall between wxID_LOWEST and wxID_HIGHEST, where wx gives ids a meaning of its own, and 0
  // is moved as well.
  const struct {
    int number;
    bool own;
  } cases[] = {{1, true}, {301, true}, {1033, true}, {10016, true}, {20001, true}, {32767, true},
               {0, false}, {5000, false}, {5002, false}, {5008, false}, {5100, false}, {5101, false}};
  std::set<int> ids;
  for (const auto& c : cases) {
    const int id = WxIdOf(c.number);
    EXPECT_EQ(id == c.number, c.own) << c.number;
    // The mapping has to be reversible, since events arrive with the wx id and the program works
    // with its own numbers.
    EXPECT_EQ(CommandOf(id), c.number) << c.number;
    // insert reports false in second when the id is already in the set, so a moved number that
    // landed on the id of another number in the table shows up here.
    EXPECT_TRUE(ids.insert(id).second) << "two numbers share wx id " << id;
    if (!c.own) {
      // A moved number must land outside the stock range; inside it, wx could treat the control as
      // one of its stock buttons.
      EXPECT_FALSE(id >= wxID_LOWEST && id <= wxID_HIGHEST) << c.number;
      EXPECT_EQ(XrcIdName(c.number), "ID_" + std::to_string(c.number));
    }
  }
  // A number that keeps its value is written in the resources as plain digits, while a moved one
  // gets the ID_ prefix, as in ID_5002.
  EXPECT_EQ(XrcIdName(7003), "7003");
  // wxID_OK has the value 5100, which is also a program number in the table above. That number was
  // moved to another id, so the stock id itself must translate to no program number, shown by -1.
  EXPECT_EQ(CommandOf(wxID_OK), -1);
}

// --- Dialogs ---------------------------------------------------------------------------------

struct ControlCase {
  const char* dialog;  // base name; the twin adds "_E"
  int number;
  const char* cls;
  // Dialog units scale with the dialog's font, so the same row holds on machines where the font
  // comes out at another pixel size.
  int x, y, w, h;  // dialog units
  // An empty string is not the same as nullptr here: "" demands an empty caption, nullptr leaves
  // the caption unchecked, as for sliders and gauges.
  const char* japanese;  // caption, or nullptr to skip
  const char* english;
};

// Numbers are unique within a dialog but not across dialogs: 1 is a text field in BIN_DIAL and a
// slider in EQDLG, so a row is found by dialog and number together. Each row is checked against
// the dialog and against its _E twin, with the same geometry for both.
const ControlCase Controls[] = {
    {"PROGDIAL", 7003, "wxStaticText", 15, 8, 151, 17, "", ""},
    {"PROGDIAL", 5, "wxStaticText", 35, 35, 106, 14, "wavファイルへ書き出しています...",
     "Exporting sound to the wav file..."},
    {"PROGDIAL", 7002, "wxGauge", 17, 52, 145, 13, nullptr, nullptr},
    {"PROGDIAL", 7001, "wxButton", 69, 74, 50, 14, "キャンセル", "Cancel"},
    {"PROGDIAL_MIXDOWN", 5, "wxStaticText", 21, 35, 134, 14, "ミックスダウントラックへ書き出しています...",
     "Exporting sound to the mixdown track..."},
    {"PROGDIAL_MIXDOWN", 7001, "wxButton", 69, 74, 50, 14, "キャンセル", "Cancel"},
    {"BIN_DIAL", 100, "wxStaticText", 7, 10, 30, 10, "時間", "Time"},
    {"BIN_DIAL", 1, "wxTextCtrl", 40, 8, 74, 12, nullptr, nullptr},
    {"BIN_DIAL", 2, "wxTextCtrl", 40, 28, 12, 12, "", ""},
    {"BIN_DIAL", 3, "wxSpinButton", 53, 26, 29, 16, nullptr, nullptr},
    {"BIN_DIAL", 4, "wxTextCtrl", 84, 28, 30, 12, "", ""},
    {"BIN_DIAL", 16, "wxStaticText", 117, 30, 20, 10, "度", "deg."},
    {"BIN_DIAL", 7, "wxTextCtrl", 84, 82, 30, 12, "", ""},
    {"BIN_DIAL", 19, "wxStaticText", 117, 84, 20, 10, "%", "%"},
    {"BIN_DIAL", 104, "wxStaticText", 7, 84, 32, 10, "立体度", "3D Rate"},
    {"BIN_DIAL", 20, "wxStaticText", 7, 104, 128, 10, "値を入力して位置情報を追加します。",
     "Enter values to add location info."},
    {"BIN_DIAL", 105, "wxStaticText", 7, 116, 128, 10, "（不要な項目は空欄のままにします）",
     "(Leave nonrequired info empty.)"},
    {"BIN_DIAL", 10, "wxButton", 7, 140, 40, 16, "追加", "Add"},
    {"BIN_DIAL", 12, "wxButton", 51, 140, 40, 16, "削除", "Delete"},
    {"BIN_DIAL", 11, "wxButton", 95, 140, 40, 16, "閉じる", "Close"},
    {"EQDLG", 1, "wxSlider", 30, 24, 18, 244, nullptr, nullptr},
    {"EQDLG", 15, "wxSlider", 450, 24, 18, 244, nullptr, nullptr},
    {"EQDLG", 19, "wxStaticText", 24, 10, 30, 10, "<100Hz", "<100Hz"},
    {"EQDLG", 33, "wxStaticText", 144, 10, 30, 10, "710Hz", "710Hz"},
    {"EQDLG", 32, "wxStaticText", 444, 10, 30, 10, ">16kHz", ">16kHz"},
    {"EQDLG", 16, "wxButton", 196, 288, 60, 16, "プレビュー", "Preview"},
    {"EQDLG", 0, "wxButton", 326, 288, 60, 16, "OK", "OK"},
    {"EQDLG", 17, "wxButton", 396, 288, 60, 16, "キャンセル", "Cancel"},
    {"EQDLG", 34, "wxStaticText", 2, 26, 26, 10, "40dB", "40dB"},
    {"EQDLG", 35, "wxStaticText", 2, 256, 26, 10, "-40dB", "-40dB"},
    {"STREAMDLG", 20010, "wxSlider", 40, 6, 170, 18, nullptr, nullptr},
    {"STREAMDLG", 20014, "wxStaticText", 215, 10, 40, 10, "0°", "0°"},
    {"STREAMDLG", 20016, "wxStaticText", 215, 82, 40, 10, "0.3m", "0.3m"},
    {"STREAMDLG", 20001, "wxButton", 160, 150, 90, 16, "ストリーミング開始", "Start streaming"},
    {"STREAMDLG", 20002, "wxCheckBox", 7, 152, 80, 12, "3D処理", "Apply 3D"},
    {"STREAMDLG", 20020, "wxButton", 100, 150, 50, 16, "リセット", "Reset"},
    {"STREAMDLG", 20027, "wxStaticText", 52, 133, 60, 10, "リアルタイム", "Realtime"},
    {"STREAMDLG", 20028, "wxStaticText", 148, 133, 60, 10, "音質", "Sound quality"},
};

// A text field keeps its contents in its value and not in its label, so it has to be asked
// differently from the other controls.
std::string Caption(wxWindow* w) {
  if (auto* t = dynamic_cast<wxTextCtrl*>(w)) return Utf8(t->GetValue());
  return Utf8(w->GetLabel());
}

// Gives each test a fresh frame as the parent of its dialogs. The tests hold their dialogs in
// unique_ptr, so these are deleted before TearDown destroys the frame; otherwise the parent would
// delete its children first and the pointers would delete them again.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!WxReady()) GTEST_SKIP() << "no X display (run under scripts/test-env.sh)";
    owner_ = new wxFrame(nullptr, wxID_ANY, "owner");
  }
  void TearDown() override {
    // Destroy does not delete a top-level window at once but puts it on a list for later; the
    // pumping after it lets wx work off that list before the next test starts.
    if (owner_) owner_->Destroy();
    Pump(20ms);
  }
  // A plain pointer, because wx deletes the frame itself after Destroy; a smart pointer would
  // delete it a second time.
  wxFrame* owner_ = nullptr;
};

TEST_F(DialogTest, EveryDialogHasItsControlsCaptionsAndDialogUnitGeometry) {
  for (bool english : {false, true}) {
    for (const ControlCase& c : Controls) {
      const std::string name = std::string(c.dialog) + (english ? "_E" : "");
      // The dialog is loaded anew for each row, so nothing done to it for one row can influence
      // the next.
      std::unique_ptr<wxDialog> dialog(LoadDialogResource(owner_, name));
      ASSERT_TRUE(dialog) << name;
      // The lookup goes through WxIdOf because the program number is not always the wx id: EQDLG
      // has a button with number 0, which is mapped to another id.
      wxWindow* w = dialog->FindWindow(WxIdOf(c.number));
      ASSERT_NE(w, nullptr) << name << " control " << c.number;
      // The class is looked up by name in wx's run-time class information, and IsKindOf also
      // accepts a class derived from it.
      EXPECT_TRUE(w->IsKindOf(wxClassInfo::FindClass(c.cls))) << name << " " << c.number;
      // The conversion uses the font of this dialog: a horizontal unit is a quarter of the average
      // character width, a vertical one an eighth of the character height. With characters of 8 by
      // 16 pixels, (15, 8) becomes (30, 16).
      EXPECT_EQ(w->GetPosition(), dialog->ConvertDialogToPixels(wxPoint(c.x, c.y))) << name << " " << c.number;
      EXPECT_EQ(w->GetSize(), dialog->ConvertDialogToPixels(wxSize(c.w, c.h))) << name << " " << c.number;
      const char* caption = english ? c.english : c.japanese;
      if (caption) {
        EXPECT_EQ(Caption(w), caption) << name << " " << c.number;
      }
    }
  }
}

TEST_F(DialogTest, ClientAreasAndTitlesFollowTheTemplates) {
  const struct {
    const char* name;
    const char* title;
  } titles[] = {{"BIN_DIAL", "位置情報の編集"},      {"BIN_DIAL_E", "Edit location info"},
                {"EQDLG", "グラフィックイコライザ"}, {"EQDLG_E", "Graphic equalizer"},
                {"PROGDIAL", "wavへ書き出し"},       {"PROGDIAL_E", "Export to wav"},
                {"PROGDIAL_MIXDOWN", "ミックスダウン"}, {"PROGDIAL_MIXDOWN_E", "Mixdown"},
                {"STREAMDLG", "ストリーミング"},     {"STREAMDLG_E", "Streaming"}};
  // Ties the table to the templates: a dialog added to the program makes this fail until its title
  // is entered here.
  ASSERT_EQ(DialogTemplates().size(), std::size(titles));
  for (const DialogTemplate& t : DialogTemplates()) {
    std::unique_ptr<wxDialog> dialog(LoadDialogResource(owner_, t.name));
    ASSERT_TRUE(dialog) << t.name;
    // The template gives the size of the client area, so the comparison leaves out the title bar
    // and the frame, which depend on the window manager.
    EXPECT_EQ(dialog->GetClientSize(), dialog->ConvertDialogToPixels(wxSize(t.widthDu, t.heightDu))) << t.name;
    for (const auto& title : titles)
      if (std::string(title.name) == t.name) {
        EXPECT_EQ(Utf8(dialog->GetTitle()), title.title);
      }
  }
  // An unknown name has to end in a null pointer that the caller can test, not in an empty dialog.
  EXPECT_EQ(LoadDialogResource(owner_, "NO_SUCH_DIALOG"), nullptr);
}

TEST_F(DialogTest, SlidersAndGaugesCarryTheirRanges) {
  std::unique_ptr<wxDialog> eq(LoadDialogResource(owner_, "EQDLG"));
  ASSERT_TRUE(eq);
  // -1 stands for no slider seen yet, which leaves out the distance check for the first band.
  int previousX = -1;
  for (int band = 1; band <= 15; ++band) {
    auto* s = dynamic_cast<wxSlider*>(eq->FindWindow(band));
    ASSERT_NE(s, nullptr) << band;
    EXPECT_EQ(s->GetMin(), 0);
    EXPECT_EQ(s->GetMax(), 800);
    // 400 is the middle of 0 to 800, so each band starts halfway between the two ends.
    EXPECT_EQ(s->GetValue(), 400);
    EXPECT_TRUE(s->HasFlag(wxSL_VERTICAL));
    if (previousX >= 0) {
      // Neighbouring bands are 30 dialog units apart. This agrees with the table above: band 1
      // stands at 30 and band 15 at 30 + 14 * 30 = 450.
      EXPECT_EQ(s->GetPosition().x - previousX, eq->ConvertDialogToPixels(wxPoint(30, 0)).x);
    }
    previousX = s->GetPosition().x;
  }
  auto* defaultButton = dynamic_cast<wxButton*>(eq->GetDefaultItem());
  ASSERT_NE(defaultButton, nullptr);
  // The default button, the one that Enter presses, is number 16, the preview, and not the OK
  // button.
  EXPECT_EQ(defaultButton->GetId(), 16);

  std::unique_ptr<wxDialog> stream(LoadDialogResource(owner_, "STREAMDLG"));
  ASSERT_TRUE(stream);
  // The starting value is listed on its own because it is not always the minimum: 20011 starts at
  // 45 in a range from 0 to 135, the other three at their lowest value.
  const struct {
    int id, min, max, value;
  } sliders[] = {{20010, 0, 360, 0}, {20011, 0, 135, 45}, {20012, 3, 100, 3}, {20013, 3, 10, 3}};
  for (const auto& c : sliders) {
    auto* s = dynamic_cast<wxSlider*>(stream->FindWindow(c.id));
    ASSERT_NE(s, nullptr) << c.id;
    EXPECT_EQ(s->GetMin(), c.min) << c.id;
    EXPECT_EQ(s->GetMax(), c.max) << c.id;
    EXPECT_EQ(s->GetValue(), c.value) << c.id;
  }
  auto* apply = dynamic_cast<wxCheckBox*>(stream->FindWindow(20002));
  ASSERT_NE(apply, nullptr);
  EXPECT_TRUE(apply->GetValue());
  EXPECT_EQ(dynamic_cast<wxButton*>(stream->GetDefaultItem())->GetId(), 20001);

  std::unique_ptr<wxDialog> prog(LoadDialogResource(owner_, "PROGDIAL"));
  ASSERT_TRUE(prog);
  EXPECT_NE(dynamic_cast<wxGauge*>(prog->FindWindow(7002)), nullptr);
  EXPECT_EQ(dynamic_cast<wxButton*>(prog->GetDefaultItem())->GetId(), 7001);
}

// (class, id, position, size) of every child: the twins must agree on all of it.
std::vector<std::tuple<std::string, int, int, int, int, int>> Layout(wxDialog* d) {
  std::vector<std::tuple<std::string, int, int, int, int, int>> out;
  // Children are listed in the order in which they were created, so entry i of one twin can be set
  // against entry i of the other. Controls nested inside a child are not visited.
  for (wxWindow* w : d->GetChildren()) {
    const int number = CommandOf(w->GetId());
    out.emplace_back(Utf8(w->GetClassInfo()->GetClassName()), number, w->GetPosition().x,
                     w->GetPosition().y, w->GetSize().x, w->GetSize().y);
  }
  return out;
}

TEST_F(DialogTest, EnglishTwinsMatchTheLoadedSetControlForControl) {
  for (const char* base : {"BIN_DIAL", "EQDLG", "PROGDIAL", "PROGDIAL_MIXDOWN", "STREAMDLG"}) {
    std::unique_ptr<wxDialog> ja(LoadDialogResource(owner_, base));
    std::unique_ptr<wxDialog> en(LoadDialogResource(owner_, std::string(base) + "_E"));
    ASSERT_TRUE(ja && en) << base;
    // Lay both out with one font, so positions in pixels are comparable.
    const auto a = Layout(ja.get());
    const auto b = Layout(en.get());
    // Stops the test for unequal counts, because the loop below uses one index for both vectors
    // and would read past the end of the shorter one.
    ASSERT_EQ(a.size(), b.size()) << base;
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(std::get<0>(a[i]), std::get<0>(b[i])) << base << " child " << i;
      EXPECT_EQ(std::get<1>(a[i]), std::get<1>(b[i])) << base << " child " << i;
      // CommandOf answers -1 for an id that belongs to no program number, so this also catches a
      // control that was given a stock or automatic id in the resources.
      EXPECT_GE(std::get<1>(a[i]), 0) << base << " child " << i << " has a program number";
    }
  }
}

TEST_F(DialogTest, ScreenshotsOfTheLoadedSet) {
  std::filesystem::create_directories(VESK_ARTIFACT_DIR);
  for (const char* name : {"BIN_DIAL", "EQDLG", "PROGDIAL", "PROGDIAL_MIXDOWN", "STREAMDLG", "STREAMDLG_E"}) {
    std::unique_ptr<wxDialog> dialog(LoadDialogResource(owner_, name));
    ASSERT_TRUE(dialog);
    dialog->Show();
    // The window has to be mapped and painted before its pixels can be copied, and both happen
    // through events.
    Pump(250ms);
    const wxSize size = dialog->GetClientSize();
    wxBitmap shot(size.x, size.y, 24);
    {
      // The two device contexts live in a block of their own: a bitmap selected into a wxMemoryDC
      // has to be released before it is used elsewhere, here by SaveFile.
      wxClientDC from(dialog.get());
      wxMemoryDC to(shot);
      to.Blit(0, 0, size.x, size.y, &from, 0, 0);
    }
    const std::string path = std::string(VESK_ARTIFACT_DIR) + "/dialog_" + name + ".png";
    EXPECT_TRUE(shot.SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
    dialog->Hide();
  }
}

// --- Canvas ----------------------------------------------------------------------------------

views::Rgb PixelOf(const wxImage& img, int x, int y) {
  return views::Rgb{img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)};
}

TEST(Canvas, DrawsExactPixelsOffScreenAndPresentsThemInOneCopy) {
  REQUIRE_WX();
  WxCanvas canvas;
  canvas.Begin(60, 40);
  EXPECT_EQ(canvas.SurfaceSize().width, 60);
  const views::Rgb white{255, 255, 255}, red{255, 0, 0}, blue{0, 0, 255}, green{0, 160, 0};
  canvas.FillRect({0, 0, 60, 40}, white);
  canvas.SetPen(views::Pen{red});
  canvas.SetBrush(views::Brush{blue});
  // Right and bottom are excluded: the rectangle covers x 2 to 11 and y 2 to 7, with the red
  // outline on its outermost pixels. So (11, 7) is checked for red and (12, 8) for white.
  canvas.DrawRectangle({2, 2, 12, 8});  // outline red inside, blue interior
  canvas.SetPen(views::Pen{green});
  canvas.DrawLine(20, 5, 30, 5);  // horizontal, end point excluded
  canvas.DrawLine(40, 2, 40, 12);
  // From here on, coordinates are relative to surface point (10, 20), the clip included.
  canvas.SetOrigin(10, 20);
  canvas.SetPixel(0, 0, red);  // surface (10, 20)
  canvas.SetClip({5, 0, 10, 10});
  // In surface coordinates the fill is row 25 from x 10 to 29, and the clip lets through x 15 to
  // 19. The checks below look at both edges: 14 and 20 stay white, 15 and 19 turn blue.
  canvas.FillRect({0, 5, 20, 6}, blue);  // only columns 5..9 of it
  canvas.ResetClip();
  // Puts the drawing state back so that the drawing after the snapshot uses surface coordinates
  // again.
  canvas.SetOrigin(0, 0);
  const wxImage img = canvas.Snapshot().ConvertToImage();
  EXPECT_EQ(PixelOf(img, 2, 2), red);
  EXPECT_EQ(PixelOf(img, 11, 7), red);
  EXPECT_EQ(PixelOf(img, 12, 8), white);
  EXPECT_EQ(PixelOf(img, 5, 5), blue);
  EXPECT_EQ(PixelOf(img, 20, 5), green);
  EXPECT_EQ(PixelOf(img, 29, 5), green);
  EXPECT_EQ(PixelOf(img, 30, 5), white);
  EXPECT_EQ(PixelOf(img, 40, 11), green);
  EXPECT_EQ(PixelOf(img, 40, 12), white);
  EXPECT_EQ(PixelOf(img, 10, 20), red);
  EXPECT_EQ(PixelOf(img, 14, 25), white);
  EXPECT_EQ(PixelOf(img, 15, 25), blue);
  EXPECT_EQ(PixelOf(img, 19, 25), blue);
  EXPECT_EQ(PixelOf(img, 20, 25), white);

  // Present copies the whole surface to another surface, whatever origin and clip a painter
  // left behind; a slanted line between fills keeps both in their colours.
  canvas.SetPen(views::Pen{red});
  canvas.DrawLine(44, 30, 54, 38);
  // Fills x 50 to 51 and y 2 to 3, again without the right and bottom edge, so (51, 3) is its last
  // pixel.
  canvas.FillRect({50, 2, 52, 4}, green);
  canvas.SetOrigin(7, 3);
  // A clip of 4 by 4 pixels, with its corner at (7, 3). If Present obeyed it or the origin, the
  // target would miss most of the picture or show it shifted; the checks reach from (5, 5) to the
  // last pixel (59, 39).
  canvas.SetClip({0, 0, 4, 4});
  wxBitmap target(60, 40, 24);
  {
    // The block ends the use of the target by the device context before the bitmap is turned into
    // an image.
    wxMemoryDC dc(target);
    canvas.Present(dc);
  }
  const wxImage copied = target.ConvertToImage();
  EXPECT_EQ(PixelOf(copied, 5, 5), blue);
  EXPECT_EQ(PixelOf(copied, 10, 20), red);
  EXPECT_EQ(PixelOf(copied, 44, 30), red);
  EXPECT_EQ(PixelOf(copied, 51, 3), green);
  EXPECT_EQ(PixelOf(copied, 59, 39), white);
}

#if defined(VESK_HAVE_RASTER_CANVAS)
// The same drawing, op for op, on the wx Canvas and on the reference raster the painters are
// tested against: every pixel agrees (text aside, which the raster does not draw).
TEST(Canvas, AgreesWithTheReferenceRasterPixelForPixel) {
  REQUIRE_WX();
  constexpr int W = 160, H = 120;
  WxCanvas wx;
  // Both surfaces start white over their full area, so a pixel that no operation touches is equal
  // as well.
  wx.Begin(W, H);
  views::RasterCanvas raster(W, H, views::Rgb{255, 255, 255});
  wx.FillRect({0, 0, W, H}, views::Rgb{255, 255, 255});
  // A fixed seed gives the same 600 operations on each run, so a difference can be reproduced.
  uint32_t seed = 2024;
  auto next = [&](int n) {
    // A linear congruential generator; the unsigned product wraps around by definition. Its lowest
    // bits repeat after very few steps, so the next line shifts eight of them away before it takes
    // the remainder.
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
  };
  // Each channel is one of 0, 51, 102, 153, 204 and 255. The braces evaluate their parts from left
  // to right, so the three draws have a fixed order.
  auto colour = [&] { return views::Rgb{static_cast<uint8_t>(next(6) * 51), static_cast<uint8_t>(next(6) * 51),
                                        static_cast<uint8_t>(next(6) * 51)}; };
  std::vector<views::Canvas*> both = {&wx, &raster};
  for (int op = 0; op < 600; ++op) {
    const int kind = next(9);
    // The points reach 20 pixels beyond the surface on each side: x from -20 to 179 and y from -20
    // to 139. Operations that lie partly or fully outside, and rectangles with right before left,
    // are therefore part of the comparison.
    const int x0 = next(W + 40) - 20, y0 = next(H + 40) - 20, x1 = next(W + 40) - 20, y1 = next(H + 40) - 20;
    const views::Rgb c = colour();
    const bool flag = next(2);
    // The random values are drawn here, outside the loop over the canvases and whatever the kind
    // is. Drawn inside that loop, the two canvases would get different operations.
    const bool hollow = next(4) == 0;
    for (views::Canvas* canvas : both) {
      switch (kind) {
        case 0: canvas->FillRect({x0, y0, x1, y1}, c); break;
        case 1:
          canvas->SetPen(views::Pen{c, 1, flag ? views::PenStyle::Solid : views::PenStyle::None});
          // The brush takes the pen's channels in rotated order, so outline and interior can be
          // told apart unless the colour is a grey.
          canvas->SetBrush(views::Brush{views::Rgb{c.b, c.r, c.g}, hollow});
          canvas->DrawRectangle({x0, y0, x1, y1});
          break;
        case 2:
          canvas->SetPen(views::Pen{c});
          canvas->DrawLine(x0, y0, flag ? x0 : x1, flag ? y1 : y0);  // vertical or horizontal
          break;
        case 3:
          canvas->SetPen(views::Pen{c});
          canvas->DrawLine(x0, y0, x1, y1);  // slanted
          break;
        case 4: canvas->SetPixel(x0, y0, c); break;
        // Origin and clip stay in force for the operations that follow until another one changes
        // them. Divided by 4, the origin stays between -5 and 44 across and between -5 and 34
        // down, so most drawing still meets the surface.
        case 5: canvas->SetOrigin(x0 / 4, y0 / 4); break;
        // The far corner is the near one plus an absolute distance, so the clip is never inverted,
        // though it can be empty or lie off the surface.
        case 6: canvas->SetClip({x0, y0, x0 + std::abs(x1 - x0), y0 + std::abs(y1 - y0)}); break;
        case 7: canvas->ResetClip(); break;
        default:
          canvas->SetPen(views::Pen{c});
          canvas->MoveTo(x0, y0);
          canvas->LineTo(x1, y0 + (x1 - x0) / 3);  // a polyline, gentle then steep
          canvas->LineTo(x1 + 5, y1);
          break;
      }
      // Rarely, look at the surface mid-way: the drawing state must survive it.
      if (op % 150 == 149 && canvas == &wx) wx.Snapshot();
    }
  }
  const wxImage img = wx.Snapshot().ConvertToImage();
  int differing = 0;
  std::string first;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (!(PixelOf(img, x, y) == raster.Pixel(x, y))) {
        // The counter is tested before it is raised, so the position is stored for the first
        // difference alone, to point at a place to look.
        if (!differing++) first = std::to_string(x) + "," + std::to_string(y);
      }
  EXPECT_EQ(differing, 0) << "first at " << first;
}
#endif

TEST(Canvas, JapaneseTextIsDrawnOpaqueInAFontOfTheAskedCellHeight) {
  REQUIRE_WX();
  // The asked face is replaced by an installed one, and its name must begin with IPA, a family
  // with Japanese glyphs.
  EXPECT_TRUE(ResolveFace("MS UI Gothic").StartsWith("IPA")) << Utf8(ResolveFace("MS UI Gothic"));
  EXPECT_FALSE(ResolveFace("Arial").empty());
  WxCanvas canvas;
  canvas.Begin(120, 40);
  canvas.FillRect({0, 0, 120, 40}, views::Rgb{255, 255, 255});
  views::Font font;
  font.height = 16;
  font.face = "MS UI Gothic";
  canvas.SetFont(font);
  canvas.SetTextColour(views::Rgb{0, 0, 0});
  canvas.SetTextBackground(views::Rgb{255, 255, 0});
  const views::Size extent = canvas.TextExtent("方位編集モード");
  // The asked height is that of the whole cell, so the text may not exceed 16 pixels; the lower
  // bound rejects a font that is much too small.
  EXPECT_LE(extent.height, 16);
  EXPECT_GE(extent.height, 12);
  EXPECT_GT(extent.width, 5 * 10) << "seven wide glyphs";
  canvas.DrawText(4, 4, "方位編集モード");
  const wxImage img = canvas.Snapshot().ConvertToImage();
  int ink = 0, background = 0;
  for (int y = 4; y < 4 + extent.height; ++y)
    for (int x = 4; x < 4 + extent.width; ++x) {
      const views::Rgb p = PixelOf(img, x, y);
      // Blue is not tested because it is 0 both in the black text and in the yellow background.
      // Red and green tell them apart, and the untouched white has both at 255.
      if (p.r < 100 && p.g < 100) ++ink;
      if (p == views::Rgb{255, 255, 0}) ++background;
    }
  EXPECT_GT(ink, 60);
  // Yellow appears nowhere unless the text paints its own background; at least a third of the cell
  // must show it in the exact colour, next to strokes and smoothed edges.
  EXPECT_GT(background, extent.width * extent.height / 3);
}

// The painted views' "Arial" at the heights they ask for: Liberation Sans (its metric twin),
// a cell of the asked height, digits of about the height Arial's digits have in that cell, and
// the small glyphs that go missing in a face that does not fit (the point in "100.00", the
// loops of an 8) drawn.
TEST(Canvas, ViewFontsAreLiberationSansWithCellsOfTheirHeightAndLegibleDigits) {
  REQUIRE_WX();
  EXPECT_EQ(Utf8(ResolveFace("Arial")), "Liberation Sans") << "scripts/setup.sh installs fonts-liberation2";
  const views::Rgb grey{125, 125, 125};
  // The face is left at the default of views::Font in the loop; height and weight are what
  // changes.
  const struct {
    int height, weight;
  } cases[] = {{10, 400}, {12, 600}, {12, 700}, {14, 400}, {16, 600}};
  for (const auto& c : cases) {
    SCOPED_TRACE("height " + std::to_string(c.height) + " weight " + std::to_string(c.weight));
    WxCanvas canvas;
    canvas.Begin(160, 40);
    canvas.FillRect({0, 0, 160, 40}, grey);
    views::Font font;
    font.height = c.height;
    font.weight = c.weight;
    canvas.SetFont(font);
    canvas.SetTextColour(views::Rgb{0, 0, 0});
    // The text background has the colour of the surface, so the cells leave no boxes and the
    // glyphs are what stands out.
    canvas.SetTextBackground(grey);
    const views::Size cell = canvas.TextExtent("100.00");
    // (the glyph checks below would pass on a face too small to read, were the cell not right)
    EXPECT_LE(cell.height, c.height);
    // One pixel less than asked is accepted as rounding; a larger loss would mean that the height
    // was not taken as the height of the cell.
    EXPECT_GE(cell.height, c.height - 1);
    canvas.DrawText(2, 2, "100.00");
    // The second line starts at y 20, below the first even at the largest height: 2 + 16 = 18.
    canvas.DrawText(2, 20, "L180 3");
    const wxImage img = canvas.Snapshot().ConvertToImage();

    // Each glyph's columns from the font's own advances.
    auto columns = [&](std::string_view before, std::string_view upTo, int top) {
      // The text is drawn at x 2, so a glyph starts at 2 plus the width of the text before it and
      // ends at 2 plus the width including it. With "100" and "100." this cuts out the point
      // alone. wxRect wants a width as its third value, hence the subtraction.
      const int from = 2 + canvas.TextExtent(before).width;
      return wxRect(from, top, 2 + canvas.TextExtent(upTo).width - from, c.height);
    };
    const test::InkBox one = test::InkIn(img, columns("", "1", 2));
    // For a height of 10 the digit must be between 5.5 and 8.2 pixels tall, for 16 between 8.8 and
    // 12.52.
    EXPECT_GE(one.Height(), c.height * 0.55) << "digits of about 0.72 em in a cell of 1.15 em";
    EXPECT_LE(one.Height(), c.height * 0.72 + 1);
    // Ten digits are measured together, so rounding of one glyph weighs less. The bound is 0.4 of
    // the cell height per digit, 40 pixels for a height of 10, below the roughly 0.49 that 0.56 em
    // in a cell of 1.15 em gives.
    EXPECT_GE(canvas.TextExtent("0000000000").width, 10 * c.height * 0.4) << "digits 0.56 em wide";
    const test::InkBox point = test::InkIn(img, columns("100", "100.", 2));
    ASSERT_GT(point.Width(), 0) << "\"100.00\" must not read \"100 00\"";
    // The point has to be small and low: at most 3 pixels tall, and starting no more than 2 pixels
    // above the lower end of the digit 1.
    EXPECT_LE(point.Height(), 3);
    EXPECT_GE(point.top, one.bottom - 2) << "the point sits on the line";
    const test::InkBox eight = test::InkIn(img, columns("L1", "L18", 20));
    const test::InkBox three = test::InkIn(img, columns("L180 ", "L180 3", 20));
    EXPECT_TRUE(test::ClosedOnTheLeft(img, eight)) << "\"L180\" must not read \"L130\"";
    // The counterpart of the check before it: a test that called any glyph closed would pass for
    // the 8 but fail here for the 3.
    EXPECT_FALSE(test::ClosedOnTheLeft(img, three)) << "the 3 is open on the left";
  }
}

// --- Timers, drops, processes, dialogs' helpers ---------------------------------------------

TEST(WindowSystem, TimersDeliverTheirIdUntilKilled) {
  REQUIRE_WX();
  wxEvtHandler handler;
  std::map<int, int> ticks;
  // The timer's number arrives as the id of the event, so one handler can count several timers.
  handler.Bind(wxEVT_TIMER, [&](wxTimerEvent& e) { ++ticks[e.GetId()]; });
  TimerTable timers(&handler);
  timers.Set(13589, 30);
  // The period of one second is longer than the 400 ms pumped below, so this timer must not have
  // fired; it shows that ticks of the first timer are not booked under another id.
  timers.Set(32767, 1000);
  EXPECT_TRUE(timers.IsRunning(13589));
  Pump(400ms);
  // About 13 ticks fit into 400 ms at 30 ms each. Asking for 5 leaves room for a busy machine.
  EXPECT_GE(ticks[13589], 5);
  EXPECT_EQ(ticks[32767], 0);
  timers.Kill(13589);
  EXPECT_FALSE(timers.IsRunning(13589));
  const int before = ticks[13589];
  // Five periods of the killed timer pass here, so a tick that still came would be noticed.
  Pump(150ms);
  EXPECT_EQ(ticks[13589], before);
  timers.KillAll();
}

TEST(WindowSystem, DroppedFilesGiveTheFirstPathAfterTheDrop) {
  REQUIRE_WX();
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "drop");
  std::vector<std::string> got;
  AcceptDroppedFiles(frame, [&](const std::string& p) { got.push_back(p); });
  // The test calls the drop target directly with a list of files, which spares it a real drag with
  // the mouse.
  auto* target = dynamic_cast<wxFileDropTarget*>(frame->GetDropTarget());
  ASSERT_NE(target, nullptr);
  wxArrayString files;
  files.Add(wxString::FromUTF8("/tmp/音声.WAV"));
  files.Add("/tmp/b.wav");
  EXPECT_TRUE(target->OnDropFiles(0, 0, files));
  EXPECT_TRUE(got.empty()) << "handled after the drop, not inside it";
  Pump(50ms);
  // Of the two dropped files, the first alone is handed over, with its Japanese name intact as
  // UTF-8.
  EXPECT_EQ(got, (std::vector<std::string>{"/tmp/音声.WAV"}));
  frame->Destroy();
  Pump(20ms);
}

TEST(WindowSystem, StartProcessRunsAProgramWithoutAShell) {
  // The process id in the name keeps test processes that run at the same time apart. The space,
  // the $(x) and the semicolon are the characters that a shell would split or run.
  const auto marker = std::filesystem::temp_directory_path() /
                      ("vesk_spawn_" + std::to_string(getpid()) + " $(x);name");
  std::filesystem::remove(marker);
  // The odd name would mean something to a shell; as one argument it is just a name.
  ASSERT_TRUE(StartProcess({"touch", marker.string()}));
  // StartProcess returns without the file having to be there yet, so the test looks for it up to
  // 100 times, 10 ms apart, and goes on as soon as it appears.
  for (int i = 0; i < 100 && !std::filesystem::exists(marker); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(std::filesystem::exists(marker));
  std::filesystem::remove(marker);
  // A program that cannot be found is reported to the caller by the return value, and so is an
  // empty argument list.
  EXPECT_FALSE(StartProcess({"vesk-no-such-program"}));
  EXPECT_FALSE(StartProcess({}));
}

TEST(WindowSystem, FileDialogHelpers) {
  EXPECT_EQ(MakeWildcard({{"binaural info(*.bbi)", "*.bbi"}, {"All Files(*.*)", "*.*"}}),
            "binaural info(*.bbi)|*.bbi|All Files(*.*)|*.*");
  // An extension is added when the name has none: take.txt keeps its own, the dot in the folder
  // b.d does not count, and a lone dot at the end is completed and not doubled. An extension given
  // without its dot gets one, and an empty one changes nothing.
  const struct {
    const char* name;
    const char* ext;
    const char* want;
  } cases[] = {
      {"/a/b/take", ".bbi", "/a/b/take.bbi"},     {"/a/b/take.bbi", ".bbi", "/a/b/take.bbi"},
      {"/a/b/take.txt", ".bbi", "/a/b/take.txt"}, {"/a/b.d/take", ".wav", "/a/b.d/take.wav"},
      {"/a/b/take.", ".wav", "/a/b/take.wav"},    {"/a/b/take", "", "/a/b/take"},
      {"/a/b/take", "wav", "/a/b/take.wav"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithDefaultExtension(c.name, c.ext), c.want) << c.name;
}

TEST(WindowSystem, MessageBoxAnswersFollowTheButtons) {
  // wxID_CANCEL is the interesting result: it becomes Ok in a box with one button, No in a box
  // with Yes and No, and Cancel just where the box offers it. Callers thus get an answer that
  // matches a button of their box.
  const struct {
    int result;
    MessageButtons buttons;
    int answer;
  } cases[] = {
      {wxID_OK, MessageButtons::Ok, AnswerOk},          {wxID_CANCEL, MessageButtons::Ok, AnswerOk},
      {wxID_YES, MessageButtons::YesNo, AnswerYes},     {wxID_NO, MessageButtons::YesNo, AnswerNo},
      {wxID_CANCEL, MessageButtons::YesNo, AnswerNo},   {wxID_YES, MessageButtons::YesNoCancel, AnswerYes},
      {wxID_NO, MessageButtons::YesNoCancel, AnswerNo}, {wxID_CANCEL, MessageButtons::YesNoCancel, AnswerCancel},
  };
  for (const auto& c : cases) EXPECT_EQ(AnswerFromDialogResult(c.result, c.buttons), c.answer);
}

TEST(WindowSystem, BufferNoticesArriveAsEventsOnTheGuiThreadInOrder) {
  REQUIRE_WX();
  // Each header is allocated on its own, so its address stays the same while the vector grows. The
  // addresses matter: the notices name a header by its pointer, and the test compares those
  // pointers at the end.
  std::vector<std::unique_ptr<BufferHeader>> headers;
  std::vector<uint8_t> memory(10 * 4096);
  for (int i = 0; i < 10; ++i) {
    headers.push_back(std::make_unique<BufferHeader>());
    headers.back()->data = memory.data() + i * 4096;
    headers.back()->bytes = 4096;
  }
  wxEvtHandler owner;
  std::vector<BufferHeader*> got;
  bool offThread = false;
  owner.Bind(EVT_SOUND_OUTPUT_DONE, [&](wxThreadEvent& e) {
    // Records the fault in a flag that is checked after the loop, so one notice on a wrong thread
    // is enough to fail the test.
    if (!wxIsMainThread()) offThread = true;
    got.push_back(NoticeHeader(e));
  });
  // Declared after the handler, the headers and the memory, so it is destroyed before them and its
  // notices cannot outlive what they refer to.
  OutputDevice dev;
  ASSERT_EQ(dev.Open(PostBufferNotices(&owner, EVT_SOUND_OUTPUT_DONE), DeviceBackend::Null), DeviceOk);
  for (auto& h : headers) {
    dev.Prepare(*h);
    dev.Write(*h);
  }
  // The loop ends as soon as ten notices are in; the three seconds are a limit for the case that
  // some never come.
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (got.size() < 10 && std::chrono::steady_clock::now() < deadline) Pump(10ms);
  dev.Close();
  // Delivers what may have been posted up to the closing of the device. A surplus notice would
  // then show in the count below, which must be exactly ten.
  Pump(10ms);
  ASSERT_EQ(got.size(), 10u);
  // Compares pointers, not contents: the buffers have to come back in the order in which they were
  // written.
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(got[i], headers[i].get()) << i;
  EXPECT_FALSE(offThread);
}

// Answers the next message boxes as a user would, by giving the native dialog a response
// while it runs, and remembers what each box showed.
class MessageBoxAnswerer : public wxModalDialogHook {
 public:
  struct Seen {
    std::string text, caption;
    long style = 0;
  };
  explicit MessageBoxAnswerer(int gtkResponse) : response_(gtkResponse) { Register(); }
  ~MessageBoxAnswerer() override { Unregister(); }
  std::vector<Seen> seen;

 protected:
  int Enter(wxDialog* dialog) override {
    // Other modal dialogs pass through untouched. This lets the hook live next to FileDialogUser,
    // where a file dialog and a question are open in the same call.
    auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
    if (!box) return wxID_NONE;
    seen.push_back({Utf8(box->GetMessage()), Utf8(dialog->GetTitle()), box->GetMessageDialogStyle()});
    // gtk_dialog_response, looked up in the toolkit wx already runs on.
    using Respond = void (*)(void*, int);
    // dlsym finds the function among the libraries already loaded, so the test needs no GTK
    // headers. The result is static and thus looked up once; it is null if the toolkit has no such
    // function, hence the check before the call.
    static const auto respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    // Answer again and again until the box has gone: an answer given before the toolkit's
    // dialog loop runs is lost, and on a loaded machine that loop may start late.
    timer_.Bind(wxEVT_TIMER, [this, dialog](wxTimerEvent&) {
      if (respond) respond(dialog->GetHandle(), response_);
    });
    // The timer is its own event handler, so Bind above needs no other owner. A second box binds a
    // second handler; wx asks the latest one first and it does not skip the event, so the answer
    // goes to the current dialog.
    timer_.Start(100);
    // wxID_NONE lets the dialog run normally. Any other value would be taken as its result, and
    // the real box would never be shown.
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    // The timer has to stop here, since its handler holds a plain pointer to the dialog, which may
    // be deleted soon after.
    if (dynamic_cast<wxMessageDialogBase*>(dialog)) timer_.Stop();
  }

 private:
  int response_;
  wxTimer timer_;
};

// The values of GTK's response type, written out because its headers are not included. Closed is
// the response for a window closed without pressing a button.
constexpr int GtkResponseOk = -5, GtkResponseCancel = -6, GtkResponseClosed = -4, GtkResponseYes = -8,
              GtkResponseNo = -9;

TEST(WindowSystem, MessageBoxesShowTheirTextAndReturnThePressedButton) {
  REQUIRE_WX();
  const struct {
    MessageButtons buttons;
    MessageIcon icon;
    int response;
    int answer;
    long style;
  } cases[] = {
      {MessageButtons::YesNoCancel, MessageIcon::Warning, GtkResponseYes, AnswerYes, wxYES_NO | wxCANCEL | wxICON_WARNING},
      {MessageButtons::YesNoCancel, MessageIcon::Warning, GtkResponseNo, AnswerNo, wxYES_NO | wxCANCEL | wxICON_WARNING},
      {MessageButtons::YesNoCancel, MessageIcon::None, GtkResponseCancel, AnswerCancel, wxYES_NO | wxCANCEL},
      {MessageButtons::YesNo, MessageIcon::None, GtkResponseClosed, AnswerNo, wxYES_NO},
      {MessageButtons::Ok, MessageIcon::None, GtkResponseOk, AnswerOk, wxOK},
  };
  for (const auto& c : cases) {
    // Made before the box and destroyed at the end of each round, so seen holds the boxes of this
    // round alone and the count of 1 below is exact.
    MessageBoxAnswerer answerer(c.response);
    const int got = ShowMessageBox(nullptr, "位置情報は変更されています。保存しますか？", "確認", c.buttons, c.icon);
    EXPECT_EQ(got, c.answer) << "response " << c.response;
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "位置情報は変更されています。保存しますか？");
    EXPECT_EQ(answerer.seen[0].caption, "確認");
    // The mask keeps the button and warning flags and drops other bits that wx may add to the
    // style.
    EXPECT_EQ(answerer.seen[0].style & (wxOK | wxYES_NO | wxCANCEL | wxICON_WARNING), c.style);
  }
  // Installed as the core's message function, with the owner asked at each call.
  int ownerAsked = 0;
  // The function is called for each message and not once at installation, so the owner can be a
  // window that is created or replaced later; ownerAsked counts those calls.
  InstallMessageBoxes([&]() -> wxWindow* {
    ++ownerAsked;
    return nullptr;
  });
  {
    MessageBoxAnswerer answerer(GtkResponseYes);
    EXPECT_EQ(ShowMessage("上書きしますか？", "Vesk", MessageButtons::YesNo, MessageIcon::Warning), AnswerYes);
    EXPECT_EQ(ownerAsked, 1);
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].caption, "Vesk");
  }
  // The installed function refers to the local ownerAsked, so it must be taken out before the test
  // returns; a later message would otherwise write to a variable that is gone.
  SetMessageFunction(nullptr);
}

// Plays the user at the next file dialog: sees its title, wildcard, filter index and style,
// picks a filter and a path, and presses the default button (or cancels).
class FileDialogUser : public wxModalDialogHook {
 public:
  struct Seen {
    std::string title, wildcard;
    int filterIndex = -1;
    long style = 0;
  };
  // Each showing takes the next path; an empty list cancels.
  FileDialogUser(int pickFilter, std::vector<std::string> paths)
      : pickFilter_(pickFilter), paths_(std::move(paths)) {
    // Bound once for the whole lifetime. What a tick does is held in action_, which Enter replaces
    // at each showing.
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      if (action_) action_();
    });
    Register();
  }
  ~FileDialogUser() override { Unregister(); }
  std::vector<Seen> seen;

 protected:
  int Enter(wxDialog* dialog) override {
    // depth_ is raised for file dialogs alone, since the null check comes first. The first entry
    // finds 0 and goes on; the nested one finds 1 and returns, so one showing gives one record in
    // seen.
    auto* fd = dynamic_cast<wxFileDialog*>(dialog);
    // The GTK file dialog enters the hook twice per showing (its own and its base's).
    if (!fd || depth_++ > 0) return wxID_NONE;
    seen.push_back({Utf8(fd->GetMessage()), Utf8(fd->GetWildcard()), fd->GetFilterIndex(),
                    fd->GetWindowStyle()});
    // seen already holds this showing, so its size is the showing's number counted from 1. With
    // one path, the first showing is accepted and a second one would be cancelled, which keeps a
    // repeated dialog from running for ever.
    const bool accept = seen.size() <= paths_.size();
    const std::string path = accept ? paths_[seen.size() - 1] : std::string();
    using Respond = void (*)(void*, int);
    static const auto respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    // Choose the filter and the path, then press the button once the toolkit, which changes
    // folders in the background, shows the chosen folder.
    using GetFolder = char* (*)(void*);
    using Free = void (*)(void*);
    static const auto getFolder =
        reinterpret_cast<GetFolder>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_current_folder"));
    static const auto gFree = reinterpret_cast<Free>(dlsym(RTLD_DEFAULT, "g_free"));
    // The lambda is mutable and carries its own tick counter, which begins at 0 for each showing.
    // The dialog is captured as a plain pointer; Exit stops the timer before it can go stale.
    action_ = [this, fd, accept, path, ticks = 0]() mutable {
      if (accept) {
        const std::string folder = std::filesystem::path(path).parent_path().string();
        bool there = false;
        if (getFolder && gFree) {
          // The toolkit returns a newly allocated string, or null while it has no folder; the
          // caller has to release it with g_free.
          if (char* f = getFolder(fd->GetHandle())) {
            there = folder == f;
            gFree(f);
          }
        }
        // The first tick sets filter and path even if the folder is already right, because the
        // name has not been entered yet. Later ticks set them again until the folder matches, and
        // the button is pressed on a tick that finds it matching.
        if (ticks++ == 0 || !there) {
          fd->SetFilterIndex(pickFilter_);
          fd->SetPath(wxString::FromUTF8(path));
          return;
        }
      }
      if (respond) respond(fd->GetHandle(), accept ? -3 /* accept */ : -6 /* cancel */);
    };
    timer_.Start(200);  // again until the dialog has gone (see MessageBoxAnswerer)
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    // Mirrors the counting in Enter: the inner Exit brings depth_ to 1, the outer one to 0, and
    // then the timer stops.
    if (dynamic_cast<wxFileDialog*>(dialog) && --depth_ == 0) timer_.Stop();
  }

 private:
  int pickFilter_;
  std::vector<std::string> paths_;
  int depth_ = 0;
  std::function<void()> action_;
  wxTimer timer_;
};

TEST(WindowSystem, SaveDialogsShareTheirFilterIndexAndAddTheDefaultExtension) {
  REQUIRE_WX();
  // The process id keeps the folder apart from that of another test run on the same machine.
  const auto dir = std::filesystem::temp_directory_path() / ("vesk_fd_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The dialogs open in the working folder (no initial folder is given); working in dir spares
  // the toolkit a change of folder, which it makes in the background.
  const auto previousDir = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  int sharedIndex = 0;  // the location-info save dialog and the export share one index
  FileDialogSpec save;
  save.kind = FileDialogKind::Save;
  save.filters = {{"binaural info(*.bbi)", "*.bbi"}, {"All Files(*.*)", "*.*"}};
  save.title = "名前を付けて保存";
  save.defaultExtension = ".bbi";
  save.overwritePrompt = true;
  // The spec holds a pointer to the index: the dialog is opened with its value and writes the
  // chosen filter back through it.
  save.filterIndex = &sharedIndex;
  std::string path = "unchanged";
  {
    // Picks filter 1, the one for all files, and a name without extension; the default extension
    // must be added all the same.
    FileDialogUser user(1, {(dir / "take").string()});
    ASSERT_TRUE(RunFileDialog(nullptr, save, path));
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].title, "名前を付けて保存");
    EXPECT_EQ(user.seen[0].wildcard, "binaural info(*.bbi)|*.bbi|All Files(*.*)|*.*");
    EXPECT_EQ(user.seen[0].filterIndex, 0);
    EXPECT_TRUE(user.seen[0].style & wxFD_SAVE);
    EXPECT_FALSE(user.seen[0].style & wxFD_OVERWRITE_PROMPT) << "the question is ours";
  }
  EXPECT_EQ(path, (dir / "take.bbi").string());
  EXPECT_EQ(sharedIndex, 1) << "the filter the user chose is remembered";

  // The copy takes over the pointer to sharedIndex along with the other settings. That is what
  // makes the two dialogs share their filter choice.
  FileDialogSpec exportSpec = save;
  exportSpec.filters = {{"wav audio(*.wav)", "*.wav"}, {"All Files(*.*)", "*.*"}};
  exportSpec.title = "wavオーディオの書き出し";
  exportSpec.defaultExtension = ".wav";
  {
    // With no paths the user cancels, and the filter number given here is not used.
    FileDialogUser user(0, {});
    EXPECT_FALSE(RunFileDialog(nullptr, exportSpec, path));
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].filterIndex, 1) << "shown with the shared index";
  }
  EXPECT_EQ(path, (dir / "take.bbi").string()) << "a cancel leaves the path alone";
  EXPECT_EQ(sharedIndex, 1);

  FileDialogSpec open;
  open.kind = FileDialogKind::Open;
  open.filters = {{"binaural info(*.bbi)", "*.bbi"}, {"All Files(*.*)", "*.*"}};
  open.title = "位置情報の読み込み";
  open.mustExist = true;
  {
    FileDialogUser user(0, {});
    EXPECT_FALSE(RunFileDialog(nullptr, open, path));
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_TRUE(user.seen[0].style & wxFD_FILE_MUST_EXIST);
    EXPECT_TRUE(user.seen[0].style & wxFD_OPEN);
  }

  // A name whose .bbi exists, typed without the extension: the question names take.bbi, with
  // the warning icon, and Yes replaces it.
  { std::ofstream(dir / "take.bbi") << "x"; }
  // Set to a value that no dialog returns, so the check after the call proves that the path was
  // written again.
  path = "unchanged";
  {
    FileDialogUser user(0, {(dir / "take").string()});
    // Both hooks are active during the call: the first answers the file dialog, the second the
    // question about the existing file.
    MessageBoxAnswerer answerer(GtkResponseYes);
    EXPECT_TRUE(RunFileDialog(nullptr, save, path));
    // A single showing proves that Yes accepted the name; the file dialog did not come back to ask
    // for another.
    EXPECT_EQ(user.seen.size(), 1u);
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_NE(answerer.seen[0].text.find("take.bbi"), std::string::npos) << answerer.seen[0].text;
    EXPECT_TRUE(answerer.seen[0].style & wxICON_WARNING);
  }
  EXPECT_EQ(path, (dir / "take.bbi").string());
  // The working folder belongs to the whole process, so it is put back for the tests that follow,
  // and before the folder is deleted, so that the process does not stand in a folder that no
  // longer exists.
  std::filesystem::current_path(previousDir);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vesk::platform
