/*
 * Runs location text through the reader and through the import and Template commands, then
 * compares the curves, messages and undo history that result. Entries come in two forms: a time in
 * hours, minutes, seconds and milliseconds, or a position in percent below a first line that
 * starts with %. Called directly, the reader keeps the entries that precede a fault; called
 * through the commands, a faulty file must leave everything as it was. Files made for a test live
 * in a TextFiles folder, and a MessageRecorder stands in for the message box while the text is
 * read.
 */
#include "location/location_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "curves_fixture.h"
#include "location/binary_info.h"
#include "location/graph_gesture.h"
#include "location/history.h"
#include "location/location_files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::Curve;
using testing::CurveWhole;
using testing::MakeApp;
using testing::MessageRecorder;
using testing::Point;

constexpr int TenSeconds = 441000;

// Owns a temporary folder for the length of one test. Process id and test name are part of its
// name, so test processes running side by side do not share files; what an earlier run left under
// the same name is removed first.
class TextFiles {
 public:
  TextFiles() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("vesk-text-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~TextFiles() { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) const {
    const std::string path = (dir_ / name).string();
    // Binary mode keeps the line ends as written, which the \r\n case relies on. The unnamed
    // stream is closed at the end of this statement, so the file is complete before its path is
    // returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string Dir() const { return dir_.string(); }

 private:
  fs::path dir_;
};

struct EntryCase {
  const char* text;
  int result;
  int param;                   // curve to look at
  std::vector<Point> expect;   // that curve afterwards
};

TEST(LocationText, TimeFormEntries) {
  const double az = ParamToGraph(Azimuth, 90);
  const double az45 = ParamToGraph(Azimuth, 45);
  // An hour of -1 with zeros behind it means the last breakpoint, so row 2 changes the value at
  // the end. Other negative times are errors if their sum is below zero: 1:-50:0:0 is 60 - 50 = 10
  // minutes, which is merely past the end and skipped. An entry may run over a line break, and a
  // second one at the same time replaces the first, as 45 does with 90.
  const EntryCase cases[] = {
      {"1 0:0:2:500 90", 0, Azimuth, {{0, 5000}, {110250, 2631}, {TenSeconds, 5000}}},
      {"2 -1:0:0:0 30", 0, Elevation, {{0, 5000}, {TenSeconds, 3333}}},
      {"2 -1 30", -4, Elevation, {{0, 5000}, {TenSeconds, 5000}}},
      {"3 0:0:1:0 2.0", 0, Distance, {{0, 9000}, {44100, 5328}, {TenSeconds, 9000}}},
      {"1 0:0:0:0 -10", 0, Azimuth, {{0, 5263}, {TenSeconds, 5000}}},
      {"1 0:-10:0:0 90", -4, Azimuth, {{0, 5000}, {TenSeconds, 5000}}},
      {"1 -2:0:0:0 90", -4, Azimuth, {{0, 5000}, {TenSeconds, 5000}}},
      {"1 0:0:0:-5 90", -4, Azimuth, {{0, 5000}, {TenSeconds, 5000}}},
      {"1 1:-50:0:0 90", 0, Azimuth, {{0, 5000}, {TenSeconds, 5000}}},  // 10 minutes: past the end
      {"1 0:0:11:0 90", 0, Azimuth, {{0, 5000}, {TenSeconds, 5000}}},    // past the end: skipped
      {"1 0:0:2 90", -4, Azimuth, {{0, 5000}, {TenSeconds, 5000}}},
      {"5 0:0:1:0 1", -4, Azimuth, {{0, 5000}, {TenSeconds, 5000}}},
      {"# a comment\n1 0:0:1:0 90", -4, Azimuth, {{0, 5000}, {TenSeconds, 5000}}},
      {"1 0:0:1:0", -4, Azimuth, {{0, 5000}, {TenSeconds, 5000}}},
      {"1 0:0:1:0 90\n1 0:0:2:0 zz\n1 0:0:3:0 90", -4, Azimuth,
       {{0, 5000}, {44100, az}, {TenSeconds, 5000}}},
      {"1 0:0:1:0 90\r\n1\t0:0:1:0\n45", 0, Azimuth,
       {{0, 5000}, {44100, az45}, {TenSeconds, 5000}}},
      {"", 0, Azimuth, {{0, 5000}, {TenSeconds, 5000}}},
      {"%", 0, Azimuth, {{0, 5000}, {TenSeconds, 5000}}},
  };
  TextFiles files;
  for (const auto& c : cases) {
    auto app = MakeApp(TenSeconds);
    // None of the expected azimuth curves holds the point at 200000: an import puts the curves
    // back to their defaults before it reads, even for an empty file or one that fails at its
    // first entry.
    testing::SetCurve(*app, Azimuth, {{0, 5000}, {200000, 1234}, {TenSeconds, 5000}});
    MessageRecorder messages;
    const std::string path = files.Write("entries.txt", c.text);
    EXPECT_EQ(ReadLocationText(path, *app, 0, TextMode::Import), c.result) << c.text;
    EXPECT_EQ(Curve(*app, c.param), c.expect) << c.text;
    for (int param = Azimuth; param <= Rate3D; ++param) EXPECT_TRUE(CurveWhole(*app, param)) << c.text;
    if (c.result == -4) {
      ASSERT_EQ(messages.shown.size(), 1u) << c.text;
      EXPECT_EQ(messages.shown[0].text, LocationTextErrorText);
      EXPECT_EQ(messages.shown[0].caption, "ファイルオープンエラー");
    } else {
      EXPECT_TRUE(messages.shown.empty()) << c.text;
    }
  }
}

struct TemplateCase {
  const char* what;
  std::string text;
  int32_t anchor, selectionEnd, selecting;
  int param;
  std::vector<Point> expect;
};

TEST(LocationText, TemplateEntries) {
  const std::string longLine = "%" + std::string(62, 'x');  // 63 characters
  const std::string cutLine = longLine + "1 50 90\n";        // the rest is read as an entry
  // Positions are percent of the selected range, or of the whole file without one: 50 gives 220500
  // of 441000 frames, but 100000 + 100000 = 200000 in the range from 100000 to 300000. Above 100
  // an entry is skipped without a message, while below 0 it is an error.
  const TemplateCase cases[] = {
      {"middle without a range", "%\n4 50 0", 0, 0, 0, Rate3D,
       {{0, 270}, {220500, 9750}, {TenSeconds, 270}}},
      {"middle of a selected range", "%\n4 50 0", 100000, 300000, 1, Rate3D,
       {{0, 270}, {200000, 9750}, {TenSeconds, 270}}},
      {"100 % replaces the last breakpoint", "% end\n1 100 90", 0, 0, 0, Azimuth,
       {{0, 5000}, {TenSeconds, 2631}}},
      {"100.5 % is skipped", "%\n1 100.5 90", 0, 0, 0, Azimuth, {{0, 5000}, {TenSeconds, 5000}}},
      {"negative position", "%\n1 -1 90", 0, 0, 0, Azimuth, {{0, 5000}, {TenSeconds, 5000}}},
      {"a time in a template", "%\n1 0:0:1:0 90", 0, 0, 0, Azimuth,
       {{0, 5000}, {TenSeconds, 5000}}},
      {"first line cut after 63 characters", cutLine, 0, 0, 0, Azimuth,
       {{0, 5000}, {220500, 2631}, {TenSeconds, 5000}}},
      {"entries from the second line", longLine + "\n1 50 90\n", 0, 0, 0, Azimuth,
       {{0, 5000}, {220500, 2631}, {TenSeconds, 5000}}},
  };
  TextFiles files;
  for (const auto& c : cases) {
    auto app = MakeApp(TenSeconds);
    ViewState& v = app->views[0];
    v.anchor = c.anchor;
    v.selectionEnd = c.selectionEnd;
    v.selecting = c.selecting;
    MessageRecorder messages;
    const std::string path = files.Write("t.btp", c.text);
    const int result = ReadLocationText(path, *app, 0, TextMode::Template);
    EXPECT_EQ(Curve(*app, c.param), c.expect) << c.what;
    // The expected failures are recognised by words in the case's description, so rewording a case
    // or adding one with "negative" or "a time" in it changes what is expected of it.
    const bool error = std::string(c.what).find("negative") != std::string::npos ||
                       std::string(c.what).find("a time") != std::string::npos;
    EXPECT_EQ(result, error ? -4 : 0) << c.what;
    EXPECT_EQ(messages.shown.size(), error ? 1u : 0u) << c.what;
  }
}

TEST(LocationText, TemplateClearsItsRangeFirst) {
  struct Case {
    const char* what;
    int32_t anchor, selectionEnd;
    std::vector<Point> expect;
  };
  const std::vector<Point> edited{{0, 1000}, {100000, 2000}, {200000, 3000}, {300000, 4000},
                                  {TenSeconds, 6000}};
  // The file has no entries, which leaves the clearing alone to be seen. The end of the range is
  // included: from 150000 to 300000 the points at 200000 and 300000 both go, while the one at
  // 100000 and the two ends stay.
  const Case cases[] = {
      {"inner range", 150000, 300000, {{0, 1000}, {100000, 2000}, {TenSeconds, 6000}}},
      {"empty range after a click", 250000, 250000, edited},
      // Select all while the whole file is visible: 1 .. totalFrames - 1 counts as all.
      {"select all", 1, TenSeconds - 1, {{0, 5000}, {TenSeconds, 5000}}},
  };
  TextFiles files;
  const std::string path = files.Write("empty.btp", "%\n");
  for (const auto& c : cases) {
    auto app = MakeApp(TenSeconds);
    testing::SetCurve(*app, Azimuth, edited);
    app->views[0].anchor = c.anchor;
    app->views[0].selectionEnd = c.selectionEnd;
    EXPECT_EQ(ReadLocationText(path, *app, 0, TextMode::Template), 0) << c.what;
    EXPECT_EQ(Curve(*app, Azimuth), c.expect) << c.what;
  }
}

// A template is one undoable step over every curve it changed; the edits before it stay.
TEST(LocationText, TemplateIsOneUndoableStep) {
  TextFiles files;
  auto app = MakeApp(TenSeconds);
  // A mouse edit before the template gives the azimuth ring an older entry, which the template's
  // step must leave in place.
  GraphPress(*app, 100, 50, 250, 400);
  GraphRelease(*app, 250, 400);
  const auto edited = Curve(*app, Azimuth);
  const auto distance = Curve(*app, Distance);
  const auto original = [&] {
    auto fresh = MakeApp(TenSeconds);
    return Curve(*fresh, Azimuth);
  }();
  // The two entries touch different curves, so a single undo has to reach beyond the curve it is
  // called for.
  const std::string path = files.Write("t.btp", "%\n1 25 45\n3 50 2.0\n");
  EXPECT_EQ(ApplyTemplate(*app, {{path, "t"}}, FirstTemplateCommand), 0);
  EXPECT_EQ(app->locationSaved, 0);
  const auto azimuthApplied = Curve(*app, Azimuth);
  const auto distanceApplied = Curve(*app, Distance);
  ASSERT_NE(azimuthApplied, edited);
  ASSERT_NE(distanceApplied, distance);
  UpdateHistoryState(*app);
  EXPECT_EQ(app->historyState, OfferUndo);

  // One undo: both curves as before the template; the distance curve's Undo is used up too.
  EXPECT_EQ(UndoEdit(*app, 0, Azimuth), 1);
  EXPECT_EQ(Curve(*app, Azimuth), edited);
  EXPECT_EQ(Curve(*app, Distance), distance);
  // Azimuth now offers both ways: back over the mouse edit and forward to the template. The
  // distance curve had no edit of its own, so after the switch below it offers Redo alone.
  EXPECT_EQ(app->historyState, OfferBoth);
  SwitchEditMode(*app, CommandModeDistance);
  EXPECT_EQ(app->historyState, OfferRedo);
  SwitchEditMode(*app, CommandModeAzimuth);
  // The mouse edit before the template is still there to undo.
  EXPECT_EQ(UndoEdit(*app, 0, Azimuth), 1);
  EXPECT_EQ(Curve(*app, Azimuth), original);
  // And both come back.
  EXPECT_EQ(RedoEdit(*app, 0, Azimuth), 1);
  // The first redo brought back the mouse edit; this one brings back the template on both curves,
  // though it is asked for azimuth alone.
  EXPECT_EQ(RedoEdit(*app, 0, Azimuth), 1);
  EXPECT_EQ(Curve(*app, Azimuth), azimuthApplied);
  EXPECT_EQ(Curve(*app, Distance), distanceApplied);
}

TEST(LocationText, UnopenableFilesChangeNothing) {
  TextFiles files;
  auto app = MakeApp(TenSeconds);
  testing::SetCurve(*app, Azimuth, {{0, 5000}, {200000, 1234}, {TenSeconds, 5000}});
  const auto before = Curve(*app, Azimuth);
  MessageRecorder messages;
  // Starts as true so that the reader has to clear it. The result is 0 for a file that cannot be
  // opened, just as for one read without error, so this flag is what tells the two apart.
  bool opened = true;
  EXPECT_EQ(ReadLocationText(files.Dir() + "/missing.txt", *app, 0, TextMode::Import, &opened), 0);
  EXPECT_FALSE(opened);
  EXPECT_EQ(ReadLocationText(files.Dir(), *app, 0, TextMode::Import), 0);  // a folder
  EXPECT_EQ(ImportLocationInfo(*app, files.Dir() + "/missing.txt"), 0);
  EXPECT_EQ(ApplyTemplate(*app, {{files.Dir() + "/missing.btp", "m"}}, FirstTemplateCommand), 0);
  // With an empty list the command stands for no entry; it must return 0 without touching an
  // element.
  EXPECT_EQ(ApplyTemplate(*app, {}, FirstTemplateCommand), 0);
  EXPECT_EQ(Curve(*app, Azimuth), before);
  EXPECT_EQ(app->locationSaved, 1);
  EXPECT_TRUE(messages.shown.empty());

  // An import that can be read starts from default curves.
  const std::string path = files.Write("a.txt", "3 0:0:1:0 2.0\n");
  // Set by hand so that the OfferNone expected below can come from nothing but the import.
  app->historyState = OfferUndo;
  EXPECT_EQ(ImportLocationInfo(*app, path), 0);
  EXPECT_EQ(Curve(*app, Azimuth), (std::vector<Point>{{0, 5000}, {TenSeconds, 5000}}));
  EXPECT_EQ(Curve(*app, Distance)[1], (Point{44100, 5328}));
  EXPECT_EQ(app->historyState, OfferNone);
}

// The reader stops at a format error after applying the entries before it; through the import
// command and the Template menu a faulty file must change nothing: not the curves (an import
// starts from default curves), not the undo history.
TEST(LocationText, FaultyFilesThroughTheCommandsChangeNothing) {
  TextFiles files;
  auto app = MakeApp(TenSeconds);
  // Gives the commands something to lose: an azimuth curve unlike the default, which would show a
  // reset that was not taken back, and an entry in the undo history.
  GraphPress(*app, 100, 50, 250, 400);
  GraphRelease(*app, 250, 400);
  ASSERT_EQ(app->historyState, OfferUndo);
  std::vector<std::vector<Point>> before;
  for (int p = Azimuth; p <= Rate3D; ++p) before.push_back(Curve(*app, p));
  const struct {
    const char* what;
    const char* text;
  } faults[] = {
      {"row out of range", "1 0:0:1:0 90\n5 0:0:2:0 10\n"},
      {"unreadable value", "1 0:0:1:0 90\n2 0:0:2:0 high\n"},
      {"unreadable time", "3 0:0:1:0 2.0\n1 soon 45\n"},
      {"negative position", "%\n1 50 90\n2 -5 10\n"},
      {"position not a number", "%\n1 50 90\n2 nan 10\n"},
      {"time before the start", "1 0:0:1:0 90\n1 0:0:-2:0 45\n"},
      {"entry cut short", "1 0:0:1:0 90\n4 0:0:2:0"},
  };
  // Every text goes through both commands, whatever form it is written in. A template's first line
  // is not read as an entry, so the fault has to stand in a later line to be met both ways.
  for (const auto& f : faults) {
    const std::string txt = files.Write("bad.txt", f.text);
    const std::string btp = files.Write("bad.btp", f.text);
    for (const bool asTemplate : {false, true}) {
      MessageRecorder messages;
      // Set to saved before each run, so that a command marking the location as changed is
      // noticed. The app itself is kept from case to case, and damage done by one would show in
      // the next as well.
      app->locationSaved = 1;
      const int result = asTemplate ? ApplyTemplate(*app, {{btp, "bad"}}, FirstTemplateCommand)
                                    : ImportLocationInfo(*app, txt);
      const std::string where = std::string(f.what) + (asTemplate ? " (template)" : " (import)");
      EXPECT_EQ(result, -4) << where;
      ASSERT_EQ(messages.shown.size(), 1u) << where;
      EXPECT_EQ(messages.shown[0].text, LocationTextErrorText) << where;
      // The index relies on Azimuth being 1, since the curves were stored from position 0.
      for (int p = Azimuth; p <= Rate3D; ++p) EXPECT_EQ(Curve(*app, p), before[p - 1]) << where;
      EXPECT_EQ(app->historyState, OfferUndo) << where;
      EXPECT_EQ(app->locationSaved, 1) << where;
    }
  }
  // The history still undoes the edit made before the faulty files.
  EXPECT_EQ(UndoEdit(*app, 0, Azimuth), 1);
}

TEST(Templates, ListedByNameAtMostSixtyFour) {
  TextFiles files;
  // A folder whose name ends in .btp must not be listed. This call also creates the template
  // folder itself, which Write needs because an output stream creates no directories.
  fs::create_directories(files.Dir() + "/template/folder.btp");
  // Letter case counts neither for the extension nor for the order: A, b, c. A bare btp and
  // e.btp.bak do not have the extension and drop out.
  for (const char* name : {"b.btp", "A.btp", "c.BTP", "d.txt", "btp", "e.btp.bak"})
    files.Write(std::string("template/") + name, "%\n");
  auto list = ListTemplates(files.Dir());
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].caption, "A");
  EXPECT_EQ(list[1].caption, "b");
  EXPECT_EQ(list[2].caption, "c");
  EXPECT_EQ(list[1].path, files.Dir() + "/template/b.btp");

  // The menu shows them by name from the top, each with its command.
  const auto items = TemplateMenuItems(list);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].command, FirstTemplateCommand);
  EXPECT_EQ(items[0].caption, "A");
  EXPECT_EQ(items[2].command, FirstTemplateCommand + 2);
  EXPECT_EQ(items[2].caption, "c");

  // 70 more files make 73 in all, which the list cuts to 64. The check on A shows that the first
  // by name are kept.
  for (int k = 0; k < 70; ++k) files.Write("template/t" + std::to_string(100 + k) + ".btp", "%\n");
  list = ListTemplates(files.Dir());
  ASSERT_EQ(list.size(), 64u);
  EXPECT_EQ(list[0].caption, "A");
  EXPECT_TRUE(ListTemplates(files.Dir() + "/nothing").empty());
}

TEST(Templates, ShippedTemplatesApply) {
  const auto list = ListTemplates(VESK_SOURCE_DIR);
  std::vector<std::string> captions;
  for (const auto& t : list) captions.push_back(t.caption);
  for (const char* wanted : {"Circle around the head", "Fly-by left to right", "Rise overhead"})
    EXPECT_NE(std::find(captions.begin(), captions.end(), wanted), captions.end()) << wanted;
  ASSERT_GE(list.size(), 5u);
  for (int k = 0; k < static_cast<int>(list.size()); ++k) {
    // Each template runs once over the whole minute and once over a selection from 10 s to 30 s,
    // frames 441000 to 1323000.
    for (int selecting : {0, 1}) {
      auto app = MakeApp(60 * SampleRate);
      app->views[0].selecting = selecting;
      app->views[0].anchor = selecting ? 441000 : 0;
      app->views[0].selectionEnd = selecting ? 1323000 : 0;
      MessageRecorder messages;
      EXPECT_EQ(ApplyTemplate(*app, list, FirstTemplateCommand + k), 0) << list[k].caption;
      EXPECT_TRUE(messages.shown.empty()) << list[k].caption;
      bool moved = false;
      for (int param = Azimuth; param <= Rate3D; ++param) {
        EXPECT_TRUE(CurveWhole(*app, param)) << list[k].caption;
        const double d = DefaultPointValue(param, 0);
        // A curve still flat at its default has exactly these two points. One curve that differs
        // is enough, as a template need not move all four.
        moved = moved || Curve(*app, param) != std::vector<Point>{{0, d}, {60 * SampleRate, d}};
      }
      EXPECT_TRUE(moved) << list[k].caption;
    }
  }
  // The circle passes behind the listener at both edges of the graph.
  auto app = MakeApp(60 * SampleRate);
  const auto circle = std::find(captions.begin(), captions.end(), "Circle around the head");
  ASSERT_NE(circle, captions.end());
  ApplyTemplate(*app, list, FirstTemplateCommand + static_cast<int>(circle - captions.begin()));
  const auto az = Curve(*app, Azimuth);
  // The lower edge is expected at exactly GraphMin, the upper one merely above 9700.
  EXPECT_TRUE(std::any_of(az.begin(), az.end(), [](const Point& p) { return p.value == GraphMin; }));
  EXPECT_TRUE(std::any_of(az.begin(), az.end(), [](const Point& p) { return p.value > 9700; }));
}

}  // namespace
}  // namespace vesk
