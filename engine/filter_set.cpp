/*
 * Reads, checks and writes a set of paired low-pass and high-pass kernels. LoadFilterSet tries the
 * three text files first and the binary file second. Both routes build a temporary set, pass it
 * through ValidShape and only then swap it into the caller's set; when both fail, the caller's set
 * is emptied. ParseFilterSet and SerializeFilterSet share one layout (pair count, kernel length,
 * cutoffs, low-pass taps, high-pass taps) and must change together.
 */
#include "engine/filter_set.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/binary_io.h"

namespace vesk::engine {

namespace {

constexpr size_t MaxTextBytes = size_t{64} << 20;
// Size of the largest set in binary form: 8 bytes for the two counts, 300 cutoffs of 4 bytes and 2
// x 300 x 8192 doubles, 39,322,808 bytes in all.
constexpr size_t MaxBinaryBytes = 8 + 4 * MaxKernelPairs +
                                  size_t{2} * 8 * MaxKernelPairs * MaxKernelLength;
constexpr int LoadFailed = -4;

// Swapping with a fresh vector releases the memory, which clear() would keep as capacity.
void ClearSet(FilterSet& set) {
  for (auto& k : set.lowpassKernel) std::vector<double>().swap(k);
  for (auto& k : set.highpassKernel) std::vector<double>().swap(k);
  set.cutoff = {};
  set.kernelLength = 0;
  set.kernelCount = 0;
}

// Swaps the kernels instead of copying taps, so from ends up with whatever to held; callers clear
// to first.
void MoveSet(FilterSet& from, FilterSet& to) {
  for (int k = 0; k < MaxKernelPairs; ++k) {
    to.lowpassKernel[k].swap(from.lowpassKernel[k]);
    to.highpassKernel[k].swap(from.highpassKernel[k]);
  }
  to.cutoff = from.cutoff;
  to.kernelLength = from.kernelLength;
  to.kernelCount = from.kernelCount;
}

bool ParseTextSources(const std::string& cutoffText, const std::string& lowText,
                      const std::string& highText, FilterSet& set) {
  set.kernelCount = 0;
  set.kernelLength = TextKernelLength;
  NumberReader cutoffs(cutoffText);
  while (!cutoffs.AtEnd()) {
    // Tested before the read, because a number past the last slot would be written beyond the
    // cutoff table.
    if (set.kernelCount >= MaxKernelPairs) return false;
    if (!cutoffs.ReadInt(set.cutoff[set.kernelCount])) return false;
    ++set.kernelCount;
  }
  NumberReader low(lowText), high(highText);
  // The number of cutoffs decides how many kernels are read from the two tap texts.
  for (int k = 0; k < set.kernelCount; ++k) {
    auto& lp = set.lowpassKernel[k];
    auto& hp = set.highpassKernel[k];
    lp.resize(TextKernelLength);
    hp.resize(TextKernelLength);
    for (int j = 0; j < TextKernelLength; ++j) {
      if (!low.ReadDouble(lp[j]) || !high.ReadDouble(hp[j])) return false;
      lp[j] *= FilterTextScale;
      hp[j] *= FilterTextScale;
    }
  }
  return true;
}

// Zero pairs pass, but the kernel length must still be at least 1.
bool ValidShape(const FilterSet& set) {
  if (set.kernelCount < 0 || set.kernelCount > MaxKernelPairs) return false;
  if (set.kernelLength < 1 || set.kernelLength > MaxKernelLength) return false;
  for (int k = 0; k < set.kernelCount; ++k)
    for (const auto* kernel : {&set.lowpassKernel[k], &set.highpassKernel[k]}) {
      if (kernel->size() != static_cast<size_t>(set.kernelLength)) return false;
      for (double t : *kernel)
        if (!std::isfinite(t)) return false;
    }
  return true;
}

}  // namespace

bool ParseFilterSet(std::span<const uint8_t> bytes, FilterSet& set) {
  ByteReader in(bytes);
  auto parsed = std::make_unique<FilterSet>();
  FilterSet& s = *parsed;
  if (!in.ReadInt32(s.kernelCount) || !in.ReadInt32(s.kernelLength)) return false;
  if (s.kernelCount < 0 || s.kernelCount > MaxKernelPairs) return false;
  if (s.kernelLength < 1 || s.kernelLength > MaxKernelLength) return false;
  for (int k = 0; k < s.kernelCount; ++k)
    if (!in.ReadInt32(s.cutoff[k])) return false;
  const size_t taps = size_t{2} * s.kernelCount * s.kernelLength;
  // The size must match exactly before the kernels are allocated: 2 pairs of 128 taps need 2 x 2 x
  // 128 = 512 doubles, 4096 bytes.
  if (in.Remaining() != taps * sizeof(double)) return false;
  for (auto* bank : {&s.lowpassKernel, &s.highpassKernel})
    for (int k = 0; k < s.kernelCount; ++k) {
      (*bank)[k].resize(s.kernelLength);
      if (!in.ReadDoubles((*bank)[k].data(), s.kernelLength)) return false;
    }
  // The counts are already checked; what this adds is the rejection of infinite and NaN taps.
  if (!ValidShape(s)) return false;
  ClearSet(set);
  MoveSet(s, set);
  return true;
}

std::vector<uint8_t> SerializeFilterSet(const FilterSet& set) {
  ByteWriter out;
  out.WriteInt32(set.kernelCount);
  out.WriteInt32(set.kernelLength);
  for (int k = 0; k < set.kernelCount; ++k) out.WriteInt32(set.cutoff[k]);
  for (const auto* bank : {&set.lowpassKernel, &set.highpassKernel})
    for (int k = 0; k < set.kernelCount; ++k)
      out.WriteDoubles((*bank)[k].data(), (*bank)[k].size());
  return std::move(out.bytes());
}

bool WriteFilterSet(const FilterSet& set, const std::filesystem::path& file) {
  // SerializeFilterSet trusts the counts and vector sizes, so they are checked here first.
  if (!ValidShape(set)) return false;
  const std::vector<uint8_t> bytes = SerializeFilterSet(set);
  return WriteWholeFile(file, bytes);
}

int LoadFilterSet(FilterSet& set, const std::filesystem::path& dir) {
  std::string texts[3];
  const char* names[3] = {"cutoff.txt", "lp128.txt", "hp128.txt"};
  bool present = true;
  for (int f = 0; f < 3; ++f)
    if (!ReadTextFile(dir / names[f], MaxTextBytes, texts[f])) present = false;
  if (present) {
    auto parsed = std::make_unique<FilterSet>();
    if (ParseTextSources(texts[0], texts[1], texts[2], *parsed) && ValidShape(*parsed)) {
      // The set loads even when it cannot be written back.
      WriteFilterSet(*parsed, dir / FilterOutputName);
      // Comes after the write above, since MoveSet takes the kernels out of parsed.
      ClearSet(set);
      MoveSet(*parsed, set);
      return 0;
    }
  }
  // A rejected text source counts as a missing one.
  std::vector<uint8_t> bytes;
  if (ReadWholeFile(dir / BinaryFilterPath, MaxBinaryBytes, bytes) && ParseFilterSet(bytes, set))
    return 0;
  ClearSet(set);
  return LoadFailed;
}

}  // namespace vesk::engine
