// libFuzzer harness of the number parser the tools and the minimum-distance box use. Every
// accepted text is compared with the C library's own reading in the C locale, and the whole-text
// and leading-number forms must agree with each other.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/number.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string_view view(text);

  double leading = -1;
  const size_t used = vesk::base::ParseLeadingNumber(view, leading);
  if (used > size || !std::isfinite(leading)) std::abort();
  if (used == 0 && leading != 0) std::abort();

  double whole = -1;
  if (vesk::base::ParseNumber(view, whole)) {
    if (!std::isfinite(whole) || used == 0 || leading != whole) std::abort();
    // strtod reads the same digits (the text holds no NUL where it matters: it was accepted).
    if (text.find('\0') == std::string::npos) {
      errno = 0;
      char* end = nullptr;
      const double reference = std::strtod(text.c_str(), &end);
      if (reference != whole && !(errno == ERANGE && whole == 0)) std::abort();
    }
  } else if (used > 0) {
    // Rejected as a whole although a number starts it: something must follow that number.
    size_t rest = used;
    while (rest < size && std::strchr(" \t\n\r\v\f", text[rest]) && text[rest] != '\0') ++rest;
    if (rest == size) std::abort();
  }

  int64_t integer = 0;
  if (vesk::base::ParseInteger(view, integer, INT64_MIN, INT64_MAX)) {
    if (!vesk::base::ParseNumber(view, whole)) std::abort();
    if (std::fabs(static_cast<double>(integer) - whole) > std::fabs(whole) * 1e-15) std::abort();
  }
  return 0;
}
