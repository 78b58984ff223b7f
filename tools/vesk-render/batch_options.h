// The options of vesk-render's manifest mode: --manifest FILE, --task I --tasks N, --force and
// --dry-run. Kept apart from the render options so that a manifest line can be parsed with the
// render options alone.
#pragma once

#include <optional>
#include <string>

namespace vesk::tools {

struct BatchOptions {
  std::string manifest;     // empty: a single render from the command line
  std::optional<int> task;  // this task's number, 0 .. tasks - 1
  std::optional<int> tasks;
  bool force = false;       // render again even where the output's record agrees
  bool dryRun = false;      // check every line, render nothing
};

// When argv[i] is one of the options above, takes it and its value into batch and returns the
// number of arguments used (1 or 2); returns 0 for any other argument and -1 on a usage error
// (error says why).
int TakeBatchOption(int argc, const char* const* argv, int i, BatchOptions& batch,
                    std::string& error);

// After the whole command line: --task and --tasks come together and only with --manifest, and
// a manifest run takes no INPUT and no -o (the manifest names them).
bool CheckBatchOptions(const BatchOptions& batch, const std::string& input,
                       const std::string& output, std::string& error);

}  // namespace vesk::tools
