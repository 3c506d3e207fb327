#!/usr/bin/env bash
# Takes docs/gui.png: the desktop converter under Xvfb with a queue in
# progress (two files converting, one waiting, one that cannot be read).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target duvizeziru_gui

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clip() {  # name seconds size
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=$3:rate=25:duration=$2" \
    -f lavfi -i "sine=frequency=330:duration=$2" -c:v mpeg4 -q:v 4 -c:a mp2 -shortest "$work/$1"
}
clip "Holiday in the hills.mkv" 40 640x360
clip "Birthday party.mp4" 30 640x480
clip "Concert encore.mkv" 8 320x240
echo "not a film" > "$work/notes.avi"
mkdir -p "$work/out" "$work/config"

XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x800x24" \
  ./build/bin/duvizeziru-gui --jobs 2 --profile mp4-h264-aac --output-folder "$work/out" \
  --screenshot docs/gui.png \
  "$work/Holiday in the hills.mkv" "$work/Birthday party.mp4" "$work/notes.avi" "$work/Concert encore.mkv"
echo "wrote docs/gui.png"
