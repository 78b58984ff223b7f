/*
 * Turns the equalizer tool's command line into an EqOptions, or into a one-line reason why it
 * cannot. A single pass over the arguments stores each option as it is met, with small parsers for
 * gains and frame numbers and the shared helpers for the rate and the input file. Whether the
 * required pieces are present is checked only after that pass, so options may come in any order.
 * The range is not compared with the file's length here, since the file has not been opened yet.
 */
#include "tools/vesk-eq/eq_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/number.h"
#include "base/text.h"

namespace vesk::tools {

using base::TrNoop;

// Only marked for translation here; ToolMain looks up the translation when it prints the text. The
// limits it quotes are enforced by the parsers below, so change both together.
const char* const EqUsage = TrNoop(
    "Usage: vesk-eq INPUT -o OUTPUT.wav --bands B0,...,B14 [--range FIRST:END] [options]\n"
    "\n"
    "Equalizes INPUT (any audio file the editor opens, converted as it converts it) with\n"
    "the editor's fifteen-band graphic equalizer, exactly as its OK button does, and writes\n"
    "the whole file as the editor then holds it (stereo, 16-bit). INPUT is at most\n"
    "3 h 22 min 53 s long (at 44.1 kHz); OUTPUT must not be INPUT.\n"
    "\n"
    "  -o, --output FILE     the WAV or FLAC file to write (replaced whole, or left as it was)\n"
    "  --bands B0,...,B14    fifteen band gains in dB, -40 to 40 in steps of 0.1, band 0\n"
    "                        lowest (<100Hz, 200Hz, 300Hz, 500Hz, 710Hz, 1kHz, 1.4kHz, 2kHz,\n"
    "                        2.8kHz, 4kHz, 5.6kHz, 8kHz, 11.3kHz, 16kHz, >16kHz)\n"
    "  --range FIRST:END     equalize frames FIRST up to (not including) END only (default:\n"
    "                        the whole file); the filter starts from silence at FIRST\n"
    "  --threads N           worker threads (default: every core; the output is the same)\n"
    "  --quiet               no progress bar\n"
    "  --rate 44100|48000    the output's sample rate (default 44100); 48000 is the 44.1 kHz\n"
    "                        result converted (very high quality, dithered to 16 bits)\n"
    "  -h, --help            this text\n"
    "\n"
    "The output's type follows its name: .flac is FLAC, anything else WAV (16-bit stereo).\n"
    "\n"
    "Exit status: 0 written, 2 usage error, 3 the input was rejected, 4 the output could not\n"
    "be written (no partial file is left).\n");

namespace {

// The shared reader: decimal only, whatever the locale ("0x1p3" is no gain).
bool ParseReal(const std::string& text, double& value) { return base::ParseNumber(text, value); }

// Accepts digits only, so signs, blanks and empty text are refused before strtoll, which would let
// some of them through. errno catches numbers too long for long long, and the comparison catches
// the rest: 2147483647 passes, 2147483648 does not. value is left alone on failure.
bool ParseFrame(const std::string& text, int32_t& value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (errno != 0 || v > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// Splits at commas and stores each gain as it is read, so bands may be partly filled when this
// returns false.
bool ParseBands(const std::string& text, eq::BandValues& bands, std::string& error) {
  size_t start = 0;
  int count = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos
                                                                             : comma - start);
    double db = 0;
    // The count is tested before the gain is stored: a sixteenth item stops here instead of being
    // written past the end of the array.
    if (count >= eq::BandCount || !ParseReal(item, db)) {
      error = base::Tr("--bands needs fifteen gains in dB separated by commas");
      return false;
    }
    // The band number in the message counts from 0, as in the usage text.
    if (db < -40 || db > 40) {
      error = base::Fill(base::Tr("--bands: band {1} ({2}) is outside -40 to 40 dB"),
                         {std::to_string(count), item});
      return false;
    }
    // The sliders move in tenths of a decibel.
    bands[static_cast<size_t>(count)] = std::round(db * 10);
    // With this and the next lines, the item after the last comma is still parsed before the loop
    // ends, so fourteen commas give fifteen gains. A gain of 3.14 dB has been stored as 31 by now.
    ++count;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Too many items were refused inside the loop, so only too few can arrive here.
  if (count != eq::BandCount) {
    error = base::Fill(base::Tr("--bands needs fifteen gains in dB separated by commas (got {1})"),
                       {std::to_string(count)});
    return false;
  }
  return true;
}

}  // namespace

bool ParseEqOptions(int argc, const char* const* argv, EqOptions& options, std::string& error) {
  // Starts from the defaults, so nothing from an earlier parse survives in a reused object.
  options = EqOptions{};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Returns at once, so --help works without an input, output or bands. An error in an earlier
    // argument is still reported first.
    if (arg == "-h" || arg == "--help") {
      options.help = true;
      return true;
    }
    if (arg == "--quiet" || arg == "-q") {
      options.quiet = true;
      continue;
    }
    const bool takesValue = arg == "-o" || arg == "--output" || arg == "--bands" ||
                            arg == "--range" || arg == "--threads" || arg == "--rate";
    if (takesValue) {
      if (i + 1 >= argc) {
        error = base::Fill(base::Tr("{1} needs a value"), {arg});
        return false;
      }
      // The next argument is taken whatever it looks like, even with a leading dash; --bands
      // -3,0,... depends on this.
      const std::string value = argv[++i];
      if (arg == "-o" || arg == "--output") {
        options.output = value;
      } else if (arg == "--bands") {
        if (!ParseBands(value, options.bands, error)) return false;
        options.bandsGiven = true;
      } else if (arg == "--range") {
        const size_t colon = value.find(':');
        int32_t first = 0, end = 0;
        // Splits at the first colon only: in "1:2:3" the END part is "2:3", which ParseFrame
        // refuses. Since END must be above FIRST, the shortest range is one frame, such as 0:1.
        if (colon == std::string::npos || !ParseFrame(value.substr(0, colon), first) ||
            !ParseFrame(value.substr(colon + 1), end) || end <= first) {
          error = base::Tr("--range needs FIRST:END, two frame numbers with FIRST below END");
          return false;
        }
        // Both ends are set together or not at all, so the range is never half given.
        options.first = first;
        options.end = end;
      } else if (arg == "--threads") {
        int32_t n = 0;
        // Reuses the frame parser for its digits-only rule. 0 is refused here although it is the
        // field's default for every core; leaving the option out is how to ask for that.
        if (!ParseFrame(value, n) || n < 1 || n > 1024) {
          error = base::Tr("--threads needs a number of threads from 1 to 1024");
          return false;
        }
        options.threads = n;
      } else if (arg == "--rate") {
        if (!ParseOutputRate(value, options.rate, error)) return false;
      }
      continue;
    }
    // Whatever is left is either the input file or an unknown option, and the helper tells them
    // apart.
    if (!TakeInputArgument(arg, options.input, error)) return false;
  }
  if (!InputAndOutputGiven(options.input, options.output, error)) return false;
  // A separate flag is needed because fifteen zeros are a valid set of gains and equal the
  // default.
  if (!options.bandsGiven) {
    error = base::Tr("no band gains (--bands B0,...,B14)");
    return false;
  }
  return true;
}

}  // namespace vesk::tools
