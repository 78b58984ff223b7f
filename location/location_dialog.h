// The location edit dialog's logic ("BIN_DIAL"): the cursor time text, the time field reader,
// the side label of the azimuth, and Add and Delete, which move the cursor and drive the curve
// graph's press/release and right-click in cursor mode, so every change is recorded for undo
// and resampled exactly like a click.
//
// GUI thread only.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "location/model.h"

namespace vesk {

constexpr int DialogFieldChars = 15;  // the dialog reads at most this many characters a field

// "%d:%2d:%2d:%3d" of hours, minutes, seconds and milliseconds of frame c; 110,250 gives
// "0: 0: 2:500".
std::string FormatDialogTime(int32_t c);

enum class TimeFieldResult {
  Ok,
  TooFewFields,  // fewer than hours, minutes and seconds: nothing happens
  OutOfRange,    // beyond the end (or before 0): the cursor goes to 0, nothing else happens
};

// Reads "h:m:s:ms" the way a tokenizer cuts it at ":" (runs of ":" are one separator, a leading
// ":" is skipped; everything after the third field's separator is the milliseconds) into a
// frame. Numbers read like atoi: leading blanks and a sign, up to the first non-digit.
TimeFieldResult ParseDialogTime(const std::string& text, int64_t* frame);

// A decimal integer the way the dialog reads its fields (atoi semantics, saturated).
int ReadDialogInt(const std::string& text);

// Side label from the up-down control's step: -1 gives "R", anything else "L".
std::string SideFromUpDown(int step);

// The azimuth the graph receives for a typed value: with "R", 360 - a, and 180 as -180 (the
// bottom edge); with "L" or no label, as typed.
int AzimuthForSide(int typed, const std::string& side);

// Status-bar text for a time field that could not be used (empty for Ok).
std::string DialogTimeStatusText(TimeFieldResult result);

// Add: reads the time into the cursor of currentSlot and, for each non-empty field (azimuth,
// elevation, distance, 3D rate), places or adjusts the breakpoint at the cursor through the
// graph with that value. editMode is restored afterwards. Returns the status of the time field.
TimeFieldResult DialogAdd(AppState& app, const std::string& timeText,
                          const std::array<std::string, ParamCount>& fields,
                          const std::string& side, int graphWidth, int graphHeight,
                          int* edits = nullptr);

// Delete: reads the time into the cursor and deletes the breakpoint of the editMode curve at
// the cursor (within the hit tolerance), never the first or the last.
TimeFieldResult DialogDelete(AppState& app, const std::string& timeText, int graphWidth,
                             int graphHeight, bool* deleted = nullptr);

}  // namespace vesk
