/*
 * Checks the parser for tab-separated render lists and the JSON text that records a render. A
 * fault in the header fails the whole manifest through its error text, while a fault in a later
 * line is kept as that entry's problem and the other lines still parse. The record tests compare
 * the exact text, since the same record must always give the same bytes.
 */
#include "base/manifest.h"

#include <string>

#include "base_fixture.h"

namespace vesk::base {
namespace {

using testing::Bytes;
using namespace std::string_literals;

// Drops the parser's result, so callers check the error text before they use the entries.
Manifest Parsed(const std::string& text) {
  Manifest m;
  ParseManifest(Bytes(text), m);
  return m;
}

TEST(ManifestHeader, FaultsOfTheWholeFile) {
  const struct {
    const char* text;
    const char* error;  // a part of the message
  } cases[] = {
      {"", "no header line"},
      {"# only a comment\n\n  \n", "no header line"},
      {"input\toutput\tspeed\na.wav\tb.wav\t2\n", "line 1: unknown column \"speed\""},
      {"input\toutput\tpan\tPan\n", "column pan appears twice"},
      {"output\tlocation\nb.wav\tx.txt\n", "the header has no input column"},
      {"\n# renders\ninput\n", "line 3: the header has no output column"},
      {"input\t\toutput\n", "unknown column \"\""},
  };
  for (const auto& c : cases) {
    Manifest m;
    // Entries from an earlier use must be gone after a failure, so the manifest starts with three.
    m.entries.resize(3);
    EXPECT_FALSE(ParseManifest(Bytes(c.text), m)) << c.text;
    EXPECT_NE(m.error.find(c.error), std::string::npos) << c.text << " -> " << m.error;
    EXPECT_TRUE(m.entries.empty());
  }
}

TEST(ManifestHeader, NamesAsUsersTypeThem) {
  // Covers a UTF-8 byte order mark, mixed case, blanks around a name, CRLF line ends and columns
  // in another order. Fields are looked up by column, so the order in the file does not matter.
  const Manifest m = Parsed("\xEF\xBB\xBFOutput\t Min-Distance \tINPUT\r\nb.wav\t2\ta.wav\r\n");
  ASSERT_TRUE(m.error.empty()) << m.error;
  ASSERT_EQ(m.entries.size(), 1u);
  EXPECT_EQ(m.entries[0].field(ManifestColumn::Input), "a.wav");
  EXPECT_EQ(m.entries[0].field(ManifestColumn::Output), "b.wav");
  EXPECT_EQ(m.entries[0].field(ManifestColumn::MinDistance), "2");
}

TEST(ManifestLines, FieldsNumbersAndProblems) {
  const std::string text =
      "# voice lines, act 1\n"
      "input\toutput\tpan\tlocation\n"
      "a.wav\tout/a.wav\n"                      // 3: trailing columns not given
      "\n"
      "b c.wav \tout/b.wav\t -50 \t\n"          // 5: a path keeps its blanks, a value is trimmed
      "#commented.wav\tout/x.wav\n"             // 6: a comment, not a render
      "d.wav\tout/d.wav\t1\tm.txt\textra\n"     // 7: one field too many
      "\tout/e.wav\t1\n"                        // 8: no input
      "f.wav\t\t1\n"                            // 9: no output
      "g.wav\tout/g.wav\t\tcircle.btp\n"        // 10: an empty field in the middle
      "h\0.wav\tout/h.wav\n"                    // 11: a NUL byte
      "i.wav\tout/i.wav"s;                      // 12: no line break at the end
  const Manifest m = Parsed(text);
  ASSERT_TRUE(m.error.empty()) << m.error;
  const struct {
    int line;
    const char* input;
    const char* pan;
    const char* location;
    const char* problem;
  } expected[] = {
      {3, "a.wav", "", "", ""},
      {5, "b c.wav ", "-50", "", ""},
      {7, "", "", "", "5 fields, but the header names 4 columns"},
      {8, "", "1", "", "no input"},
      {9, "f.wav", "1", "", "no output"},
      {10, "g.wav", "", "circle.btp", ""},
      {11, "", "", "", "the line holds a NUL byte"},
      {12, "i.wav", "", "", ""},
  };
  ASSERT_EQ(m.entries.size(), std::size(expected));
  for (size_t i = 0; i < m.entries.size(); ++i) {
    const ManifestEntry& e = m.entries[i];
    const auto& x = expected[i];
    EXPECT_EQ(e.line, x.line);
    // Bad lines are numbered too, so every task of a job array owns the same lines.
    EXPECT_EQ(e.number, static_cast<int>(i));
    EXPECT_EQ(e.problem, x.problem) << "line " << x.line;
    // Fields are compared for good lines and for the one without an output, which keeps its input.
    // For the other faulty lines only the problem is fixed.
    if (e.problem.empty() || std::string(x.problem) == "no output") {
      EXPECT_EQ(e.field(ManifestColumn::Input), x.input) << "line " << x.line;
      EXPECT_EQ(e.field(ManifestColumn::Pan), x.pan) << "line " << x.line;
      EXPECT_EQ(e.field(ManifestColumn::Location), x.location) << "line " << x.line;
    }
  }
}

TEST(RenderRecord, TextIsFixedAndEscaped) {
  RenderRecord r;
  r.input = {"voice/\"hi\"\\01\t.wav", 1234, int64_t{1700000000123456789}, ""};
  r.hrtf = RenderRecord::Source{"./hrtf/head01.bir", {}, {}, std::string(64, 'f')};
  // Option values are ready JSON text and go in without quotes, so "30" becomes a number and
  // "null" a null. The arguments below are quoted as strings.
  r.options = {{"diffusion", "30"}, {"volume_db", JsonNumber(-1.5)}, {"min_distance", "null"}};
  r.arguments = {"--diffusion", "30", "--location", "a b.btp"};
  r.outputSize = 88244;
  r.outputSha256 = std::string(64, '0');
  const std::string text = RenderRecordText(r);
  EXPECT_EQ(text,
            "{\n"
            "  \"vesk_render_record\": 1,\n"
            "  \"input\": {\"path\": \"voice/\\\"hi\\\"\\\\01\\u0009.wav\", \"size\": 1234, "
            "\"mtime_ns\": 1700000000123456789},\n"
            "  \"location\": null,\n"
            "  \"hrtf\": {\"path\": \"./hrtf/head01.bir\", \"sha256\": \"" +
                std::string(64, 'f') +
                "\"},\n"
                "  \"options\": {\"diffusion\": 30, \"volume_db\": -1.5, \"min_distance\": null},\n"
                "  \"arguments\": [\"--diffusion\", \"30\", \"--location\", \"a b.btp\"],\n"
                "  \"output\": {\"size\": 88244, \"sha256\": \"" +
                std::string(64, '0') + "\"}\n}\n");
  EXPECT_EQ(RenderRecordText(r), text);
  // A single changed option must show in the text, or two different renders would have the same
  // record.
  r.options[0].second = "60";
  EXPECT_NE(RenderRecordText(r), text);
  EXPECT_EQ(RenderRecordPath("out/a.wav"), "out/a.wav.vesk.json");
}

TEST(RenderRecord, NumbersReadBackExactly) {
  // The text must give back the same double, including values such as 0.1 that have no exact
  // binary form.
  for (double v : {0.0, -1.5, 0.1, 2.0, 1e-7, 123456.789}) {
    const std::string text = JsonNumber(v);
    EXPECT_EQ(std::stod(text), v) << text;
  }
  // The text is also kept short: no ".0" on a whole number and no trailing digits on 0.1.
  EXPECT_EQ(JsonNumber(2), "2");
  EXPECT_EQ(JsonNumber(0.1), "0.1");
}

class ManifestFile : public testing::ScratchFolder {};

TEST_F(ManifestFile, UnreadableFileIsAFaultOfTheWhole) {
  Manifest m;
  // A missing file is reported in the same error text as a header fault, so callers have one place
  // to look.
  EXPECT_FALSE(ReadManifestFile(Path("missing.tsv"), m));
  EXPECT_NE(m.error.find("cannot open"), std::string::npos) << m.error;
  testing::WriteAll(Path("m.tsv"), Bytes("input\toutput\na.wav\tb.wav\n"));
  EXPECT_TRUE(ReadManifestFile(Path("m.tsv"), m)) << m.error;
  EXPECT_EQ(m.entries.size(), 1u);
}

}  // namespace
}  // namespace vesk::base
