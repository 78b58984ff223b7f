// Little-endian packed fields of the program's binary sets, read from and written to memory,
// and whole-file reads and writes around them. Every read is bounds-checked: a short buffer
// makes the reader fail, never read past its end.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vesk::engine {

static_assert(std::endian::native == std::endian::little, "the set formats are little-endian");

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool ReadInt32(int32_t& value) { return ReadRaw(&value, sizeof value); }
  bool ReadDouble(double& value) { return ReadRaw(&value, sizeof value); }
  bool ReadDoubles(double* values, size_t count) {
    return ReadRaw(values, count * sizeof(double));
  }
  size_t Remaining() const { return bytes_.size() - pos_; }

 private:
  bool ReadRaw(void* out, size_t n) {
    if (n > Remaining()) return false;
    if (n > 0) std::memcpy(out, bytes_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

class ByteWriter {
 public:
  void WriteInt32(int32_t value) { WriteRaw(&value, sizeof value); }
  void WriteDoubles(const double* values, size_t count) {
    WriteRaw(values, count * sizeof(double));
  }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  void WriteRaw(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
  }
  std::vector<uint8_t> bytes_;
};

// Reads a whole file of at most maxBytes. False when it cannot be opened or read, or is larger.
bool ReadWholeFile(const std::filesystem::path& file, size_t maxBytes, std::vector<uint8_t>& out);

// Replaces file with bytes through the atomic writer. False (the old file kept, nothing left
// behind) when any step fails.
bool WriteWholeFile(const std::filesystem::path& file, std::span<const uint8_t> bytes);

// Whitespace-separated numbers of a text source. Each token must be a whole number (integers)
// or a finite decimal floating-point number (taps).
class NumberReader {
 public:
  explicit NumberReader(std::string text) : text_(std::move(text)) {}
  bool ReadInt(int32_t& value);
  bool ReadDouble(double& value);
  bool AtEnd();

 private:
  bool NextToken(const char*& begin, const char*& end);
  std::string text_;
  size_t pos_ = 0;
};

// Reads a text file of at most maxBytes into text. False when it cannot be opened or is larger.
bool ReadTextFile(const std::filesystem::path& file, size_t maxBytes, std::string& text);

}  // namespace vesk::engine
