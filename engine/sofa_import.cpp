/*
 * Turns a file of measured responses into an HrtfSet, by conversion when the name ends in ".sofa"
 * and through the binary reader otherwise. Conversion reads the responses, tries to arrange the
 * measurements in rows, falls back to the KEMAR grid, and builds the set from whichever rows
 * resulted. Loading works on a separate set and swaps it in as its last step.
 */
#include "engine/sofa_import.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <vector>

#include "base/text.h"
#include "engine/sofa_reader.h"

namespace vesk::engine {

SofaConversion ConvertSofaFile(const std::filesystem::path& path, const SofaOptions& options,
                               HrtfSet& set) {
  SofaConversion result;
  SofaResponses sofa;
  if (!ReadSofaFile(path.string(), sofa, result.error, options.rate)) return result;
  std::vector<GridRow> rows;
  std::string detail;
  // Forcing the KEMAR grid skips FormRows, so the TooLarge refusal cannot occur and no note is
  // written.
  const RowsResult shape =
      options.forceKemar ? RowsResult::NotRows : FormRows(sofa.measurements, rows, detail);
  if (shape == RowsResult::TooLarge) {
    result.error = detail;
    result.tooLarge = true;
    return result;
  }
  if (shape == RowsResult::NotRows) {
    if (!options.forceKemar) result.note = base::Fill(base::Tr("{1}; sampling onto the KEMAR grid"), {detail});
    rows = SampleKemarGrid(sofa.kemarNearest);
  }
  if (!BuildHrtfSet(rows, sofa.left, sofa.right, options.taps, options.gainDb, set,
                    result.error))
    return result;
  result.ok = true;
  return result;
}

bool IsSofaPath(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  // tolower is undefined for negative char values, hence the unsigned char parameter.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".sofa";
}

bool LoadHrtfSetFile(const std::filesystem::path& path, HrtfSet& set, std::string& error,
                     bool buildDiffused) {
  // Converted or parsed into scratch, so a refused file never leaves half a set behind.
  auto scratch = std::make_unique<HrtfSet>();
  if (IsSofaPath(path)) {
    const SofaConversion c = ConvertSofaFile(path, SofaOptions{}, *scratch);
    if (!c.ok) {
      error = c.error;
      return false;
    }
    if (buildDiffused) BuildDiffusedVersions(*scratch);
  } else {
    // Opened only to tell an unreadable path from a file with bad contents.
    if (!std::ifstream(path, std::ios::binary)) {
      error = base::Tr("the file cannot be opened");
      return false;
    }
    std::string reason;
    if (ReadHrtfSet(path, *scratch, buildDiffused, &reason) != 0) {
      error = "it is not a valid HRTF set (" + reason + ")";
      return false;
    }
  }
  // Every failure has returned by now, with the caller's set untouched.
  std::swap(set, *scratch);
  return true;
}

}  // namespace vesk::engine
