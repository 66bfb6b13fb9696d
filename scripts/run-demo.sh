#!/usr/bin/env bash
# The run command: installs what is missing, builds, makes the demo course (once),
# starts the reference server with it on loopback, and starts the player pointed at it
# with its own data folder. The server stops when the player exits.
# TOVIMAR_DEMO_MEDIA=nginx serves the course media from nginx instead, set up as
# docs/serving-media.md says (on one loopback port: plain HTTP only, so the download
# list's secure attempts fail there and its plain ones fetch the files).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}

"$top/scripts/install-deps.sh"
BUILD_DIR=$build TARGETS="tovimar tovimar-server tovimar-pack" "$top/scripts/build.sh"

demo=$build/demo
"$top/scripts/make-demo.sh" "$demo/publisher" "$build"
"$top/scripts/make-ca.sh" "$demo/ca"

RUN_DIR=$(mktemp -d /tmp/tovimar-demo.XXXXXX)
# shellcheck source=scripts/services.sh
. "$top/scripts/services.sh"
server_pid=
nginx_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  stop_services
  rm -rf "$RUN_DIR"
}
trap cleanup EXIT

# Without a display (a headless machine), run on a private virtual one.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  start_xvfb
  echo "No display found: the player runs on the virtual display $DISPLAY."
fi

# Without a sound server, play into a private PulseAudio null sink.
if ! pactl info >/dev/null 2>&1; then
  runtime=${XDG_RUNTIME_DIR-}
  if start_pulse; then
    echo "No sound server found: the player plays into a private null sink."
  else
    echo "No sound server found and none could be started: the player has no sound." >&2
  fi
  # The clients find the sink through PULSE_SERVER; a desktop's runtime folder stays.
  if [ -n "$runtime" ]; then export XDG_RUNTIME_DIR=$runtime; fi
fi

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$RUN_DIR}
mkfifo "$RUN_DIR/ready"
"$build/server/tovimar-server" --publisher "$demo/publisher" \
  --cert "$demo/ca/server.pem" --key "$demo/ca/server.key" \
  --state "$demo/server.db" >"$RUN_DIR/ready" 2>"$demo/server.log" &
server_pid=$!
read -r -t 30 line <"$RUN_DIR/ready" || { echo "the server did not start; see $demo/server.log" >&2; exit 1; }
course=$(sed -n 's/.*course=\([0-9]*\).*/\1/p' <<<"$line")
content=$(sed -n 's/.*content=\([0-9]*\).*/\1/p' <<<"$line")

export TOVIMAR_COURSE_HOST="127.0.0.1:$course"
export TOVIMAR_CONTENT_HOST="127.0.%1.1:$content"

if [ "${TOVIMAR_DEMO_MEDIA:-}" = nginx ]; then
  content=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  # The licensed course paths, as docs/serving-media.md makes them.
  python3 -c '
import json, sys
p = json.load(open(sys.argv[1]))
for l in p["licences"]:
    for c in l["courses"]:
        print("/%s/%s/%s/ 1;" % (l["lid"].lower(), l["access"].lower(), c.lower()))
' "$demo/publisher/publisher.json" >"$RUN_DIR/tovimar-access.map"
  {
    echo "daemon off; pid $RUN_DIR/nginx.pid; error_log $RUN_DIR/nginx-error.log;"
    [ "$(id -u)" -eq 0 ] && echo "user root;"  # the demo folder may be readable by its owner only
    echo "events {}"
    echo "http {"
    echo "  access_log $RUN_DIR/nginx-access.log;"
    for t in client_body proxy fastcgi uwsgi scgi; do echo "  ${t}_temp_path $RUN_DIR;"; done
    echo "  map_hash_bucket_size 128;"
    echo "  map \$course \$licensed { default 0; include $RUN_DIR/tovimar-access.map; }"
    echo "  server {"
    for n in $(seq 0 19); do echo "    listen 127.0.$n.1:$content;"; done
    cat <<NGINX
    location ~ "^(?<course>/[0-9a-f]+/[0-9a-f]{32}/(?<cid>[0-9a-f]+)/)(?<file>[0-9a-f]{24}L?\.qorv)\$" {
      if (\$licensed = 0) { return 403; }
      alias $demo/publisher/media/\$cid/\$file;
      types { }
      default_type application/octet-stream;
      gzip off;
      add_header Cache-Control "public, max-age=86400";
    }
    location / { return 404; }
  }
}
NGINX
  } >"$RUN_DIR/nginx.conf"
  nginx -e "$RUN_DIR/nginx-error.log" -p "$RUN_DIR" -c "$RUN_DIR/nginx.conf" &
  nginx_pid=$!
  for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$content") 2>/dev/null && break
    sleep 0.1
  done
  export TOVIMAR_CONTENT_HOST="127.0.%1.1:$content"
  echo "Course media served by nginx (configuration: $RUN_DIR/nginx.conf)."
fi
export TOVIMAR_CA_FILE="$demo/ca/ca.pem"
export TOVIMAR_PUBLISHER=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["publisher"])' "$demo/publisher/publisher.json")
export XDG_DATA_HOME="$demo/home"
mkdir -p "$XDG_DATA_HOME"

code=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["licences"][0]["code"])' "$demo/publisher/publisher.json")
echo
echo "Tovimar demo: course server https://127.0.0.1:$course, content hosts 127.0.N.1:$content"
echo "Demo activation code: $code"
echo "Player data folder: $XDG_DATA_HOME/Tovimar"
echo

"$build/app/tovimar" "$@"
