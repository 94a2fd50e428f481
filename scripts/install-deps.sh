#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo run need.
# A quick no-op when everything is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-positioning-dev qt6-connectivity-dev
  libgl-dev libxkbcommon-dev
  libssl-dev openssl libcurl4-openssl-dev libsqlcipher-dev sqlcipher zlib1g-dev libminizip-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang clang-format clang-tidy libclang-rt-14-dev
  fonts-dejavu-core
  dante-server tinyproxy
  xvfb xauth imagemagick xdotool
  gdb  # end-to-end tests print where a client that never showed its window stands
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
# The packaged proxy daemons start themselves on install; tests start their own instances.
for svc in danted tinyproxy; do
  (command -v systemctl >/dev/null && systemctl stop "$svc" >/dev/null 2>&1) || true
  pkill -x "$svc" >/dev/null 2>&1 || true
done
