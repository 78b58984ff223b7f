/*
 * Pins how a manifest run takes its share of the work, and its number of cores, from Slurm's
 * variables. The environment is shared by the whole process, so both tests unset what they set
 * before they end.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "tools/vesk-render/manifest_run.h"

namespace vesk::tools {
namespace {

// A job array's task as Slurm describes it in the environment: --array=0-3, 1-4, 1-7:2, ...
TEST(ManifestTask, FromTheJobArraysVariables) {
  // The task is (id - min) / step: id 5 with min 1 and step 2 gives task 2 of 4, while id 2 leaves
  // a remainder and is refused. Id 9 lands past the count of 4.
  const struct {
    const char* id;
    const char* count;
    const char* min;   // nullptr: not set
    const char* step;
    bool ok;
    int task, tasks;
  } cases[] = {
      {nullptr, nullptr, nullptr, nullptr, true, 0, 1},  // not in a job array: everything
      {"0", "4", "0", nullptr, true, 0, 4},
      {"3", "4", "0", "1", true, 3, 4},
      {"4", "4", "1", nullptr, true, 3, 4},
      {"5", "4", "1", "2", true, 2, 4},
      {"2", "4", "1", "2", false, 0, 0},   // not on the array's steps
      {"9", "4", "0", nullptr, false, 0, 0},
      {"2", nullptr, nullptr, nullptr, false, 0, 0},
      {"x", "4", nullptr, nullptr, false, 0, 0},
  };
  for (const auto& c : cases) {
    const std::pair<const char*, const char*> vars[] = {{"SLURM_ARRAY_TASK_ID", c.id},
                                                        {"SLURM_ARRAY_TASK_COUNT", c.count},
                                                        {"SLURM_ARRAY_TASK_MIN", c.min},
                                                        {"SLURM_ARRAY_TASK_STEP", c.step}};
    // A null value has to unset the variable, or one inherited from an enclosing Slurm job would
    // be read as part of the case.
    for (const auto& [name, value] : vars) {
      if (value)
        ::setenv(name, value, 1);
      else
        ::unsetenv(name);
    }
    // No row expects -1, so an output left unwritten on success fails the test.
    int task = -1, tasks = -1;
    std::string error;
    const std::string what = std::string("id ") + (c.id ? c.id : "-") + " count " +
                             (c.count ? c.count : "-");
    EXPECT_EQ(TaskFromEnvironment(task, tasks, error), c.ok) << what;
    if (c.ok) {
      EXPECT_EQ(task, c.task) << what;
      EXPECT_EQ(tasks, c.tasks) << what;
    } else {
      EXPECT_NE(error.find("--task"), std::string::npos) << what << ": " << error;
    }
    for (const auto& v : vars) ::unsetenv(v.first);
  }
}

TEST(ManifestTask, CoresOfASlurmTask) {
  ::setenv("SLURM_CPUS_PER_TASK", "3", 1);
  EXPECT_EQ(TaskCores(), 3);
  ::unsetenv("SLURM_CPUS_PER_TASK");
  EXPECT_GE(TaskCores(), 1);
}

}  // namespace
}  // namespace vesk::tools
