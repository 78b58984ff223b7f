/*
 * Lists the template files as menu commands, reads location info from text or binary files into
 * the current slot, and writes it back out. Reading a text file edits the slot in place, so both
 * callers hold a CurvesBackup and restore it when the reader returns a negative result. The
 * locationSaved flag links the commands: a template or import clears it, a successful save sets
 * it, and the unsaved-changes prompt decides by it whether to ask.
 */
#include "location/location_files.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "base/number.h"
#include "location/binary_info.h"
#include "location/history.h"
#include "location/location_text.h"
#include "location/message.h"

namespace vesk {
namespace {

// Folds ASCII letters only and leaves other bytes as they are, so the order of names does not
// depend on the locale.
std::string Folded(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool IsTemplateName(const std::string& name) {
  // The length test also rejects a file named just ".btp", so a caption is never empty.
  return name.size() > 4 && Folded(name.substr(name.size() - 4)) == ".BTP";
}

// The edit box's number: leading blanks, then the longest number; 0 when there is none.
double ParseReal(const std::string& text) {
  // Stays 0 when the text holds no number.
  double value = 0;
  base::ParseLeadingNumber(text, value);
  return value;
}

bool FileSlotCurrent(const AppState& app) {
  return app.currentSlot >= 0 && app.currentSlot < FileSlotCount;
}

}  // namespace

std::vector<TemplateEntry> ListTemplates(const std::string& workingDir) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  // The error_code overloads keep a missing or unreadable folder from throwing; the loop simply
  // ends, and a missing folder gives an empty list.
  std::error_code ec;
  const fs::path folder = fs::path(workingDir) / "template";
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    const std::string name = it->path().filename().string();
    if (IsTemplateName(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string fa = Folded(a), fb = Folded(b);
    // Names that differ only in case fall back to a plain comparison, so the order, and with it
    // each template's command number, does not depend on how the folder is enumerated.
    return fa != fb ? fa < fb : a < b;
  });
  // Cut after sorting, so the names kept are the first 64 in menu order.
  if (names.size() > static_cast<size_t>(MaxTemplates)) names.resize(MaxTemplates);

  std::vector<TemplateEntry> out;
  for (const std::string& name : names)
    out.push_back(TemplateEntry{(folder / name).string(), name.substr(0, name.size() - 4)});
  return out;
}

std::vector<TemplateMenuItem> TemplateMenuItems(const std::vector<TemplateEntry>& templates) {
  std::vector<TemplateMenuItem> items;
  // The command encodes the index k, so ApplyTemplate must be given the same list the menu was
  // built from.
  for (int k = 0; k < static_cast<int>(templates.size()); ++k)
    items.push_back(TemplateMenuItem{FirstTemplateCommand + k, templates[k].caption});
  return items;
}

namespace {

// The text reader applies entries as it reads them, so a format error half way would leave the
// curves half replaced (after an import, the defaults plus whatever came before the error) and
// their history cleared. A faulty file changes nothing instead: the slot is put back.
class CurvesBackup {
 public:
  // Copies the state at once, so it has to be constructed before the reader runs.
  CurvesBackup(AppState& app, int slot)
      : app_(app),
        slot_(slot),
        location_(app.files[slot].location),
        history_(app.files[slot].history),
        historyState_(app.historyState) {}
  // Moves the copies out, so a backup can be restored only once.
  void Restore() {
    app_.files[slot_].location = std::move(location_);
    app_.files[slot_].history = std::move(history_);
    app_.historyState = historyState_;
  }

 private:
  AppState& app_;
  int slot_;
  LocationInfo location_;
  EditHistory history_;
  int32_t historyState_;
};

}  // namespace

int ApplyTemplate(AppState& app, const std::vector<TemplateEntry>& templates, int command) {
  const int k = command - FirstTemplateCommand;
  if (k < 0 || k >= static_cast<int>(templates.size()) || !FileSlotCurrent(app)) return 0;
  const int slot = app.currentSlot;
  AudioFile& file = app.files[slot];
  CurvesBackup backup(app, slot);
  std::array<CurvePoints, ParamCount> before;
  for (int p = 0; p < ParamCount; ++p) before[p] = TakeCurve(file.location.points, p + 1);
  // A second copy, for the success path: the reader clears the slot's history even when all goes
  // well.
  EditHistory history = file.history;
  bool opened = false;
  const int result = ReadLocationText(templates[k].path, app, slot, TextMode::Template, &opened);
  if (result < 0) {
    backup.Restore();
    return result;
  }
  // A result of 0 alone does not tell a file that was read from one that could not be opened;
  // opened does.
  if (opened) {
    app.locationSaved = 0;
    // The reader starts the history afresh; a template is one undoable step instead, over
    // every curve it changed.
    file.history = std::move(history);
    // One stamp shared by the four rings lets a single undo revert all the curves; a curve the
    // template left unchanged records nothing.
    const int32_t stamp = NewStamp(file.history);
    for (int p = 0; p < ParamCount; ++p)
      RecordCurveChange(file.history.rings[p], before[p], file.location.points, p + 1, stamp);
  }
  return result;
}

int ImportLocationInfo(AppState& app, const std::string& path) {
  if (!FileSlotCurrent(app)) return -1;
  const int slot = app.currentSlot;
  if (path.find(".txt") != std::string::npos || path.find(".btp") != std::string::npos) {
    CurvesBackup backup(app, slot);
    bool opened = false;
    const int result = ReadLocationText(path, app, slot, TextMode::Import, &opened);
    if (result < 0) {
      backup.Restore();
      return result;
    }
    // The text reader has already cleared the slot's history, so only the flags are left to set.
    // If the file was not opened, nothing changed and they keep their values.
    if (opened) {
      app.historyState = OfferNone;
      app.locationSaved = 0;  // the imported curves are not in any saved file yet
    }
    return result;
  }
  const int result = ReadBinaryInfo(path, app, slot, BinaryTarget::CurvesOnly);
  if (result != 1) return result;
  AudioFile& file = app.files[slot];
  FitLocationToLength(app.views[slot], file.location.points, file.location.blocks, slot);
  // Old entries refer to breakpoints of the replaced curves, so none may remain to be undone.
  ClearHistory(file.history);
  app.historyState = OfferNone;
  app.locationSaved = 0;
  return 1;
}

int SaveLocationInfo(AppState& app, const std::string& path, const std::string& minDistanceText,
                     base::WriteResult* detail) {
  if (detail) *detail = {};
  if (!FileSlotCurrent(app)) return 0;
  // Set before writing because WriteBinaryInfo receives only the slot; the new value stays even if
  // the write fails.
  app.files[app.currentSlot].minDistance = ParseReal(minDistanceText.substr(0, 29));
  if (WriteBinaryInfo(path, app, app.currentSlot, detail) != 1) return 0;
  app.locationPath = path;
  app.locationSaved = 1;
  return 1;
}

int PromptUnsavedLocation(AppState& app, const std::function<void()>& save) {
  if (app.locationSaved != 0) return 1;
  const int answer = ShowMessage(UnsavedLocationText, ConfirmCaption, MessageButtons::YesNoCancel,
                                 MessageIcon::Warning);
  if (answer == AnswerYes) {
    if (save) save();
    // The callback returns nothing, so the flag is the evidence: a save that failed or was
    // abandoned leaves it 0, and the caller is told to stop.
    return app.locationSaved != 0 ? 1 : 0;
  }
  if (answer == AnswerNo) {
    // Marks the changes as dealt with, so the prompt stays quiet until another command clears the
    // flag.
    app.locationSaved = 1;
    return 1;
  }
  return 0;
}

}  // namespace vesk
