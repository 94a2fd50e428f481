#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Options: --asan (AddressSanitizer + UBSan build), --tsan (ThreadSanitizer build).
set -euo pipefail
cd "$(dirname "$0")/.."

variant=default
case "${1:-}" in
  --asan) variant=asan ;;
  --tsan) variant=tsan ;;
  "") ;;
  *) echo "usage: $0 [--asan|--tsan]" >&2; exit 2 ;;
esac

./scripts/install-deps.sh
./scripts/check-format.sh

export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
case "$variant" in
  default) dir=build; options=() ;;
  asan) dir=build-asan; options=(-DPELMORA_ASAN=ON)
        export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
        export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ;;
  tsan) dir=build-tsan; options=(-DPELMORA_TSAN=ON)
        # Debian's Qt is not built for ThreadSanitizer: what happens inside it is
        # invisible, so the project's own threads hand data over through std locks.
        export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$PWD/scripts/tsan.supp" ;;
esac

./scripts/build.sh "$dir" "${options[@]}"
# The sanitizer builds check the same sources; clang-tidy runs once, on the plain build.
if [ "$variant" = default ]; then
  ./scripts/tidy.sh "$dir"
fi
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
