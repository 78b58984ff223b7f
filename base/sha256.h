// SHA-256 (FIPS 180-4), for the checksums written beside rendered files so that a later run can
// tell a complete output from a damaged or replaced one.
// Threads: any thread; a Sha256 belongs to the thread that uses it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vesk::base {

class Sha256 {
 public:
  Sha256();
  void Update(const void* data, size_t bytes);
  void Update(std::span<const uint8_t> bytes) { Update(bytes.data(), bytes.size()); }
  // The digest of everything passed to Update; the object then starts afresh.
  std::array<uint8_t, 32> Finish();

 private:
  void Compress(const uint8_t* block);
  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> buffer_{};
  size_t buffered_ = 0;
  uint64_t totalBytes_ = 0;
};

// 64 lower-case hexadecimal digits.
std::string HexDigest(const std::array<uint8_t, 32>& digest);
std::string Sha256Hex(std::span<const uint8_t> bytes);

// The digest of the regular file at path (UTF-8), read in pieces. False (hex unchanged) when it
// cannot be opened or read.
bool Sha256OfFile(const std::string& path, std::string& hex);

}  // namespace vesk::base
