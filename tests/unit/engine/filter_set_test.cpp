/*
 * Checks loading a filter set from a folder, either from three text files or from one binary file.
 * The first test follows the full path: text taps are scaled by 32767 and written to
 * filter_out.bir, and that file, placed as filter/filter.bir in a second folder, must load to the
 * same numbers. The second test breaks the sources one at a time and expects -4, with no message
 * from the text cases.
 */
#include "engine/filter_set.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/binary_io.h"
#include "synthetic_set.h"

namespace vesk::engine {
namespace {

using testing::MessageRecorder;
using testing::TempDir;

// Makes 128 taps per kernel as one ramp that runs on from kernel to kernel, so a nonzero step
// gives each kernel different values. 17 significant digits bring a double back exactly.
std::string Taps(int kernels, double first, double step) {
  std::string s;
  for (int i = 0; i < kernels * 128; ++i) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g ", first + step * i);
    s += buf;
  }
  return s;
}

TEST(FilterSetLoad, TextSourcesScaleAndWriteABinaryThatLoadsBackUnscaled) {
  TempDir dir;
  dir.Write("cutoff.txt", "100\n200\n300\n");
  dir.Write("lp128.txt", Taps(3, 1.0, 0.001));
  dir.Write("hp128.txt", Taps(3, -0.5, 0.0001));
  dir.Write("filter/filter.bir", "not a set");  // present but never read
  MessageRecorder messages;
  auto text = std::make_unique<FilterSet>();
  ASSERT_EQ(LoadFilterSet(*text, dir.path()), 0);
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_EQ(text->kernelCount, 3);
  EXPECT_EQ(text->kernelLength, 128);
  EXPECT_EQ(text->cutoff[2], 300);
  EXPECT_EQ(text->lowpassKernel[0][0], 32767.0);  // a text tap of 1.0
  EXPECT_EQ(text->highpassKernel[0][0], -0.5 * 32767.0);

  // A folder of its own, without the text files, so the load has to use the binary.
  TempDir binaryDir;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(dir.path() / "filter_out.bir", 1 << 24, bytes));
  binaryDir.Write("filter/filter.bir", std::string(bytes.begin(), bytes.end()));
  auto binary = std::make_unique<FilterSet>();
  ASSERT_EQ(LoadFilterSet(*binary, binaryDir.path()), 0);
  EXPECT_EQ(binary->kernelCount, 3);
  EXPECT_EQ(binary->cutoff, text->cutoff);
  for (int k = 0; k < 3; ++k) {
    // Exact equality shows that the binary already holds scaled taps; scaling again would multiply
    // them by 32767 once more.
    EXPECT_EQ(binary->lowpassKernel[k], text->lowpassKernel[k]);
    EXPECT_EQ(binary->highpassKernel[k], text->highpassKernel[k]);
  }
  // Loading a binary does not write one.
  EXPECT_FALSE(std::filesystem::exists(binaryDir.path() / "filter_out.bir"));
}

TEST(FilterSetLoad, MissingOrRejectedSetsReturnMinusFourSilently) {
  std::string many;
  for (int i = 0; i < 301; ++i) many += std::to_string(i) + " ";
  struct Case {
    const char* name;
    std::string cutoffs, low, high;
  };
  // Each row has one fault. The first supplies taps for all 301 cutoffs, so the count is what
  // fails, and the last puts "abc" before a full 128 taps, so a shortage cannot be the reason.
  const Case cases[] = {
      {"301 cutoffs", many, Taps(301, 0, 0), Taps(301, 0, 0)},
      {"a cutoff that is not an integer", "100 2x0", Taps(2, 0, 0), Taps(2, 0, 0)},
      {"too few low-pass taps", "100 200", Taps(1, 0, 0), Taps(2, 0, 0)},
      {"a tap that is not a number", "100", Taps(1, 0, 0) + "", "abc " + Taps(1, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("cutoff.txt", c.cutoffs);
    dir.Write("lp128.txt", c.low);
    dir.Write("hp128.txt", c.high);
    MessageRecorder messages;
    auto set = std::make_unique<FilterSet>();
    EXPECT_EQ(LoadFilterSet(*set, dir.path()), -4);
    EXPECT_EQ(set->kernelCount, 0);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "filter_out.bir"));
  }

  // A small valid set, two pairs of four taps, whose bytes are the base for the broken binaries
  // below.
  FilterSet good;
  good.kernelCount = 2;
  good.kernelLength = 4;
  good.cutoff[0] = 1;
  good.cutoff[1] = 2;
  for (int k = 0; k < 2; ++k) {
    good.lowpassKernel[k].assign(4, 1.5);
    good.highpassKernel[k].assign(4, -1.5);
  }
  const auto bytes = SerializeFilterSet(good);
  // Overwrites a 32-bit field in place: the pair count is at byte 0 and the kernel length at byte
  // 4.
  auto put = [](std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); };
  struct Binary {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
  };
  // The size must match the header exactly, as one byte less and one byte more are both refused.
  const Binary binaries[] = {
      {"truncated", [](auto& b) { b.pop_back(); }},
      {"oversized", [](auto& b) { b.push_back(1); }},
      {"301 pairs", [&](auto& b) { put(b, 0, 301); }},
      {"kernel length 0", [&](auto& b) { put(b, 4, 0); }},
      {"negative count", [&](auto& b) { put(b, 0, -1); }},
  };
  for (const auto& c : binaries) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // A fresh copy for each case, so that the faults do not add up.
    auto b = bytes;
    c.apply(b);
    dir.Write("filter/filter.bir", std::string(b.begin(), b.end()));
    auto set = std::make_unique<FilterSet>();
    EXPECT_EQ(LoadFilterSet(*set, dir.path()), -4);
  }
  TempDir empty;
  auto set = std::make_unique<FilterSet>();
  EXPECT_EQ(LoadFilterSet(*set, empty.path()), -4);
  // The unbroken bytes do parse, so the refusals above come from the changes. The set that just
  // failed to load is used again here.
  EXPECT_TRUE(ParseFilterSet(bytes, *set));
  EXPECT_EQ(set->highpassKernel[1][3], -1.5);
}

}  // namespace
}  // namespace vesk::engine
