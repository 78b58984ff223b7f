// Render manifests: many renders of vesk-render in one tab-separated text file, and the record
// written beside each finished output so that a rerun can skip what is already done.
//
// A manifest is UTF-8 (or any bytes: paths are taken as written) in lines ending in LF or CRLF.
// Blank lines and lines whose first character is '#' are skipped. The first other line is the
// header: tab-separated column names, in any order, each at most once, "input" and "output"
// required; the others are optional (a '-' in a name reads as '_', case does not matter). Every
// further line is one render, its fields in the header's order separated by single tabs; an
// empty field, or one missing at the end of a line, is "not given". Fields are not quoted: a
// path may hold blanks, but no tab or line break.
//
// Threads: any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk::base {

enum class ManifestColumn {
  Input,
  Output,
  Location,
  Hrtf,
  MinDistance,
  Diffusion,
  Separation,
  Volume,
  Pan,
};
inline constexpr int ManifestColumnCount = 9;
// The names used in headers, in the order of ManifestColumn.
inline constexpr std::array<std::string_view, ManifestColumnCount> ManifestColumnNames = {
    "input",     "output",     "location", "hrtf", "min_distance",
    "diffusion", "separation", "volume",   "pan"};

// Larger manifests are refused rather than read into memory (a million lines take ~100 MB).
inline constexpr uint64_t MaxManifestBytes = 256ull << 20;

struct ManifestEntry {
  int line = 0;    // line number in the file, counted from 1
  int number = 0;  // the renders counted from 0 in file order, bad lines included (sharding)
  std::array<std::string, ManifestColumnCount> fields;  // as written; empty when not given
  std::string problem;  // why this line cannot run; empty when it can

  const std::string& field(ManifestColumn c) const { return fields[static_cast<int>(c)]; }
  bool given(ManifestColumn c) const { return !field(c).empty(); }
};

struct Manifest {
  std::vector<ManifestEntry> entries;
  std::string error;  // a fault of the whole file (no header, a bad header); nothing runs then
};

// Reads a manifest from its bytes. False (manifest.error says why, entries empty) when the
// header is missing or unusable; otherwise every render line is an entry, those that cannot
// run carrying their problem (too many fields, no input, no output, a NUL byte, ...). Option
// values are only trimmed of blanks here; what they mean is the renderer's to check.
bool ParseManifest(std::span<const uint8_t> bytes, Manifest& manifest);

// ParseManifest on the file at path (UTF-8); a file that cannot be read is a whole-file fault.
bool ReadManifestFile(const std::string& path, Manifest& manifest);

// What a finished render is checked against before it is skipped: the files it came from,
// the options that shaped it and the output it wrote.
struct RenderRecord {
  struct Source {
    std::string path;                 // as the manifest or the command line wrote it
    std::optional<uint64_t> size;     // the audio input: size and modification time
    std::optional<int64_t> mtimeNs;
    std::string sha256;               // small inputs (location, HRTF set): their digest
  };
  Source input;
  std::optional<Source> location;
  std::optional<Source> hrtf;
  // Name and JSON value ("30", "-1.5", "null") of each option, in a fixed order.
  std::vector<std::pair<std::string, std::string>> options;
  // The render's arguments as given (command line, then the line's columns), but for those
  // that cannot change the output (threads, quiet): an option the list above does not know
  // still makes a record disagree when it changes.
  std::vector<std::string> arguments;
  uint64_t outputSize = 0;
  std::string outputSha256;
};

// The record as JSON, one item per line. The same record always gives the same bytes, so a
// record on disk agrees with a run when it equals the text made for that run.
std::string RenderRecordText(const RenderRecord& record);

// The name of the record beside an output: OUTPUT.vesk.json.
std::string RenderRecordPath(const std::string& output);

// A number as its shortest JSON text that reads back as the same double.
std::string JsonNumber(double value);

}  // namespace vesk::base
