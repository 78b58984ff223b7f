// Location text files (".txt") and templates (".btp"): whitespace-separated entries
// "row time value", the time as hours:minutes:seconds:milliseconds, or, when the first line
// begins with "%", "row position value" with the position in percent of a range. Rows are the
// curves 1..4, values parameter units (degrees, metres, percent).
//
// Import mode gives the slot default curves first; template mode first clears the target range
// (anchor..selectionEnd). Either way the slot's curves are replaced in part or whole, so its
// undo history is cleared: older entries would no longer describe the curve.
//
// GUI thread only (the format error is shown through ShowMessage).
#pragma once

#include <cstdio>
#include <string>

#include "base/text.h"
#include "location/model.h"

namespace vesk {

enum class TextMode { Import, Template };

inline constexpr base::CatalogText LocationTextErrorText{base::TrNoop(
    "Reading the location info failed. Please check that it is written in the right format.")};

// Reads path into app.files[slot] (slot 0..8). Returns 0 at the normal end of the file or when
// it cannot be opened (then nothing changes and *opened, when given, is false), -4 after the
// format error message (entries before the faulty one stay applied).
// An entry is rejected with the format error when its row is not 1..4, a field cannot be read,
// a position is negative (or not a number) or its time comes before frame 0; it is skipped
// when it lies past the end of the file or above 100 %.
int ReadLocationText(const std::string& path, AppState& app, int slot, TextMode mode,
                     bool* opened = nullptr);

// The same over an open stream (read from its current position; not closed here).
int ReadLocationTextStream(std::FILE* file, AppState& app, int slot, TextMode mode);

}  // namespace vesk
