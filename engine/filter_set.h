// The filter set: paired low-pass and high-pass kernels, one pair per cutoff value. Loaded once
// at start-up (a missing set is no error) and never changed; nothing renders with it.
// GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace vesk::engine {

constexpr int MaxKernelPairs = 300;
constexpr int TextKernelLength = 128;
constexpr int MaxKernelLength = 8192;
constexpr double FilterTextScale = 32767.0;

struct FilterSet {
  std::array<std::vector<double>, MaxKernelPairs> lowpassKernel;   // kernelLength taps each
  std::array<std::vector<double>, MaxKernelPairs> highpassKernel;
  std::array<int32_t, MaxKernelPairs> cutoff{};
  int32_t kernelLength = 0;
  int32_t kernelCount = 0;
};

inline constexpr const char* BinaryFilterPath = "./filter/filter.bir";
inline constexpr const char* FilterOutputName = "filter_out.bir";

// Loads from dir (the working directory by default): "cutoff.txt", "lp128.txt", "hp128.txt"
// when all three open and are valid (taps x 32767.0; then "filter_out.bir" is written into
// dir, a failed write skipped), else "filter/filter.bir" under dir (taps as stored). Returns 0,
// or -4 silently (set emptied: kernelCount 0) when no source gives a valid set.
int LoadFilterSet(FilterSet& set, const std::filesystem::path& dir = ".");

// Parses a binary set; false on a truncated or oversized buffer, more than 300 pairs, a kernel
// length outside 1..65536 or non-finite taps (set left as it was).
bool ParseFilterSet(std::span<const uint8_t> bytes, FilterSet& set);
std::vector<uint8_t> SerializeFilterSet(const FilterSet& set);
// Writes the binary form (temporary file, then renamed). False when it cannot be written.
bool WriteFilterSet(const FilterSet& set, const std::filesystem::path& file);

}  // namespace vesk::engine
