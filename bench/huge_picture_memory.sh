#!/usr/bin/env bash
# Peak resident memory of `duvizeziru decode` on clips of huge pictures,
# where FFmpeg's frame threads each hold pictures of their own. The clips
# (one colour, H.264, which FFmpeg decodes with frame threads; x264 itself
# needs about 4 GB for the largest) are written
# into the build tree by the ffmpeg CLI.
#
#   bench/huge_picture_memory.sh [BUILD_DIR]      (default: build)
# Prints, per clip, the median and (min-max) peak resident MB over RUNS runs
# and the median wall seconds, as measured by GNU time.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
program="${PROGRAM:-$build/bin/duvizeziru}"
work="$build/bench-data"
runs="${RUNS:-3}"
frames="${FRAMES:-20}"
mkdir -p "$work"

clip() {
  local name="$work/huge_$1_$frames.mkv"
  [ -s "$name" ] || ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "color=c=blue:s=$1:r=25" -frames:v "$frames" \
    -c:v libx264 -preset ultrafast -threads 1 -pix_fmt yuv420p "$name"
  echo "$name"
}

echo "| picture size | frames | peak MB | wall s |"
echo "|---|---|---|---|"
for size in 8192x4320 16000x16000; do
  file=$(clip "$size")
  peaks=() walls=()
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -o "$work/time.txt" -f "%M %e" "$program" decode "$file" > /dev/null 2>&1
    read -r kb wall < "$work/time.txt"
    peaks+=($((kb / 1024)))
    walls+=("$wall")
  done
  sorted=($(printf '%s\n' "${peaks[@]}" | sort -n))
  wsorted=($(printf '%s\n' "${walls[@]}" | sort -n))
  echo "| $size | $frames | ${sorted[$((runs / 2))]} (${sorted[0]}–${sorted[$((runs - 1))]}) | ${wsorted[$((runs / 2))]} |"
done
