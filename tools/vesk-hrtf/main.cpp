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
#include "base/text.h"
#include "engine/hrtf_set.h"
#include "engine/hrtf_grid.h"
#include "engine/sofa_import.h"
#include "tools/cli/tool_cli.h"

namespace {

using namespace vesk;

// The same numbers as the shared ones in vesk::tools, whose names are not pulled in by the using
// directive above. The usage text lists them for scripts.
constexpr int ExitOk = 0;
constexpr int ExitUsage = 2;
constexpr int ExitBadInput = 3;
constexpr int ExitCannotWrite = 4;

const char* const Usage = base::TrNoop(
    "Usage: vesk-hrtf convert IN.sofa -o OUT.bir [--taps N] [--gain DB] [--kemar-grid]\n"
    "       vesk-hrtf info FILE.bir|FILE.sofa\n"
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
    "         (of a SOFA file: of the set convert makes of it with the defaults)\n"
    "\n"
    "Exit status: 0 done, 2 usage error, 3 input rejected, 4 output not written.\n");

// Prints the reason and returns the exit code, so callers can report and leave in one return
// statement.
int UsageError(const std::string& text) {
  std::fprintf(stderr, base::Tr("vesk-hrtf: %s\n(see vesk-hrtf --help)\n"), text.c_str());
  return ExitUsage;
}

// The bounds keep the result well inside int, so the cast loses nothing. Each option checks its
// own narrower range afterwards.
bool ParseInt(const char* text, int& value) {
  int64_t v = 0;
  if (!base::ParseInteger(text, v, -1000000, 1000000)) return false;
  value = static_cast<int>(v);
  return true;
}

bool ParseDouble(const char* text, double& value) { return base::ParseNumber(text, value); }

// Parses the arguments, converts the SOFA file in memory and only then writes the set, so bad
// arguments or a rejected input never touch the output file.
int Convert(int argc, char** argv) {
  std::string input, output;
  engine::SofaOptions options;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // Steps i past the value it returns, or returns null without moving when the option is the
    // last argument. The value is taken as it stands, so --gain -3 works.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "-o" || arg == "--output") {
      const char* v = value();
      if (!v) return UsageError(base::Tr("-o needs a file name"));
      output = v;
    } else if (arg == "--taps") {
      const char* v = value();
      // The null test comes first, since a missing value must not reach the parser. options.taps
      // may already hold an out-of-range number here, but the return drops it.
      if (!v || !ParseInt(v, options.taps) || options.taps < 1 ||
          options.taps > engine::MaxTaps)
        return UsageError(base::Tr("--taps needs a whole number from 1 to 512"));
    } else if (arg == "--gain") {
      const char* v = value();
      if (!v || !ParseDouble(v, options.gainDb) || std::fabs(options.gainDb) > 120)
        return UsageError(base::Tr("--gain needs a number of decibels from -120 to 120"));
    } else if (arg == "--kemar-grid") {
      options.forceKemar = true;
    } else if (!arg.empty() && arg[0] == '-') {
      // Tested before the input name, so a mistyped option is not taken for a file. A lone "-"
      // also ends up here.
      return UsageError(base::Fill(base::Tr("unknown option {1}"), {arg}));
    } else if (input.empty()) {
      input = arg;
    } else {
      return UsageError(base::Tr("more than one input file"));
    }
  }
  if (input.empty()) return UsageError(base::Tr("convert needs a SOFA file"));
  if (output.empty()) return UsageError(base::Tr("convert needs -o OUT.bir"));
  // Must come before the conversion and the write, which would destroy the source if both names
  // led to the same file. The check prints its own message.
  if (tools::OutputReplacesInput("vesk-hrtf", {{base::TrNoop("SOFA file"), input}}, output)) return ExitUsage;

  auto set = std::make_unique<engine::HrtfSet>();
  const engine::SofaConversion c = engine::ConvertSofaFile(input, options, *set);
  if (!c.ok) {
    // The hint about --kemar-grid is added only when the set came out too large, the case that
    // option can help with.
    std::fprintf(stderr, "vesk-hrtf: %s: %s%s\n", input.c_str(), c.error.c_str(),
                 c.tooLarge ? base::Tr(" (use --kemar-grid to sample it onto the KEMAR grid)")
                     : "");
    return ExitBadInput;
  }
  // A note does not stop the conversion; it goes to stderr and the set is still written.
  if (!c.note.empty()) std::fprintf(stderr, "vesk-hrtf: %s: %s\n", input.c_str(), c.note.c_str());
  // Cleared so that a value left by an earlier call is not printed as the reason the write failed.
  // If it is still 0 after a failure, the message gives no reason.
  errno = 0;
  if (!engine::WriteHrtfSet(*set, set->headerValue, output)) {
    std::fprintf(stderr, base::Tr("vesk-hrtf: cannot write %s%s%s\n"), output.c_str(), errno ? ": " : "",
                 errno ? std::strerror(errno) : "");
    return ExitCannotWrite;
  }
  return ExitOk;
}

// Describes a set on stdout and sends errors to stderr, so the description can be redirected on
// its own. A SOFA file is converted in memory first and nothing is written.
int Info(int argc, char** argv) {
  if (argc != 3) return UsageError(base::Tr("info needs exactly one .bir or .sofa file"));
  const char* path = argv[2];
  auto set = std::make_unique<engine::HrtfSet>();
  // The path decides which reader is used: SOFA files go through the converter, anything else is
  // parsed as a binary set.
  if (engine::IsSofaPath(path)) {
    // Described as convert (and the editor's import) would make it with the defaults.
    const engine::SofaConversion c = engine::ConvertSofaFile(path, {}, *set);
    if (!c.ok) {
      std::fprintf(stderr, "vesk-hrtf: %s: %s\n", path, c.error.c_str());
      return ExitBadInput;
    }
    // Shows the default tap count because the conversion above ran with default options; any note
    // follows after a colon.
    std::printf(base::Tr("converted from SOFA with %d taps%s%s\n"), engine::DefaultTaps,
                c.note.empty() ? "" : ": ", c.note.c_str());
    std::fputs(engine::DescribeHrtfSet(*set).c_str(), stdout);
    return ExitOk;
  }
  std::ifstream in(path, std::ios::binary);
  // Without this test, a file that cannot be opened would read as zero bytes and be reported as an
  // invalid set.
  if (!in) {
    std::fprintf(stderr, base::Tr("vesk-hrtf: cannot open %s\n"), path);
    return ExitBadInput;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. The whole file is read in binary, and each char becomes the byte of the same
  // bits.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  std::string reason;
  // The parser gets the complete bytes and supplies the reason shown when it refuses them.
  if (!engine::ParseHrtfSet(bytes, *set, &reason)) {
    std::fprintf(stderr, base::Tr("vesk-hrtf: %s is not a valid HRTF set (%s)\n"), path, reason.c_str());
    return ExitBadInput;
  }
  std::fputs(engine::DescribeHrtfSet(*set).c_str(), stdout);
  return ExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before argv[1] is used, which is null when no argument was given.
  if (argc < 2) return UsageError(base::Tr("no command given"));
  const std::string command = argv[1];
  // Help is recognised only in the command's place; after convert, --help is refused as an unknown
  // option.
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(base::Tr(Usage), stdout);
    return ExitOk;
  }
  // The full argument list is passed on, so both commands find their own arguments from argv[2].
  if (command == "convert") return Convert(argc, argv);
  if (command == "info") return Info(argc, argv);
  return UsageError(base::Fill(base::Tr("unknown command {1}"), {command}));
}
