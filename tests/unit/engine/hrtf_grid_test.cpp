/*
 * Checks the way from loose measurements to a stored HRTF set. FormRows groups directions into
 * rows of equal elevation, or SampleKemarGrid fills a fixed grid of 710 directions; either way
 * each direction holds the index of a measurement. BuildHrtfSet then uses those indices to pick
 * responses, cuts them to a tap limit and scales them. The result is checked in memory, after a
 * round trip through its binary form, and in its text description.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/hrtf_set.h"
#include "engine/hrtf_grid.h"

namespace vesk::engine {
namespace {

// Measurements of a grid given as rows of (elevation, azimuths).
struct RowSpec {
  double elevation;
  std::vector<double> azimuths;
};

// The place of a direction in the result is its measurement index. Measurement takes azimuth
// first, the reverse of RowSpec.
std::vector<Measurement> Grid(const std::vector<RowSpec>& rows) {
  std::vector<Measurement> m;
  for (const RowSpec& r : rows)
    for (double a : r.azimuths) m.push_back({a, r.elevation});
  return m;
}

// Spreads directions over the circle without repeating the start: Even(8) gives 0, 45 and so on up
// to 315.
std::vector<double> Even(int count, double offset = 0) {
  std::vector<double> a;
  for (int i = 0; i < count; ++i) a.push_back(offset + i * 360.0 / count);
  return a;
}

// The rows climb from -40 to 90 in steps of 10, which makes 14. Within a row the azimuths start at
// 0, rise strictly and stay below 360, so no direction occurs twice; the zenith has a single one.
TEST(HrtfGrid, KemarGridShape) {
  const std::vector<GridRow> rows = KemarGrid();
  ASSERT_EQ(rows.size(), 14u);
  size_t total = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(rows[r].elevationDeg, -40 + 10 * static_cast<int>(r));
    EXPECT_EQ(rows[r].directions.front().azimuthDeg, 0);
    for (size_t i = 1; i < rows[r].directions.size(); ++i)
      EXPECT_LT(rows[r].directions[i - 1].azimuthDeg, rows[r].directions[i].azimuthDeg);
    EXPECT_LT(rows[r].directions.back().azimuthDeg, 360);
    total += rows[r].directions.size();
  }
  EXPECT_EQ(rows.back().directions.size(), 1u);
  EXPECT_EQ(total, 710u);
}

TEST(HrtfGrid, FormRowsOutcomes) {
  std::vector<RowSpec> tooManyRows;
  for (int e = -60; e < 90; e += 7) tooManyRows.push_back({static_cast<double>(e), Even(12)});
  tooManyRows.push_back({90, {0}});  // 22 rows with the zenith
  struct Case {
    const char* name;
    std::vector<RowSpec> rows;
    RowsResult expected;
  } cases[] = {
      {"rows with zenith", {{-10, Even(56)}, {0, Even(72)}, {90, {0}}}, RowsResult::Fits},
      {"rows given out of order", {{90, {0}}, {20, Even(8)}, {-20, Even(8)}}, RowsResult::Fits},
      {"elevation off whole degrees", {{0.5, Even(8)}, {90, {0}}}, RowsResult::NotRows},
      {"no zenith", {{0, Even(72)}, {80, Even(12)}}, RowsResult::NotRows},
      {"zenith with two directions", {{0, Even(8)}, {90, {0, 180}}}, RowsResult::NotRows},
      {"azimuths closer than a degree", {{0, {10, 10.4}}, {90, {0}}}, RowsResult::NotRows},
      {"359.7 meets 0 after rounding", {{0, {0, 359.7}}, {90, {0}}}, RowsResult::NotRows},
      {"76 in a row", {{0, Even(76)}, {90, {0}}}, RowsResult::TooLarge},
      {"75 in a row", {{0, Even(75)}, {90, {0}}}, RowsResult::Fits},
      {"22 rows", tooManyRows, RowsResult::TooLarge},
  };
  // Directions clash after rounding to whole degrees: 10 and 10.4 both become 10, and 359.7
  // becomes 360, which is 0 again. The limit for one row is 75; Even(76) is still about 4.7
  // degrees apart, so it fails on the count and not on closeness.
  for (const Case& c : cases) {
    std::vector<GridRow> rows;
    std::string detail;
    const std::vector<Measurement> m = Grid(c.rows);
    EXPECT_EQ(FormRows(m, rows, detail), c.expected) << c.name << ": " << detail;
    // A refusal must give a reason and leave no half-built rows behind.
    if (c.expected != RowsResult::Fits) {
      EXPECT_FALSE(detail.empty()) << c.name;
      EXPECT_TRUE(rows.empty()) << c.name;
    }
  }
}

TEST(HrtfGrid, FormRowsKeepsMeasurementsAndRoundsAzimuths) {
  // Azimuths as SOFA files give them: negative values and steps of 6.43 degrees.
  const std::vector<Measurement> m = {
      {90, 90}, {-90, 0}, {6.42857, 0}, {0, 0}, {12.8571, 0}, {-6.42857, 0}, {180, -40}, {0, -40}};
  std::vector<GridRow> rows;
  std::string detail;
  ASSERT_EQ(FormRows(m, rows, detail), RowsResult::Fits) << detail;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].elevationDeg, -40);
  EXPECT_EQ(rows[1].elevationDeg, 0);
  EXPECT_EQ(rows[2].elevationDeg, 90);
  // Negative azimuths wrap before they are sorted: -90 becomes 270, and -6.42857 becomes 353.57,
  // which rounds to 354.
  const int expectedAz[] = {0, 6, 13, 270, 354};
  // Indices point into the input as it was given, not into the sorted row: azimuth 0 was the
  // fourth measurement, so its index is 3.
  const int expectedIndex[] = {3, 2, 4, 1, 5};
  ASSERT_EQ(rows[1].directions.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(rows[1].directions[i].azimuthDeg, expectedAz[i]);
    EXPECT_EQ(rows[1].directions[i].measurement, expectedIndex[i]);
  }
  EXPECT_EQ(rows[0].directions[0].measurement, 7);
  EXPECT_EQ(rows[0].directions[1].measurement, 6);
}

TEST(HrtfGrid, SampleKemarGridTakesTheNearestIndices) {
  std::vector<int> nearest(710);
  // A reversed list makes each index differ from its slot, so returning slot numbers by mistake
  // would show.
  for (int i = 0; i < 710; ++i) nearest[i] = 709 - i;
  const std::vector<GridRow> rows = SampleKemarGrid(nearest);
  EXPECT_EQ(rows.front().directions.front().measurement, 709);
  EXPECT_EQ(rows.back().directions.front().measurement, 0);
  // Slots are counted row by row from the lowest elevation. The first row takes 56 of them, so the
  // second starts at slot 56, which holds 709 - 56 = 653.
  EXPECT_EQ(rows[1].directions[0].measurement, 709 - 56);
}

TEST(HrtfGrid, BuildScalesTapsAndKeepsTheFirstOnes) {
  // Two measurements: a response of 200 taps and a short one of 3.
  std::vector<std::vector<float>> left(2), right(2);
  // The left response is a ramp with a peak of 1 at tap 10, and the right is silent but for tap
  // 30, so a shift, a swap of ears or a wrong scale changes a checked value.
  for (int j = 0; j < 200; ++j) {
    left[0].push_back(j == 10 ? 1.0f : 0.001f * static_cast<float>(j));
    right[0].push_back(j == 30 ? -0.5f : 0.0f);
  }
  left[1] = {0.25f, 0.5f, 1.0f};
  right[1] = {1.0f, 0.0f, 0.0f};
  // Measurement 1 serves two directions, azimuth 90 in the first row and the zenith.
  const std::vector<GridRow> rows = {{0, {{0, 0}, {90, 1}}}, {90, {{0, 1}}}};

  struct Case {
    int taps;
    double gainDb;
    double scale;
  } cases[] = {{128, 0, 65538.0}, {20, 0, 65538.0}, {512, 20 * std::log10(2.0), 2 * 65538.0}};
  // At 0 dB a sample of 1.0 is stored as 65538. A gain of 20 * log10(2), about 6.02 dB, doubles
  // that to 131076.
  for (const Case& c : cases) {
    auto set = std::make_unique<HrtfSet>();
    std::string error;
    ASSERT_TRUE(BuildHrtfSet(rows, left, right, c.taps, c.gainDb, *set, error)) << error;
    EXPECT_EQ(set->rowCount, 2);
    EXPECT_EQ(set->directionCount, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(set->headerValue, 44100);
    EXPECT_EQ(set->azimuthDeg[0][1], 90);
    EXPECT_EQ(set->elevationDeg[1][0], 90);
    // The limit cuts the response of 200 taps to 128 or 20, while a limit of 512 leaves all 200
    // without padding.
    const int longTaps = std::min(c.taps, 200);
    EXPECT_EQ(set->tapCount[0][0], longTaps);
    EXPECT_EQ(set->tapCount[0][1], 3);  // never more taps than measured
    EXPECT_EQ(set->tapCount[1][0], 3);
    // Has to hold before the lines below index into the response.
    ASSERT_EQ(set->irLeft[0][0][0].size(), static_cast<size_t>(longTaps));
    EXPECT_NEAR(set->irLeft[0][0][0][10], c.scale, 1e-6 * c.scale);
    EXPECT_NEAR(set->irLeft[0][0][0][5], 0.005f * c.scale, 1e-6 * c.scale);
    // With a limit of 20 the right peak at tap 30 is cut off, so there is nothing to compare.
    if (longTaps > 30) {
      EXPECT_NEAR(set->irRight[0][0][0][30], -0.5 * c.scale, 1e-6 * c.scale);
    }
    // The last two indices are row and direction: this is azimuth 90 of the first row, and the
    // next line is the zenith. Both read measurement 1.
    EXPECT_NEAR(set->irLeft[0][0][1][2], c.scale, 1e-6 * c.scale);
    EXPECT_NEAR(set->irRight[0][1][0][0], c.scale, 1e-6 * c.scale);
    // What is written reads back as the same set.
    auto back = std::make_unique<HrtfSet>();
    // The header value is handed to the writer separately, so it is compared after the round trip
    // as well.
    ASSERT_TRUE(ParseHrtfSet(SerializeHrtfSet(*set, set->headerValue), *back));
    EXPECT_EQ(back->irLeft[0][0][0], set->irLeft[0][0][0]);
    EXPECT_EQ(back->headerValue, 44100);
  }
}

TEST(HrtfGrid, BuildRejectsWhatCannotBeASet) {
  // Measurement 0 has one tap and measurement 1 has none. Index 1 therefore tests an empty
  // response, while -1 and 5 lie outside the list.
  const std::vector<std::vector<float>> ir = {{1.0f}, {}};
  struct Case {
    const char* name;
    std::vector<GridRow> rows;
    int taps;
  } cases[] = {
      {"no rows", {}, 128},
      {"missing measurement", {{90, {{0, -1}}}}, 128},
      {"measurement out of range", {{90, {{0, 5}}}}, 128},
      {"empty response", {{90, {{0, 1}}}}, 128},
      {"taps 0", {{90, {{0, 0}}}}, 0},
      {"taps 513", {{90, {{0, 0}}}}, 513},
  };
  // The tap limits 0 and 513 are refused with otherwise valid rows; 512 is accepted in the test
  // above.
  for (const Case& c : cases) {
    auto set = std::make_unique<HrtfSet>();
    std::string error;
    EXPECT_FALSE(BuildHrtfSet(c.rows, ir, ir, c.taps, 0, *set, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(HrtfGrid, DescribeNamesRowsTapsAndHeader) {
  std::vector<std::vector<float>> ir = {{1.0f, 0.5f}};
  const std::vector<GridRow> rows = {{-10, {{0, 0}, {180, 0}}}, {90, {{0, 0}}}};
  auto set = std::make_unique<HrtfSet>();
  std::string error;
  ASSERT_TRUE(BuildHrtfSet(rows, ir, ir, 128, 0, *set, error)) << error;
  // The text reports 2 taps although 128 were allowed, because the response has just two. The
  // three directions share one measurement and are still counted singly.
  const std::string text = DescribeHrtfSet(*set);
  EXPECT_NE(text.find("rows: 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("directions: 3\n"), std::string::npos) << text;
  EXPECT_NE(text.find("taps: 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("header value: 44100\n"), std::string::npos) << text;
  // The columns are row index, elevation, number of directions, and first to last azimuth. The
  // spaces are part of the match, so a change of column width fails here.
  EXPECT_NE(text.find("  0        -10           2  0 to 180\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  1         90           1  0 to 0\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace vesk::engine
