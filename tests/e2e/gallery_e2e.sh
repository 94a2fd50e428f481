#!/usr/bin/env bash
# The control gallery under a virtual X server, driven like a user: Return on the
# focused button switches the style, the mouse over a button brings its hover row.
# Checks screenshot pixels against the style tables' colours.
#   gallery_e2e.sh <pelmora-gallery>
set -euo pipefail

gallery="$1"
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log; do echo "--- $log"; cat "$log"; done
  exit 1
}

# A free display number.
for n in $(seq 100 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY="$display"
ready=""
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && { ready=1; break; }; sleep 0.1; done
[ -n "$ready" ] || fail "no X server on $display"

# The test command runs widget tests offscreen; this one wants the X server.
QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" "$gallery" --design classic >"$work/gallery.log" 2>&1 &
pids+=($!)
# Sanitizer builds on a busy machine take a while to show their first window.
window="$(timeout 90 xdotool search --sync --onlyvisible --name "Steuerelemente")" || fail "no gallery window"
window="${window%%$'\n'*}"
xdotool windowmove --sync "$window" 0 0
xdotool windowfocus --sync "$window" || true

failures=0
# pixel X Y -> "R G B" of the window's screenshot
pixel() {
  import -window "$window" "$work/shot.png"
  convert "$work/shot.png" -format "%[fx:round(255*p{$1,$2}.r)] %[fx:round(255*p{$1,$2}.g)] %[fx:round(255*p{$1,$2}.b)]" info:
}
# expect WHAT X Y R G B [TOLERANCE], retried while the window settles
expect() {
  local what="$1" x="$2" y="$3" r="$4" g="$5" b="$6" tol="${7:-0}" got=""
  for _ in $(seq 30); do
    got="$(pixel "$x" "$y")"
    read -r gr gg gb <<<"$got"
    if (( ${gr#-} - r <= tol && r - gr <= tol && gg - g <= tol && g - gg <= tol && gb - b <= tol && b - gb <= tol )); then
      echo "ok: $what ($got)"
      return 0
    fi
    sleep 0.2
  done
  echo "FAIL: $what at $x,$y: got $got, want $r $g $b (±$tol)"
  cp "$work/shot.png" "${TMPDIR:-/tmp}/gallery_e2e_failure.png" 2>/dev/null || true
  failures=$((failures + 1))
}

# The title row in "classic": grey 100 100 100; the focused switch button: the focus row.
expect "classic title" 100 20 100 100 100
expect "focused button" 100 57 201 245 241

# Return on the focused button: the page takes "modern", whose title is 250 250 250.
xdotool key --window "$window" Return
expect "modern title" 100 20 250 250 250
expect "modern title border" 100 12 20 110 110

# The mouse over "Hilfe": its gradient runs down to the hover colour 034 187 170.
xdotool mousemove --window "$window" 120 215
expect "hovered button bottom" 120 230 34 187 170 40

if [ "$failures" -ne 0 ]; then
  echo "screenshot of the last failure: ${TMPDIR:-/tmp}/gallery_e2e_failure.png"
  exit 1
fi
