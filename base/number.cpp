#include "base/number.h"

#include <charconv>
#include <cmath>

namespace vesk::base {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipBlanks(std::string_view text, size_t i) {
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}

// The extent of the number that starts at `begin`, or `begin` when there is none. `scale`
// gets the decimal order of magnitude of the first significant digit plus the exponent, so an
// out-of-range result can be told apart as overflow (large) or underflow (tiny).
size_t ScanNumber(std::string_view text, size_t begin, bool allowExponent, bool allowFraction,
                  int64_t& scale) {
  size_t i = begin;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t intStart = i;
  int64_t intDigits = 0;      // significant digits before the point
  int64_t leadingZeros = 0;   // zeros after the point before the first significant digit
  bool significant = false;
  while (i < text.size() && IsDigit(text[i])) {
    if (text[i] != '0' || significant) {
      significant = true;
      ++intDigits;
    }
    ++i;
  }
  bool digits = i > intStart;
  if (allowFraction && i < text.size() && text[i] == '.') {
    const size_t fracStart = i + 1;
    size_t j = fracStart;
    while (j < text.size() && IsDigit(text[j])) {
      if (!significant) {
        if (text[j] == '0')
          ++leadingZeros;
        else
          significant = true;
      }
      ++j;
    }
    if (j > fracStart || digits) {
      digits = true;
      i = j;
    }
  }
  if (!digits) return begin;
  int64_t exponent = 0;
  if (allowExponent && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    bool negative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative = text[j++] == '-';
    const size_t expStart = j;
    while (j < text.size() && IsDigit(text[j])) {
      if (exponent < 1000000) exponent = exponent * 10 + (text[j] - '0');
      ++j;
    }
    if (j > expStart) {  // "2e" is the number 2 followed by a letter
      i = j;
      if (negative) exponent = -exponent;
    }
  }
  scale = (intDigits > 0 ? intDigits : -leadingZeros) + exponent;
  return i;
}

// Converts text[begin, end), already scanned, into a double.
bool Convert(std::string_view text, size_t begin, size_t end, int64_t scale, double& value) {
  const char* first = text.data() + begin;
  const char* last = text.data() + end;
  bool negative = false;
  if (*first == '+' || *first == '-') negative = *first++ == '-';  // from_chars takes no '+'
  double v = 0;
  const auto r = std::from_chars(first, last, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    if (scale > 0) return false;  // overflow
    v = 0;                        // underflow
  } else if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) {
    return false;
  }
  value = negative ? -v : v;
  return true;
}

}  // namespace

bool ParseNumber(std::string_view text, double& value) {
  const size_t begin = SkipBlanks(text, 0);
  int64_t scale = 0;
  const size_t end = ScanNumber(text, begin, true, true, scale);
  if (end == begin || SkipBlanks(text, end) != text.size()) return false;
  return Convert(text, begin, end, scale, value);
}

bool ParseInteger(std::string_view text, int64_t& value, int64_t minimum, int64_t maximum) {
  const size_t begin = SkipBlanks(text, 0);
  int64_t scale = 0;
  const size_t end = ScanNumber(text, begin, false, false, scale);
  if (end == begin || SkipBlanks(text, end) != text.size()) return false;
  const char* first = text.data() + begin;
  if (*first == '+') ++first;
  int64_t v = 0;
  const auto r = std::from_chars(first, text.data() + end, v);
  if (r.ec != std::errc() || r.ptr != text.data() + end || v < minimum || v > maximum)
    return false;
  value = v;
  return true;
}

size_t ParseLeadingNumber(std::string_view text, double& value) {
  value = 0;
  const size_t begin = SkipBlanks(text, 0);
  int64_t scale = 0;
  const size_t end = ScanNumber(text, begin, true, true, scale);
  if (end == begin) return 0;
  double v = 0;
  if (!Convert(text, begin, end, scale, v)) return 0;
  value = v;
  return end;
}

}  // namespace vesk::base
