#include "engine/binary_io.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/atomic_file.h"
#include "base/file_read.h"

namespace vesk::engine {

bool ReadWholeFile(const std::filesystem::path& file, size_t maxBytes, std::vector<uint8_t>& out) {
  return base::ReadWholeFile(file.string(), out, maxBytes) == base::ReadResult::Ok;
}

bool WriteWholeFile(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
  return base::WriteFileAtomically(file.string(), bytes).ok();
}

bool ReadTextFile(const std::filesystem::path& file, size_t maxBytes, std::string& text) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(file, maxBytes, bytes)) return false;
  text.assign(bytes.begin(), bytes.end());
  return true;
}

static bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool NumberReader::NextToken(const char*& begin, const char*& end) {
  while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
  if (pos_ >= text_.size()) return false;
  size_t stop = pos_;
  while (stop < text_.size() && !IsSpace(text_[stop])) ++stop;
  begin = text_.data() + pos_;
  end = text_.data() + stop;
  pos_ = stop;
  if (*begin == '+' && end - begin > 1) ++begin;  // from_chars takes no plus sign
  return true;
}

bool NumberReader::ReadInt(int32_t& value) {
  const char* begin;
  const char* end;
  if (!NextToken(begin, end)) return false;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  return ec == std::errc() && ptr == end;
}

bool NumberReader::ReadDouble(double& value) {
  const char* begin;
  const char* end;
  if (!NextToken(begin, end)) return false;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

bool NumberReader::AtEnd() {
  while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
  return pos_ >= text_.size();
}

}  // namespace vesk::engine
