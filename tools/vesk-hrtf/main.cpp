// vesk-hrtf: converts a SOFA file into the editor's binary HRTF set, and describes a set.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/number.h"
#include "engine/hrtf_set.h"
#include "tools/vesk-hrtf/hrtf_grid.h"
#include "tools/vesk-hrtf/sofa_file.h"

namespace {

using namespace vesk;

constexpr int ExitOk = 0;
constexpr int ExitUsage = 2;
constexpr int ExitBadInput = 3;
constexpr int ExitCannotWrite = 4;

const char* const Usage =
    "Usage: vesk-hrtf convert IN.sofa -o OUT.bir [--taps N] [--gain DB] [--kemar-grid]\n"
    "       vesk-hrtf info FILE.bir\n"
    "\n"
    "convert  reads the head-related impulse responses of a SOFA file (resampled to 44.1 kHz,\n"
    "         the file's delays applied) and writes them as an HRTF set: rows of equal\n"
    "         elevation, whole-degree azimuths, one direction at the zenith. Measurements\n"
    "         that do not form such rows are sampled onto the KEMAR grid (14 rows, 710\n"
    "         directions) with the nearest measurement of each direction.\n"
    "  -o OUT        the set to write\n"
    "  --taps N      taps kept of each response, 1 to 512 (default 128)\n"
    "  --gain DB     gain applied to every tap (default 0; a SOFA value of 1.0 is unity)\n"
    "  --kemar-grid  sample onto the KEMAR grid even when the file's own rows would fit\n"
    "info     prints the rows, elevations, directions per row, taps and header value of a set\n"
    "\n"
    "Exit status: 0 done, 2 usage error, 3 input rejected, 4 output not written.\n";

int UsageError(const std::string& text) {
  std::fprintf(stderr, "vesk-hrtf: %s\n(see vesk-hrtf --help)\n", text.c_str());
  return ExitUsage;
}

bool ParseInt(const char* text, int& value) {
  int64_t v = 0;
  if (!base::ParseInteger(text, v, -1000000, 1000000)) return false;
  value = static_cast<int>(v);
  return true;
}

bool ParseDouble(const char* text, double& value) { return base::ParseNumber(text, value); }

int Convert(int argc, char** argv) {
  std::string input, output;
  int taps = tools::DefaultTaps;
  double gainDb = 0;
  bool forceKemar = false;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "-o" || arg == "--output") {
      const char* v = value();
      if (!v) return UsageError("-o needs a file name");
      output = v;
    } else if (arg == "--taps") {
      const char* v = value();
      if (!v || !ParseInt(v, taps) || taps < 1 || taps > engine::MaxTaps)
        return UsageError("--taps needs a whole number from 1 to 512");
    } else if (arg == "--gain") {
      const char* v = value();
      if (!v || !ParseDouble(v, gainDb) || std::fabs(gainDb) > 120)
        return UsageError("--gain needs a number of decibels from -120 to 120");
    } else if (arg == "--kemar-grid") {
      forceKemar = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return UsageError("unknown option " + arg);
    } else if (input.empty()) {
      input = arg;
    } else {
      return UsageError("more than one input file");
    }
  }
  if (input.empty()) return UsageError("convert needs a SOFA file");
  if (output.empty()) return UsageError("convert needs -o OUT.bir");

  tools::SofaResponses sofa;
  std::string error;
  if (!tools::ReadSofaFile(input, sofa, error)) {
    std::fprintf(stderr, "vesk-hrtf: %s: %s\n", input.c_str(), error.c_str());
    return ExitBadInput;
  }
  std::vector<tools::GridRow> rows;
  std::string detail;
  const tools::RowsResult shape =
      forceKemar ? tools::RowsResult::NotRows : tools::FormRows(sofa.measurements, rows, detail);
  if (shape == tools::RowsResult::TooLarge) {
    std::fprintf(stderr, "vesk-hrtf: %s: %s (use --kemar-grid to sample it onto the KEMAR grid)\n",
                 input.c_str(), detail.c_str());
    return ExitBadInput;
  }
  if (shape == tools::RowsResult::NotRows) {
    if (!forceKemar)
      std::fprintf(stderr, "vesk-hrtf: %s: %s; sampling onto the KEMAR grid\n", input.c_str(),
                   detail.c_str());
    rows = tools::SampleKemarGrid(sofa.kemarNearest);
  }
  auto set = std::make_unique<engine::HrtfSet>();
  if (!tools::BuildHrtfSet(rows, sofa.left, sofa.right, taps, gainDb, *set, error)) {
    std::fprintf(stderr, "vesk-hrtf: %s: %s\n", input.c_str(), error.c_str());
    return ExitBadInput;
  }
  errno = 0;
  if (!engine::WriteHrtfSet(*set, set->headerValue, output)) {
    std::fprintf(stderr, "vesk-hrtf: cannot write %s%s%s\n", output.c_str(), errno ? ": " : "",
                 errno ? std::strerror(errno) : "");
    return ExitCannotWrite;
  }
  return ExitOk;
}

int Info(int argc, char** argv) {
  if (argc != 3) return UsageError("info needs exactly one .bir file");
  const char* path = argv[2];
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vesk-hrtf: cannot open %s\n", path);
    return ExitBadInput;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  auto set = std::make_unique<engine::HrtfSet>();
  if (!engine::ParseHrtfSet(bytes, *set)) {
    std::fprintf(stderr,
                 "vesk-hrtf: %s is not a valid HRTF set (truncated, oversized or counts beyond "
                 "20 rows of 75 directions and 512 taps)\n",
                 path);
    return ExitBadInput;
  }
  std::fputs(tools::DescribeHrtfSet(*set).c_str(), stdout);
  return ExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return UsageError("no command given");
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(Usage, stdout);
    return ExitOk;
  }
  if (command == "convert") return Convert(argc, argv);
  if (command == "info") return Info(argc, argv);
  return UsageError("unknown command " + command);
}
