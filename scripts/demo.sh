#!/usr/bin/env bash
# Installs what is needed, builds the converter and the desktop converter,
# and converts the bundled sample (MPEG-2 video, 5.1 AC-3, a subtitle track)
# to MP4 and to DPG.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target duvizeziru_cli
# The desktop converter too, when Qt 6 is there (install-deps.sh installs it).
if cmake --build build --target help | grep -q duvizeziru_gui; then
  cmake --build build -j "$(nproc)" --target duvizeziru_gui
  QT_QPA_PLATFORM=offscreen ./build/bin/duvizeziru-gui --version
fi

bin=./build/bin/duvizeziru
sample=tests/data/demo-sample.mkv
out=build/demo
mkdir -p "$out"

echo "== the sample"
"$bin" info "$sample"
echo
echo "== to MP4 (H.264 + AAC), subtitles burnt in"
"$bin" convert "$sample" "$out/demo.mp4" -y --profile mp4-h264-aac --burn-subtitles --progress none
"$bin" info "$out/demo.mp4"
echo
echo "== to DPG for the Nintendo DS"
"$bin" convert "$sample" "$out/demo.dpg" -y --profile dpg --progress none
"$bin" info "$out/demo.dpg"
echo
echo "== a snapshot at 1.5 s"
"$bin" snapshot "$sample" "$out/demo.png" -y --at 1.5
echo
echo "Outputs are in $out/"
