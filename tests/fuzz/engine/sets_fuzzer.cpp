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
    if (vesk::engine::ParseHrtfSet(bytes, *set)) {
      if (!vesk::engine::ValidateHrtfSet(*set)) __builtin_trap();  // one the renderer may use
      // What start-up does with it next, and the lookup: both measure between azimuths.
      vesk::engine::BuildDiffusedVersions(*set);
      for (int e : {-90, 0, 45, 90})
        for (int a : {0, 1, 180, 359}) vesk::engine::FindDirection(*set, e, a);
    }
  } else {
    vesk::engine::FilterSet set;
    vesk::engine::ParseFilterSet(bytes, set);
  }
  return 0;
}
