#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the program's sources with the compile commands of a
# build tree; a file unchanged since a clean run (with everything it includes) is not
# analysed again. Usage: tidy.sh [build-dir]   (default: build; ./scripts/build.sh makes it)
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 scripts/tidy.py "${1:-build}"
