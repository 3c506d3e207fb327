#!/usr/bin/env bash
# Speed of the WebM profiles' defaults (webm-vp8-vorbis, webm-vp9-opus)
# against the ffmpeg CLI with libvpx's usual setting for files: deadline
# good, cpu-used 4 (VP9 with row threading), at the same bitrate, key-frame
# distance and audio, each with its own threads (the ffmpeg CLI gives libvpx
# every core up to 16; ours gives VP8 two, VP9 every core with row
# threading). The table goes into bench/RESULTS.md's VP8/VP9 speed section,
# with the load average at the start and at the end.
#
#   bench/vpx_speed.sh [--runs N] [--seconds S]
#
# Each round runs the two tools one after the other, the first tool
# alternating between rounds, so both meet the same load; wall time is the
# median (min-max) over the rounds and the ratio ours/ffmpeg the median of
# the rounds' ratios. What each output holds (size, pictures, key frames,
# bitrates, audio) is read back with ffprobe and printed under the table.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
seconds=10
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    *) echo "vpx_speed.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

. bench/common.sh
ze_build_converter
work=$PWD/build/vpx_speed
mkdir -p "$work"
# A detailed 720p picture in motion with a tone, in near-lossless H.264
# (as bench/quality.sh makes its source).
source=$work/detail_720p_${seconds}s.mkv
[ -s "$source" ] || ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "mandelbrot=size=1280x720:rate=25,trim=duration=$seconds,format=yuv420p" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
  -c:v libx264 -preset veryfast -crf 6 -c:a flac "$source"

results=$work/results.tsv
outputs=$work/outputs.tsv
: > "$results"
: > "$outputs"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# pair NAME OURS_COMMAND FFMPEG_COMMAND; {out} stands for the output.
pair() {
  local name="$1" round turn tool command target
  local tools=(duvizeziru ffmpeg) commands=("$2" "$3")
  echo "== $name"
  for ((round = 1; round <= runs; round++)); do
    for turn in 0 1; do
      local t=$(((turn + round - 1) % 2))
      tool=${tools[$t]}
      target="$work/$(echo "$name" | tr -c 'A-Za-z0-9\n' '_')_$t.webm"
      rm -f "$target"
      command=${commands[$t]//\{out\}/$target}
      /usr/bin/time -o "$work/time.txt" -f "%e" sh -c "$command" >"$work/log_$t.txt" 2>&1 ||
        { echo "  $tool failed: $(tail -3 "$work/log_$t.txt")" >&2; exit 1; }
      printf '%s\t%s\t%s\t%s\n' "$name" "$tool" "$round" "$(cat "$work/time.txt")" >> "$results"
      if [ "$round" = 1 ]; then printf '%s\t%s\t%s\n' "$name" "$tool" "$target" >> "$outputs"; fi
    done
  done
}

q() { printf '%q' "$1"; }
ff="ffmpeg -nostdin -v error -y -threads 0 -i $(q "$source")"
pair "720p detailed -> WebM VP8 1.5 Mbit/s" \
  "$ours convert $(q "$source") {out} --profile webm-vp8-vorbis --progress none -y" \
  "$ff -c:v libvpx -deadline good -cpu-used 4 -b:v 1500k -g 250 -c:a libvorbis -b:a 128k -ar 44100 -ac 2 {out}"
pair "720p detailed -> WebM VP9 1.5 Mbit/s" \
  "$ours convert $(q "$source") {out} --profile webm-vp9-opus --progress none -y" \
  "$ff -c:v libvpx-vp9 -deadline good -cpu-used 4 -row-mt 1 -b:v 1500k -g 250 -c:a libopus -b:a 128k -ar 48000 -ac 2 {out}"

load_after=$(cut -d' ' -f1-3 /proc/loadavg)
python3 bench/vpx_speed_report.py "$results" "$outputs" "$seconds" "$runs" bench/RESULTS.md \
  "$load_before" "$load_after"
echo "wrote bench/RESULTS.md"
