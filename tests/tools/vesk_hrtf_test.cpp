#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
  for (const char* line : {"rows: 14\n", "directions: 710\n", "taps: 128\n",
                           "header value: 44100\n", "  0        -40          56  0 to 354\n",
                           "  4          0          72  0 to 355\n",
                           " 13         90           1  0 to 0\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << "missing \"" << line << "\" in\n" << r.out;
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
  EXPECT_EQ(ReadText(dir / "rows.bir"), ReadText(BuiltSet));
}

TEST(VeskHrtf, RejectsBadInput) {
  TempDir dir;
  WriteText(dir / "text.sofa", "this is not a SOFA file\n");
  const std::string kemar = ReadText(Kemar);
  WriteText(dir / "cut.sofa", kemar.substr(0, 40000));
  // The same file claiming another kind of data: its DataType attribute reads "SOS".
  std::string sos = kemar;
  const size_t attr = sos.find("DataType");
  ASSERT_NE(attr, std::string::npos);
  const size_t value = sos.find("FIR", attr);
  ASSERT_NE(value, std::string::npos);
  sos.replace(value, 3, "SOS");
  WriteText(dir / "sos.sofa", sos);
  WriteText(dir / "cut.bir", ReadText(BuiltSet).substr(0, 5000));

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

TEST(VeskHrtf, Help) {
  TempDir dir;
  const RunResult r = RunTool(Tool, {"--help"}, dir.path());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("vesk-hrtf convert IN.sofa -o OUT.bir"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace vesk::tooltest
