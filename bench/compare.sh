#!/usr/bin/env bash
# Measures the converter against the tools users would pick instead: the
# ffmpeg CLI and HandBrakeCLI, with the same encoder settings, on the same
# inputs. Writes the table to bench/RESULTS.md.
#   bench/compare.sh [--runs N] [--seconds S]
set -euo pipefail
cd "$(dirname "$0")/.."

runs=3
seconds=20
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    *) echo "compare.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target duvizeziru_cli >/dev/null

ours=$PWD/build/bin/duvizeziru
work=$PWD/build/compare
in=$work/inputs
out=$work/outputs
mkdir -p "$in" "$out"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# Reference inputs, made once.
[ -s "$in/dvd.mpg" ] || ff -f lavfi -i "testsrc2=size=720x480:rate=30000/1001:duration=$seconds" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
  -filter_complex "[1:a]pan=5.1|FL=c0|FR=c0|FC=c0|LFE=c0|BL=c0|BR=c0[a]" -map 0:v -map "[a]" \
  -c:v mpeg2video -b:v 6000k -g 15 -bf 2 -c:a ac3 -b:a 448k -f dvd "$in/dvd.mpg"
[ -s "$in/hd.mp4" ] || ff -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=$seconds" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
  -c:v libx264 -preset fast -b:v 4000k -c:a aac -b:a 160k "$in/hd.mp4"
[ -s "$in/dts.mkv" ] || ff -f lavfi -i "testsrc2=size=720x576:rate=25:duration=$seconds" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
  -filter_complex "[1:a]pan=5.1|FL=c0|FR=c0|FC=c0|LFE=c0|BL=c0|BR=c0[a]" -map 0:v -map "[a]" \
  -c:v mpeg2video -b:v 6000k -c:a dca -strict -2 -b:a 768k "$in/dts.mkv"
for i in 1 2 3 4 5 6 7 8; do
  [ -s "$in/batch$i.mpg" ] || cp "$in/dvd.mpg" "$in/batch$i.mpg"
done

# Encoder settings the profiles use, written once in the catalogue.
equivalent() {
  "$ours" profiles --json | python3 -c "import json,sys
for p in json.load(sys.stdin):
    if p['name'] == '$1': print(p.get('ffmpeg_equivalent', ''))"
}
mp4_args=$(equivalent mp4-h264-aac)
dvd_args=$(equivalent dvd-ntsc)
# HandBrake with the same encoder settings as far as its options reach.
hb_x264="weightb=1:mixed-refs=1:8x8dct=1:fast-pskip=1:direct=spatial:bframes=2:keyint=12:min-keyint=25:scenecut=40:me=hex:subme=6:merange=16:qpmin=10:qpmax=51:qpstep=4:qcomp=0.6:vbv-maxrate=2500:vbv-bufsize=1800"
have_hb=0
command -v HandBrakeCLI >/dev/null && have_hb=1

results=$work/results.tsv
: > "$results"
# measure JOB TOOL COMMAND...: median wall time over $runs runs (hyperfine),
# CPU time and peak memory of one more run (GNU time).
measure() {
  local job="$1" tool="$2"; shift 2
  local json=$work/hf.json
  hyperfine --runs "$runs" --warmup 0 --export-json "$json" -N -- "$(printf '%q ' "$@")" >/dev/null 2>&1 \
    || hyperfine --runs "$runs" --export-json "$json" -- "$(printf '%q ' "$@")" >/dev/null
  local wall
  wall=$(python3 -c "import json;print(json.load(open('$json'))['results'][0]['median'])")
  /usr/bin/time -o "$work/time.txt" -f "%U %S %M" "$@" >/dev/null 2>&1 || true
  read -r user sys rss < "$work/time.txt"
  printf '%s\t%s\t%s\t%s\t%s\n' "$job" "$tool" "$wall" "$(python3 -c "print($user+$sys)")" "$rss" >> "$results"
  echo "  $job / $tool: wall ${wall}s"
}

echo "== decode only"
measure "decode DVD (MPEG-2 + AC-3)" duvizeziru "$ours" decode "$in/dvd.mpg"
measure "decode DVD (MPEG-2 + AC-3)" ffmpeg ffmpeg -nostdin -v error -threads 1 -i "$in/dvd.mpg" -f null -
measure "decode DVD (MPEG-2 + AC-3)" "bare decoders" sh -c "ffmpeg -nostdin -v error -i '$in/dvd.mpg' -map 0:v -c copy -f mpeg2video - | mpeg2dec -o null >/dev/null 2>&1; ffmpeg -nostdin -v error -i '$in/dvd.mpg' -map 0:a -c copy -f ac3 - | a52dec -o null >/dev/null 2>&1"
measure "decode HD (H.264 + AAC)" duvizeziru "$ours" decode "$in/hd.mp4"
measure "decode HD (H.264 + AAC)" ffmpeg ffmpeg -nostdin -v error -i "$in/hd.mp4" -f null -
measure "decode MPEG-2 + DTS" duvizeziru "$ours" decode "$in/dts.mkv"
measure "decode MPEG-2 + DTS" ffmpeg ffmpeg -nostdin -v error -threads 1 -i "$in/dts.mkv" -f null -

echo "== DVD to MP4 (H.264 + AAC)"
measure "DVD -> MP4 H.264/AAC" duvizeziru "$ours" convert "$in/dvd.mpg" "$out/ours.mp4" -y --profile mp4-h264-aac --progress none
# shellcheck disable=SC2086
measure "DVD -> MP4 H.264/AAC" ffmpeg ffmpeg -nostdin -v error -y -i "$in/dvd.mpg" $mp4_args "$out/ffmpeg.mp4"
if [ "$have_hb" = 1 ]; then
  measure "DVD -> MP4 H.264/AAC" HandBrakeCLI HandBrakeCLI -i "$in/dvd.mpg" -o "$out/hb.mp4" -e x264 -b 2500 \
    --cfr -r 29.97 -x "$hb_x264" -E av_aac -B 128 -R 48 --mixdown stereo --crop 0:0:0:0 --non-anamorphic
fi

echo "== HD to DVD NTSC"
measure "HD -> DVD NTSC" duvizeziru "$ours" convert "$in/hd.mp4" "$out/ours.mpg" -y --profile dvd-ntsc --progress none
# shellcheck disable=SC2086
measure "HD -> DVD NTSC" ffmpeg ffmpeg -nostdin -v error -y -i "$in/hd.mp4" -vf "scale=720:404,pad=720:480:0:38" $dvd_args "$out/ffmpeg.mpg"

echo "== to DPG (ours only)"
measure "DVD -> DPG" duvizeziru "$ours" convert "$in/dvd.mpg" "$out/ours.dpg" -y --profile dpg --progress none

echo "== batch of 8 DVD files to MP4, all cores"
cores=$(nproc)
measure "batch 8 x DVD -> MP4" duvizeziru "$ours" batch -y --profile mp4-h264-aac --output-dir "$out/batch" --jobs "$cores" "$in"/batch?.mpg
# shellcheck disable=SC2086
measure "batch 8 x DVD -> MP4" ffmpeg sh -c "ls '$in'/batch?.mpg | xargs -P $cores -I{} sh -c 'ffmpeg -nostdin -v error -y -i {} $mp4_args $out/ff_\$(basename {} .mpg).mp4'"
if [ "$have_hb" = 1 ]; then
  measure "batch 8 x DVD -> MP4" HandBrakeCLI sh -c "ls '$in'/batch?.mpg | xargs -P $cores -I{} sh -c 'HandBrakeCLI -i {} -o $out/hb_\$(basename {} .mpg).mp4 -e x264 -b 2500 --cfr -r 29.97 -x \"$hb_x264\" -E av_aac -B 128 -R 48 --mixdown stereo >/dev/null 2>&1'"
fi

python3 - "$results" "$seconds" "$runs" > bench/RESULTS.md <<'PY'
import sys, platform, subprocess, collections
path, seconds, runs = sys.argv[1], sys.argv[2], sys.argv[3]
rows = [l.rstrip('\n').split('\t') for l in open(path) if l.strip()]
jobs = collections.OrderedDict()
for job, tool, wall, cpu, rss in rows:
    jobs.setdefault(job, []).append((tool, float(wall), float(cpu), int(rss)))
cpu = subprocess.run(['sh', '-c', "grep -m1 'model name' /proc/cpuinfo | cut -d: -f2"], capture_output=True, text=True).stdout.strip()
cores = subprocess.run(['nproc'], capture_output=True, text=True).stdout.strip()
print('# Benchmark results\n')
print(f'Made by `bench/compare.sh --runs {runs} --seconds {seconds}` on {cpu}, {cores} cores, {platform.platform()}.')
print(f'Inputs are {seconds}-second clips written by the ffmpeg CLI (see the script). Wall time is the median of {runs} runs (hyperfine);')
print('CPU time (user + system) and peak resident memory come from one more run (GNU time). Ratios are ours / peer: below 1 is faster.\n')
print('| job | tool | wall s | CPU s | peak MB | wall ratio (ours/peer) |')
print('|---|---|---|---|---|---|')
for job, tools in jobs.items():
    ours = next((t for t in tools if t[0] == 'duvizeziru'), None)
    for tool, wall, cpu_s, rss in tools:
        ratio = '' if tool == 'duvizeziru' or not ours else f'{ours[1] / wall:.2f}'
        print(f'| {job} | {tool} | {wall:.2f} | {cpu_s:.2f} | {rss / 1024:.0f} | {ratio} |')
PY
cat bench/RESULTS.md
