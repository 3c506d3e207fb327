#!/usr/bin/env bash
# Times a remux (MKV with H.264 and AAC into MP4, both streams copied)
# against the ffmpeg CLI's `-c copy` of the same file, and writes the
# figures into their own section of bench/RESULTS.md.
#
#   bench/remux.sh [--runs N] [--seconds S]
#
# The tools run in turn, N rounds, each round starting with the next tool,
# so a change in the machine's load hits both alike. The input is written
# once by the ffmpeg CLI (1080p, S seconds) and read from the page cache.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=7
seconds=120
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    *) echo "remux.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

. bench/common.sh
ze_build_converter
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

input=$work/source.mkv
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=$seconds" \
  -f lavfi -i "sine=f=440:sample_rate=48000:duration=$seconds" \
  -c:v libx264 -preset ultrafast -b:v 8M -g 250 -c:a aac -b:a 192k "$input"
cat "$input" >/dev/null

run_ours() { "$ours" convert "$input" "$work/ours.mp4" --copy-video --copy-audio -y --progress none 2>/dev/null; }
run_ffmpeg() { ffmpeg -nostdin -v error -y -i "$input" -c copy "$work/ffmpeg.mp4"; }

# Wall seconds of one run of the named function.
timed() {
  local start end
  start=$(date +%s.%N)
  "$1"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN {print b - a}'
}

ours_times=() ffmpeg_times=() ratios=()
for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then
    a=$(timed run_ours); b=$(timed run_ffmpeg)
  else
    b=$(timed run_ffmpeg); a=$(timed run_ours)
  fi
  ours_times+=("$a") ffmpeg_times+=("$b") ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN {print a / b}')")
done

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
range() { printf '%s\n' "$@" | sort -g | awk 'NR == 1 {lo = $1} {hi = $1} END {printf "%.3f–%.3f", lo, hi}'; }
size=$(stat -c %s "$input")
packets_same=$([ "$(ffprobe -v error -show_packets -show_data_hash MD5 -show_entries packet=data_hash \
  -of csv "$work/ours.mp4" | md5sum)" = "$(ffprobe -v error -show_packets -show_data_hash MD5 \
  -show_entries packet=data_hash -of csv "$work/ffmpeg.mp4" | md5sum)" ] && echo yes || echo no)

section=$(cat <<TABLE
## Remux: MKV (H.264 + AAC) to MP4, streams copied

Made by \`bench/remux.sh --runs $runs --seconds $seconds\` on $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) cores; load average $(cut -d' ' -f1-3 /proc/loadavg) at the end.
Input: ${seconds} s of 1080p H.264 at 8 Mbit/s with AAC, $((size / 1048576)) MiB, read from the page cache. Wall seconds, median (min–max) of $runs alternating runs; the ratio is the median of the rounds' ours / ffmpeg. Same packets in both outputs: $packets_same.

| tool | wall s | ratio |
|---|---|---|
| duvizeziru convert --copy-video --copy-audio | $(printf '%.3f' "$(median "${ours_times[@]}")") ($(range "${ours_times[@]}")) | $(printf '%.2f' "$(median "${ratios[@]}")") |
| ffmpeg -c copy | $(printf '%.3f' "$(median "${ffmpeg_times[@]}")") ($(range "${ffmpeg_times[@]}")) | |
TABLE
)

results=bench/RESULTS.md
begin='<!-- remux begin -->'
end='<!-- remux end -->'
if grep -q "$begin" "$results"; then
  awk -v b="$begin" -v e="$end" '$0 == b {skip = 1} !skip {print} $0 == e {skip = 0}' "$results" > "$work/results"
  cp "$work/results" "$results"
fi
printf '\n%s\n%s\n%s\n' "$begin" "$section" "$end" >> "$results"
echo "$section"
