// Binaural info files (".bbi"): one slot's audio path and format, both curve sets and the
// minimum attenuation distance. Written as version 91; read as version 91, as version 82 and
// lower (block tables rebuilt at twice their count), and in the oldest form without a marker
// (no Rate3D curve: it becomes a constant 100 %).
//
// Layout: int32 and float64 little-endian, no padding: [-1, version,] file count, path size,
// path (UTF-16LE, zero-terminated within path size bytes), frames, bytes, channels, sample
// rate, bits, reserved, reserved, format (16 bytes), three point counts, their times, their
// values, [Rate3D point count, times, values,] three block counts, times, values, [Rate3D
// block count, times, values,] minimum distance (may be missing).
//
// Reading never trusts the file: it is decoded whole into scratch storage and checked (counts
// 2..10,000, first point at 0, last at the stored length, times in order, values 270..9,750,
// every array inside the file, at least one block a table, a minimum distance in range or
// replaced by the default); only a good file reaches the slot. Writing goes to a temporary
// file beside the target, which is renamed over it once complete.
//
// GUI thread only (messages).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/text.h"
#include "location/model.h"

namespace vesk {

constexpr int32_t BinaryInfoMarker = -1;
constexpr int32_t BinaryInfoVersion = 91;
constexpr int32_t LastDoubledVersion = 82;  // this version and older stored half the blocks
constexpr int32_t MaxPathFieldBytes = 65536;

// Caption of the reading errors of location files (UTF-8).
inline constexpr base::CatalogText FileOpenErrorCaption{base::TrNoop("File open error")};

enum class BinaryTarget {
  WholeSlot,   // path, format fields, curves and minDistance; the audio is loaded again
  CurvesOnly,  // curves and minDistance only
};

// A decoded file.
struct BinaryInfo {
  bool hasVersion = false;
  int32_t version = 0;
  int32_t fileCount = 0;
  std::string path;  // UTF-8
  int32_t pathBytes = OpenedPathBytes;
  int32_t frames = 0, bytes = 0, channels = 2, sampleRate = SampleRate, bitsPerSample = 16;
  int32_t reserved1 = 0, reserved2 = 0;
  WaveFormat format;
  LocationInfo location;  // point arrays with capacity MaxPoints, blocks as stored (or rebuilt)
  bool hasMinDistance = false;
  double minDistance = 1.0;
  // A stored distance outside the valid range (NaN, infinite, 0 or less, above 1000 m) is
  // replaced by the default; storedMinDistance keeps what the file held, for the note.
  bool minDistanceReplaced = false;
  double storedMinDistance = 0;
};

// Caption of the notes a read gives while still opening the file.
inline constexpr base::CatalogText LocationNoteCaption{base::TrNoop("Location info")};

// The note for a stored minimum distance replaced by the default, naming the stored value and
// the valid range.
std::string MinDistanceReplacedText(double stored);

// UTF-8 <-> UTF-16 without loss. Bytes that are not valid UTF-8 (a Linux file name may hold
// any bytes) travel as the lone surrogates U+DC80..U+DCFF and come back as the same bytes.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

// The version-91 image of a slot. The path field keeps the slot's pathBytes, or grows to hold
// a longer path and its terminator. Counts are the current counts.
std::vector<uint8_t> EncodeBinaryInfo(const AudioFile& file, int32_t fileCount);

// Decodes and checks an image. Returns 1, or -4 with a short reason (UTF-8) in *reason.
int DecodeBinaryInfo(std::span<const uint8_t> image, BinaryInfo& out, std::string* reason);

// Writes app.files[slot] (file count: app.openCount) to path through the atomic writer.
// Returns 1, or 0 when the file could not be written completely (the previous file at path, if
// any, is then unchanged; *detail, when given, says which step failed and why).
int WriteBinaryInfo(const std::string& path, const AppState& app, int slot,
                    base::WriteResult* detail = nullptr);

// Loads the audio again for a whole-slot read. `file` holds what the binaural info file gave
// (path, pathBytes, bytes, channels, sampleRate, bitsPerSample, format); the loader fills left,
// right, frames and bytes (and may fill view) and returns > 0, or returns <= 0 after its own
// message. A missing audio file is expected to load as silence of file.bytes. An empty
// reloader loads silence of the stored length.
using AudioReloader = std::function<int(AudioFile& file, ViewState& view)>;

// Reads a binaural info file into app.files[slot] (slot 0..8).
// CurvesOnly: replaces the slot's curves and (when stored) minDistance; nothing else.
// WholeSlot: also path, pathBytes, name, the format fields and the samples (through reload);
// then the view lengths follow the loaded audio (viewStart and cursor 0, dirty), occupied
// becomes 1, FitLocationToLength joins the curves to the audio, and the history is cleared.
// Returns 1; 0 when the file cannot be opened; -4 when it is malformed or the audio failed.
// On 0 and -4 the slot is unchanged; a malformed file or one that cannot be opened is
// reported with a message (caption FileOpenErrorCaption). A file read whose minimum distance
// was out of range ends with the note MinDistanceReplacedText (caption LocationNoteCaption).
int ReadBinaryInfo(const std::string& path, AppState& app, int slot, BinaryTarget target,
                   const AudioReloader& reload = {});

}  // namespace vesk
