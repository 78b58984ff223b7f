// Reading a whole file into memory, the one way every reader of outside files opens them.
// Threads: any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::base {

enum class ReadResult {
  Ok,
  CannotOpen,  // missing, no permission, or not a regular file (folder, FIFO, device)
  ReadFailed,  // opened, but reading failed
  TooLarge,    // larger than maxBytes
};

// Reads the regular file at `path` (UTF-8) into `bytes` (replaced only on Ok). Never blocks on
// a FIFO or device. A file that shrinks while it is read yields the bytes that were there; one
// that grows yields the size it had when opened.
ReadResult ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes,
                         uint64_t maxBytes);

}  // namespace vesk::base
