// Whole-file reads shared by the audio readers.
// Threads: any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::audio {

enum class FileImageResult {
  Ok,
  CannotOpen,  // missing, no permission, or not a regular file
  ReadFailed,  // opened, but reading failed
  TooLarge,    // larger than maxBytes
};

// Reads the regular file at `path` (UTF-8) into `image` (replacing its content). A file that
// shrinks while it is read yields the bytes that were there.
FileImageResult ReadFileImage(const std::string& path, std::vector<uint8_t>& image,
                              uint64_t maxBytes);

}  // namespace vesk::audio
