// The command line of vesk-render: what to render, where to, and the main window's settings
// (minimum attenuation distance, source diffusion, channel separation, volume, pan).
#pragma once

#include <optional>
#include <string>

#include "tools/cli/tool_cli.h"
#include "tools/vesk-render/batch_options.h"

namespace vesk::tools {

struct RenderOptions {
  std::string input;
  std::string output;
  std::string location;  // binaural info, location text or template; empty: flat default curves
  std::string hrtf;      // empty: ./hrtf/head01.bir, else the one beside the executable
  std::optional<double> minDistance;  // metres; unset: 1.0, or a binaural info file's value
  int diffusionIndex = 0;    // position in the diffusion list 0, 10, 30, 60, 90, 120
  int separationIndex = 2;   // position in the separation list 0, 10, 30, 60, 90, 120, 180
  double volume = 0;         // slider position -200..200 (tenths of a decibel)
  double pan = 0;            // -100..100
  int threads = 0;           // rendering threads; 0: one per core
  int rate = 44100;          // output sample rate: 44100 or 48000
  bool quiet = false;
  bool times = false;        // print how long each step took
  bool help = false;
  BatchOptions batch;        // --manifest and its companions
};

// Parses argv[1..argc-1]. Returns false with a one-line reason in error on a usage error.
// --help sets help and ends the parse.
bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options,
                        std::string& error);

extern const char* const RenderUsage;

}  // namespace vesk::tools
