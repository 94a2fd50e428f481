#!/usr/bin/env bash
# Installs what is missing, builds the client and starts it. Without a display it runs
# under a virtual X server for a few seconds and leaves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
./scripts/build.sh build

client=build/app/pelmora
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$client" "$@"
fi

seconds="${PELMORA_DEMO_SECONDS:-8}"
shot="$PWD/build/screenshot.png"
display=":$((90 + RANDOM % 9))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$client_pid" "$xvfb" 2>/dev/null || true' EXIT
sleep 1
DISPLAY="$display" "$client" "$@" &
client_pid=$!
sleep "$seconds"
DISPLAY="$display" import -window root "$shot"
echo "No display here: pelmora ran under Xvfb ($display) for ${seconds}s; screenshot: $shot"
