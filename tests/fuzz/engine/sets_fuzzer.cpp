// libFuzzer harness of the HRTF and filter set parsers: any bytes must give a valid set or a
// clean rejection. The first byte picks the parser.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/filter_set.h"
#include "engine/hrtf_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  if (data[0] & 1) {
    static auto set = std::make_unique<vesk::engine::HrtfSet>();
    *set = vesk::engine::HrtfSet{};
    if (vesk::engine::ParseHrtfSet(bytes, *set) && !vesk::engine::ValidateHrtfSet(*set))
      __builtin_trap();  // a parsed set must be one the renderer may use
  } else {
    vesk::engine::FilterSet set;
    vesk::engine::ParseFilterSet(bytes, set);
  }
  return 0;
}
