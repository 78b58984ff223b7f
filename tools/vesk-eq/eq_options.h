// The command line of vesk-eq: the input, the output, the fifteen band gains and the range.
#pragma once

#include <optional>
#include <string>

#include "eq/equalizer.h"
#include "tools/cli/tool_cli.h"

namespace vesk::tools {

struct EqOptions {
  std::string input;
  std::string output;
  eq::BandValues bands{};  // tenths of a dB, as the dialog's sliders give them
  bool bandsGiven = false;
  std::optional<int32_t> first, end;  // frames; unset: the whole file
  int threads = 0;                    // 0: every core
  int rate = 44100;                   // output sample rate: 44100 or 48000
  bool quiet = false;
  bool help = false;
};

// Parses argv[1..argc-1]. false with a one-line reason in error on a usage error; --help sets
// help and ends the parse.
bool ParseEqOptions(int argc, const char* const* argv, EqOptions& options, std::string& error);

extern const char* const EqUsage;

}  // namespace vesk::tools
