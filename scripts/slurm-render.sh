#!/usr/bin/env bash
# Renders a vesk-render manifest as a Slurm job array of TASKS tasks: task I renders the lines
# whose number (from 0) modulo TASKS is I, each on the CPUs Slurm gives the task. Run it again
# after a failed or cancelled job: what is done and verified is skipped.
# Usage: scripts/slurm-render.sh MANIFEST TASKS [SBATCH OPTIONS...] [-- VESK-RENDER OPTIONS...]
#   e.g. scripts/slurm-render.sh library.tsv 64 --cpus-per-task=8 --time=2:00:00 -- --diffusion 30
# The vesk-render run is $VESK_RENDER, else build/bin/vesk-render of this tree, else the one on
# PATH; it, the manifest and the manifest's files must be at the same paths on every node.
# Prints sbatch's "Submitted batch job N"; each task's output goes to slurm-N_I.out unless an
# --output option says otherwise.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 2 ]; then
  echo "usage: $0 MANIFEST TASKS [SBATCH OPTIONS...] [-- VESK-RENDER OPTIONS...]" >&2
  exit 2
fi
manifest=$1
tasks=$2
shift 2
if ! [[ "$tasks" =~ ^[1-9][0-9]*$ ]]; then
  echo "slurm-render.sh: TASKS must be a whole number from 1 (got $tasks)" >&2
  exit 2
fi
if [ ! -f "$manifest" ]; then
  echo "slurm-render.sh: no manifest $manifest" >&2
  exit 2
fi
manifest=$(cd "$(dirname "$manifest")" && pwd)/$(basename "$manifest")
sbatch_args=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  sbatch_args+=("$1")
  shift
done
[ $# -gt 0 ] && shift
render=${VESK_RENDER:-}
if [ -z "$render" ]; then
  if [ -x "$here/build/bin/vesk-render" ]; then
    render=$here/build/bin/vesk-render
  else
    render=$(command -v vesk-render) || {
      echo "slurm-render.sh: no vesk-render (set VESK_RENDER)" >&2
      exit 2
    }
  fi
fi
# Check the manifest here rather than in every task: a bad header fails before anything queues.
# (Bad lines are only reported: the tasks report them again, each its own, and run the rest.)
status=0
"$render" --manifest "$manifest" --dry-run --quiet --task 0 --tasks "$tasks" "$@" >/dev/null ||
  status=$?
if [ "$status" -ne 0 ] && [ "$status" -ne 5 ]; then
  echo "slurm-render.sh: nothing submitted" >&2
  exit "$status"
fi

# The task's number and count come from SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT.
job=$(printf '#!/bin/bash\nexec %q --manifest %q --quiet' "$render" "$manifest")
for a in "$@"; do job+=" $(printf '%q' "$a")"; done
printf '%s\n' "$job" | sbatch --array="0-$((tasks - 1))" --job-name=vesk-render "${sbatch_args[@]}"
