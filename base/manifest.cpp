/*
 * Turns manifest text into entries, and render records into JSON text. ReadManifestFile loads the
 * bytes and hands them to ParseManifest, which walks the lines, gives the first usable one to
 * ParseHeader and the later ones to ParseEntry. The column list built from the header links a
 * field's position in a line to its slot in the entry, so no render line can be parsed before it.
 * A header fault ends the parse, while a faulty render line only marks its own entry.
 * RenderRecordText works apart from the parsing and builds its text by appending.
 */
#include "base/manifest.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/file_read.h"

namespace vesk::base {
namespace {

constexpr int NoColumn = -1;

// The result is a view into the caller's characters and lives no longer than they do.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Header names as users type them: "Min-Distance" is min_distance.
int ColumnOf(std::string_view name) {
  std::string folded(TrimBlanks(name));
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '-') c = '_';
  }
  // The index found serves as a ManifestColumn value, so the name table has to keep the order of
  // the enum.
  for (int i = 0; i < ManifestColumnCount; ++i)
    if (folded == ManifestColumnNames[i]) return i;
  return NoColumn;
}

std::string KnownColumns() {
  std::string s;
  for (int i = 0; i < ManifestColumnCount; ++i) {
    if (i > 0) s += ", ";
    s += ManifestColumnNames[i];
  }
  return s;
}

// A field quoted for a message: printable as it is, control bytes as \xNN, at most 60 bytes.
std::string Shown(std::string_view text) {
  std::string s = "\"";
  // The limit counts input bytes, not characters shown: a control byte such as 0x01 grows to four
  // characters.
  for (size_t i = 0; i < text.size() && i < 60; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      s += hex;
    } else {
      s += static_cast<char>(c);
    }
  }
  if (text.size() > 60) s += "...";
  return s + "\"";
}

// Empty fields are kept, so two tabs in a row give three fields and later values stay aligned with
// their columns. The views point into `line`.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

bool IsPathColumn(int column) {
  return column == static_cast<int>(ManifestColumn::Input) ||
         column == static_cast<int>(ManifestColumn::Output) ||
         column == static_cast<int>(ManifestColumn::Location) ||
         column == static_cast<int>(ManifestColumn::Hrtf);
}

// Appends one column index per header name, so columns[2] is the slot for the third field of every
// render line. A tab at the end of the header makes an empty name, which is refused as unknown.
bool ParseHeader(std::string_view line, int lineNumber, std::vector<int>& columns,
                 std::string& error) {
  const std::string at = "line " + std::to_string(lineNumber) + ": ";
  std::array<bool, ManifestColumnCount> seen{};
  for (std::string_view name : SplitTabs(line)) {
    const int column = ColumnOf(name);
    if (column == NoColumn) {
      error = at + "unknown column " + Shown(TrimBlanks(name)) + " in the header (the columns are " +
              KnownColumns() + ")";
      return false;
    }
    if (seen[column]) {
      error = at + "column " + std::string(ManifestColumnNames[column]) + " appears twice in the header";
      return false;
    }
    seen[column] = true;
    columns.push_back(column);
  }
  for (ManifestColumn required : {ManifestColumn::Input, ManifestColumn::Output}) {
    if (!seen[static_cast<int>(required)]) {
      error = at + "the header has no " +
              std::string(ManifestColumnNames[static_cast<int>(required)]) + " column";
      return false;
    }
  }
  return true;
}

void ParseEntry(std::string_view line, const std::vector<int>& columns, ManifestEntry& entry) {
  // A path handed to the system as a C string would end at the NUL and name another file.
  if (line.find('\0') != std::string_view::npos) {
    entry.problem = "the line holds a NUL byte";
    return;
  }
  const std::vector<std::string_view> fields = SplitTabs(line);
  // This has to come before the loop, which reads columns[i] for each field. Fewer fields are fine
  // and leave the remaining slots empty.
  if (fields.size() > columns.size()) {
    entry.problem = std::to_string(fields.size()) + " fields, but the header names " +
                    std::to_string(columns.size()) + " columns";
    return;
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    const int column = columns[i];
    // Paths are kept byte for byte (a name may end in a blank); option values are trimmed.
    entry.fields[column] = IsPathColumn(column) ? std::string(fields[i])
                                                : std::string(TrimBlanks(fields[i]));
  }
  if (!entry.given(ManifestColumn::Input))
    entry.problem = "no input";
  else if (!entry.given(ManifestColumn::Output))
    entry.problem = "no output";
}

void AddJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == 0x7f) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += ch;
    }
  }
  out += '"';
}

// Both branches end in a comma, so another member has to follow in the object. A null source is
// still written, as null.
void AddSource(std::string& out, const char* name, const RenderRecord::Source* source) {
  out += "  \"";
  out += name;
  out += "\": ";
  if (!source) {
    out += "null,\n";
    return;
  }
  out += "{\"path\": ";
  AddJsonString(out, source->path);
  // Tests presence, not value: a size of 0 is still written.
  if (source->size) out += ", \"size\": " + std::to_string(*source->size);
  if (source->mtimeNs) out += ", \"mtime_ns\": " + std::to_string(*source->mtimeNs);
  if (!source->sha256.empty()) {
    out += ", \"sha256\": ";
    AddJsonString(out, source->sha256);
  }
  out += "},\n";
}

}  // namespace

bool ParseManifest(std::span<const uint8_t> bytes, Manifest& manifest) {
  manifest = Manifest{};
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // A byte-order mark, as spreadsheets write before UTF-8 text.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  std::vector<int> columns;
  bool haveHeader = false;
  int lineNumber = 0;
  int renders = 0;
  size_t start = 0;
  // After a final line feed `start` equals the text's size, so no empty last line is counted.
  // Without one it ends one past the size, which also stops the loop.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The blank test comes first because front() needs a non-empty line. It looks at the untrimmed
    // line, so " #x" is not skipped.
    if (TrimBlanks(line).empty() || line.front() == '#') continue;
    if (!haveHeader) {
      if (!ParseHeader(line, lineNumber, columns, manifest.error)) return false;
      haveHeader = true;
      continue;
    }
    ManifestEntry entry;
    entry.line = lineNumber;
    entry.number = renders++;
    ParseEntry(line, columns, entry);
    manifest.entries.push_back(std::move(entry));
  }
  if (!haveHeader) {
    manifest.error = "no header line (tab-separated column names: input, output, ...)";
    return false;
  }
  return true;
}

bool ReadManifestFile(const std::string& path, Manifest& manifest) {
  manifest = Manifest{};
  std::vector<uint8_t> bytes;
  switch (ReadWholeFile(path, bytes, MaxManifestBytes)) {
    case ReadResult::Ok:
      return ParseManifest(bytes, manifest);
    case ReadResult::CannotOpen:
      manifest.error = "cannot open the file (missing, no permission, or not a regular file)";
      return false;
    case ReadResult::ReadFailed:
      manifest.error = "reading the file failed";
      return false;
    case ReadResult::TooLarge:
      manifest.error = "larger than " + std::to_string(MaxManifestBytes >> 20) + " MB";
      return false;
  }
  return false;
}

std::string RenderRecordText(const RenderRecord& record) {
  std::string out = "{\n  \"vesk_render_record\": 1,\n";
  AddSource(out, "input", &record.input);
  AddSource(out, "location", record.location ? &*record.location : nullptr);
  AddSource(out, "hrtf", record.hrtf ? &*record.hrtf : nullptr);
  out += "  \"options\": {";
  for (size_t i = 0; i < record.options.size(); ++i) {
    if (i > 0) out += ", ";
    AddJsonString(out, record.options[i].first);
    // The value goes in unquoted because it is JSON text already; only the name needs escaping.
    out += ": " + record.options[i].second;
  }
  out += "},\n  \"arguments\": [";
  for (size_t i = 0; i < record.arguments.size(); ++i) {
    if (i > 0) out += ", ";
    AddJsonString(out, record.arguments[i]);
  }
  out += "],\n  \"output\": {\"size\": " + std::to_string(record.outputSize) + ", \"sha256\": ";
  AddJsonString(out, record.outputSha256);
  out += "}\n}\n";
  return out;
}

std::string RenderRecordPath(const std::string& output) { return output + ".vesk.json"; }

std::string JsonNumber(double value) {
  // JSON has no infinity or NaN.
  if (!std::isfinite(value)) return "null";
  char text[32];
  // to_chars ignores the locale and writes no terminator, hence the end pointer below. The longest
  // double takes 24 characters, so 32 are enough.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace vesk::base
