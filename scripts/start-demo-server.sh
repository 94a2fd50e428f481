#!/usr/bin/env bash
# Starts the demo vantor server in the background and prints its process id once it
# listens. Builds nothing.
#
# Usage: start-demo-server.sh [binary] [server options...]
#   binary   defaults to build/server/vantor-demo
#   options  passed on, e.g. --cluster node:3 or --port-base 30120 (see vantor-demo --help)
# The transcript of every connection goes to build/vantor-demo-transcript.txt (appended),
# the server's own output to build/vantor-demo.log. Stop it with: kill <pid>
set -euo pipefail

server=build/server/vantor-demo
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  # Taken relative to where the caller stands, before we move to the project root.
  server="$(realpath -m -- "$1")"
  shift
fi
cd "$(dirname "$0")/.."

if [ ! -x "$server" ]; then
  echo "start-demo-server.sh: $server does not exist or cannot run; build it first" >&2
  exit 1
fi

mkdir -p build
log=build/vantor-demo.log
transcript="$PWD/build/vantor-demo-transcript.txt"
nohup "$server" --transcript "$transcript" "$@" </dev/null >"$log" 2>&1 &
pid=$!

# The server prints its ready line once every port listens.
for _ in $(seq 100); do
  if grep -q '^vantor-demo listening on' "$log"; then
    echo "$pid"
    exit 0
  fi
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "start-demo-server.sh: vantor-demo ended during start:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
done
kill "$pid" 2>/dev/null || true
echo "start-demo-server.sh: vantor-demo did not report ready within 10 s:" >&2
cat "$log" >&2
exit 1
