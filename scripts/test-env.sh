# Sourced by the test scripts: a private Xvfb display and a private PulseAudio server whose
# null sink "vsink" is the default output and whose monitor is the default input.
start_test_env() {
  export GSETTINGS_BACKEND=memory
  export NO_AT_BRIDGE=1
  export XDG_RUNTIME_DIR=$(mktemp -d)
  chmod 700 "$XDG_RUNTIME_DIR"
  local display=:$(( 90 + RANDOM % 400 ))
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  VESK_XVFB_PID=$!
  export DISPLAY=$display
  pulseaudio --daemonize=yes --exit-idle-time=-1 -n \
    --load="module-null-sink sink_name=vsink rate=44100" \
    --load=module-native-protocol-unix --load=module-always-sink >/dev/null 2>&1 || true
  pactl set-default-sink vsink >/dev/null 2>&1 || true
  pactl set-default-source vsink.monitor >/dev/null 2>&1 || true
  trap stop_test_env EXIT
}

stop_test_env() {
  pulseaudio --kill >/dev/null 2>&1 || true
  [ -n "${VESK_XVFB_PID:-}" ] && kill "$VESK_XVFB_PID" 2>/dev/null || true
}
