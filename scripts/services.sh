# Sourced by the test and run scripts: starts the desktop services a test or a headless
# run needs, each private to this run, and stops them on exit.
#   start_xvfb      DISPLAY on a free number below 10, with GLX
#   start_pulse     PulseAudio with a null sink at 48 kHz, PULSE_SERVER set, plus a silent
#                   background stream so that new streams start at once
#   start_dbus      a private session bus, DBUS_SESSION_BUS_ADDRESS set
# RUN_DIR must be set to a private folder; stop_services runs from the EXIT trap.

SERVICE_PIDS=()

stop_services() {
  local p
  for p in "${SERVICE_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  # Only a sound server of our own is told to exit, never the desktop's.
  if [ -n "${PULSE_STARTED:-}" ] && command -v pactl >/dev/null; then
    pactl exit >/dev/null 2>&1 || true
    PULSE_STARTED=
  fi
  for p in "${SERVICE_PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  SERVICE_PIDS=()
}

start_xvfb() {
  local n
  for n in 5 6 7 8 9 4 3; do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then break; fi
    n=
  done
  if [ -z "$n" ]; then echo "no free X display number below 10" >&2; return 1; fi
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp +extension GLX >"$RUN_DIR/xvfb.log" 2>&1 &
  SERVICE_PIDS+=($!)
  export DISPLAY=":$n"
  local i
  for i in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "Xvfb did not start (see $RUN_DIR/xvfb.log)" >&2
  return 1
}

start_pulse() {
  export XDG_RUNTIME_DIR="$RUN_DIR"
  export PULSE_RUNTIME_PATH="$RUN_DIR/pulse"
  mkdir -p "$PULSE_RUNTIME_PATH"
  pulseaudio -D --exit-idle-time=-1 --system=false -n --use-pid-file=false \
    --load="module-null-sink sink_name=nullsink rate=48000" \
    --load="module-native-protocol-unix socket=$RUN_DIR/native auth-anonymous=1" \
    >"$RUN_DIR/pulse.log" 2>&1 || { echo "PulseAudio did not start (see $RUN_DIR/pulse.log)" >&2; return 1; }
  export PULSE_SERVER="unix:$RUN_DIR/native"
  PULSE_STARTED=1
  local i
  for i in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  pactl set-default-sink nullsink >/dev/null 2>&1 || true
  pacat --latency-msec=20 --rate=48000 --channels=2 --format=s16le /dev/zero >/dev/null 2>&1 &
  SERVICE_PIDS+=($!)
}

start_dbus() {
  local out
  out=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile) || {
    echo "dbus-daemon did not start" >&2; return 1; }
  export DBUS_SESSION_BUS_ADDRESS=$(echo "$out" | sed -n 1p)
  SERVICE_PIDS+=($(echo "$out" | sed -n 2p))
}
