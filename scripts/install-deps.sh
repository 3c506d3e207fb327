#!/usr/bin/env bash
# Installs every Debian package the library, its tests, benchmarks and fuzzers
# need. Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev time
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libmpeg2-4-dev liba52-0.7.4-dev libdca-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libass-dev fonts-noto-cjk
  libdvdread-dev dvdauthor genisoimage
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev
  python3-dev pybind11-dev python3-numpy python3-pytest
  ffmpeg hyperfine
  qt6-base-dev xvfb xauth
)
# a52dec comes with liba52-0.7.4-dev, dcadec with libdca-utils.
optional=(handbrake-cli mpeg2dec libdca-utils)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
opt_missing=()
for p in "${optional[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || opt_missing+=("$p")
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

if [ ${#missing[@]} -gt 0 ] || [ ${#opt_missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Peers for benchmarks only; a machine without them still builds and tests.
for p in "${opt_missing[@]}"; do
  $SUDO apt-get install -y -qq --no-install-recommends "$p" >/dev/null 2>&1 \
    || echo "install-deps: optional package $p not available" >&2
done
