/*
 * Arranges measured directions into rows of equal elevation and turns the chosen responses into an
 * HrtfSet. FormRows builds the rows from the measurements themselves, while SampleKemarGrid uses a
 * fixed grid and a list of measurement indices. Either result can go to BuildHrtfSet, which
 * follows the index in each GridDirection to a left and a right response, scales the taps and has
 * HrtfSetProblem check the outcome. DescribeHrtfSet prints a finished set as text.
 */
#include "engine/hrtf_grid.h"

#include "base/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace vesk::engine {
namespace {

// %g drops trailing zeros, so 12.5 gives "12.5" and 30.0 gives "30".
std::string Degrees(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Brings an azimuth into [0, 360).
double WrapAzimuth(double azimuth) {
  // fmod keeps the sign of its first argument: -90 stays -90 and becomes 270 below, while 725
  // gives 5. An infinite or NaN azimuth gives NaN, which FormRows rejects.
  double a = std::fmod(azimuth, 360.0);
  if (a < 0) a += 360.0;
  return a;
}

}  // namespace

std::vector<GridRow> KemarGrid() {
  struct RowShape {
    int elevation;
    int count;
  };
  // Elevation and number of azimuths, lowest row first; the 14 rows hold 710 directions in total.
  // Their order fixes the order in which SampleKemarGrid consumes its indices.
  static constexpr RowShape shape[] = {{-40, 56}, {-30, 60}, {-20, 72}, {-10, 72}, {0, 72},
                                       {10, 72},  {20, 72},  {30, 60},  {40, 56},  {50, 45},
                                       {60, 36},  {70, 24},  {80, 12},  {90, 1}};
  std::vector<GridRow> rows;
  for (const RowShape& s : shape) {
    GridRow row;
    row.elevationDeg = s.elevation;
    for (int i = 0; i < s.count; ++i) {
      // Rounded to whole degrees; with at most 72 per row the values stay distinct.
      const int azimuth = static_cast<int>(std::lround(i * 360.0 / s.count));
      row.directions.push_back({azimuth, -1});
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Groups by rounded elevation, sorts by rounded azimuth, then checks for clashes, the zenith and
// the table limits in that order. Whenever the result is not Fits, rows is left empty and detail
// holds the reason.
RowsResult FormRows(std::span<const Measurement> measurements, std::vector<GridRow>& rows,
                    std::string& detail) {
  rows.clear();
  if (measurements.empty()) {
    detail = base::Tr("the file holds no measurements");
    return RowsResult::NotRows;
  }
  // Whole-degree elevation -> (whole-degree azimuth, measurement index).
  std::map<int, std::vector<GridDirection>> byElevation;
  for (size_t i = 0; i < measurements.size(); ++i) {
    const double el = measurements[i].elevationDeg;
    const double az = WrapAzimuth(measurements[i].azimuthDeg);
    if (!std::isfinite(el) || !std::isfinite(az)) {
      detail = base::Tr("a measurement has no finite direction");
      return RowsResult::NotRows;
    }
    // An elevation within 0.05 of a whole degree is accepted: 10.04 joins row 10, while 10.2 is
    // refused.
    const long e = std::lround(el);
    // Only elevations are held to whole degrees: measured rows of 56 or 60 azimuths are not
    // whole degrees apart, and rounding them moves a direction by at most half a degree.
    if (std::fabs(el - static_cast<double>(e)) > 0.05) {
      detail = base::Fill(base::Tr("elevation {1} is not a whole degree"), {Degrees(el)});
      return RowsResult::NotRows;
    }
    int a = static_cast<int>(std::lround(az));
    // An azimuth of 359.7 rounds to 360, which is direction 0 again; left at 360 it would miss a
    // clash with a measurement at 0 and fail the 0 to 359 check in HrtfSetProblem.
    if (a == 360) a = 0;
    // The index into measurements travels with the direction, so sorting the row does not lose
    // track of its responses.
    byElevation[static_cast<int>(e)].push_back({a, static_cast<int>(i)});
  }
  size_t widest = 0;
  // The map iterates in ascending key order, so the rows come out from lowest to highest
  // elevation, as HrtfSetProblem requires.
  for (auto& [elevation, directions] : byElevation) {
    std::sort(directions.begin(), directions.end(),
              [](const GridDirection& x, const GridDirection& y) {
                return x.azimuthDeg < y.azimuthDeg;
              });
    for (size_t i = 1; i < directions.size(); ++i) {
      // After sorting, equal azimuths are neighbours. Measurements at 9.8 and 10.2 both round to
      // 10 and clash, since a row needs strictly ascending azimuths.
      if (directions[i].azimuthDeg == directions[i - 1].azimuthDeg) {
        detail = base::Fill(base::Tr("two measurements fall on azimuth {1} at elevation {2}"),
                            {std::to_string(directions[i].azimuthDeg), std::to_string(elevation)});
        rows.clear();
        return RowsResult::NotRows;
      }
    }
    // Must read the size before the next line moves the directions away.
    widest = std::max(widest, directions.size());
    rows.push_back({elevation, std::move(directions)});
  }
  // rows cannot be empty here: there was at least one measurement, and each one that got this far
  // went into a row. The last row is the highest.
  if (rows.back().elevationDeg != 90 || rows.back().directions.size() != 1) {
    detail = base::Tr("there is no single measurement at the zenith (elevation 90)");
    rows.clear();
    return RowsResult::NotRows;
  }
  if (rows.size() > static_cast<size_t>(MaxRows) ||
      widest > static_cast<size_t>(MaxDirections)) {
    detail = base::Fill(base::Tr("the grid has {1} rows with up to {2} directions in a row; an "
                                 "HRTF set holds at most {3} rows of {4}"),
                        {std::to_string(rows.size()), std::to_string(widest),
                         std::to_string(MaxRows), std::to_string(MaxDirections)});
    rows.clear();
    return RowsResult::TooLarge;
  }
  return RowsResult::Fits;
}

// Hands out the indices row by row in the order of KemarGrid. If nearest is too short, the
// remaining directions get -1, which BuildHrtfSet refuses; surplus indices are ignored.
std::vector<GridRow> SampleKemarGrid(std::span<const int> nearest) {
  std::vector<GridRow> rows = KemarGrid();
  size_t k = 0;
  for (GridRow& row : rows)
    for (GridDirection& d : row.directions) d.measurement = k < nearest.size() ? nearest[k++] : -1;
  return rows;
}

// Writes straight into set, so after a false return set may be partly filled and must not be used.
// Only version 0 is written; the diffused versions need a later BuildDiffusedVersions.
bool BuildHrtfSet(std::span<const GridRow> rows, std::span<const std::vector<float>> left,
                  std::span<const std::vector<float>> right, int taps, double gainDb,
                  HrtfSet& set, std::string& error) {
  // These limits protect the fixed-size tables of the set, which are indexed by row and direction
  // below.
  if (rows.empty() || rows.size() > static_cast<size_t>(MaxRows)) {
    error = "the grid has " + std::to_string(rows.size()) + " rows";
    return false;
  }
  if (taps < 1 || taps > MaxTaps) {
    error = "the tap count must be 1 to " + std::to_string(MaxTaps);
    return false;
  }
  // The gain is in decibels of amplitude: 0 dB leaves the factor at UnityTap, 20 dB multiplies it
  // by 10 and -20 dB divides it by 10.
  const double scale = UnityTap * std::pow(10.0, gainDb / 20.0);
  set.rowCount = static_cast<int32_t>(rows.size());
  set.directionCount.assign(rows.size(), 0);
  for (size_t r = 0; r < rows.size(); ++r) {
    const GridRow& row = rows[r];
    if (row.directions.empty() ||
        row.directions.size() > static_cast<size_t>(MaxDirections)) {
      error = "row " + std::to_string(r) + " has " + std::to_string(row.directions.size()) +
              " directions";
      return false;
    }
    set.directionCount[r] = static_cast<int32_t>(row.directions.size());
    for (size_t i = 0; i < row.directions.size(); ++i) {
      const GridDirection& d = row.directions[i];
      if (d.measurement < 0 || static_cast<size_t>(d.measurement) >= left.size() ||
          static_cast<size_t>(d.measurement) >= right.size()) {
        error = "no measurement for azimuth " + std::to_string(d.azimuthDeg) + ", elevation " +
                std::to_string(row.elevationDeg);
        return false;
      }
      const std::vector<float>& l = left[d.measurement];
      const std::vector<float>& rr = right[d.measurement];
      // Both ears share one tap count, so the shorter response decides: with taps 512 and
      // responses of 256 and 200 samples, 200 are kept. Nothing is padded with zeros.
      const size_t count = std::min({static_cast<size_t>(taps), l.size(), rr.size()});
      if (count == 0) {
        error = "the response of measurement " + std::to_string(d.measurement) + " is empty";
        return false;
      }
      std::vector<double>& outL = set.irLeft[0][r][i];
      std::vector<double>& outR = set.irRight[0][r][i];
      outL.resize(count);
      outR.resize(count);
      for (size_t j = 0; j < count; ++j) {
        outL[j] = static_cast<double>(l[j]) * scale;
        outR[j] = static_cast<double>(rr[j]) * scale;
      }
      set.tapCount[r][i] = static_cast<int32_t>(count);
      set.azimuthDeg[r][i] = d.azimuthDeg;
      set.elevationDeg[r][i] = row.elevationDeg;
    }
  }
  set.headerValue = HeaderValue;
  // Catches what the loops above do not test, such as azimuths or elevations out of order and
  // samples that are not finite.
  if (const std::string problem = HrtfSetProblem(set); !problem.empty()) {
    error = "the responses do not form a valid HRTF set (" + problem + ")";
    return false;
  }
  return true;
}

// Expects a valid set: the table reads the first and last azimuth of each row, so a row must have
// at least one direction.
std::string DescribeHrtfSet(const HrtfSet& set) {
  // The minimum starts above any legal tap count so that the first direction replaces it.
  int minTaps = MaxTaps + 1, maxTaps = 0, total = 0;
  for (int r = 0; r < set.rowCount; ++r) {
    for (int i = 0; i < set.directionCount[r]; ++i) {
      minTaps = std::min(minTaps, static_cast<int>(set.tapCount[r][i]));
      maxTaps = std::max(maxTaps, static_cast<int>(set.tapCount[r][i]));
    }
    total += set.directionCount[r];
  }
  std::string text;
  char line[128];
  std::snprintf(line, sizeof line, "rows: %d\n", static_cast<int>(set.rowCount));
  text += line;
  std::snprintf(line, sizeof line, "directions: %d\n", total);
  text += line;
  if (minTaps == maxTaps)
    std::snprintf(line, sizeof line, "taps: %d\n", maxTaps);
  else
    std::snprintf(line, sizeof line, "taps: %d to %d\n", minTaps, maxTaps);
  text += line;
  std::snprintf(line, sizeof line, "header value: %d\n", static_cast<int>(set.headerValue));
  text += line;
  text += "row  elevation  directions  azimuths\n";
  for (int r = 0; r < set.rowCount; ++r) {
    const int n = set.directionCount[r];
    std::snprintf(line, sizeof line, "%3d  %9d  %10d  %d to %d\n", r,
                  static_cast<int>(set.elevationDeg[r][0]), n,
                  static_cast<int>(set.azimuthDeg[r][0]),
                  static_cast<int>(set.azimuthDeg[r][n - 1]));
    text += line;
  }
  return text;
}

}  // namespace vesk::engine
