#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the program's sources with the compile commands of a
# build tree. Usage: tidy.sh [build-dir]   (default: build; ./scripts/build.sh makes it)
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
if [ ! -f "$dir/compile_commands.json" ]; then
  echo "tidy: no $dir/compile_commands.json; build first (./scripts/build.sh $dir)" >&2
  exit 2
fi
runner=$(command -v run-clang-tidy-14 || command -v run-clang-tidy)
# The program's own folders; tests and generated files are left out.
"$runner" -p "$dir" -quiet -j "$(nproc)" \
  "$PWD/(app|core|net|commands|protocol|platform|server|ui)/.*\\.cpp$"
