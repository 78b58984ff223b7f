/*
 * Turns the command line of vesk-render into a RenderOptions, one argument at a time.
 * TakeBatchOption is offered each argument first; what it leaves is matched against the names
 * handled here, and the rest goes to TakeInputArgument. Values are checked as they are read, so
 * the first bad one ends the parse with a reason in error. Checks that depend on several options
 * wait until the loop is over, because the arguments may come in any order.
 */
#include "tools/vesk-render/render_options.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "base/number.h"
#include "base/text.h"
#include "engine/renderer.h"
#include "location/min_distance.h"

namespace vesk::tools {

// The ranges, angle lists and defaults in this text are written out by hand. They have to be
// changed together with the checks in ParseRenderOptions, the initial values in RenderOptions and
// the engine's angle arrays.
const char* const RenderUsage = base::TrNoop(
    "Usage: vesk-render INPUT -o OUTPUT.wav [options]\n"
    "       vesk-render --manifest FILE [--task I --tasks N] [--force] [--dry-run] [options]\n"
    "\n"
    "Renders INPUT (any audio file the editor opens: WAV, MP3, FLAC, Ogg, Opus, AIFF, CAF,\n"
    "converted to 44.1 kHz 16-bit as the editor converts it) to binaural stereo, exactly as\n"
    "the editor's \"Export to wav file...\" does. INPUT is at most 3 h 22 min 53 s long (at\n"
    "44.1 kHz); OUTPUT must not be any file the render reads.\n"
    "\n"
    "  -o, --output FILE     the WAV or FLAC file to write (replaced whole, or left as it was)\n"
    "  --location FILE       the source's movement: a binaural info file (.bbi: curves and\n"
    "                        minimum distance), a location text file (.txt) or a template\n"
    "                        (.btp, or a text whose first line begins with %), applied over\n"
    "                        the whole file. Without it the source stays in front at 0.3 m.\n"
    "  --hrtf FILE           HRTF set: a .bir set, or a SOFA file (.sofa) converted as\n"
    "                        vesk-hrtf convert does with its defaults (default\n"
    "                        ./hrtf/head01.bir, else the one beside vesk-render)\n"
    "  --min-distance M      minimum attenuation distance in metres (default 1.0, or the\n"
    "                        binaural info file's value)\n"
    "  --diffusion DEG       source diffusion angle: 0, 10, 30, 60, 90 or 120 (default 0)\n"
    "  --separation DEG      channel separation angle: 0, 10, 30, 60, 90, 120 or 180\n"
    "                        (default 30; 0 renders the channels' average as one source)\n"
    "  --volume DB           -20 to 20 in steps of 0.1 (default 0)\n"
    "  --pan P               -100 (left) to 100 (right) in whole steps (default 0)\n"
    "  --threads N           render on N threads (default: one per core); the output is the\n"
    "                        same for every N\n"
    "  --quiet               no progress bar\n"
    "  --times               print how long loading, rendering and writing took\n"
    "  --rate 44100|48000    the output's sample rate (default 44100); 48000 is the 44.1 kHz\n"
    "                        result converted (very high quality, dithered to 16 bits)\n"
    "  -h, --help            this text\n"
    "\n"
    "The output's type follows its name: .flac is FLAC, anything else WAV (16-bit stereo).\n"
    "\n"
    "  --manifest FILE       render every line of FILE: tab-separated, a header line naming\n"
    "                        the columns input, output and any of location, hrtf,\n"
    "                        min_distance, diffusion, separation, volume, pan (the options'\n"
    "                        values; relative paths from FILE's folder; the options above\n"
    "                        give the defaults). Each finished output gets OUTPUT.vesk.json\n"
    "                        (its inputs, options and SHA-256); a line whose output agrees\n"
    "                        with it is skipped, so a rerun goes on where a run stopped\n"
    "  --task I --tasks N    render only the lines whose number (from 0) modulo N is I\n"
    "                        (default: SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT)\n"
    "  --force               render lines again whose output is up to date\n"
    "  --dry-run             check every line, render nothing\n"
    "\n"
    "Exit status: 0 written, 2 usage error, 3 an input was rejected, 4 the output could not\n"
    "be written (no partial file is left), 5 some lines of the manifest failed.\n");

namespace {

bool ParseReal(const char* text, double& value) { return base::ParseNumber(text, value); }

// Finds an angle in choices and stores its position, not the angle: in the diffusion list, 60
// gives index 3. The comparison is exact, so 30.5 matches nothing instead of going to its nearest
// neighbour. On failure index keeps its old value.
template <size_t N>
bool ChoiceIndex(const char* text, const std::array<int, N>& choices, int& index) {
  double v = 0;
  if (!ParseReal(text, v)) return false;
  for (size_t i = 0; i < N; ++i) {
    if (v == choices[i]) {
      index = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

// Joins the values for an error message, with a word before the last: 0, 10 and 30 become "0, 10
// or 30". A single value gets no separator.
std::string Choices(const int* values, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) s += i + 1 == n ? " or " : ", ";
    s += std::to_string(values[i]);
  }
  return s;
}

}  // namespace

bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options,
                        std::string& error) {
  options = RenderOptions{};
  for (int i = 1; i < argc; ++i) {
    // A negative result is an error, zero means the argument is not a batch option, and a positive
    // one is the number of arguments taken. The loop's own ++i accounts for one of them, hence
    // used - 1: two taken at i = 3 move i to 4, and the loop goes on at 5.
    if (const int used = TakeBatchOption(argc, argv, i, options.batch, error); used != 0) {
      if (used < 0) return false;
      i += used - 1;
      continue;
    }
    const std::string arg = argv[i];
    // Returning here skips the closing checks, so --help works without an input or output. A bad
    // argument before it still fails first.
    if (arg == "-h" || arg == "--help") {
      options.help = true;
      return true;
    }
    if (arg == "--quiet" || arg == "-q") {
      options.quiet = true;
      continue;
    }
    if (arg == "--times") {
      options.times = true;
      continue;
    }
    // This list and the chain of branches below must name the same options. One missing here would
    // be passed on as an input argument; one missing below would swallow its value without effect.
    const bool takesValue = arg == "-o" || arg == "--output" || arg == "--location" ||
                            arg == "--hrtf" || arg == "--min-distance" || arg == "--diffusion" ||
                            arg == "--separation" || arg == "--volume" || arg == "--pan" ||
                            arg == "--threads" || arg == "--rate";
    if (takesValue) {
      if (i + 1 >= argc) {
        error = base::Fill(base::Tr("{1} needs a value"), {arg});
        return false;
      }
      // The next argument is taken as the value even when it begins with a dash, which lets
      // --volume -6 through.
      const char* value = argv[++i];
      double v = 0;
      if (arg == "-o" || arg == "--output") {
        options.output = value;
      } else if (arg == "--location") {
        options.location = value;
      } else if (arg == "--hrtf") {
        options.hrtf = value;
      } else if (arg == "--min-distance") {
        if (!ParseReal(value, v) || !MinDistanceInRange(v)) {
          error = base::Tr("--min-distance needs a distance in metres above 0 (at most 1000)");
          return false;
        }
        options.minDistance = v;
      } else if (arg == "--diffusion") {
        if (!ChoiceIndex(value, engine::DiffusionAngleDeg, options.diffusionIndex)) {
          error = base::Fill(base::Tr("--diffusion must be {1}"),
                             {Choices(engine::DiffusionAngleDeg.data(), engine::DiffusionAngleDeg.size())});
          return false;
        }
      } else if (arg == "--separation") {
        if (!ChoiceIndex(value, engine::SeparationAngleDeg, options.separationIndex)) {
          error = base::Fill(base::Tr("--separation must be {1}"),
                             {Choices(engine::SeparationAngleDeg.data(), engine::SeparationAngleDeg.size())});
          return false;
        }
      } else if (arg == "--volume") {
        // The range is checked in decibels, before the change to slider units: -6.04 is stored as
        // -60, and the limits become -200 and 200.
        if (!ParseReal(value, v) || v < -20 || v > 20) {
          error = base::Tr("--volume needs decibels from -20 to 20");
          return false;
        }
        // The volume slider moves in tenths of a decibel.
        options.volume = std::round(v * 10);
      } else if (arg == "--pan") {
        if (!ParseReal(value, v) || v < -100 || v > 100) {
          error = base::Tr("--pan needs a value from -100 (left) to 100 (right)");
          return false;
        }
        options.pan = std::round(v);
      } else if (arg == "--threads") {
        // A fraction is refused here, where --pan rounds it. The range test comes before the cast
        // to int and shuts out 0, so the default of one thread per core is had by leaving the
        // option out.
        if (!ParseReal(value, v) || v < 1 || v > 256 || v != std::floor(v)) {
          error = base::Tr("--threads needs a whole number from 1 to 256");
          return false;
        }
        options.threads = static_cast<int>(v);
      } else if (arg == "--rate") {
        if (!ParseOutputRate(value, options.rate, error)) return false;
      }
      continue;
    }
    if (!TakeInputArgument(arg, options.input, error)) return false;
  }
  if (!CheckBatchOptions(options.batch, options.input, options.output, error)) return false;
  // A manifest run takes its inputs and outputs from the file's lines, so the pair is required
  // only without one.
  if (options.batch.manifest.empty() &&
      !InputAndOutputGiven(options.input, options.output, error))
    return false;
  return true;
}

}  // namespace vesk::tools
