#!/usr/bin/env bash
# Runs one command on a private Xvfb display of its own, with openbox or (--no-wm) without a
# window manager; the display ends with the command. The tests use it for the checks that must
# also hold on a bare X server.
# Usage: scripts/with-display.sh [--no-wm] COMMAND [ARGS...]
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = "--no-wm" ]; then
  export VESK_NO_WM=1
  shift
fi
[ $# -gt 0 ] || { echo "usage: $0 [--no-wm] COMMAND [ARGS...]" >&2; exit 2; }
source "$here/scripts/test-env.sh"
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
start_display || exit 1
trap stop_display EXIT
"$@"
