#!/usr/bin/env bash
# The decoder's pipeline (decoder_bench: every frame through the decoding
# threads, taken and given back by a host loop) against the bare decoders it
# drives on the same streams, and against plain `ffmpeg -i F -f null -`.
# Reference files are written into the build tree by the ffmpeg CLI.
#
#   bench/decoder_compare.sh [BUILD_DIR]      (default: build)
# Prints wall and CPU (user + system) seconds, medians of RUNS runs, and the
# ratios of the pipeline to the bare decoders. The library decodes every
# channel, so liba52 and libdca run with their six-channel null output.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bench="$build/bench/decoder_bench"
work="$build/bench-data"
runs="${RUNS:-5}"
threads="${THREADS:-0}"   # FFmpeg's video decoders choose their own thread count
mkdir -p "$work"

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
mk() { local name="$work/$1"; shift; [ -s "$name" ] || ff "$@" "$name"; }

# Reference files: standard-definition MPEG-2 with 5.1 AC-3 (the built-in
# decoders), 720p H.264 with AAC (FFmpeg's), and 5.1 DTS.
mk ref_mpeg2_ac3.mpg -f lavfi -i testsrc2=s=720x576:r=25:d=20 \
  -f lavfi -i "sine=f=440:sample_rate=48000:d=20" -ac 6 \
  -c:v mpeg2video -b:v 6M -g 12 -bf 2 -c:a ac3 -b:a 448k -f vob
mk ref_h264_aac.mp4 -f lavfi -i testsrc2=s=1280x720:r=25:d=20 \
  -f lavfi -i "sine=f=440:sample_rate=48000:d=20" \
  -c:v libx264 -preset fast -b:v 4M -c:a aac -b:a 160k
mk ref_dts.dts -f lavfi -i "sine=f=440:sample_rate=48000:d=60" -ac 6 \
  -c:a dca -strict -2 -b:a 1536k
mk ref_mpeg2.m2v -i "$work/ref_mpeg2_ac3.mpg" -map 0:v -c copy -f mpeg2video
mk ref_ac3.ac3 -i "$work/ref_mpeg2_ac3.mpg" -map 0:a -c copy -f ac3

# Median wall and CPU seconds of a command over $runs runs.
measure() {
  local i out walls=() cpus=()
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -o "$work/time.txt" -f "%e %U %S" "$@" > /dev/null 2>&1
    read -r wall user sys < "$work/time.txt"
    walls+=("$wall"); cpus+=("$(echo "$user + $sys" | bc)")
  done
  echo "$(printf '%s\n' "${walls[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")" \
       "$(printf '%s\n' "${cpus[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")"
}

# The pipeline, measured the same way (one decode per process run).
pipeline() { measure "$bench" --benchmark_min_time=0 --benchmark_repetitions=1 "$1"; }

row() { printf '%-44s %8s %8s\n' "$1" "$2" "$3"; }
ratio() { echo "scale=2; $1 / $2" | bc; }

printf '%-44s %8s %8s\n' "" "wall s" "cpu s"
for f in ref_mpeg2_ac3.mpg ref_h264_aac.mp4 ref_dts.dts; do
  path="$work/$f"
  read -r pw pc <<< "$(pipeline "$path")"
  row "$f: pipeline" "$pw" "$pc"
  case "$f" in
    ref_mpeg2_ac3.mpg)
      read -r vw vc <<< "$(measure mpeg2dec -o null "$work/ref_mpeg2.m2v")"
      read -r aw ac <<< "$(measure a52dec -o null6 "$work/ref_ac3.ac3")"
      row "  mpeg2dec -o null (video)" "$vw" "$vc"
      row "  a52dec -o null6 (audio)" "$aw" "$ac"
      bw=$(echo "if ($vw > $aw) $vw else $aw" | bc); bc_=$(echo "$vc + $ac" | bc)
      row "  bare decoders (wall: slower one; cpu: sum)" "$bw" "$bc_" ;;
    ref_dts.dts)
      read -r bw bc_ <<< "$(measure dcadec -o null6 "$path")"
      row "  dcadec -o null6" "$bw" "$bc_" ;;
    *)
      read -r bw bc_ <<< "$(measure ffmpeg -nostdin -threads "$threads" -i "$path" -map 0 -f null -)"
      row "  ffmpeg -threads $threads -f null -" "$bw" "$bc_" ;;
  esac
  read -r fw fc <<< "$(measure ffmpeg -nostdin -i "$path" -map 0 -f null -)"
  row "  ffmpeg -i F -f null -" "$fw" "$fc"
  row "  ratio pipeline / bare" "$(ratio "$pw" "$bw")" "$(ratio "$pc" "$bc_")"
  row "  ratio pipeline / ffmpeg" "$(ratio "$pw" "$fw")" "$(ratio "$pc" "$fc")"
done
