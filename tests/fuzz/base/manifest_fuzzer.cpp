// libFuzzer harness of the render-manifest reader. Besides not crashing: a rejected manifest
// has a reason and no entries; an accepted one numbers its renders 0, 1, 2, ... on rising line
// numbers within the file, every runnable entry has an input and an output, and no field holds
// a tab or a line break.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "base/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vesk::base;
  Manifest manifest;
  const bool ok = ParseManifest(std::span(data, size), manifest);
  if (!ok) {
    if (manifest.error.empty() || !manifest.entries.empty()) std::abort();
    return 0;
  }
  if (!manifest.error.empty()) std::abort();
  const int64_t lines = 1 + std::count(data, data + size, '\n');
  int previousLine = 0;
  for (size_t i = 0; i < manifest.entries.size(); ++i) {
    const ManifestEntry& e = manifest.entries[i];
    if (e.number != static_cast<int>(i) || e.line <= previousLine || e.line > lines) std::abort();
    previousLine = e.line;
    if (e.problem.empty() && (!e.given(ManifestColumn::Input) || !e.given(ManifestColumn::Output)))
      std::abort();
    for (const std::string& f : e.fields)
      if (f.find_first_of("\t\n") != std::string::npos) std::abort();
  }
  // The same bytes read the same way.
  Manifest again;
  ParseManifest(std::span(data, size), again);
  if (again.entries.size() != manifest.entries.size()) std::abort();
  return 0;
}
