// Turning measured head-related impulse responses into the editor's HRTF set: the rows of
// equal elevation the set needs (whole-degree azimuths ascending in each row, one zenith
// direction on top), either as the measurements themselves form them or sampled onto the
// KEMAR grid, and the taps in the set's scale.
// No SOFA here: the reader of SOFA files (sofa_reader.h) hands over plain measurements.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/hrtf_set.h"

namespace vesk::engine {

constexpr int DefaultTaps = 128;
constexpr double UnityTap = 65538.0;  // the renderer divides convolution sums by this
constexpr int ResponseRate = 44100;
constexpr int HeaderValue = ResponseRate;  // written as the set's header value

// One measured direction, in the editor's convention: azimuth counter-clockwise seen from
// above (90 = left), elevation above the horizontal plane, both in degrees.
struct Measurement {
  double azimuthDeg = 0;
  double elevationDeg = 0;
};

// A direction of the set to be written and the measurement that supplies its responses.
struct GridDirection {
  int azimuthDeg = 0;
  int measurement = 0;
};

struct GridRow {
  int elevationDeg = 0;
  std::vector<GridDirection> directions;  // azimuths strictly ascending
};

// The KEMAR grid in whole degrees: 14 rows from -40 to 90 with 56, 60, 72, 72, 72, 72, 72, 60,
// 56, 45, 36, 24, 12 and 1 equally spaced azimuths (the first at 0). measurement is unset (-1).
std::vector<GridRow> KemarGrid();

enum class RowsResult {
  Fits,      // rows holds the measurements' own rows
  NotRows,   // elevations or azimuths off whole degrees, azimuth clashes, or no single zenith
  TooLarge,  // rows of whole degrees with a zenith, but more than 20 rows or 75 in a row
};

// Groups the measurements into rows of equal elevation. detail says why they do not fit.
RowsResult FormRows(std::span<const Measurement> measurements, std::vector<GridRow>& rows,
                    std::string& detail);

// The KEMAR grid with each direction's measurement taken from nearest (one index per
// direction of KemarGrid(), row by row).
std::vector<GridRow> SampleKemarGrid(std::span<const int> nearest);

// Fills set (version 0 only) from rows: for every direction the first min(taps, response
// length) values of its measurement's left and right response, times 65538 and the gain.
// Returns false with error set when a response is empty or the set is not valid.
bool BuildHrtfSet(std::span<const GridRow> rows, std::span<const std::vector<float>> left,
                  std::span<const std::vector<float>> right, int taps, double gainDb,
                  HrtfSet& set, std::string& error);

// Lines of text describing a set: row count, header value, taps, and per row its elevation
// and direction count.
std::string DescribeHrtfSet(const HrtfSet& set);

}  // namespace vesk::engine
