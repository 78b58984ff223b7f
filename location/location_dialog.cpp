/*
 * Turns typed time and value fields into curve edits in the current slot, and formats frames as
 * time text. Add and Delete first store the parsed time as the slot's cursor and go no further
 * unless that succeeds. They then set insertAtCursor and call the graph's mouse handlers, which
 * work on the curve chosen by editMode. Add therefore switches editMode for each filled field and
 * puts it back at the end, while Delete uses it as it stands.
 */
#include "location/location_dialog.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/text.h"
#include "location/graph_gesture.h"

namespace vesk {
namespace {

// 3600 and 60 seconds of 44,100 frames, held in 64 bits so that the products in ParseDialogTime
// cannot overflow even for a saturated hour field.
constexpr int64_t FramesPerHour = 158760000;
constexpr int64_t FramesPerMinute = 2646000;

bool FileSlot(const AppState& app) {
  return app.currentSlot >= 0 && app.currentSlot < FileSlotCount &&
         app.files[app.currentSlot].occupied == 1;
}

// Moves currentSlot's cursor to the typed time. OutOfRange puts it at 0.
TimeFieldResult MoveCursorTo(AppState& app, const std::string& timeText) {
  int64_t frame = 0;
  const TimeFieldResult r = ParseDialogTime(timeText, &frame);
  if (r == TimeFieldResult::TooFewFields) return r;
  ViewState& view = app.views[app.currentSlot];
  // A frame equal to totalFrames is accepted, so the cursor can stand at the very end. An
  // incomplete time has already returned above with the cursor untouched.
  if (r == TimeFieldResult::OutOfRange || frame > view.totalFrames) {
    view.cursor = view.cursorBytes = 0;
    return TimeFieldResult::OutOfRange;
  }
  view.cursor = static_cast<int32_t>(frame);
  view.cursorBytes = view.cursor * BytesPerFrame;
  return TimeFieldResult::Ok;
}

}  // namespace

std::string FormatDialogTime(int32_t c) {
  const int64_t f = std::max<int64_t>(0, c);
  const int64_t hours = f / FramesPerHour;
  const int64_t minutes = (f % FramesPerHour) / FramesPerMinute;
  const int64_t seconds = (f % FramesPerMinute) / SampleRate;
  // Truncated here and again when parsed, so a frame may not survive the round trip: 100 / 44.1
  // shows as 2 ms, which reads back as trunc(88.2) = 88.
  const int64_t ms = static_cast<int64_t>(std::trunc((f % SampleRate) / 44.1));
  char text[64];
  std::snprintf(text, sizeof text, "%d:%2d:%2d:%3d", static_cast<int>(hours),
                static_cast<int>(minutes), static_cast<int>(seconds), static_cast<int>(ms));
  return text;
}

int ReadDialogInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The cap one above INT32_MAX stops long digit strings from overflowing, yet still lets a minus
  // sign reach INT32_MIN.
  int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{INT32_MAX} + 1);
  value = negative ? -value : value;
  return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

TimeFieldResult ParseDialogTime(const std::string& input, int64_t* frame) {
  const std::string text = input.substr(0, DialogFieldChars);
  std::vector<std::string> fields;
  size_t i = 0;
  while (fields.size() < 3) {
    while (i < text.size() && text[i] == ':') ++i;
    if (i >= text.size()) break;
    const size_t end = std::min(text.find(':', i), text.size());
    fields.push_back(text.substr(i, end - i));
    i = end < text.size() ? end + 1 : end;  // past the separator that ends the field
  }
  if (fields.size() < 3) return TimeFieldResult::TooFewFields;
  // Milliseconds may be missing and then count as 0: 0:0:2 gives 88200, and 0:0:2:500 gives 88200
  // + 22050 = 110250.
  const std::string ms = i < text.size() ? text.substr(i) : std::string();
  const int64_t f = ReadDialogInt(fields[0]) * FramesPerHour +
                    ReadDialogInt(fields[1]) * FramesPerMinute +
                    int64_t{ReadDialogInt(fields[2])} * SampleRate +
                    static_cast<int64_t>(std::trunc(ReadDialogInt(ms) * 44.1));
  // Only the total is checked for its sign, so 0:1:-5 is accepted as 55 seconds.
  if (frame) *frame = f;
  return f < 0 ? TimeFieldResult::OutOfRange : TimeFieldResult::Ok;
}

std::string SideFromUpDown(int step) { return step == -1 ? "R" : "L"; }

int AzimuthForSide(int typed, const std::string& side) {
  if (side != "R") return typed;
  return typed == 180 ? -180 : 360 - typed;
}

std::string DialogTimeStatusText(TimeFieldResult result) {
  switch (result) {
    case TimeFieldResult::TooFewFields:
      return base::Tr("Please type the time as hours:minutes:seconds:milliseconds");
    default:
      return "";
  }
}

TimeFieldResult DialogAdd(AppState& app, const std::string& timeText,
                          const std::array<std::string, ParamCount>& fields,
                          const std::string& side, int graphWidth, int graphHeight, int* edits) {
  if (edits) *edits = 0;
  if (!FileSlot(app)) return TimeFieldResult::TooFewFields;
  const TimeFieldResult r = MoveCursorTo(app, timeText);
  if (r != TimeFieldResult::Ok) return r;
  const EditMode saved = app.editMode;
  ViewState& view = app.views[app.currentSlot];
  for (int p = 0; p < ParamCount; ++p) {
    // An empty field leaves its curve alone, whereas a typed 0 is a value to place.
    if (fields[p].empty()) continue;
    int value = ReadDialogInt(fields[p].substr(0, DialogFieldChars));
    if (p + 1 == Azimuth) value = AzimuthForSide(value, side);
    // The typed value reaches the graph through GraphPress's y argument, with insertAtCursor
    // selecting cursor mode.
    view.lastMouseY = value;
    app.insertAtCursor = 1;
    app.editMode = p + 1;
    if (GraphPress(app, view.lastMouseX, view.lastMouseY, graphWidth, graphHeight) && edits)
      ++*edits;
    // Runs even when the press returned false, so each press is paired with a release before
    // editMode moves on.
    GraphRelease(app, graphWidth, graphHeight);
  }
  app.editMode = saved;
  return TimeFieldResult::Ok;
}

TimeFieldResult DialogDelete(AppState& app, const std::string& timeText, int graphWidth,
                             int graphHeight, bool* deleted) {
  if (deleted) *deleted = false;
  if (!FileSlot(app)) return TimeFieldResult::TooFewFields;
  const TimeFieldResult r = MoveCursorTo(app, timeText);
  if (r != TimeFieldResult::Ok) return r;
  ViewState& view = app.views[app.currentSlot];
  app.insertAtCursor = 1;
  const int removed = GraphRightClick(app, view.lastMouseX, view.lastMouseY, graphWidth, graphHeight);
  if (deleted) *deleted = removed == 1;
  return TimeFieldResult::Ok;
}

}  // namespace vesk
