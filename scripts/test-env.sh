# Sourced by the test scripts: a private Xvfb display on a display number that is free, with
# openbox as its window manager (as on a user's desktop), and a private PulseAudio server whose
# null sink "vsink" is the default output and whose monitor is the default input.
#   start_test_env            display, window manager and sound server
#   VESK_DESKTOPS=3 start_test_env   three of them, for tests that run side by side
#   VESK_NO_WM=1 start_test_env   the same without a window manager
# start_display / stop_display alone are used by scripts/with-display.sh.

# Starts Xvfb on the first free display number (Xvfb picks it and reports it) and, unless
# VESK_NO_WM is set, openbox on it; exports DISPLAY and VESK_WM.
start_display() {
  local numfile
  numfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numfile" >/dev/null 2>&1 &
  VESK_XVFB_PID=$!
  local i
  for i in $(seq 1 100); do
    [ -s "$numfile" ] && break
    kill -0 "$VESK_XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  if [ ! -s "$numfile" ]; then
    echo "test-env: Xvfb did not start" >&2
    rm -f "$numfile"
    return 1
  fi
  export DISPLAY=:$(head -n1 "$numfile")
  rm -f "$numfile"
  VESK_WM_PID=
  export VESK_WM=none
  if [ -z "${VESK_NO_WM:-}" ]; then
    if ! command -v openbox >/dev/null 2>&1; then
      echo "test-env: openbox is missing (scripts/setup.sh installs it)" >&2
      return 1
    fi
    openbox --sm-disable >/dev/null 2>&1 &
    VESK_WM_PID=$!
    # Ready once it has claimed the screen.
    for i in $(seq 1 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.05
    done
    export VESK_WM=openbox
  fi
}

stop_display() {
  [ -n "${VESK_WM_PID:-}" ] && kill "$VESK_WM_PID" 2>/dev/null || true
  [ -n "${VESK_XVFB_PID:-}" ] && kill "$VESK_XVFB_PID" 2>/dev/null || true
  VESK_WM_PID=
  VESK_XVFB_PID=
}

# One desktop: a display with its window manager, a PulseAudio server with the null sink, and a
# settings folder, each private. Exports DISPLAY, VESK_WM, XDG_RUNTIME_DIR and XDG_CONFIG_HOME.
start_desktop() {
  export XDG_RUNTIME_DIR=$(mktemp -d)
  chmod 700 "$XDG_RUNTIME_DIR"
  # The editors the tests start remember their choices (HRTF set, language, folders) in a
  # settings file of their own, never in the user's.
  export XDG_CONFIG_HOME=$(mktemp -d)
  start_display || return 1
  VESK_DESKTOP_PIDS="${VESK_DESKTOP_PIDS:-} $VESK_WM_PID $VESK_XVFB_PID"
  VESK_DESKTOP_RUNTIMES="${VESK_DESKTOP_RUNTIMES:-} $XDG_RUNTIME_DIR"
  bash -c "$VESK_PULSE_START" || true
}

# VESK_DESKTOPS=N start_test_env starts N desktops (default 1) for tests that run side by side:
# CTest gives each test one of them (the resource "desktop" of the file VESK_CTEST_RESOURCES),
# and the tests' own start-up takes that desktop's VESK_DESKTOP_<i>_* values. The first one is
# also the plain environment, for tests run by hand.
start_test_env() {
  export GSETTINGS_BACKEND=memory
  # The tests choose the interface's language through LC_MESSAGES (or LC_ALL) themselves.
  unset LC_ALL LANGUAGE
  export NO_AT_BRIDGE=1
  # The sound server of PulseAudio 16.1 now and then aborts by itself (an assertion in its
  # mutex code); the tests that need it start it again with this command rather than skip.
  export VESK_PULSE_START="pulseaudio --daemonize=yes --exit-idle-time=-1 -n \
--load='module-null-sink sink_name=vsink rate=44100' \
--load=module-native-protocol-unix --load=module-always-sink >/dev/null 2>&1; \
pactl set-default-sink vsink >/dev/null 2>&1; pactl set-default-source vsink.monitor >/dev/null 2>&1"
  VESK_DESKTOP_PIDS=
  VESK_DESKTOP_RUNTIMES=
  local count=${VESK_DESKTOPS:-1} i ids=
  for i in $(seq $((count - 1)) -1 0); do
    start_desktop || return 1
    export VESK_DESKTOP_${i}_DISPLAY="$DISPLAY" VESK_DESKTOP_${i}_WM="$VESK_WM" \
      VESK_DESKTOP_${i}_RUNTIME="$XDG_RUNTIME_DIR" VESK_DESKTOP_${i}_CONFIG="$XDG_CONFIG_HOME"
    ids="{\"id\":\"$i\",\"slots\":1}${ids:+,}$ids"
  done
  export VESK_CTEST_RESOURCES="$XDG_RUNTIME_DIR/ctest-resources.json"
  printf '{"version":{"major":1,"minor":0},"local":[{"desktop":[%s]}]}\n' "$ids" \
    >"$VESK_CTEST_RESOURCES"
  trap stop_test_env EXIT
}

stop_test_env() {
  local dir pid
  for dir in ${VESK_DESKTOP_RUNTIMES:-}; do
    XDG_RUNTIME_DIR=$dir pulseaudio --kill >/dev/null 2>&1 || true
  done
  for pid in ${VESK_DESKTOP_PIDS:-}; do
    kill "$pid" 2>/dev/null || true
  done
  VESK_DESKTOP_PIDS=
  VESK_DESKTOP_RUNTIMES=
  VESK_WM_PID=
  VESK_XVFB_PID=
}
