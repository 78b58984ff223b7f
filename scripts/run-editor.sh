#!/usr/bin/env bash
# Sets everything up, builds and starts the editor from its run folder (build/bin: hrtf/, filter/, template/).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
if [ ! -x "$here/build/bin/vesk" ]; then
  echo "The editor is not built yet: build/bin/vesk is missing." >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: start the editor from a desktop session (build/bin/vesk, run from build/bin)." >&2
  exit 1
fi
cd "$here/build/bin"
exec ./vesk
