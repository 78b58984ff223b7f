/*
 * Loads, checks, stores and searches a set of left and right impulse responses arranged in rows of
 * equal elevation. LoadHrtfSet tries four text files, then the binary file, and shows a message if
 * neither works. Both parsers fill version 0 of a temporary set and swap it into the caller's set
 * only after HrtfSetProblem finds nothing wrong. BuildDiffusedVersions then derives the other
 * versions from version 0; these are not stored in the file. FindDirection maps an elevation and
 * azimuth to a table position.
 */
#include "engine/hrtf_set.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/binary_io.h"
#include "location/message.h"

namespace vesk::engine {

namespace {

// Header, row count, per-row counts, per-direction angles and tap counts, two ears of taps.
constexpr size_t MaxBinaryBytes = 8 + 4 * MaxRows + size_t{12} * MaxRows * MaxDirections +
                                  size_t{2} * 8 * MaxRows * MaxDirections * MaxTaps;
constexpr size_t MaxTextBytes = size_t{64} << 20;

// Entry v - 1 is the half width in degrees of version v; version 0 is the measured response and
// has none.
constexpr int HalfWidthDeg[DiffusedVersions] = {5, 15, 30, 45, 60};

// The swaps with empty vectors free the tap memory, which clear() would keep allocated.
void ClearSet(HrtfSet& set) {
  for (auto* table : {&set.irLeft, &set.irRight})
    for (auto& version : *table)
      for (auto& row : version)
        for (auto& ir : row) std::vector<double>().swap(ir);
  set.tapCount = {};
  set.azimuthDeg = {};
  set.elevationDeg = {};
  set.rowCount = 0;
  set.directionCount.clear();
  set.headerValue = 0;
}

// Swaps the tap vectors rather than copying them, so from receives the old contents of to. Callers
// clear to beforehand, which also removes diffused versions of the previous set.
void MoveSet(HrtfSet& from, HrtfSet& to) {
  for (int v = 0; v < VersionCount; ++v)
    for (int r = 0; r < MaxRows; ++r)
      for (int i = 0; i < MaxDirections; ++i) {
        to.irLeft[v][r][i].swap(from.irLeft[v][r][i]);
        to.irRight[v][r][i].swap(from.irRight[v][r][i]);
      }
  to.tapCount = from.tapCount;
  to.azimuthDeg = from.azimuthDeg;
  to.elevationDeg = from.elevationDeg;
  to.rowCount = from.rowCount;
  to.directionCount.swap(from.directionCount);
  to.headerValue = from.headerValue;
}

bool AllFinite(const std::vector<double>& taps) {
  return std::all_of(taps.begin(), taps.end(), [](double t) { return std::isfinite(t); });
}

// Parses the four text sources into set (version 0). False on missing numbers, counts beyond
// the tables or per-row counts on which the elevation and azimuth files disagree.
bool ParseTextSources(const std::string& elevText, const std::string& azimText,
                      const std::string& leftText, const std::string& rightText,
                      HrtfSet& set) {
  // The elevation text starts with the header value, followed by one elevation per direction. A
  // run of equal elevations forms a row, and its length is the number of directions expected
  // there.
  NumberReader elev(elevText);
  int32_t header = 0;
  if (!elev.ReadInt(header)) return false;
  set.headerValue = header;

  std::array<int32_t, MaxRows> elevCounts{};
  int rows = 0;
  for (;;) {
    int32_t e = 0;
    if (!elev.ReadInt(e)) return false;  // ended before the zenith row
    // Comparing with the first entry of the current row is enough, because only equal values are
    // ever added to that row.
    if (rows > 0 && e == set.elevationDeg[rows - 1][0]) {
      int& count = elevCounts[rows - 1];
      if (count >= MaxDirections) return false;
      set.elevationDeg[rows - 1][count] = e;
      set.tapCount[rows - 1][count] = TextSourceTaps;
      ++count;
      continue;
    }
    // Tested only when a new row is about to start, so a full table can still finish its last row.
    if (rows >= MaxRows) return false;
    set.elevationDeg[rows][0] = e;
    set.tapCount[rows][0] = TextSourceTaps;
    elevCounts[rows] = 1;
    ++rows;
    // The first elevation of 90 or more closes the list with a row of one direction; later numbers
    // are not read.
    if (e >= 90) break;
  }
  set.rowCount = rows;
  set.directionCount.assign(rows, 0);

  NumberReader azim(azimText);
  int32_t previous = 0;
  if (!azim.ReadInt(previous)) return false;
  // The first azimuth belongs to row 0 and is stored before the loop, so count starts at 1 and a
  // set of one row skips the loop.
  set.azimuthDeg[0][0] = previous;
  int row = 0;
  int count = 1;
  while (row < rows - 1) {
    int32_t a = 0;
    if (!azim.ReadInt(a)) return false;
    // The azimuth text has no row marks; a value that does not rise starts the next row. In 0, 5,
    // ..., 355, 0, 5 the second 0 closes a row of 72 and becomes the first azimuth of the next.
    if (a > previous) {
      if (count >= MaxDirections) return false;
      set.azimuthDeg[row][count++] = a;
    } else {
      set.directionCount[row] = count;
      ++row;
      set.azimuthDeg[row][0] = a;
      count = 1;
    }
    // Updated in both branches, so the next value is compared with the new row's first azimuth
    // after a row change.
    previous = a;
  }
  // The loop ends as soon as the last row receives its first azimuth, so that row's count has not
  // been set yet.
  set.directionCount[rows - 1] = 1;  // the last row has exactly one direction
  // The two texts were split into rows by different rules; unequal counts mean that elevations and
  // azimuths would be paired wrongly.
  for (int r = 0; r < rows; ++r)
    if (set.directionCount[r] != elevCounts[r]) return false;

  NumberReader left(leftText), right(rightText);
  for (int r = 0; r < rows; ++r)
    for (int i = 0; i < set.directionCount[r]; ++i) {
      auto& irL = set.irLeft[0][r][i];
      auto& irR = set.irRight[0][r][i];
      irL.resize(TextSourceTaps);
      irR.resize(TextSourceTaps);
      for (int t = 0; t < TextSourceTaps; ++t) {
        // Each ear has its own text, read in step: all taps of one direction, then the next
        // direction along the row, then the next row.
        if (!left.ReadDouble(irL[t]) || !right.ReadDouble(irR[t])) return false;
      }
    }
  return true;
}

// Reports through present whether all four files could be read. On any failure set is left as it
// was.
int LoadTextSources(HrtfSet& set, const std::filesystem::path& dir, bool& present) {
  std::string texts[4];
  const char* names[4] = {"IR_elev.txt", "IR_azim.txt", "IR_L.txt", "IR_R.txt"};
  present = true;
  for (int f = 0; f < 4; ++f)
    if (!ReadTextFile(dir / names[f], MaxTextBytes, texts[f])) present = false;
  if (!present) return LoadFailed;
  // Built on the heap because the tables of vectors for all versions, rows and directions make the
  // object too large to place comfortably on the stack.
  auto parsed = std::make_unique<HrtfSet>();
  if (!ParseTextSources(texts[0], texts[1], texts[2], texts[3], *parsed) ||
      !ValidateHrtfSet(*parsed))
    return LoadFailed;
  // The set loads even when it cannot be written back.
  WriteHrtfSet(*parsed, parsed->headerValue, dir / HrtfOutputName);
  // Has to follow the write, because MoveSet takes the taps out of parsed.
  ClearSet(set);
  MoveSet(*parsed, set);
  // The file holds version 0 alone, so the diffused versions are made after the swap.
  BuildDiffusedVersions(set);
  return 0;
}

}  // namespace

// Returns the first problem found, or an empty string for a valid set. The counts are checked
// before they are used as indices, so the order of the tests matters. Only version 0 is examined.
std::string HrtfSetProblem(const HrtfSet& set) {
  auto text = [](auto... parts) {
    std::string t;
    ((t += parts), ...);
    return t;
  };
  using std::to_string;
  if (set.rowCount < 1 || set.rowCount > MaxRows)
    return text(to_string(set.rowCount), " rows; a set has 1 to 20");
  if (set.directionCount.size() != static_cast<size_t>(set.rowCount))
    return "the direction counts do not match the rows";
  for (int r = 0; r < set.rowCount; ++r) {
    const std::string row = "row " + to_string(r);
    const int count = set.directionCount[r];
    if (count < 1 || count > MaxDirections)
      return text(row, " has ", to_string(count), " directions; a row has 1 to 75");
    // A row's elevation is read from its first direction, as in FindDirection.
    const int elevation = set.elevationDeg[r][0];
    if (elevation < -90 || elevation > 90)
      return text(row, ": elevation ", to_string(elevation), " is outside -90 to 90");
    // FindDirection takes the first row that is high enough, which works only when elevations rise
    // from row to row.
    if (r > 0 && elevation <= set.elevationDeg[r - 1][0])
      return text(row, ": elevation ", to_string(elevation), " does not ascend from ",
                  to_string(set.elevationDeg[r - 1][0]));
    for (int i = 0; i < count; ++i) {
      // The lookup and the diffused versions measure distances between azimuths in plain int:
      // they hold only for whole degrees of one turn, ascending.
      const int azimuth = set.azimuthDeg[r][i];
      if (azimuth < 0 || azimuth > 359)
        return text(row, ": azimuth ", to_string(azimuth), " is outside 0 to 359");
      if (i > 0 && azimuth <= set.azimuthDeg[r][i - 1])
        return text(row, ": azimuth ", to_string(azimuth), " does not ascend from ",
                    to_string(set.azimuthDeg[r][i - 1]));
      const int taps = set.tapCount[r][i];
      if (taps < 1 || taps > MaxTaps)
        return text(row, ": ", to_string(taps), " taps; a response has 1 to 512");
      const auto& irL = set.irLeft[0][r][i];
      const auto& irR = set.irRight[0][r][i];
      // Loops elsewhere run to tapCount without looking at the vector sizes, so the two must agree
      // exactly.
      if (irL.size() != static_cast<size_t>(taps) || irR.size() != static_cast<size_t>(taps))
        return text(row, ": a response is shorter than its tap count");
      if (!AllFinite(irL) || !AllFinite(irR)) return text(row, ": a tap is not a finite number");
    }
  }
  return {};
}

bool ValidateHrtfSet(const HrtfSet& set) { return HrtfSetProblem(set).empty(); }

// Leaves set untouched on failure. reason may be null; it starts with the general text so that the
// early returns need not set it, and is replaced by the exact problem or cleared at the end.
bool ParseHrtfSet(std::span<const uint8_t> bytes, HrtfSet& set, std::string* reason) {
  if (reason) *reason = "truncated, oversized, or counts beyond 20 rows of 75 directions and 512 taps";
  ByteReader in(bytes);
  auto parsed = std::make_unique<HrtfSet>();
  HrtfSet& s = *parsed;
  if (!in.ReadInt32(s.headerValue) || !in.ReadInt32(s.rowCount)) return false;
  if (s.rowCount < 1 || s.rowCount > MaxRows) return false;
  s.directionCount.assign(s.rowCount, 0);
  for (int r = 0; r < s.rowCount; ++r) {
    if (!in.ReadInt32(s.directionCount[r])) return false;
    // Must come before the loops below, which use the count to index the fixed-size tables.
    if (s.directionCount[r] < 1 || s.directionCount[r] > MaxDirections) return false;
  }
  for (int r = 0; r < s.rowCount; ++r)
    for (int i = 0; i < s.directionCount[r]; ++i)
      if (!in.ReadInt32(s.azimuthDeg[r][i])) return false;
  size_t tapTotal = 0;
  for (int r = 0; r < s.rowCount; ++r)
    for (int i = 0; i < s.directionCount[r]; ++i) {
      if (!in.ReadInt32(s.elevationDeg[r][i]) || !in.ReadInt32(s.tapCount[r][i])) return false;
      if (s.tapCount[r][i] < 1 || s.tapCount[r][i] > MaxTaps) return false;
      tapTotal += s.tapCount[r][i];
    }
  // The length must be exact before anything large is allocated: a short or padded file is
  // not a set.
  if (in.Remaining() != tapTotal * 2 * sizeof(double)) return false;
  for (auto* table : {&s.irLeft, &s.irRight})
    for (int r = 0; r < s.rowCount; ++r)
      for (int i = 0; i < s.directionCount[r]; ++i) {
        auto& ir = (*table)[0][r][i];
        ir.resize(s.tapCount[r][i]);
        if (!in.ReadDoubles(ir.data(), ir.size())) return false;
      }
  // The reads above bound the counts only; this checks angles, their order and finite taps.
  if (const std::string problem = HrtfSetProblem(s); !problem.empty()) {
    if (reason) *reason = problem;
    return false;
  }
  if (reason) reason->clear();
  ClearSet(set);
  MoveSet(s, set);
  return true;
}

// Writes the layout ParseHrtfSet reads: azimuths together, then elevation and tap count in pairs,
// then the left taps followed by the right ones. The header comes from the parameter, not from
// set.headerValue. The set must be valid, since sizes are not checked here.
std::vector<uint8_t> SerializeHrtfSet(const HrtfSet& set, int32_t headerValue) {
  ByteWriter out;
  out.WriteInt32(headerValue);
  out.WriteInt32(set.rowCount);
  for (int r = 0; r < set.rowCount; ++r) out.WriteInt32(set.directionCount[r]);
  for (int r = 0; r < set.rowCount; ++r)
    for (int i = 0; i < set.directionCount[r]; ++i) out.WriteInt32(set.azimuthDeg[r][i]);
  for (int r = 0; r < set.rowCount; ++r)
    for (int i = 0; i < set.directionCount[r]; ++i) {
      out.WriteInt32(set.elevationDeg[r][i]);
      out.WriteInt32(set.tapCount[r][i]);
    }
  for (const auto* table : {&set.irLeft, &set.irRight})
    for (int r = 0; r < set.rowCount; ++r)
      for (int i = 0; i < set.directionCount[r]; ++i) {
        const auto& ir = (*table)[0][r][i];
        out.WriteDoubles(ir.data(), ir.size());
      }
  return std::move(out.bytes());
}

bool WriteHrtfSet(const HrtfSet& set, int32_t headerValue, const std::filesystem::path& file) {
  // Refuses a set that ParseHrtfSet would reject on reading it back.
  if (!ValidateHrtfSet(set)) return false;
  const std::vector<uint8_t> bytes = SerializeHrtfSet(set, headerValue);
  return WriteWholeFile(file, bytes);
}

// set changes only on success. Without buildDiffused, its versions above 0 are left empty by the
// clearing in ParseHrtfSet.
int ReadHrtfSet(const std::filesystem::path& file, HrtfSet& set, bool buildDiffused,
                std::string* reason) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(file, MaxBinaryBytes, bytes)) {
    if (reason) *reason = "the file cannot be read, or is larger than any set";
    return LoadFailed;
  }
  if (!ParseHrtfSet(bytes, set, reason)) return LoadFailed;
  if (buildDiffused) BuildDiffusedVersions(set);
  return 0;
}

int LoadHrtfSet(HrtfSet& set, const std::filesystem::path& dir) {
  bool textPresent = false;
  if (LoadTextSources(set, dir, textPresent) == 0) return 0;
  // A rejected text source counts as a missing one.
  if (ReadHrtfSet(dir / BinaryHrtfPath, set) == 0) return 0;
  // The failed attempts leave the old contents in place, so the set is emptied here before the
  // user is told.
  ClearSet(set);
  ShowMessage(HrtfMissingText, HrtfOpenErrorCaption, MessageButtons::Ok, MessageIcon::None);
  return LoadFailed;
}

// Version v of a direction is the plain average of the version 0 responses in its row within
// HalfWidthDeg[v - 1] degrees on either side, itself included. Sources are always version 0, so
// the processing order has no effect and a second call gives the same result. Call it again
// whenever version 0 changes. The last row is skipped and gets no diffused versions.
void BuildDiffusedVersions(HrtfSet& set) {
  for (int r = 0; r + 1 < set.rowCount; ++r) {
    const int count = set.directionCount[r];
    for (int c = 0; c < count; ++c) {
      const int taps = set.tapCount[r][c];
      const int A = set.azimuthDeg[r][c];
      for (int v = 1; v <= DiffusedVersions; ++v) {
        const int h = HalfWidthDeg[v - 1];
        // The average has as many taps as the centre direction; longer neighbours are cut to that
        // length.
        std::vector<double> accL(taps, 0.0), accR(taps, 0.0);
        auto add = [&](int j) {
          // A neighbour with fewer taps contributes zeros past its end.
          const int n = std::min(taps, set.tapCount[r][j]);
          const auto& srcL = set.irLeft[0][r][j];
          const auto& srcR = set.irRight[0][r][j];
          for (int t = 0; t < n; ++t) {
            accL[t] += srcL[t];
            accR[t] += srcR[t];
          }
        };
        // Both walks stop after one turn round the row, so a row whose directions all lie
        // within the half width adds every direction exactly once.
        int n = 0;
        // Walks upward in azimuth and adds before testing, so the centre is always included. With
        // azimuths 5 degrees apart and h = 5 it adds the centre and one neighbour, then stops at
        // 10; the downward walk adds one more, so n = 3.
        int j = c;
        int d = 0;
        do {
          add(j);
          j = (j + 1) % count;
          d = set.azimuthDeg[r][j] - A;
          // Crossing north gives a negative difference: from 355 to 0 it is -355, and adding 360
          // yields the true distance of 5.
          if (d < 0) d += 360;
          ++n;
        } while (d <= h && n < count);
        // The downward walk starts one step below the centre, which the first walk has already
        // added, and keeps counting in the same n.
        j = (c == 0) ? count - 1 : c - 1;
        d = A - set.azimuthDeg[r][j];
        if (d < 0) d += 360;
        while (d <= h && n < count) {
          add(j);
          j = (j == 0) ? count - 1 : j - 1;
          d = A - set.azimuthDeg[r][j];
          if (d < 0) d += 360;
          ++n;
        }
        for (int t = 0; t < taps; ++t) {
          // n is at least 1 because the centre was added, so the division is always defined.
          accL[t] /= n;
          accR[t] /= n;
        }
        set.irLeft[v][r][c] = std::move(accL);
        set.irRight[v][r][c] = std::move(accR);
      }
    }
  }
}

// Rounds up in both angles: the first row at or above elevation, then the first azimuth in it at
// or above azimuth. With rows at -40 and -30, elevation -35 picks -30. An empty set, or an
// elevation at or below the first row, keeps the default row of Direction.
Direction FindDirection(const HrtfSet& set, int elevation, int azimuth) {
  Direction dir;
  if (set.rowCount < 1) return dir;
  if (elevation > set.elevationDeg[0][0]) {
    int row = set.rowCount - 1;  // above the last row: keep to the last one
    for (int r = 0; r < set.rowCount; ++r)
      if (set.elevationDeg[r][0] >= elevation) {
        row = r;
        break;
      }
    dir.row = row;
  }
  if (IsZenithRow(set, dir.row)) return dir;
  const int count = set.directionCount[dir.row];
  // Used when no azimuth in the row is large enough: in a row ending at 355, a request for 358
  // yields 355 and does not wrap round to 0.
  dir.index = count - 1;
  for (int i = 0; i < count; ++i)
    if (set.azimuthDeg[dir.row][i] >= azimuth) {
      dir.index = i;
      break;
    }
  return dir;
}

}  // namespace vesk::engine
