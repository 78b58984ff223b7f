// The --location file of vesk-render: a binaural info file, a location text file or a
// template, read into a slot's curves the way the editor's import and Template menu do.
#pragma once

#include <span>
#include <string>

#include "location/model.h"

namespace vesk::tools {

enum class LocationKind {
  BinaryInfo,  // curves and minimum distance, joined to the audio's length
  Text,        // imported: default curves, then the file's entries
  Template,    // applied over the whole file
};

// By extension (.bbi, .txt, .btp, any case); otherwise by the first bytes: "%" opens a
// template, bytes that are no text (a zero or 0xFF among the first four) a binaural info file,
// anything else a location text.
LocationKind DetectLocationKind(const std::string& path, std::span<const unsigned char> head);

// Reads path into app's slot (which holds a loaded file with default curves). Returns false
// with a reason in error when the file cannot be opened or is rejected (the reader's own
// message has then been shown); the slot keeps valid curves either way.
bool ApplyLocationFile(AppState& app, int slot, const std::string& path, std::string& error);

}  // namespace vesk::tools
