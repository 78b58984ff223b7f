#include "tools/vesk-render/location_input.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "location/binary_info.h"
#include "base/text.h"
#include "location/location_text.h"

namespace vesk::tools {
namespace {

std::string LowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

}  // namespace

LocationKind DetectLocationKind(const std::string& path, std::span<const unsigned char> head) {
  const std::string ext = LowerExtension(path);
  if (ext == ".bbi") return LocationKind::BinaryInfo;
  if (ext == ".btp") return LocationKind::Template;
  if (ext == ".txt") return LocationKind::Text;
  if (!head.empty() && head[0] == '%') return LocationKind::Template;
  for (size_t i = 0; i < head.size() && i < 4; ++i)
    if (head[i] == 0 || head[i] == 0xFF) return LocationKind::BinaryInfo;
  return LocationKind::Text;
}

bool ApplyLocationFile(AppState& app, int slot, const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = base::Tr("cannot open the location file");
    return false;
  }
  unsigned char head[4] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  const std::span<const unsigned char> got(head, static_cast<size_t>(in.gcount()));
  in.close();

  AudioFile& file = app.files[slot];
  ViewState& view = app.views[slot];
  switch (DetectLocationKind(path, got)) {
    case LocationKind::BinaryInfo: {
      const int result = ReadBinaryInfo(path, app, slot, BinaryTarget::CurvesOnly);
      if (result != 1) {
        error = base::Tr("not a binaural info file that can be read");
        return false;
      }
      // As the editor's import: the stored curves follow the audio's own length.
      FitLocationToLength(view, file.location.points, file.location.blocks, slot);
      return true;
    }
    case LocationKind::Text:
    case LocationKind::Template: {
      // The file was loaded with fresh default curves; a template is applied over all of it.
      const bool asTemplate = DetectLocationKind(path, got) == LocationKind::Template;
      if (asTemplate) {
        view.anchor = view.anchorBytes = 0;
        view.selectionEnd = view.totalFrames;
        view.selectionEndBytes = view.totalBytes;
        view.selecting = 0;
      }
      bool opened = false;
      const int result = ReadLocationText(
          path, app, slot, asTemplate ? TextMode::Template : TextMode::Import, &opened);
      if (!opened) {
        error = base::Tr("cannot open the location file");
        return false;
      }
      if (result != 0) {
        error = base::Tr("the location entries cannot be read (format error)");
        return false;
      }
      return true;
    }
  }
  return false;
}

}  // namespace vesk::tools
