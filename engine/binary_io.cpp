#include "engine/binary_io.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace vesk::engine {

bool ReadWholeFile(const std::filesystem::path& file, size_t maxBytes, std::vector<uint8_t>& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<uint64_t>(size) > maxBytes) return false;
  in.seekg(0, std::ios::beg);
  out.resize(static_cast<size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) return false;
  return true;
}

bool WriteWholeFile(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
  std::filesystem::path temp = file;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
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
