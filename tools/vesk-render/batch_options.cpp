#include "tools/vesk-render/batch_options.h"

#include "base/number.h"
#include "base/text.h"

namespace vesk::tools {

int TakeBatchOption(int argc, const char* const* argv, int i, BatchOptions& batch,
                    std::string& error) {
  const std::string arg = argv[i];
  if (arg == "--force") {
    batch.force = true;
    return 1;
  }
  if (arg == "--dry-run") {
    batch.dryRun = true;
    return 1;
  }
  if (arg != "--manifest" && arg != "--task" && arg != "--tasks") return 0;
  if (i + 1 >= argc) {
    error = base::Fill(base::Tr("{1} needs a value"), {arg});
    return -1;
  }
  const char* value = argv[i + 1];
  if (arg == "--manifest") {
    batch.manifest = value;
    if (batch.manifest.empty()) {
      error = base::Tr("--manifest needs a file");
      return -1;
    }
    return 2;
  }
  int64_t n = 0;
  if (arg == "--task") {
    if (!base::ParseInteger(value, n, 0, 1000000)) {
      error = base::Tr("--task needs a whole number from 0");
      return -1;
    }
    batch.task = static_cast<int>(n);
  } else {
    if (!base::ParseInteger(value, n, 1, 1000000)) {
      error = base::Tr("--tasks needs a whole number from 1");
      return -1;
    }
    batch.tasks = static_cast<int>(n);
  }
  return 2;
}

bool CheckBatchOptions(const BatchOptions& batch, const std::string& input,
                       const std::string& output, std::string& error) {
  if (batch.manifest.empty()) {
    if (batch.task || batch.tasks || batch.force || batch.dryRun) {
      error = base::Tr("--task, --tasks, --force and --dry-run go with --manifest");
      return false;
    }
    return true;
  }
  if (!input.empty() || !output.empty()) {
    error = base::Tr("--manifest takes no INPUT and no -o: the manifest names them");
    return false;
  }
  if (batch.task.has_value() != batch.tasks.has_value()) {
    error = base::Tr("--task and --tasks go together");
    return false;
  }
  if (batch.task && *batch.task >= *batch.tasks) {
    error = base::Tr("--task must be below --tasks (tasks are numbered from 0)");
    return false;
  }
  return true;
}

}  // namespace vesk::tools
