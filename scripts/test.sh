#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Options: --asan (AddressSanitizer + UBSan build), --tsan (ThreadSanitizer build),
# --fuzz [minutes] (libFuzzer campaigns of the fuzz targets under ASan/UBSan, each the
# given minutes, default 30; inputs that fail land in fuzz/findings/).
set -euo pipefail
cd "$(dirname "$0")/.."

variant=default
case "${1:-}" in
  --asan) variant=asan ;;
  --tsan) variant=tsan ;;
  --fuzz) variant=fuzz; minutes="${2:-30}" ;;
  "") ;;
  *) echo "usage: $0 [--asan|--tsan|--fuzz [minutes]]" >&2; exit 2 ;;
esac

./scripts/install-deps.sh
./scripts/check-format.sh

if [ "$variant" = fuzz ]; then
  export QT_QPA_PLATFORM=offscreen
  export ASAN_OPTIONS=detect_leaks=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  ./scripts/build.sh build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPELMORA_FUZZ=ON \
    -DPELMORA_BUILD_TESTS=OFF -DPELMORA_BUILD_BENCHMARKS=OFF
  for target in wire command; do
    # The campaign grows a working corpus of its own; the seeds in the tree stay small.
    work="build-fuzz/corpus-$target"
    findings="fuzz/findings/$target"
    mkdir -p "$work" "$findings"
    dict=()
    [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
    echo "== $target: $minutes min"
    "build-fuzz/fuzz/${target}_fuzz" "$work" "fuzz/corpus/$target" "${dict[@]}" \
      -max_total_time=$((minutes * 60)) -timeout=2 -rss_limit_mb=2048 -max_len=8192 \
      -print_final_stats=1 -artifact_prefix="$findings/"
  done
  exit 0
fi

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
