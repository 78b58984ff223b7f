// What the command-line tools share: their exit codes, the editor's messages on stderr, Ctrl-C
// and SIGTERM, the checks made before a long run, a progress bar on a terminal, and main()'s
// parse / --help / run sequence.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "base/text.h"

namespace vesk::tools {

constexpr int ExitOk = 0;
constexpr int ExitUsage = 2;
constexpr int ExitBadInput = 3;
constexpr int ExitCannotWrite = 4;
constexpr int ExitInterrupted = 130;

// The editor's own message boxes, printed as "TOOL: caption: text"; questions answer No.
void PrintMessagesAs(const char* tool);

// Ctrl-C and SIGTERM set a flag the render loop polls: nothing is written then.
void CatchInterrupts();
bool Interrupted();

// Checked before a long run, each saying why on stderr: output is one of the inputs; output
// cannot be written (a folder, or its folder missing or not writable).
//
// An input names what the tool reads through one option ("input", "location file", "HRTF set")
// and the path it was given; empty paths are skipped. The output is refused when it is any of
// them: the same path, another spelling of it, or a symbolic or hard link to it.
struct ToolInput {
  const char* what;
  std::string path;
};
bool OutputReplacesInput(const char* tool, std::initializer_list<ToolInput> inputs,
                         const std::string& output);
bool OutputWritable(const char* tool, const std::string& output);

// The command line's positional argument: an option name not known is an error, and so is a
// second input file.
bool TakeInputArgument(const std::string& arg, std::string& input, std::string& error);
// --rate's value: 44100 or 48000. false with the reason in error.
bool ParseOutputRate(const std::string& value, int& rate, std::string& error);
// After the arguments: both an input and an -o output were given.
bool InputAndOutputGiven(const std::string& input, const std::string& output, std::string& error);

// A bar on stderr when it is a terminal (and not --quiet): "NN% [####....] DONE / TOTAL".
class ProgressBar {
 public:
  explicit ProgressBar(bool wanted);
  // done and total in any unit; the texts say how far in that unit.
  void Update(int64_t done, int64_t total, const std::string& doneText,
              const std::string& totalText);
  void Finish();

 private:
  bool shown_;
  int last_ = -1;
};

// main() of a tool: parse (false: usage error, message in error), --help, then run.
template <typename Options, typename Parse, typename Run>
int ToolMain(const char* tool, const char* usage, int argc, char** argv, Parse parse, Run run) {
  Options options;
  std::string error;
  if (!parse(argc, argv, options, error)) {
    std::fprintf(stderr, base::Tr("%s: %s\n(see %s --help)\n"), tool, error.c_str(), tool);
    return ExitUsage;
  }
  if (options.help) {
    std::fputs(base::Tr(usage), stdout);
    return ExitOk;
  }
  PrintMessagesAs(tool);
  CatchInterrupts();
  return run(options);
}

}  // namespace vesk::tools
