// The model every part of Vesk shares: the slot tables (opened files, the mixdown, the
// multitrack timeline), each file's four location curves, the per-slot views, the undo rings,
// the rendering settings and the six-track arrangement, all owned by one AppState.
// GUI thread only: nothing here is touched by the device callback.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

constexpr int MaxPoints = 10000;     // breakpoints per curve (also the clipboard's capacity)
constexpr int HistoryDepth = 50;     // entries of one undo ring
constexpr int MaxOpenFiles = 8;      // slots 0..7 hold files opened by the user
constexpr int MixdownSlot = 8;
constexpr int MultitrackSlot = 9;    // only a ViewState: the multitrack timeline
constexpr int SlotCount = 10;
constexpr int FileSlotCount = 9;     // slots with an AudioFile: 0..8
constexpr int TrackCount = 6;
constexpr int MaxClips = 256;
constexpr int ParamCount = 4;
constexpr int SettingsCount = 7;     // volume/pan/spatial: 0..5 per track, 6 for Single mode
constexpr int SingleModeSettings = 6;

constexpr int SampleRate = 44100;
constexpr int BlockFrames = 1024;
constexpr int BlockBytes = 4096;     // a block as interleaved 16-bit stereo
constexpr int BytesPerFrame = 4;

constexpr int OpenedPathBytes = 520;  // 260 UTF-16 units
constexpr int MixdownPathBytes = 24;  // "Mixdown.wav" and its terminator in UTF-16

constexpr int MultitrackFrames = 158760000;  // one hour

// The four curves; the same numbers are the edit modes. Arrays use index param - 1.
enum LocationParam : int32_t { Azimuth = 1, Elevation = 2, Distance = 3, Rate3D = 4 };
using EditMode = int32_t;  // 1..4, a LocationParam

inline constexpr int ParamIndex(int param) { return param - 1; }

// Four curves as parallel arrays. Breakpoints and clipboard: times in frames, values in graph
// units. Blocks: times in bytes (k * 4096), values in parameter units.
// The vectors are the allocations: their size is the capacity (MaxPoints for breakpoints, the
// allocated block count for blocks); count says how many entries are valid. An empty vector is
// a released array.
struct CurveSet {
  std::array<std::vector<int32_t>, ParamCount> times;
  std::array<std::vector<double>, ParamCount> values;
  std::array<int32_t, ParamCount> count{};
};

struct LocationPoint {
  int32_t time = 0;
  double value = 0;
};

struct LocationInfo {
  CurveSet points;  // what the user edits: ascending times, first at 0, last at totalFrames
  CurveSet blocks;  // one value per block, derived from points by ResampleAround
};

// Waveform format record in the platform's layout (the first 16 bytes are what binaural info
// files store).
struct WaveFormat {
  uint16_t formatTag = 1;
  uint16_t channels = 2;
  uint32_t samplesPerSec = 44100;
  uint32_t avgBytesPerSec = 176400;
  uint16_t blockAlign = 4;
  uint16_t bitsPerSample = 16;
  uint16_t extraSize = 0;
};

// Undo ring of one slot: per curve, HistoryDepth entries and two positions.
struct EditHistory {
  struct Ring {
    std::array<int32_t, HistoryDepth> index{};
    std::array<int32_t, HistoryDepth> kind{};      // 0 deleted, 1 inserted, 2 changed, 3 replaced
    std::array<double, HistoryDepth> undoValue{};
    std::array<int32_t, HistoryDepth> undoTime{};
    std::array<int32_t, HistoryDepth> linked{};    // 1 within a group made by one cut
    std::array<double, HistoryDepth> redoValue{};
    std::array<int32_t, HistoryDepth> redoTime{};
    // 0 never recorded (or dropped), 1 recorded and in effect, 2 undone: undo and redo act
    // only on entries in the matching state (location/history.h keeps it).
    std::array<int32_t, HistoryDepth> state{};
    // Kind 3 entries (a paste or a template replaced a stretch of the curve): the breakpoints
    // of the whole curve before and after, so that one undo gives back exactly what was there.
    std::array<std::vector<int32_t>, HistoryDepth> beforeTimes{}, afterTimes{};
    std::array<std::vector<double>, HistoryDepth> beforeValues{}, afterValues{};
    // Not 0: the kind 3 entries of one command over several curves (a template) share it, and
    // are undone and redone together.
    std::array<int32_t, HistoryDepth> stamp{};
    int32_t pos = 0;  // the entry the next undo reverts
    int32_t top = 0;  // the newest entry
  };
  std::array<Ring, ParamCount> rings{};
  int32_t lastStamp = 0;
};

struct AudioFile {
  int32_t occupied = 0;
  std::string path;  // UTF-8 here; stored as UTF-16LE in a buffer of pathBytes in .bbi files
  int32_t pathBytes = OpenedPathBytes;
  std::string name;  // file name without folder and extension
  std::vector<int16_t> left, right;  // frames samples each; a mono file has the same in both
  int32_t frames = 0;
  int32_t bytes = 0;  // frames * 4
  int32_t channels = 2;
  int32_t sampleRate = SampleRate;
  int32_t bitsPerSample = 16;
  int32_t reserved1 = 0, reserved2 = 0;
  WaveFormat format;
  // The file's own format when it was converted on the way in ("48000Hz,24bit"), else "".
  // Not stored in binaural info files: reopening converts the file again.
  std::string sourceFormat;
  double minDistance = 1.0;  // metres; no distance attenuation up to here
  LocationInfo location;
  CurveSet clipboard;  // times relative to the start of the copied range
  EditHistory history;
};

struct ViewState {
  int32_t viewStart = 0, viewStartBytes = 0;
  int32_t visibleFrames = 0, visibleBytes = 0;
  int32_t cursor = 0, cursorBytes = 0;
  int32_t totalFrames = 0, totalBytes = 0;
  int32_t lastMouseX = 0, lastMouseY = 0;
  int32_t selecting = 0;
  int32_t anchor = 0, anchorBytes = 0;
  int32_t selectionEnd = 0, selectionEndBytes = 0;
  int32_t dirty = 1;
  int32_t rulerBackground = 0x7D7D7D;  // RGB(125, 125, 125)
};

struct Track {
  int32_t clipCount = 0;
  std::array<int32_t, MaxClips> start{};
  std::array<int32_t, MaxClips> slot{};
  std::array<int32_t, MaxClips> inPoint{};
  std::array<int32_t, MaxClips> outPoint{};
  std::array<int32_t, MaxClips> length{};
  int32_t audible = 1;
  int32_t solo = 2;
};

// One index i of a Track's five clip arrays.
struct TrackClip {
  int32_t start = 0, slot = 0, inPoint = 0, outPoint = 0, length = 0;
};

struct Multitrack {
  std::array<Track, TrackCount> tracks{};
};

struct AppState {
  std::array<AudioFile, FileSlotCount> files;
  std::array<ViewState, SlotCount> views;
  Multitrack multitrack;

  int32_t currentSlot = 0;
  int32_t openCount = 0;
  EditMode editMode = Azimuth;
  int32_t multiMode = 0;
  int32_t locationSaved = 1;
  int32_t currentTrack = SingleModeSettings;
  int32_t selectedClip = -1;
  int32_t draggedSlot = -1;
  std::array<int32_t, FileSlotCount> selectedPoint{};
  int32_t historyState = 0;  // 0 none, 1 Undo, 2 Redo, 3 both
  int32_t mouseDown = 0;       // 1 between a press that a mouse handler took and its release
  int32_t insertAtCursor = 0;  // 1: the next graph press or right-click acts at the cursor
  int32_t trimLeft = 0, trimRight = 0;    // the dragged clip is trimmed at that end
  int32_t multitrackFramesPerPixel = 1;   // visibleFrames of slot 9 / graphWidth
  std::array<int32_t, FileSlotCount> listRowToSlot{};
  int32_t graphWidth = 1;
  std::array<double, SettingsCount> volume{};
  std::array<double, SettingsCount> pan{};
  std::array<int32_t, SettingsCount> spatial{};
  std::string locationPath;  // binaural info file last opened or saved (UTF-8)
};

// Start-up state of every table: empty slots, default views (slot 9: one hour), defaults of
// the settings, clipboards and history rings allocated for slots 0..8.
void InitAppState(AppState& app);

// Two breakpoints per curve (0 and view.totalFrames) with the default values, capacity
// MaxPoints; blocks: totalBytes / 4096 entries at byte k * 4096 with the default block values.
// slot selects the mixdown default of Rate3D (0 %) for MixdownSlot.
void CreateDefaultLocation(const ViewState& view, CurveSet& points, CurveSet& blocks, int slot);

// Joins existing curves to a (possibly) new length view.totalFrames: cuts them, or extends each
// with a point at the new length, and recomputes the blocks that change.
void FitLocationToLength(const ViewState& view, CurveSet& points, CurveSet& blocks, int slot);

// Frees the sixteen arrays of points and blocks; counts are left as they were.
void ReleaseLocation(CurveSet& points, CurveSet& blocks);

// The lowest free slot 0..7, or the current slot when all eight are occupied.
int FindFreeSlot(const AppState& app);

// The slot that becomes current after slot closed was closed: the next occupied slot after it,
// cyclically over 0..8; closed itself when nothing else is occupied.
int NextOccupiedSlot(const AppState& app, int closed);

// Default breakpoint value (graph units) and block value (parameter units) of a curve.
double DefaultPointValue(int param, int slot);
double DefaultBlockValue(int param, int slot);

}  // namespace vesk
