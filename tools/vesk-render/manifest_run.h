// vesk-render --manifest: many renders from one tab-separated file, split over the tasks of a
// job array, resumable after a killed run.
//
// Each line of the task's share is checked (its option values through the command line's own
// parser, its input, an output that would replace one of its inputs or another line's file),
// then skipped when its output and the record beside it (OUTPUT.vesk.json) agree with the
// line, else rendered on all of the task's cores and given a new record. A bad line is reported
// with its line number and the others still run.
#pragma once

#include <functional>

#include "tools/vesk-render/render_options.h"

namespace vesk::tools {

// Exit status of a manifest run in which at least one line failed (the others were done).
constexpr int ExitLinesFailed = 5;

// One render, as vesk-render does it for a single INPUT -o OUTPUT; returns its exit status.
using RenderOne = std::function<int(const RenderOptions&)>;

// Runs the manifest of options.batch. argv is the command line: its render options are the
// defaults of every line. Prints a line per failure (and per render unless --quiet) on stderr
// and a summary on stdout. Returns ExitOk, ExitLinesFailed, ExitUsage, ExitBadInput (the
// manifest itself is unusable) or ExitInterrupted.
int RunManifest(const RenderOptions& options, int argc, const char* const* argv,
                const RenderOne& render);

// The task's share when neither --task nor --tasks was given: a Slurm job array's task (its
// SLURM_ARRAY_TASK_* variables), else the whole manifest. False with a reason in error when
// the variables make no share.
bool TaskFromEnvironment(int& task, int& tasks, std::string& error);

// The cores of this task: a Slurm task's SLURM_CPUS_PER_TASK, else the CPUs this process may
// run on.
int TaskCores();

}  // namespace vesk::tools
