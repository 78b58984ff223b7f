/*
 * Runs the vesk-hrtf tool in a fresh temporary folder for each test and checks its exit code, its
 * messages and the sets it writes. Inputs are the KEMAR file and the set built from it, damaged
 * copies of these, and small fixtures whose responses are chosen so that the expected result can
 * be worked out by hand. Converted fixtures come back through ReadSet, which uses the engine's own
 * parser, so sample values are compared in the set's scale, where a SOFA value of 1.0 is 65538.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/hrtf_set.h"
#include "tests/tools/sofa_fixture.h"
#include "tests/tools/tool_run.h"

namespace vesk::tooltest {
namespace {

namespace fs = std::filesystem;

const std::string Tool = VESK_HRTF_TOOL;
const std::string Kemar = VESK_KEMAR_SOFA;
const std::string BuiltSet = VESK_RUN_DIR "/hrtf/head01.bir";

TEST(VeskHrtf, InfoDescribesTheBuiltKemarSet) {
  TempDir dir;
  const RunResult r = RunTool(Tool, {"info", BuiltSet}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The row lines give index, elevation, number of directions and azimuth range. Rows lie 10
  // degrees apart from -40, so row 4 is at 0 and row 13 at 90, where a single direction is left.
  // The spaces are part of the match.
  for (const char* line : {"rows: 14\n", "directions: 710\n", "taps: 128\n",
                           "header value: 44100\n", "  0        -40          56  0 to 354\n",
                           "  4          0          72  0 to 355\n",
                           " 13         90           1  0 to 0\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << "missing \"" << line << "\" in\n" << r.out;
}

TEST(VeskHrtf, InfoDescribesASofaFileAsItWouldConvert) {
  TempDir dir;
  RunResult r = RunTool(Tool, {"info", Kemar}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const RunResult built = RunTool(Tool, {"info", BuiltSet}, dir.path());
  // Apart from the first line the two reports must be equal to the letter, so a change to the text
  // of info for sets has to hold for SOFA input as well.
  EXPECT_EQ(r.out, "converted from SOFA with 128 taps\n" + built.out);

  // Off the whole degrees: the KEMAR grid, and why.
  SofaFixture f = MakeFixture({{0, 2.5, 1}, {180, 2.5, 1}, {0, 90, 1}}, 4);
  // Responses 0 and 1 are the two ears of the first measurement; the other directions stay silent,
  // as only the layout matters here.
  f.ir[0][0] = f.ir[1][0] = 0.5;
  ASSERT_TRUE(WriteSofa(f, dir / "half.sofa"));
  r = RunTool(Tool, {"info", "half.sofa"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("elevation 2.5 is not a whole degree; sampling onto the KEMAR grid\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("rows: 14\n"), std::string::npos) << r.out;
  // Moving to the grid changes the directions, not the response length: the fixture's 4 taps
  // remain, as it has no delays to add.
  EXPECT_NE(r.out.find("taps: 4\n"), std::string::npos) << r.out;

  WriteText(dir / "text.sofa", "plain text\n");
  r = RunTool(Tool, {"info", "text.sofa"}, dir.path());
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.err.find("text.sofa: it is not a SOFA file"), std::string::npos) << r.err;
}

TEST(VeskHrtf, ConvertOptions) {
  TempDir dir;
  // Fewer taps, and a gain.
  RunResult r = RunTool(Tool, {"convert", Kemar, "-o", "short.bir", "--taps", "64", "--gain", "-6"},
                    dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = RunTool(Tool, {"info", "short.bir"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("taps: 64\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("rows: 14\n"), std::string::npos) << r.out;

  // Sampling the KEMAR file onto the KEMAR grid through the nearest-measurement lookup picks
  // every measurement itself, so the set is the same as the file's own rows.
  r = RunTool(Tool, {"convert", Kemar, "-o", "rows.bir"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = RunTool(Tool, {"convert", Kemar, "-o", "sampled.bir", "--kemar-grid"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadText(dir / "rows.bir"), ReadText(dir / "sampled.bir"));
  // Ties the set in the run folder to the tool: it must equal, byte for byte, a conversion of the
  // KEMAR file with default options.
  EXPECT_EQ(ReadText(dir / "rows.bir"), ReadText(BuiltSet));
}

TEST(VeskHrtf, RejectsBadInput) {
  TempDir dir;
  WriteText(dir / "text.sofa", "this is not a SOFA file\n");
  const std::string kemar = ReadText(Kemar);
  // Keeps the real beginning of the file, so the input passes for SOFA at first and fails because
  // the rest is gone.
  WriteText(dir / "cut.sofa", kemar.substr(0, 40000));
  // The same file claiming another kind of data: its DataType attribute reads "SOS".
  std::string sos = kemar;
  const size_t attr = sos.find("DataType");
  ASSERT_NE(attr, std::string::npos);
  // The search starts at the attribute's name, so an earlier "FIR" elsewhere in the file is not
  // taken for its value.
  const size_t value = sos.find("FIR", attr);
  ASSERT_NE(value, std::string::npos);
  // The replacement is as long as the original, so nothing in the binary file moves and its
  // internal offsets stay valid.
  sos.replace(value, 3, "SOS");
  WriteText(dir / "sos.sofa", sos);
  WriteText(dir / "cut.bir", ReadText(BuiltSet).substr(0, 5000));

  // Exit code 2 stands for bad use, 3 for an input that cannot be read or converted and 4 for an
  // output that cannot be written. 513 taps is one more than the 512 that ResamplesTo44k passes
  // with success. For the truncated SOFA file only its name is required in the message.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  } cases[] = {
      {"not SOFA", {"convert", "text.sofa", "-o", "out.bir"}, 3, "not a SOFA file"},
      {"truncated SOFA", {"convert", "cut.sofa", "-o", "out.bir"}, 3, "cut.sofa"},
      {"not FIR", {"convert", "sos.sofa", "-o", "out.bir"}, 3, "no FIR responses"},
      {"missing", {"convert", "none.sofa", "-o", "out.bir"}, 3, "cannot open"},
      {"no output", {"convert", Kemar}, 2, "-o"},
      {"taps 0", {"convert", Kemar, "-o", "out.bir", "--taps", "0"}, 2, "--taps"},
      {"taps 513", {"convert", Kemar, "-o", "out.bir", "--taps", "513"}, 2, "--taps"},
      {"unknown command", {"squash", Kemar}, 2, "unknown command"},
      {"no folder", {"convert", Kemar, "-o", "no/such/folder/out.bir"}, 4, "cannot write"},
      {"truncated set", {"info", "cut.bir"}, 3, "not a valid HRTF set"},
      {"set missing", {"info", "none.bir"}, 3, "cannot open"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunTool(Tool, c.args, dir.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.bir")) << c.name;
  }
}

// Gives null when the parser refuses the data, so tests assert the pointer before using it. A
// missing file reads as empty text and goes to the parser as zero bytes.
std::unique_ptr<engine::HrtfSet> ReadSet(const fs::path& file) {
  auto set = std::make_unique<engine::HrtfSet>();
  const std::string bytes = ReadText(file);
  const std::vector<uint8_t> data(bytes.begin(), bytes.end());
  if (!engine::ParseHrtfSet(data, *set)) return nullptr;
  return set;
}

// The index of the largest magnitude of a response.
size_t Peak(const std::vector<double>& ir) {
  // Ties go to the earliest index, and an empty response gives 0.
  size_t best = 0;
  for (size_t i = 1; i < ir.size(); ++i)
    if (std::fabs(ir[i]) > std::fabs(ir[best])) best = i;
  return best;
}

// Three directions: front, left and the zenith.
const std::vector<std::array<double, 3>> FrontLeftTop = {{0, 0, 1}, {90, 0, 1}, {0, 90, 1}};

TEST(VeskHrtf, TakesEarsDelaysAndScaleFromTheFile) {
  TempDir dir;
  SofaFixture f = MakeFixture(FrontLeftTop, 4);
  for (size_t m = 0; m < 3; ++m) {
    f.ir[2 * m][0] = 0.5;       // left ear: 0.5 at tap 0
    f.ir[2 * m + 1][1] = 0.25;  // right ear: 0.25 at tap 1
  }
  // Delays run measurement by measurement, two ears each, so index 3 is measurement 1 (left),
  // receiver 1 (right ear). Six values for 3 measurements make WriteSofa declare one delay per
  // measurement and ear.
  f.delays = {0, 0, 0, 3, 0, 0};  // the left direction's right ear arrives 3 samples later
  ASSERT_TRUE(WriteSofa(f, dir / "set.sofa"));
  const RunResult r =
      RunTool(Tool, {"convert", "set.sofa", "-o", "set.bir", "--gain", "6.0206"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto set = ReadSet(dir / "set.bir");
  ASSERT_TRUE(set);
  ASSERT_EQ(set->rowCount, 2);
  // The front and left directions share elevation 0 and form the first row; the zenith is a row of
  // its own.
  EXPECT_EQ(set->directionCount, (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(set->azimuthDeg[0][1], 90);
  // 4 + 3 = 7: the delay is put into the response as leading taps, and the longest one sets the
  // length.
  EXPECT_EQ(set->tapCount[0][1], 7);  // 4 taps and the longest delay
  // A SOFA value of 1.0 is 65538, and +6.02 dB doubles it.
  EXPECT_NEAR(set->irLeft[0][0][1][0], 65538.0, 1.0);
  // The indices after the first are row, direction and tap. The right ear's 0.25 at tap 1 moves by
  // its delay of 3 to tap 4, and 0.25 * 65538 * 2 = 32769.
  EXPECT_NEAR(set->irRight[0][0][1][4], 32769.0, 1.0);
  // The place the value had before the delay must now be silent.
  EXPECT_EQ(set->irRight[0][0][1][1], 0.0);
  // The zenith has no delay, so its right ear keeps the value at tap 1.
  EXPECT_NEAR(set->irRight[0][1][0][1], 32769.0, 1.0);

  // The first receiver is the left ear; a file that places it on the right is turned away
  // rather than rendered mirrored.
  SofaFixture swapped = f;
  // Only the positions change places; the responses stay, so the first receiver now has y = -0.09.
  std::swap(swapped.receivers[0], swapped.receivers[1]);
  ASSERT_TRUE(WriteSofa(swapped, dir / "swapped.sofa"));
  const RunResult s =
      RunTool(Tool, {"convert", "swapped.sofa", "-o", "swapped.bir"}, dir.path());
  EXPECT_EQ(s.exitCode, 3);
  EXPECT_NE(s.err.find("ear positions"), std::string::npos) << s.err;
  EXPECT_FALSE(fs::exists(dir / "swapped.bir"));
}

TEST(VeskHrtf, ResamplesTo44k) {
  TempDir dir;
  SofaFixture f = MakeFixture(FrontLeftTop, 96);
  f.rate = 48000;
  for (size_t m = 0; m < 3; ++m) {
    // A single impulse per ear lets the peak show where a moment in time ends up after the rate
    // change.
    f.ir[2 * m][20] = 1.0;
    f.ir[2 * m + 1][20] = 1.0;
  }
  // Two values for three measurements are one delay per ear, which holds for all directions. 48
  // samples at 48 kHz are 1 ms, or 44.1 samples at 44.1 kHz.
  f.delays = {48, 0};  // 1 ms on the left ear
  ASSERT_TRUE(WriteSofa(f, dir / "set.sofa"));
  const RunResult r = RunTool(Tool, {"convert", "set.sofa", "-o", "set.bir", "--taps", "512"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto set = ReadSet(dir / "set.bir");
  ASSERT_TRUE(set);
  // 96 taps at 48 kHz are about 88 at 44.1 kHz, and the delay 44 samples.
  EXPECT_NEAR(set->tapCount[0][0], 88 + 44, 3);
  const std::vector<double>& left = set->irLeft[0][0][0];
  const std::vector<double>& right = set->irRight[0][0][0];
  // Both ears have their impulse at tap 20, so the distance between the peaks is the delay alone.
  EXPECT_NEAR(static_cast<double>(Peak(left)) - static_cast<double>(Peak(right)), 44, 1);
  // Tap 20 at 48 kHz falls at 20 * 0.91875 = 18.4 at 44.1 kHz; the tolerance leaves room for
  // rounding and the spread of the resampled impulse.
  EXPECT_NEAR(static_cast<double>(Peak(right)), 20 * 44100.0 / 48000, 3);
}

TEST(VeskHrtf, SamplesOtherLayoutsOntoTheKemarGrid) {
  TempDir dir;
  // A spherical spiral of 100 directions: no two share an elevation.
  std::vector<std::array<double, 3>> sources;
  const int count = 100;
  for (int i = 0; i < count; ++i) {
    // z falls in equal steps of 0.02 from 0.99 to -0.99, so the 100 elevations all differ and
    // cannot form rows of a grid.
    const double z = 1 - (i + 0.5) * 2.0 / count;
    const double azimuth = std::fmod(i * 137.50776, 360.0);
    sources.push_back({azimuth, std::asin(z) * 180 / std::numbers::pi, 1.5});
  }
  SofaFixture f = MakeFixture(sources, 2);
  // The level names the measurement: m gives (m + 1) / 1024, which a double holds exactly and
  // which is never zero. The left ear has it at tap 0 and the right ear at tap 1.
  for (int m = 0; m < count; ++m) f.ir[2 * m][0] = f.ir[2 * m + 1][1] = (m + 1) / 1024.0;
  ASSERT_TRUE(WriteSofa(f, dir / "spiral.sofa"));
  const RunResult r = RunTool(Tool, {"convert", "spiral.sofa", "-o", "spiral.bir"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // convert reports the sampling on stderr, while info prints its notice on stdout.
  EXPECT_NE(r.err.find("sampling onto the KEMAR grid"), std::string::npos) << r.err;
  const auto set = ReadSet(dir / "spiral.bir");
  ASSERT_TRUE(set);
  ASSERT_EQ(set->rowCount, 14);
  // Each direction carries the measurement nearest to it.
  auto unit = [](double az, double el) {
    // On unit vectors the dot product is the cosine of the angle between them, so the largest
    // product marks the nearest measurement, with no trouble where azimuth wraps from 359 to 0.
    const double a = az * std::numbers::pi / 180, e = el * std::numbers::pi / 180;
    return std::array<double, 3>{std::cos(e) * std::cos(a), std::cos(e) * std::sin(a),
                                 std::sin(e)};
  };
  int checked = 0;
  // A sample of the grid is enough: rows 0, 3, 6, 9 and 12, and every seventh direction in each.
  for (int row = 0; row < set->rowCount; row += 3) {
    for (int i = 0; i < set->directionCount[row]; i += 7) {
      const auto d = unit(set->azimuthDeg[row][i], set->elevationDeg[row][i]);
      int nearest = 0;
      // A cosine is never below -1, so the first measurement always replaces this start value.
      double best = -2;
      for (int m = 0; m < count; ++m) {
        const auto s = unit(sources[m][0], sources[m][1]);
        const double dot = d[0] * s[0] + d[1] * s[1] + d[2] * s[2];
        if (dot > best) {
          best = dot;
          nearest = m;
        }
      }
      // Neighbouring measurements lie 65538 / 1024 = 64 apart in the set's scale, so a tolerance
      // of 0.001 cannot hide a wrong choice.
      EXPECT_NEAR(set->irLeft[0][row][i][0], (nearest + 1) / 1024.0 * 65538, 1e-3)
          << "row " << row << " direction " << i;
      ++checked;
    }
  }
  // Keeps the test from passing when the loops found few directions to compare.
  EXPECT_GT(checked, 30);
}

TEST(VeskHrtf, RowsBeyondTheSetsLimits) {
  TempDir dir;
  std::vector<std::array<double, 3>> sources;
  for (int e = -80; e < 90; e += 7)  // 25 rows
    for (int a = 0; a < 360; a += 45) sources.push_back({double(a), double(e), 1});
  // The zenith adds the 26th row to the 25 from -80 to 88, which is the count the message must
  // give.
  sources.push_back({0, 90, 1});
  SofaFixture f = MakeFixture(sources, 2);
  for (auto& ir : f.ir) ir[0] = 0.5;
  ASSERT_TRUE(WriteSofa(f, dir / "dense.sofa"));
  RunResult r = RunTool(Tool, {"convert", "dense.sofa", "-o", "dense.bir"}, dir.path());
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.err.find("26 rows"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("at most 20 rows of 75"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "dense.bir"));
  r = RunTool(Tool, {"convert", "dense.sofa", "-o", "dense.bir", "--kemar-grid"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const auto set = ReadSet(dir / "dense.bir");
  ASSERT_TRUE(set);
  // The same file converts once it is sampled onto the grid, whose 14 rows are within the limit of
  // 20.
  EXPECT_EQ(set->rowCount, 14);

  // One ear only.
  SofaFixture mono = MakeFixture(FrontLeftTop, 2);
  mono.receivers = {{0, 0.09, 0}};
  // MakeFixture made six responses for two ears; with one receiver, three measurements need
  // exactly three.
  mono.ir.assign(3, {1.0, 0.0});
  ASSERT_TRUE(WriteSofa(mono, dir / "mono.sofa"));
  r = RunTool(Tool, {"convert", "mono.sofa", "-o", "mono.bir"}, dir.path());
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_FALSE(fs::exists(dir / "mono.bir"));
}

TEST(VeskHrtf, Help) {
  TempDir dir;
  const RunResult r = RunTool(Tool, {"--help"}, dir.path());
  EXPECT_EQ(r.exitCode, 0);
  // The help text goes to stdout with exit code 0, unlike the messages for bad use, which go to
  // stderr.
  EXPECT_NE(r.out.find("vesk-hrtf convert IN.sofa -o OUT.bir"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace vesk::tooltest
