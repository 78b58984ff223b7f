/*
 * Pins down how text becomes a number in three ways: a decimal that must fill the text, an integer
 * that must fill it and lie within bounds, and a number read from the front with the count of
 * characters used. The table tests start the value at a sentinel, so a write on failure shows. The
 * last test repeats a few checks under a locale with a decimal comma, which means changing
 * LC_NUMERIC and LOCPATH for the whole process.
 */
#include "base/number.h"

#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace vesk::base {
namespace {

// Doubles as the rejection mark in the table below, so no accepted row may have this number as its
// value.
constexpr double Bad = -999;  // what a rejected parse leaves in the value

TEST(ParseNumber, AcceptedAndRejectedForms) {
  const struct {
    const char* text;
    double value;  // Bad: rejected
  } cases[] = {
      {"1", 1},         {"1.5", 1.5},     {" 2.25\t", 2.25}, {"+3", 3},       {"-0.5", -0.5},
      {".5", 0.5},      {"5.", 5},        {"1e3", 1000},     {"2.5E-1", 0.25}, {"1e+2", 100},
      {"007", 7},       {"-0", -0.0},     {"1e-400", 0},     {"\n4\n", 4},
      {"", Bad},        {" ", Bad},       {".", Bad},        {"+", Bad},      {"-.", Bad},
      {"1,5", Bad},     {"1.5.2", Bad},   {"1 2", Bad},      {"1e", Bad},     {"e3", Bad},
      {"0x10", Bad},    {"inf", Bad},     {"-infinity", Bad}, {"nan", Bad},   {"1e400", Bad},
      {"++1", Bad},     {"1_000", Bad},   {"2m", Bad},       {"１", Bad},
  };
  // A rejected row checks two things: for "1,5" the call returns false and v is still -999.
  // Underflow and overflow differ: "1e-400" is accepted as 0, "1e400" is refused. The "-0" row
  // does not check the sign, because -0.0 == 0.0.
  for (const auto& c : cases) {
    double v = Bad;
    const bool ok = ParseNumber(c.text, v);
    EXPECT_EQ(ok, c.value != Bad) << '"' << c.text << '"';
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
  }
}

TEST(ParseInteger, WholeNumbersInRange) {
  const struct {
    const char* text;
    int64_t min, max;
    bool ok;
    int64_t value;
  } cases[] = {
      {"128", 1, 512, true, 128},  {" +7 ", 1, 512, true, 7},    {"-3", -5, 5, true, -3},
      {"512", 1, 512, true, 512},  {"513", 1, 512, false, 0},    {"0", 1, 512, false, 0},
      {"1.0", 1, 512, false, 0},   {"1e2", 1, 512, false, 0},    {"", 1, 512, false, 0},
      {"99999999999999999999", std::numeric_limits<int64_t>::min(),
       std::numeric_limits<int64_t>::max(), false, 0},
      {"0x20", 0, 100, false, 0},  {"12abc", 0, 100, false, 0},
  };
  for (const auto& c : cases) {
    // -1 shows whether the value was written. Refused rows list 0, which the check replaces by -1.
    // Both bounds belong to the range: with 1 to 512, "512" passes and "513" fails.
    int64_t v = -1;
    EXPECT_EQ(ParseInteger(c.text, v, c.min, c.max), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : -1) << c.text;
  }
}

TEST(ParseLeadingNumber, ReadsThePrefixAnEditBoxHolds) {
  const struct {
    const char* text;
    double value;
    size_t used;
  } cases[] = {
      {"1.0", 1.0, 3},   {"  2.5 m", 2.5, 5}, {"3,5", 3, 1},  {"1e", 1, 1},     {"1e-", 1, 1},
      {"4e1x", 40, 3},   {"-.25", -0.25, 4},  {"abc", 0, 0},  {"", 0, 0},       {"nan", 0, 0},
      {"inf", 0, 0},     {"0x1p3", 0, 1},     {".", 0, 0},    {"-", 0, 0},      {"1e999", 0, 0},
  };
  for (const auto& c : cases) {
    // Unlike ParseNumber, this call writes 0 when it finds no number, and starting at Bad proves
    // the write. The count includes leading blanks, so "  2.5 m" uses 2 + 3 = 5. An unfinished
    // exponent is given back: "1e-" uses 1.
    double v = Bad;
    EXPECT_EQ(ParseLeadingNumber(c.text, v), c.used) << '"' << c.text << '"';
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
  }
}

// A desktop in German sets a decimal comma; the numbers must still read with a point. The
// locale is built at test time when the machine has the sources for it.
TEST(ParseNumber, DecimalPointUnderADecimalCommaLocale) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("vesk-locale-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string build =
      "localedef -i de_DE -f UTF-8 " + (dir / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
  // localedef can exit nonzero for mere warnings and still write the locale, so the test skips
  // only if the output is absent too.
  if (std::system(build.c_str()) != 0 && !std::filesystem::exists(dir / "de_DE.UTF-8")) {
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "no de_DE locale sources (package locales)";
  }
  ::setenv("LOCPATH", dir.c_str(), 1);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "locale did not load";
  // Without a comma in force, the checks below would pass even for a parser that follows the
  // locale.
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
  double v = 0;
  EXPECT_TRUE(ParseNumber("2.75", v));
  EXPECT_EQ(v, 2.75);
  EXPECT_FALSE(ParseNumber("2,75", v));
  // A parser that follows the locale would stop at the point and report 1 character.
  EXPECT_EQ(ParseLeadingNumber("1.5", v), 3u);
  EXPECT_EQ(v, 1.5);
  // The locale belongs to the process, so later tests in this binary would otherwise run with a
  // decimal comma.
  std::setlocale(LC_NUMERIC, "C");
  ::unsetenv("LOCPATH");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vesk::base
