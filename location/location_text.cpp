#include "location/location_text.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <locale.h>
#include <system_error>

#include "location/binary_info.h"
#include "location/conversion.h"
#include "location/curve_edit.h"
#include "location/history.h"
#include "location/message.h"
#include "location/resample.h"

namespace vesk {
namespace {

constexpr int UnreadTime = -10;
constexpr float UnreadPosition = -1;
constexpr float UnreadValue = -12345;

// The file's numbers always use a decimal point, whatever locale the toolkit set for the
// process (GTK takes it from the environment). Thread-local, so nothing else is affected.
class CNumbers {
 public:
  CNumbers() : c_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {
    if (c_) previous_ = uselocale(c_);
  }
  ~CNumbers() {
    if (c_) {
      uselocale(previous_);
      freelocale(c_);
    }
  }
  CNumbers(const CNumbers&) = delete;
  CNumbers& operator=(const CNumbers&) = delete;

 private:
  locale_t c_;
  locale_t previous_ = nullptr;
};

int FormatError() {
  ShowMessage(LocationTextErrorText, FileOpenErrorCaption, MessageButtons::Ok, MessageIcon::None);
  return -4;
}

// Template mode: the first and last breakpoints inside the range go back to their default
// values, every other one inside it is removed.
void ClearRange(const ViewState& view, LocationInfo& loc, int slot) {
  const int32_t lo = view.anchor == 1 ? 0 : view.anchor;
  const int32_t hi = view.selectionEnd == view.totalFrames - 1 ? view.totalFrames : view.selectionEnd;
  for (int param = Azimuth; param <= Rate3D; ++param) {
    const int p = ParamIndex(param);
    if (!CurveUsable(loc.points, param)) continue;
    int i = 0;
    while (i < loc.points.count[p] && loc.points.times[p][i] < lo) ++i;
    while (i < loc.points.count[p] && loc.points.times[p][i] <= hi) {
      if (i == 0 || i == loc.points.count[p] - 1) {
        loc.points.values[p][i] = DefaultPointValue(param, slot);
        ResampleAround(i, param, loc.points, loc.blocks);
        ++i;
      } else {
        DeletePoint(param, loc.points, view, 0, PointEdit{i, 0, 0, 0});
        ResampleAround(i - 1, param, loc.points, loc.blocks);
      }
    }
  }
}

}  // namespace

int ReadLocationTextStream(std::FILE* file, AppState& app, int slot, TextMode mode) {
  if (!file || slot < 0 || slot >= FileSlotCount) return 0;
  const CNumbers numbers;
  AudioFile& audio = app.files[slot];
  LocationInfo& loc = audio.location;
  const ViewState& view = app.views[slot];

  // The first line (at most 63 characters) says the form. It is read before the curves
  // change, so a stream that cannot be read at all changes nothing.
  const long start = std::ftell(file);
  char line[64];
  const bool gotLine = std::fgets(line, sizeof line, file) != nullptr;
  if (!gotLine && std::ferror(file)) return 0;

  if (mode == TextMode::Import) {
    CreateDefaultLocation(view, loc.points, loc.blocks, slot);
  } else {
    ClearRange(view, loc, slot);
  }
  ClearHistory(audio.history);
  if (slot == app.currentSlot) app.historyState = OfferNone;

  if (!gotLine) return 0;  // an empty file
  const bool percent = line[0] == '%';
  if (!percent) std::fseek(file, start < 0 ? 0 : start, SEEK_SET);

  for (;;) {
    int row = 0;
    if (std::fscanf(file, "%d", &row) == EOF) return 0;
    int hours = UnreadTime, minutes = UnreadTime, seconds = UnreadTime, millis = UnreadTime;
    float position = UnreadPosition;
    float value = UnreadValue;
    // A field that cannot be read keeps its preset; the checks below catch it.
    if (percent) {
      if (std::fscanf(file, "%f", &position) == EOF) position = UnreadPosition;
    } else {
      if (std::fscanf(file, "%d:%d:%d:%d", &hours, &minutes, &seconds, &millis) == EOF)
        hours = UnreadTime;
    }
    if (std::fscanf(file, "%f", &value) == EOF) value = UnreadValue;

    if (row < Azimuth || row > Rate3D) return FormatError();
    if (!percent && (hours == UnreadTime || minutes == UnreadTime || seconds == UnreadTime ||
                     millis == UnreadTime))
      return FormatError();
    if (percent && !(position >= 0)) return FormatError();  // NaN fails too
    if (value == UnreadValue) return FormatError();

    const int p = ParamIndex(row);
    if (!CurveUsable(loc.points, row)) return 0;
    const int32_t last = loc.points.times[p][loc.points.count[p] - 1];
    double frame = 0;
    if (!percent) {
      if (hours == -1) {
        frame = last;
      } else {
        // 32-bit arithmetic as the format defines it (a wrap is defined here, not undefined).
        const uint32_t seconds32 = static_cast<uint32_t>(hours) * 3600u +
                                   static_cast<uint32_t>(minutes) * 60u +
                                   static_cast<uint32_t>(seconds);
        const auto ms = static_cast<int32_t>(seconds32 * 1000u + static_cast<uint32_t>(millis));
        frame = std::floor(ms * 44.1);
      }
    } else if (view.selecting == 1) {
      const double span = static_cast<double>(view.selectionEnd) - view.anchor;
      frame = std::trunc(view.anchor + span * position / 100);
    } else {
      frame = std::trunc(static_cast<double>(last) * position / 100);
    }
    // Nothing may land before the first breakpoint.
    if (frame < 0) return FormatError();
    if (frame > view.totalFrames || (percent && position > 100)) continue;
    const auto at = static_cast<int32_t>(frame);

    int i = 0;
    while (i < loc.points.count[p] && loc.points.times[p][i] < at) ++i;
    if (i >= loc.points.count[p]) return 0;
    const double graph = ParamToGraph(row, value);
    if (loc.points.times[p][i] == at) {
      loc.points.values[p][i] = graph;
    } else if (PlacePoint(row, loc.points, 0, view, 0, PointEdit{i, DirectInsert, graph, at})
                   .index < 0) {
      continue;  // the curve is full
    }
    ResampleAround(i, row, loc.points, loc.blocks);
  }
}

int ReadLocationText(const std::string& path, AppState& app, int slot, TextMode mode,
                     bool* opened) {
  std::error_code ec;
  std::FILE* file =
      std::filesystem::is_regular_file(path, ec) ? std::fopen(path.c_str(), "r") : nullptr;
  if (opened) *opened = file != nullptr;
  if (!file) return 0;
  const int result = ReadLocationTextStream(file, app, slot, mode);
  std::fclose(file);
  return result;
}

}  // namespace vesk
