#include "location/binary_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/atomic_file.h"
#include "base/file_read.h"
#include "base/text.h"
#include "location/conversion.h"
#include "location/history.h"
#include "location/message.h"
#include "location/min_distance.h"
#include "location/resample.h"

namespace vesk {
namespace {

// Block tables hold byte times k * 4096 in int32.
constexpr int64_t MaxBlockCount = int64_t{0x7FFFFFFF} / BlockBytes + 1;
// Far above any real file (four curves of 10,000 points and an hour of blocks are a few MB).
constexpr int64_t MaxImageBytes = int64_t{256} << 20;

constexpr base::CatalogText TextTruncated{base::TrNoop("The file ends too early.")};
constexpr base::CatalogText TextPathSize{base::TrNoop("The length of the path is not valid.")};
constexpr base::CatalogText TextLengths{base::TrNoop("A length value is not valid.")};
constexpr base::CatalogText TextCounts{
    base::TrNoop("The number of breakpoints or blocks is not valid.")};
constexpr base::CatalogText TextEnds{
    base::TrNoop("The time of a curve's first or last point is not valid.")};
constexpr base::CatalogText TextOrder{base::TrNoop("The breakpoints' times are out of order.")};
constexpr base::CatalogText TextValues{base::TrNoop("A breakpoint's value is out of range.")};
constexpr base::CatalogText TextTooLarge{base::TrNoop("The file is too large.")};
constexpr base::CatalogText TextCannotRead{
    base::TrNoop("The location info file could not be read.")};
constexpr base::CatalogText TextCannotOpen{
    base::TrNoop("The location info file could not be opened.")};

// Bounds-checked little-endian reading of an image.
struct Cursor {
  std::span<const uint8_t> data;
  size_t pos = 0;

  size_t Remaining() const { return data.size() - pos; }

  bool Raw(void* out, size_t n) {
    if (Remaining() < n) return false;
    std::memcpy(out, data.data() + pos, n);
    pos += n;
    return true;
  }
  bool U16(uint16_t& v) {
    uint8_t b[2];
    if (!Raw(b, 2)) return false;
    v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
  }
  bool U32(uint32_t& v) {
    uint8_t b[4];
    if (!Raw(b, 4)) return false;
    v = uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
    return true;
  }
  bool I32(int32_t& v) {
    uint32_t u = 0;
    if (!U32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  bool F64(double& v) {
    uint8_t b[8];
    if (!Raw(b, 8)) return false;
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = (u << 8) | b[i];
    std::memcpy(&v, &u, 8);
    return true;
  }
};

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutI32(std::vector<uint8_t>& out, int32_t v) { PutU32(out, static_cast<uint32_t>(v)); }
void PutF64(std::vector<uint8_t>& out, double v) {
  uint64_t u = 0;
  std::memcpy(&u, &v, 8);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

int ValidCount(const CurveSet& set, int p) {
  return static_cast<int>(std::min<size_t>(
      {static_cast<size_t>(std::max(set.count[p], 0)), set.times[p].size(), set.values[p].size()}));
}

// Parameter ranges of block values as the conversions produce them.
bool BlockValueInRange(int param, double v) {
  if (!std::isfinite(v)) return false;
  switch (param) {
    case Azimuth:
      return v >= 0 && v <= 360;
    case Elevation:
      return v >= -45 && v <= 90;
    case Distance:
      return v >= 0.29 && v <= 34;
    default:
      return v >= 0 && v <= 100;
  }
}

// Gives a block table `count` entries at byte times k * 4096 and derives every value from the
// breakpoints (entries past the last breakpoint keep its value).
void RebuildTable(int param, const CurveSet& points, CurveSet& blocks, int count) {
  const int p = ParamIndex(param);
  blocks.times[p].resize(count);
  for (int k = 0; k < count; ++k) blocks.times[p][k] = k * BlockBytes;
  const double endValue =
      GraphToParam(param, static_cast<float>(points.values[p][points.count[p] - 1]));
  blocks.values[p].assign(count, endValue);
  blocks.count[p] = count;
  RebuildBlocks(param, points, blocks);
}

bool ReadCounts(Cursor& c, int n, int32_t* counts) {
  for (int i = 0; i < n; ++i)
    if (!c.I32(counts[i])) return false;
  return true;
}

// Reads `count` int32 times into times (resized to at least `capacity`).
bool ReadTimes(Cursor& c, int32_t count, std::vector<int32_t>& times, size_t capacity) {
  if (c.Remaining() / 4 < static_cast<size_t>(count)) return false;
  times.assign(std::max(capacity, static_cast<size_t>(count)), 0);
  for (int32_t i = 0; i < count; ++i) c.I32(times[i]);
  return true;
}

bool ReadValues(Cursor& c, int32_t count, std::vector<double>& values, size_t capacity) {
  if (c.Remaining() / 8 < static_cast<size_t>(count)) return false;
  values.assign(std::max(capacity, static_cast<size_t>(count)), 0.0);
  for (int32_t i = 0; i < count; ++i) c.F64(values[i]);
  return true;
}

// Reads a file's breakpoints or block tables: curves 0-2 as one group, then in versioned files
// curve 3 as a group of its own. A group has its counts first (all checked, leastCount to
// mostCount, before anything is allocated), then its times, then its values; the vectors hold at
// least `capacity` entries. nullptr, or what is wrong.
const char* ReadCurveGroups(Cursor& c, bool versioned, CurveSet& set, int32_t leastCount,
                            int64_t mostCount, size_t capacity) {
  for (int group = 0; group < (versioned ? 2 : 1); ++group) {
    const int from = group == 0 ? 0 : 3;
    const int n = group == 0 ? 3 : 1;
    int32_t counts[3] = {};
    if (!ReadCounts(c, n, counts)) return TextTruncated;
    for (int k = 0; k < n; ++k)
      if (counts[k] < leastCount || counts[k] > mostCount) return TextCounts;
    for (int k = 0; k < n; ++k) {
      set.count[from + k] = counts[k];
      if (!ReadTimes(c, counts[k], set.times[from + k], capacity)) return TextTruncated;
    }
    for (int k = 0; k < n; ++k)
      if (!ReadValues(c, counts[k], set.values[from + k], capacity)) return TextTruncated;
  }
  return nullptr;
}

int Fail(std::string* reason, const char* text) {
  if (reason) *reason = text;
  return -4;
}

// Checks one breakpoint curve: first at 0, last at the stored length, times never going back,
// values whole graph positions within the stored range.
const char* CheckCurve(const CurveSet& points, int p, int32_t frames) {
  const int count = points.count[p];
  const auto& t = points.times[p];
  const auto& v = points.values[p];
  if (t[0] != 0 || t[count - 1] != frames) return TextEnds;
  for (int i = 1; i < count; ++i)
    if (t[i] < t[i - 1]) return TextOrder;
  for (int i = 0; i < count; ++i)
    if (!(v[i] >= GraphMin && v[i] <= GraphMax)) return TextValues;  // NaN fails too
  return nullptr;
}

std::string StemOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

void Report(const std::string& text) {
  ShowMessage(text, FileOpenErrorCaption, MessageButtons::Ok, MessageIcon::Error);
}

// The audio path, its name and the format fields of a file, as its binary info gives them.
void TakeNameAndFormat(const BinaryInfo& info, AudioFile& file) {
  file.path = info.path;
  file.pathBytes = info.pathBytes;
  file.name = StemOf(info.path);
  file.channels = info.channels;
  file.sampleRate = info.sampleRate;
  file.bitsPerSample = info.bitsPerSample;
  file.reserved1 = info.reserved1;
  file.reserved2 = info.reserved2;
  file.format = info.format;
}

}  // namespace

std::string MinDistanceReplacedText(double stored) {
  char value[32];
  std::snprintf(value, sizeof value, "%g", stored);
  return base::Fill(base::Tr("The minimum distance ({1}) is out of range, so the default of 1.0 m "
                            "is used. The range is {2}."),
                    {value, MinDistanceRangeText.str()});
}

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    uint32_t cp = 0;
    size_t len = 0;
    if (b < 0x80) {
      cp = b;
      len = 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
      cp = b & 0x1F;
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      cp = b & 0x0F;
      len = 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      cp = b & 0x07;
      len = 4;
    }
    bool ok = len > 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
               (cp >= 0xD800 && cp <= 0xDFFF)))
      ok = false;
    if (!ok) {
      out.push_back(static_cast<char16_t>(0xDC00 + b));  // escapes 0x80..0xFF
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xDC80 && cp <= 0xDCFF) {
      out.push_back(static_cast<char>(cp - 0xDC00));  // an escaped byte
      continue;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;  // a lone surrogate written by someone else
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::vector<uint8_t> EncodeBinaryInfo(const AudioFile& file, int32_t fileCount) {
  std::vector<uint8_t> out;
  PutI32(out, BinaryInfoMarker);
  PutI32(out, BinaryInfoVersion);
  PutI32(out, fileCount);

  const std::u16string path = Utf8ToUtf16(file.path);
  const int64_t needed = (static_cast<int64_t>(path.size()) + 1) * 2;
  const int64_t pathBytes =
      std::max<int64_t>(file.pathBytes > 0 ? file.pathBytes : OpenedPathBytes, needed);
  PutI32(out, static_cast<int32_t>(pathBytes));
  for (char16_t u : path) PutU16(out, u);
  out.resize(out.size() + static_cast<size_t>(pathBytes) - path.size() * 2, 0);

  PutI32(out, file.frames);
  PutI32(out, file.bytes);
  PutI32(out, file.channels);
  PutI32(out, file.sampleRate);
  PutI32(out, file.bitsPerSample);
  PutI32(out, file.reserved1);
  PutI32(out, file.reserved2);
  PutU16(out, file.format.formatTag);
  PutU16(out, file.format.channels);
  PutU32(out, file.format.samplesPerSec);
  PutU32(out, file.format.avgBytesPerSec);
  PutU16(out, file.format.blockAlign);
  PutU16(out, file.format.bitsPerSample);

  // Three curves, then Rate3D on its own: the layout keeps the order of the oldest form.
  auto put = [&out](const CurveSet& set, int first, int last) {
    for (int p = first; p <= last; ++p) PutI32(out, ValidCount(set, p));
    for (int p = first; p <= last; ++p)
      for (int i = 0; i < ValidCount(set, p); ++i) PutI32(out, set.times[p][i]);
    for (int p = first; p <= last; ++p)
      for (int i = 0; i < ValidCount(set, p); ++i) PutF64(out, set.values[p][i]);
  };
  put(file.location.points, 0, 2);
  put(file.location.points, 3, 3);
  put(file.location.blocks, 0, 2);
  put(file.location.blocks, 3, 3);
  PutF64(out, file.minDistance);
  return out;
}

int DecodeBinaryInfo(std::span<const uint8_t> image, BinaryInfo& out, std::string* reason) {
  Cursor c{image, 0};
  BinaryInfo info;
  int32_t first = 0;
  if (!c.I32(first)) return Fail(reason, TextTruncated);
  if (first == BinaryInfoMarker) {
    info.hasVersion = true;
    if (!c.I32(info.version) || !c.I32(info.fileCount)) return Fail(reason, TextTruncated);
  } else {
    info.fileCount = first;
  }

  int32_t pathBytes = 0;
  if (!c.I32(pathBytes)) return Fail(reason, TextTruncated);
  if (pathBytes < 0 || pathBytes > MaxPathFieldBytes || static_cast<size_t>(pathBytes) > c.Remaining())
    return Fail(reason, TextPathSize);
  info.pathBytes = pathBytes;
  {
    // Up to the terminator, and never past the field: a path without one ends with the field.
    std::u16string units;
    for (int32_t k = 0; k + 1 < pathBytes; k += 2) {
      const char16_t u = static_cast<char16_t>(image[c.pos + k] | (image[c.pos + k + 1] << 8));
      if (u == 0) break;
      units.push_back(u);
    }
    info.path = Utf16ToUtf8(units);
    c.pos += static_cast<size_t>(pathBytes);
  }

  if (!c.I32(info.frames) || !c.I32(info.bytes) || !c.I32(info.channels) ||
      !c.I32(info.sampleRate) || !c.I32(info.bitsPerSample) || !c.I32(info.reserved1) ||
      !c.I32(info.reserved2) || !c.U16(info.format.formatTag) || !c.U16(info.format.channels) ||
      !c.U32(info.format.samplesPerSec) || !c.U32(info.format.avgBytesPerSec) ||
      !c.U16(info.format.blockAlign) || !c.U16(info.format.bitsPerSample))
    return Fail(reason, TextTruncated);
  if (info.frames < 0 || int64_t{info.frames} * BytesPerFrame != info.bytes)
    return Fail(reason, TextLengths);

  CurveSet& points = info.location.points;
  CurveSet& blocks = info.location.blocks;

  // Breakpoints: at least two a curve.
  if (const char* problem = ReadCurveGroups(c, info.hasVersion, points, 2, MaxPoints, MaxPoints))
    return Fail(reason, problem);
  if (!info.hasVersion) {
    // The oldest form has no Rate3D curve: a constant 100 % over the azimuth's span.
    points.times[3].assign(MaxPoints, 0);
    points.values[3].assign(MaxPoints, 0.0);
    points.count[3] = 2;
    points.times[3][1] = points.times[0][points.count[0] - 1];
    points.values[3][0] = points.values[3][1] = GraphMin;
  }
  for (int p = 0; p < ParamCount; ++p)
    if (const char* problem = CheckCurve(points, p, info.frames)) return Fail(reason, problem);

  // Every file has at least one block: a table of none is no table (rebuilding one for it
  // would take whatever length the file claims on trust).
  if (const char* problem = ReadCurveGroups(c, info.hasVersion, blocks, 1, MaxBlockCount, 0))
    return Fail(reason, problem);
  if (!info.hasVersion) {
    blocks.count[3] = blocks.count[0];
    blocks.times[3] = blocks.times[0];
    blocks.values[3].assign(blocks.times[3].size(), 100.0);
  }

  if (c.Remaining() >= 8) {
    c.F64(info.minDistance);
    info.hasMinDistance = true;
    // A distance the box would refuse: the curves are still good, so the file opens with the
    // default in its place and the reader says so.
    if (!MinDistanceInRange(info.minDistance)) {
      info.storedMinDistance = info.minDistance;
      info.minDistance = DefaultMinDistance;
      info.minDistanceReplaced = true;
    }
  } else if (c.Remaining() != 0) {
    return Fail(reason, TextTruncated);
  }

  // Older files stored one block per 2,048 frames: twice as many entries, all derived again.
  // A table that cannot be right for this file (too short for its length, times off the block
  // grid, values no conversion gives) is derived again from the breakpoints as well.
  const bool doubled = !info.hasVersion || info.version <= LastDoubledVersion;
  const int64_t minimum = info.bytes / BlockBytes;
  for (int p = 0; p < ParamCount; ++p) {
    const int param = p + 1;
    int64_t count = blocks.count[p];
    bool rebuild = doubled;
    if (doubled) count *= 2;
    if (count < minimum) {
      count = minimum;
      rebuild = true;
    }
    if (count > MaxBlockCount) return Fail(reason, TextCounts);
    for (int k = 0; !rebuild && k < blocks.count[p]; ++k)
      if (blocks.times[p][k] != k * BlockBytes || !BlockValueInRange(param, blocks.values[p][k]))
        rebuild = true;
    if (rebuild) RebuildTable(param, points, blocks, static_cast<int>(count));
  }

  out = std::move(info);
  return 1;
}

int WriteBinaryInfo(const std::string& path, const AppState& app, int slot,
                    base::WriteResult* detail) {
  if (detail) *detail = {};
  if (slot < 0 || slot >= FileSlotCount || path.empty()) return 0;
  const AudioFile& file = app.files[slot];
  for (int p = 0; p < ParamCount; ++p)
    if (ValidCount(file.location.points, p) < 2) return 0;  // no curves to save
  const std::vector<uint8_t> image = EncodeBinaryInfo(file, app.openCount);

  // The old file stays until the new one is complete.
  const base::WriteResult result = base::WriteFileAtomically(path, image);
  if (detail) *detail = result;
  return result.ok() ? 1 : 0;
}

int ReadBinaryInfo(const std::string& path, AppState& app, int slot, BinaryTarget target,
                   const AudioReloader& reload) {
  if (slot < 0 || slot >= FileSlotCount) return 0;
  std::vector<uint8_t> image;
  const base::ReadResult status =
      base::ReadWholeFile(path, image, static_cast<uint64_t>(MaxImageBytes));
  if (status == base::ReadResult::CannotOpen || status == base::ReadResult::ReadFailed) {
    Report(std::string(TextCannotOpen) + "\n" + path);
    return 0;
  }
  BinaryInfo info;
  std::string reason = TextTooLarge.str();
  if (status == base::ReadResult::TooLarge || DecodeBinaryInfo(image, info, &reason) != 1) {
    Report(base::JoinSentences(TextCannotRead.str(), reason) + "\n" + path);
    return -4;
  }
  // The decoded tables are all that is needed from here on; the samples come next.
  std::vector<uint8_t>().swap(image);
  auto noteReplaced = [&] {
    if (info.minDistanceReplaced)
      ShowMessage(MinDistanceReplacedText(info.storedMinDistance) + "\n" + path,
                  LocationNoteCaption, MessageButtons::Ok, MessageIcon::Warning);
  };

  AudioFile& file = app.files[slot];
  if (target == BinaryTarget::CurvesOnly) {
    file.location = std::move(info.location);
    if (info.hasMinDistance) file.minDistance = info.minDistance;
    noteReplaced();
    return 1;
  }

  AudioFile scratch;
  TakeNameAndFormat(info, scratch);
  scratch.frames = info.frames;
  scratch.bytes = info.bytes;
  ViewState view = app.views[slot];
  if (reload) {
    if (reload(scratch, view) <= 0) return -4;
  } else {
    scratch.left.assign(info.frames, 0);
    scratch.right.assign(info.frames, 0);
  }
  if (scratch.bytes < 0 || scratch.frames < 0 ||
      int64_t{scratch.frames} * BytesPerFrame != scratch.bytes ||
      scratch.left.size() < static_cast<size_t>(scratch.frames) ||
      scratch.right.size() < static_cast<size_t>(scratch.frames))
    return -4;

  // Everything is good: the slot takes it, with the format fields as the binaural info file
  // gives them.
  TakeNameAndFormat(info, file);
  file.left = std::move(scratch.left);
  file.right = std::move(scratch.right);
  file.frames = scratch.frames;
  file.bytes = scratch.bytes;
  file.location = std::move(info.location);
  if (info.hasMinDistance) file.minDistance = info.minDistance;

  ViewState& v = app.views[slot];
  v = view;
  v.totalBytes = v.visibleBytes = file.bytes;
  v.totalFrames = v.visibleFrames = file.bytes / BytesPerFrame;
  v.viewStart = v.viewStartBytes = 0;
  v.cursor = v.cursorBytes = 0;
  v.dirty = 1;
  file.occupied = 1;
  FitLocationToLength(v, file.location.points, file.location.blocks, slot);
  ClearHistory(file.history);
  app.selectedPoint[slot] = 0;
  if (slot == app.currentSlot) app.historyState = OfferNone;
  noteReplaced();
  return 1;
}

}  // namespace vesk
