// Small SOFA files for tests, written as netCDF text and turned into SOFA (netCDF-4/HDF5) by
// ncgen, so the reader is tested against a writer that is not ours.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace vesk::tooltest {

struct SofaFixture {
  double rate = 44100;
  std::string dataType = "FIR";
  // One (x, y, z) per ear; the first is the left ear (positive y) unless given otherwise.
  std::vector<std::array<double, 3>> receivers = {{0, 0.09, 0}, {0, -0.09, 0}};
  std::vector<std::array<double, 3>> sources;  // azimuth, elevation (degrees), radius
  int taps = 8;
  // Response of measurement m, receiver r at index m * receivers + r.
  std::vector<std::vector<double>> ir;
  // Delays in samples: one per receiver, or one per measurement and receiver; empty: zeros.
  std::vector<double> delays;
};

// A fixture with the given sources, responses zero.
SofaFixture MakeFixture(const std::vector<std::array<double, 3>>& sources, int taps);

// Writes fixture as file (and file + ".cdl"). False when ncgen fails.
bool WriteSofa(const SofaFixture& fixture, const std::filesystem::path& file);

}  // namespace vesk::tooltest
