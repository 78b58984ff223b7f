// Whole-file reads of the audio readers: the shared reader under its audio names.
// Threads: any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/file_read.h"

namespace vesk::audio {

using FileImageResult = base::ReadResult;

inline FileImageResult ReadFileImage(const std::string& path, std::vector<uint8_t>& image,
                                     uint64_t maxBytes) {
  return base::ReadWholeFile(path, image, maxBytes);
}

}  // namespace vesk::audio
