// The HRTF set: head-related impulse responses of a measured grid of directions (rows of equal
// elevation, ascending; whole-degree azimuths ascending within a row; the last row the zenith),
// with five azimuth-smoothed copies of every response for wide sources, and the direction
// lookup shared by the block renderer and the streaming processor.
//
// Angles: azimuth counter-clockwise seen from above (0 front, 90 left, 180 back, 270 right),
// elevation above the horizontal plane. Taps are stored as read: a single tap of 65538 passes
// a sample at unity gain (the renderer divides by 65538).
//
// Loaded once at start-up on the GUI thread, read-only afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/text.h"

namespace vesk::engine {

constexpr int MaxRows = 20;
constexpr int MaxDirections = 75;
constexpr int VersionCount = 8;     // 0 as loaded, 1..5 diffused, 6 and 7 never filled
constexpr int DiffusedVersions = 5;
constexpr int MaxTaps = 512;
constexpr int TextSourceTaps = 128;
constexpr int LoadFailed = -4;

// Too large for the stack (two tables of 12,000 vectors): hold it in a unique_ptr or a static.
struct HrtfSet {
  using Table = std::array<std::array<std::array<std::vector<double>, MaxDirections>, MaxRows>,
                           VersionCount>;
  Table irLeft;   // [version][row][direction], tapCount[row][direction] taps each
  Table irRight;
  std::array<std::array<int32_t, MaxDirections>, MaxRows> tapCount{};
  std::array<std::array<int32_t, MaxDirections>, MaxRows> azimuthDeg{};
  std::array<std::array<int32_t, MaxDirections>, MaxRows> elevationDeg{};
  int32_t rowCount = 0;
  std::vector<int32_t> directionCount;  // rowCount entries
  int32_t headerValue = 0;              // first value of either source, written back as is
};

struct Direction {
  int row = 0;
  int index = 0;
};

// Binary source relative to the working directory, and the text sources.
inline constexpr const char* BinaryHrtfPath = "./hrtf/head01.bir";
// The message of a failed load (caption HrtfOpenErrorCaption, OK button, no icon).
inline constexpr base::CatalogText HrtfMissingText{base::TrNoop(
    "The .bir file cannot be opened. Please check that the hrtf folder holds a .bir file.")};
inline constexpr base::CatalogText HrtfOpenErrorCaption{base::TrNoop("Vesk open error")};
inline constexpr const char* HrtfOutputName = "head_out.bir";

// Loads the set from dir (the working directory by default): the four text files
// "IR_elev.txt", "IR_azim.txt", "IR_L.txt", "IR_R.txt" when all four open and form a valid set
// (then "head_out.bir" is written into dir; a failed write is skipped), otherwise the binary
// file "hrtf/head01.bir" under dir. Builds the diffused versions. Returns 0, or -4 after
// showing the open-error message when no source gives a valid set; set is then left empty.
int LoadHrtfSet(HrtfSet& set, const std::filesystem::path& dir = ".");

// Reads a binary set without any message: 0, or -4 when the file cannot be read or is not a
// valid set. Builds the diffused versions unless told not to (a render without source
// diffusion never reads them; the renderer uses version 0 where they are missing).
// *reason, when given, says why a file was refused.
int ReadHrtfSet(const std::filesystem::path& file, HrtfSet& set, bool buildDiffused = true,
                std::string* reason = nullptr);

// Parses a binary set from memory (version 0 only; no diffused versions). Returns false on a
// truncated or oversized buffer or a set that ValidateHrtfSet refuses, with a short reason in
// *reason when given; set is then left as it was.
bool ParseHrtfSet(std::span<const uint8_t> bytes, HrtfSet& set, std::string* reason = nullptr);

// The binary form of the set's version-0 responses with headerValue.
std::vector<uint8_t> SerializeHrtfSet(const HrtfSet& set, int32_t headerValue);

// Writes the binary form to file (a temporary beside it, then renamed). Returns false when the
// file cannot be written; an existing file is then left as it was.
bool WriteHrtfSet(const HrtfSet& set, int32_t headerValue, const std::filesystem::path& file);

// Checks the shape of a set: 1..20 rows with elevations ascending within -90..90, 1..75
// directions per row with azimuths ascending within 0..359, tap counts 1..512 and arrays of
// that length for version 0, finite taps.
bool ValidateHrtfSet(const HrtfSet& set);
// The first thing ValidateHrtfSet refuses, in a few words naming the row; empty for a valid set.
std::string HrtfSetProblem(const HrtfSet& set);

// Fills versions 1..5 of every row but the last: the plain average of the contiguous
// neighbours within +-5, 15, 30, 45, 60 degrees, each direction added at most once.
void BuildDiffusedVersions(HrtfSet& set);

// Row: 0 when elevation is at or below row 0's, else the first row at or above it (the last
// row when none is). Index: 0 on a row at exactly 90 degrees (use version 0 there), else the
// first direction whose azimuth is >= azimuth (azimuth in 0..359), else the row's last.
Direction FindDirection(const HrtfSet& set, int elevation, int azimuth);

// True when row is the zenith row, where only version 0 exists.
inline bool IsZenithRow(const HrtfSet& set, int row) { return set.elevationDeg[row][0] == 90; }

}  // namespace vesk::engine
