#!/usr/bin/env bash
# Installs what is missing, builds, starts the bundled demo server and the client
# connected to it. Without a display the client runs under a virtual X server for a
# few seconds and leaves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
./scripts/build.sh build

server_pid=$(./scripts/start-demo-server.sh build/server/vantor-demo)
client_pid=""
xvfb_pid=""
cleanup() {
  for pid in $client_pid $xvfb_pid $server_pid; do
    kill "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT
echo "vantor-demo runs (pid $server_pid); transcript: $PWD/build/vantor-demo-transcript.txt"

client=build/app/pelmora
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$client" "$@"
  exit $?
fi

seconds="${PELMORA_DEMO_SECONDS:-8}"
shot="$PWD/build/screenshot.png"
display=":$((90 + RANDOM % 9))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1
DISPLAY="$display" "$client" "$@" &
client_pid=$!
sleep "$seconds"
DISPLAY="$display" import -window root "$shot"
echo "No display here: pelmora ran under Xvfb ($display) for ${seconds}s against vantor-demo; screenshot: $shot"
