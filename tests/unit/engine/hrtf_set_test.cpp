/*
 * Checks how an HRTF set is loaded, validated, diffused and searched. Sources are built from small
 * synthetic sets, written to a temporary folder as text files or one serialised binary, and passed
 * to LoadHrtfSet, whose return code, shown messages and resulting set are compared. Damaged bytes
 * also go straight to ParseHrtfSet, and hand-filled sets go to BuildDiffusedVersions, which needs
 * version 0 in place first because the wider versions are averages of it. Comparisons of taps are
 * exact, so the helpers keep full precision and add in a fixed order.
 */
#include "engine/hrtf_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

#include "engine/binary_io.h"
#include "synthetic_set.h"

namespace vesk::engine {
namespace {

using testing::MakeImpulseSet;
using testing::MessageRecorder;
using testing::TempDir;

const char* const OpenErrorText =
    ".birファイルを開けません。hrtfフォルダ内に.birファイルが存在するか確認してください。";
const char* const OpenErrorCaption = "Veskオープンエラー";

// Seventeen significant digits are enough for a double to survive the trip through decimal text
// unchanged. With fewer, the byte comparison of head_out.bir against the serialised source would
// fail on the last bits.
std::string Number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// The four text sources of a set (128 taps per direction).
void WriteTextSources(const TempDir& dir, const HrtfSet& set) {
  // No row or direction counts go into the text. The elevation file holds the header value and
  // then one elevation per direction, so the reader has to find the rows from where the elevation
  // changes.
  std::ostringstream elev, azim, left, right;
  elev << set.headerValue << "\n";
  for (int r = 0; r < set.rowCount; ++r)
    for (int i = 0; i < set.directionCount[r]; ++i) {
      elev << set.elevationDeg[r][i] << "\n";
      azim << set.azimuthDeg[r][i] << "\n";
      for (double t : set.irLeft[0][r][i]) left << Number(t) << " ";
      for (double t : set.irRight[0][r][i]) right << Number(t) << " ";
      left << "\n";
      right << "\n";
    }
  dir.Write("IR_elev.txt", elev.str());
  dir.Write("IR_azim.txt", azim.str());
  dir.Write("IR_L.txt", left.str());
  dir.Write("IR_R.txt", right.str());
}

void WriteBinary(const TempDir& dir, const std::vector<uint8_t>& bytes) {
  dir.Write("hrtf/head01.bir", std::string(bytes.begin(), bytes.end()));
}

void ExpectSameSet(const HrtfSet& a, const HrtfSet& b) {
  // A failed ASSERT returns from this helper alone, not from the calling test. It is needed here
  // because the loops below index b by the row count of a.
  ASSERT_EQ(a.rowCount, b.rowCount);
  EXPECT_EQ(a.headerValue, b.headerValue);
  EXPECT_EQ(a.directionCount, b.directionCount);
  for (int r = 0; r < a.rowCount; ++r)
    for (int i = 0; i < a.directionCount[r]; ++i) {
      EXPECT_EQ(a.azimuthDeg[r][i], b.azimuthDeg[r][i]);
      EXPECT_EQ(a.elevationDeg[r][i], b.elevationDeg[r][i]);
      EXPECT_EQ(a.tapCount[r][i], b.tapCount[r][i]);
      // The diffused versions are compared too. The binary form carries version 0 alone, so the
      // others match only if both loading paths compute them from identical taps.
      for (int v = 0; v < VersionCount; ++v) {
        EXPECT_EQ(a.irLeft[v][r][i], b.irLeft[v][r][i]) << v << " " << r << " " << i;
        EXPECT_EQ(a.irRight[v][r][i], b.irRight[v][r][i]) << v << " " << r << " " << i;
      }
    }
}

// Steps of 30 degrees give 360 / 30 = 12 directions in the rows at -40, 0 and 40, and the zenith
// adds one, so the set has 37 directions. The byte offsets and row indices used in the tests below
// depend on this shape.
std::unique_ptr<HrtfSet> SmallRandomSet() {
  auto set = MakeImpulseSet({-40, 0, 40, 90}, 30);
  testing::FillRandomTaps(*set, 11);
  return set;
}

TEST(HrtfSetLoad, TextSourcesWinAndWriteABinaryThatLoadsBackIdentical) {
  TempDir dir;
  auto source = SmallRandomSet();
  WriteTextSources(dir, *source);
  dir.Write("hrtf/head01.bir", "not a set");  // present but never read
  MessageRecorder messages;
  auto fromText = std::make_unique<HrtfSet>();
  ASSERT_EQ(LoadHrtfSet(*fromText, dir.path()), 0);
  EXPECT_TRUE(messages.messages.empty());
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "head_out.bir"));
  // head_out.bir holds version 0 only: exactly the serialised form.
  std::vector<uint8_t> written;
  ASSERT_TRUE(ReadWholeFile(dir.path() / "head_out.bir", 1 << 24, written));
  EXPECT_EQ(written, SerializeHrtfSet(*source, source->headerValue));

  TempDir binaryDir;
  WriteBinary(binaryDir, written);
  auto fromBinary = std::make_unique<HrtfSet>();
  ASSERT_EQ(LoadHrtfSet(*fromBinary, binaryDir.path()), 0);
  ExpectSameSet(*fromText, *fromBinary);
  // Loading from the binary must not write the set out again; that belongs to the text path.
  EXPECT_FALSE(std::filesystem::exists(binaryDir.path() / "head_out.bir"));
}

TEST(HrtfSetLoad, SomeTextFilesMissingUsesTheBinary) {
  TempDir dir;
  auto text = SmallRandomSet();
  WriteTextSources(dir, *text);
  // Three of the four text files are left in place, which must not be enough to use them.
  std::filesystem::remove(dir.path() / "IR_R.txt");
  // Two rows here against four in the text set, so the row count tells which source was loaded.
  auto binary = MakeImpulseSet({0, 90}, 90);
  binary->headerValue = 1234;
  WriteBinary(dir, SerializeHrtfSet(*binary, binary->headerValue));
  auto set = std::make_unique<HrtfSet>();
  ASSERT_EQ(LoadHrtfSet(*set, dir.path()), 0);
  EXPECT_EQ(set->headerValue, 1234);
  EXPECT_EQ(set->rowCount, 2);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "head_out.bir"));
}

TEST(HrtfSetLoad, FirstElevationAtZenithGivesOneRowOfOneDirection) {
  TempDir dir;
  // The 5 is the header value, followed by three elevations. The first 90 already completes the
  // set, so the two directions after it are ignored although their azimuths and taps are present.
  dir.Write("IR_elev.txt", "5 90 90 90");
  dir.Write("IR_azim.txt", "45 90 135");
  std::string taps;
  // The taps count up through all three directions, 0 to 383, so the kept direction holds 0 to 127
  // and its last tap must read 127.
  for (int t = 0; t < 3 * 128; ++t) taps += std::to_string(t) + " ";
  dir.Write("IR_L.txt", taps);
  dir.Write("IR_R.txt", taps);
  auto set = std::make_unique<HrtfSet>();
  ASSERT_EQ(LoadHrtfSet(*set, dir.path()), 0);
  EXPECT_EQ(set->headerValue, 5);
  ASSERT_EQ(set->rowCount, 1);
  EXPECT_EQ(set->directionCount[0], 1);
  EXPECT_EQ(set->azimuthDeg[0][0], 45);
  EXPECT_EQ(set->tapCount[0][0], 128);
  EXPECT_EQ(set->irLeft[0][0][0][127], 127.0);
  EXPECT_TRUE(set->irLeft[1][0][0].empty());  // the zenith row has no diffused versions
}

TEST(HrtfSetLoad, HeadOutThatCannotBeWrittenStillLoads) {
  TempDir dir;
  WriteTextSources(dir, *SmallRandomSet());
  std::filesystem::create_directories(dir.path() / "head_out.bir");  // rename onto it fails
  auto set = std::make_unique<HrtfSet>();
  EXPECT_EQ(LoadHrtfSet(*set, dir.path()), 0);
  EXPECT_EQ(set->rowCount, 4);
}

// Byte offsets inside the serialised small set (4 rows of 12, 12, 12, 1 directions).
struct Patch {
  const char* name;
  // Edits the bytes in place and may change their length. It is given a fresh copy of the good
  // bytes, so patches do not add up.
  std::function<void(std::vector<uint8_t>&)> apply;
};

// Writes four bytes in the machine's own order. There is no bounds check, so at + 4 must lie
// within b. Going through memcpy avoids treating the byte buffer as an array of int32_t.
void PutInt(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }

TEST(HrtfSetLoad, MalformedBinarySetsAreRejectedWithTheOpenError) {
  auto set = SmallRandomSet();
  const std::vector<uint8_t> good = SerializeHrtfSet(*set, 3);
  // Layout of the bytes: header value and row count (8), a direction count per row (16), an
  // azimuth per direction (148), an elevation and tap count pair per direction (296), then the
  // taps as doubles. That puts the azimuths at 24, the pairs at 172 and the taps at 468. Changing
  // the shape of SmallRandomSet means changing rows and dirs here.
  const size_t rows = 4, dirs = 37;
  const size_t angles = 8 + 4 * rows + 4 * dirs;  // first elevation
  const size_t taps = angles + 8 * dirs;          // first left tap
  // Patches at azimuths + 4 * 11 hit the last direction of row 0. Its neighbour is at 330, so 360
  // and 100000 still ascend and the range rule is what must refuse them. The patch at azimuths + 4
  // repeats the 0 before it, which breaks the ascending order instead.
  const size_t azimuths = 8 + 4 * rows;           // first azimuth
  const Patch patches[] = {
      {"truncated by one byte", [](auto& b) { b.pop_back(); }},
      {"one byte too many", [](auto& b) { b.push_back(0); }},
      {"empty", [](auto& b) { b.clear(); }},
      {"21 rows", [](auto& b) { PutInt(b, 4, 21); }},
      {"no rows", [](auto& b) { PutInt(b, 4, 0); }},
      {"76 directions", [](auto& b) { PutInt(b, 8, 76); }},
      {"tap count 0", [&](auto& b) { PutInt(b, angles + 4, 0); }},
      {"tap count 513", [&](auto& b) { PutInt(b, angles + 4, 513); }},
      {"tap count 129", [&](auto& b) { PutInt(b, angles + 4, 129); }},  // length mismatch
      {"NaN tap", [&](auto& b) {
         // The NaN takes the place of an existing tap, so length and counts still agree and the
         // value itself has to be noticed.
         const double nan = std::nan("");
         std::memcpy(&b[taps], &nan, 8);
       }},
      {"azimuth -2147483648", [&](auto& b) { PutInt(b, azimuths, INT32_MIN); }},
      {"azimuth 100000", [&](auto& b) { PutInt(b, azimuths + 4 * 11, 100000); }},
      {"azimuth 360", [&](auto& b) { PutInt(b, azimuths + 4 * 11, 360); }},
      {"azimuths not ascending", [&](auto& b) { PutInt(b, azimuths + 4, 0); }},
      {"rows not ascending", [&](auto& b) { PutInt(b, angles + 8 * 12, -40); }},
      {"elevation above 90", [&](auto& b) { PutInt(b, angles + 8 * 36, 91); }},
  };
  for (const auto& patch : patches) {
    SCOPED_TRACE(patch.name);
    TempDir dir;
    std::vector<uint8_t> bytes = good;
    patch.apply(bytes);
    WriteBinary(dir, bytes);
    // Made anew for each patch, so the count of one message below belongs to this load.
    MessageRecorder messages;
    auto loaded = std::make_unique<HrtfSet>();
    EXPECT_EQ(LoadHrtfSet(*loaded, dir.path()), -4);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, OpenErrorText);
    EXPECT_EQ(messages.messages[0].caption, OpenErrorCaption);
    // A refused file must leave an empty set behind, not the rows read before the fault was found.
    EXPECT_EQ(loaded->rowCount, 0);
  }
  // The unpatched bytes load.
  auto loaded = std::make_unique<HrtfSet>();
  EXPECT_TRUE(ParseHrtfSet(good, *loaded));
}

// The reason the tools and the editor's HRTF choice show names the row and the value.
TEST(HrtfSetLoad, RefusedAnglesSayWhichAndWhy) {
  auto set = SmallRandomSet();
  const struct {
    int row, index;
    bool elevation;
    int32_t value;
    const char* reason;
  } cases[] = {
      {0, 0, false, INT32_MIN, "row 0: azimuth -2147483648 is outside 0 to 359"},
      {1, 11, false, 100000, "row 1: azimuth 100000 is outside 0 to 359"},
      {2, 0, false, -1, "row 2: azimuth -1 is outside 0 to 359"},
      {1, 5, false, 120, "row 1: azimuth 120 does not ascend from 120"},
      {2, 0, true, 0, "row 2: elevation 0 does not ascend from 0"},
      {0, 0, true, -91, "row 0: elevation -91 is outside -90 to 90"},
  };
  for (const auto& c : cases) {
    auto bad = std::make_unique<HrtfSet>();
    // Serialising and parsing again gives each case its own copy to spoil, leaving the shared set
    // intact for the last check.
    ASSERT_TRUE(ParseHrtfSet(SerializeHrtfSet(*set, 3), *bad));
    if (c.elevation)
      for (int i = 0; i < bad->directionCount[c.row]; ++i) bad->elevationDeg[c.row][i] = c.value;
    else
      bad->azimuthDeg[c.row][c.index] = c.value;
    EXPECT_EQ(HrtfSetProblem(*bad), c.reason);
    auto loaded = std::make_unique<HrtfSet>();
    std::string reason;
    // The bad angles are serialised as they stand, and the parser must give the same reason as the
    // direct check above.
    EXPECT_FALSE(ParseHrtfSet(SerializeHrtfSet(*bad, 3), *loaded, &reason));
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(loaded->rowCount, 0);
  }
  EXPECT_EQ(HrtfSetProblem(*set), "");
}

// Random damage to a valid file: either a valid set or a clean rejection, never a read past the
// end (the sanitiser build watches).
TEST(HrtfSetLoad, DamagedBytesNeverCrashTheReader) {
  auto set = SmallRandomSet();
  const std::vector<uint8_t> good = SerializeHrtfSet(*set, 3);
  // A fixed seed makes a failing trial repeatable.
  std::mt19937 rng(17);
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<uint8_t> bytes = good;
    // Between 1 and 8 bytes are overwritten. Odd trials pick them from the whole file, even ones
    // from the first 400 bytes, which hold the counts, the azimuths and most of the elevation and
    // tap count pairs. In a file of some 76000 bytes a uniform pick would seldom land there.
    const int damage = 1 + trial % 8;
    for (int d = 0; d < damage; ++d) {
      // Mostly the header and counts, where damage changes the shape.
      const size_t at = rng() % (trial % 2 ? bytes.size() : std::min<size_t>(bytes.size(), 400));
      bytes[at] = static_cast<uint8_t>(rng());
    }
    // The remainder is smaller than the size, so this shortens the file, possibly to nothing.
    if (trial % 5 == 0) bytes.resize(rng() % bytes.size());
    auto loaded = std::make_unique<HrtfSet>();
    if (ParseHrtfSet(bytes, *loaded)) {
      // Whatever the parser accepts must also pass the validator, and then go through diffusion
      // and lookup, where a wrong count or angle would lead to a read out of bounds.
      EXPECT_TRUE(ValidateHrtfSet(*loaded));
      BuildDiffusedVersions(*loaded);
      // Elevations run from -100 to 99, so some lie outside the range a set may hold. The cast
      // comes before the subtraction to keep it signed.
      FindDirection(*loaded, static_cast<int>(rng() % 200) - 100, static_cast<int>(rng() % 360));
    } else {
      EXPECT_EQ(loaded->rowCount, 0);
    }
  }
}

TEST(HrtfSetLoad, MalformedTextSourcesCountAsMissing) {
  auto fallback = MakeImpulseSet({0, 90}, 90);
  struct TextCase {
    const char* name;
    std::string elev, azim;
    int directions;  // directions whose taps are written
  };
  const TextCase cases[] = {
      // Three directions at elevation 0 in the elevation file, two in the azimuth file.
      {"row counts disagree", "1 0 0 0 90", "0 120 0 200", 4},
      {"no zenith row", "1 0 0 0", "0 120 240", 3},
      {"too few taps", "1 0 0 90", "0 180 0", 2},
      {"a non-integer elevation", "1 0 0.5 90", "0 180 0", 3},
      {"76 directions in a row", "1" + [] {
         std::string s;
         // Seventy-six directions at elevation 0 form a single row, and the zenith makes 77, the
         // number whose taps are written.
         for (int i = 0; i < 76; ++i) s += " 0";
         return s + " 90";
       }(), "", 77},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same faulty text is tried with and without a binary beside it. With one, the load
    // succeeds silently; without, it ends like a folder with no source at all, in -4 and a single
    // message.
    for (bool withBinary : {true, false}) {
      TempDir dir;
      dir.Write("IR_elev.txt", c.elev);
      dir.Write("IR_azim.txt", c.azim);
      std::string taps;
      // In the case of too few taps this writes 2 * 128 = 256 values where three directions need
      // 384.
      for (int t = 0; t < c.directions * 128; ++t) taps += "0.5 ";
      dir.Write("IR_L.txt", taps);
      dir.Write("IR_R.txt", taps);
      if (withBinary) WriteBinary(dir, SerializeHrtfSet(*fallback, 99));
      MessageRecorder messages;
      auto set = std::make_unique<HrtfSet>();
      EXPECT_EQ(LoadHrtfSet(*set, dir.path()), withBinary ? 0 : -4);
      EXPECT_EQ(messages.messages.size(), withBinary ? 0u : 1u);
      if (withBinary) {
        // The header value 99 was given to the binary alone, while the text files start with 1.
        EXPECT_EQ(set->headerValue, 99);
      }
      EXPECT_FALSE(std::filesystem::exists(dir.path() / "head_out.bir"));
    }
  }
}

TEST(HrtfSetLoad, NoSourceShowsTheOpenError) {
  TempDir dir;
  MessageRecorder messages;
  auto set = std::make_unique<HrtfSet>();
  EXPECT_EQ(LoadHrtfSet(*set, dir.path()), -4);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].text, OpenErrorText);
  EXPECT_EQ(messages.messages[0].caption, OpenErrorCaption);
}

// Expected diffused response: the plain average, forward neighbours first, then backward.
std::vector<double> Average(const HrtfSet& set, int row, const std::vector<int>& order) {
  // The result has as many taps as the first direction in order, which is the one being diffused.
  // The other directions must have at least that many, since they are read without a check.
  std::vector<double> acc(set.tapCount[row][order[0]], 0.0);
  // The order of adding matters because floating-point sums depend on it, and the results are
  // compared exactly.
  for (int j : order)
    for (size_t t = 0; t < acc.size(); ++t) acc[t] += set.irLeft[0][row][j][t];
  for (double& t : acc) t /= static_cast<double>(order.size());
  return acc;
}

TEST(HrtfDiffusion, AveragesTheNeighboursWithinTheHalfWidth) {
  // Row 0 every 5 degrees, row 1 every 30 degrees, zenith.
  auto set = std::make_unique<HrtfSet>();
  // One call of MakeImpulseSet uses a single azimuth step, so the two spacings are made separately
  // and their first rows copied into one set.
  auto five = MakeImpulseSet({0, 90}, 5);
  auto thirty = MakeImpulseSet({30, 90}, 30);
  set->rowCount = 3;
  set->directionCount = {72, 12, 1};
  for (int i = 0; i < 72; ++i) {
    set->azimuthDeg[0][i] = five->azimuthDeg[0][i];
    set->elevationDeg[0][i] = 0;
    set->tapCount[0][i] = 128;
    set->irLeft[0][0][i] = five->irLeft[0][0][i];
    set->irRight[0][0][i] = five->irRight[0][0][i];
  }
  for (int i = 0; i < 12; ++i) {
    set->azimuthDeg[1][i] = thirty->azimuthDeg[0][i];
    set->elevationDeg[1][i] = 30;
    set->tapCount[1][i] = 128;
    set->irLeft[0][1][i] = thirty->irLeft[0][0][i];
    set->irRight[0][1][i] = thirty->irRight[0][0][i];
  }
  set->elevationDeg[2][0] = 90;
  set->tapCount[2][0] = 128;
  set->irLeft[0][2][0].assign(128, 1.0);
  set->irRight[0][2][0].assign(128, 1.0);
  // Has to come before the diffusion, which averages the taps of version 0. Random taps make a
  // wrong neighbour or a wrong order show up.
  testing::FillRandomTaps(*set, 5);
  BuildDiffusedVersions(*set);

  struct Case {
    int row, index, version;
    std::vector<int> order;  // directions averaged, in walk order
  };
  std::vector<int> wide = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 0..60 forward
  // Index 60 is at 300 degrees, 60 degrees back from 0, so both ends of the half width are
  // included. Thirteen directions forward, counting the centre, and twelve back make 25.
  for (int j = 71; j >= 60; --j) wide.push_back(j);                     // 355..300 back
  const Case cases[] = {
      {0, 20, 1, {20, 21, 19}},  // 100 degrees, W = 10: 95, 100, 105 (n = 3)
      {0, 0, 1, {0, 1, 71}},     // wraps round 0
      {0, 0, 5, wide},           // W = 120: 25 directions
      {1, 4, 1, {4}},            // 30-degree row, half widths 5 and 15: itself (n = 1)
      {1, 4, 2, {4}},
      {1, 4, 3, {4, 5, 3}},      // half width 30: A - 30, A, A + 30
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.row << "/" << c.index << " v" << c.version);
    EXPECT_EQ(set->irLeft[c.version][c.row][c.index], Average(*set, c.row, c.order));
  }
  EXPECT_EQ(wide.size(), 25u);
  // With no neighbour in reach the average is over one direction and must return its taps
  // unchanged, bit for bit.
  EXPECT_EQ(set->irLeft[1][1][4], set->irLeft[0][1][4]);
  EXPECT_TRUE(set->irLeft[1][2][0].empty());
}

TEST(HrtfDiffusion, RowWithinTheHalfWidthAddsEveryDirectionOnce) {
  auto set = std::make_unique<HrtfSet>();
  set->rowCount = 3;
  set->directionCount = {3, 1, 1};
  const int azimuths[3] = {0, 10, 20};
  for (int i = 0; i < 3; ++i) {
    set->azimuthDeg[0][i] = azimuths[i];
    set->tapCount[0][i] = 4;
    // The directions hold 3, 6 and 9, whose mean is 18 / 3 = 6. If the walk came round and added
    // the first one again, the result would be 21 / 4 = 5.25.
    set->irLeft[0][0][i].assign(4, 3.0 * (i + 1));
    set->irRight[0][0][i].assign(4, 1.0);
  }
  set->elevationDeg[1][0] = 40;
  set->elevationDeg[2][0] = 90;
  for (int r = 1; r < 3; ++r) {
    set->tapCount[r][0] = 4;
    set->irLeft[0][r][0].assign(4, 2.0);
    set->irRight[0][r][0].assign(4, 2.0);
  }
  BuildDiffusedVersions(*set);
  for (int v = 3; v <= 5; ++v)  // half widths 30, 45, 60 hold the whole row
    for (int i = 0; i < 3; ++i) EXPECT_EQ(set->irLeft[v][0][i], std::vector<double>(4, 6.0));
  // A single-direction row that is not the last averages itself.
  EXPECT_EQ(set->irLeft[5][1][0], std::vector<double>(4, 2.0));
}

TEST(HrtfDiffusion, NeighboursWithFewerTapsAddZerosPastTheirEnd) {
  auto set = std::make_unique<HrtfSet>();
  set->rowCount = 2;
  set->directionCount = {3, 1};
  // The middle direction is shorter than its neighbours, so the test covers both a short neighbour
  // and a short centre.
  const int taps[3] = {4, 2, 4};
  for (int i = 0; i < 3; ++i) {
    set->azimuthDeg[0][i] = 10 * i;
    set->tapCount[0][i] = taps[i];
    set->irLeft[0][0][i].assign(taps[i], 3.0);
    set->irRight[0][0][i].assign(taps[i], 3.0);
  }
  set->elevationDeg[1][0] = 90;
  set->tapCount[1][0] = 1;
  set->irLeft[0][1][0] = {1.0};
  set->irRight[0][1][0] = {1.0};
  ASSERT_TRUE(ValidateHrtfSet(*set));
  BuildDiffusedVersions(*set);
  // The first two taps are 9 / 3 = 3. Past the end of the short neighbour the sum is 6, still
  // divided by three, which gives 2.
  EXPECT_EQ(set->irLeft[5][0][0], (std::vector<double>{3, 3, 2, 2}));
  // The result keeps the length of its centre direction, so the longer neighbours are cut to two
  // taps.
  EXPECT_EQ(set->irLeft[5][0][1], (std::vector<double>{3, 3}));
}

TEST(HrtfLookup, RoundsUpToTheNextRowAndAzimuth) {
  auto set = MakeImpulseSet({-40, 0, 40, 90}, 5);
  struct Case {
    int elevation, azimuth, row, index;
  };
  // Elevation 10 goes up to the row at 40 and azimuth 3 up to 5 degrees, index 1. Azimuth 357 has
  // no direction above it and stays on the last one, 355, instead of wrapping to 0. Elevations
  // past the highest row, such as 95, use the zenith, where any azimuth gives index 0.
  const Case cases[] = {
      {-90, 0, 0, 0},  {-40, 0, 0, 0},  {-39, 0, 1, 0},   {0, 0, 1, 0},   {10, 3, 2, 1},
      {40, 5, 2, 1},   {1, 357, 2, 71}, {0, 355, 1, 71},  {0, 354, 1, 71}, {0, 351, 1, 71},
      {0, 350, 1, 70}, {41, 200, 3, 0}, {90, 359, 3, 0},  {95, 10, 3, 0},
  };
  for (const auto& c : cases) {
    const Direction d = FindDirection(*set, c.elevation, c.azimuth);
    EXPECT_EQ(d.row, c.row) << c.elevation << "/" << c.azimuth;
    EXPECT_EQ(d.index, c.index) << c.elevation << "/" << c.azimuth;
  }
}

}  // namespace
}  // namespace vesk::engine
