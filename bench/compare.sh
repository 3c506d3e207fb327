#!/usr/bin/env bash
# Measures the converter against the tools users would pick instead (the
# ffmpeg CLI, HandBrakeCLI, the bare decoders) on the same inputs with the
# same encoder settings, and writes bench/RESULTS.md.
#
#   bench/compare.sh [--runs N] [--seconds S] [--baseline BIN] [--only REGEX]
#
# Every job runs its tools in turn, N rounds, each round starting with the
# next tool, so a change in the machine's load hits all of them alike. Each run is
# timed by GNU time; the table gives the median and the min-max of wall time,
# CPU time (user + system) and peak resident memory over those same runs, and
# the ratio ours/peer as the median of the rounds' ratios. The encoder
# settings each tool really used are read back from its outputs (x264's own
# options string, ffprobe's stream description) and printed beside the table,
# with every setting that differs from ours.
#   --baseline BIN  also runs another build of the converter (say, before a
#                   change) as a peer named "before".
#   --only REGEX    runs only the jobs whose name matches.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
seconds=20
baseline=""
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --baseline) baseline="$(realpath "$2")"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    *) echo "compare.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

./scripts/install-deps.sh >/dev/null
. bench/common.sh
ze_build_converter
work=$PWD/build/compare
in=$work/inputs
out=$work/outputs
logs=$work/logs
mkdir -p "$in" "$out" "$logs"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
five_one="[1:a]pan=5.1|FL=c0|FR=c0|FC=c0|LFE=c0|BL=c0|BR=c0[a]"

# Reference inputs, made once per length.
tag="${seconds}s_stereo"
dvd=$in/dvd_$tag.mpg
hd=$in/hd_$tag.mp4
fullhd=$in/fullhd_$tag.mp4
dts=$in/dts_$tag.mkv
[ -s "$dvd" ] || ff -f lavfi -i "testsrc2=size=720x480:rate=30000/1001:duration=$seconds" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
  -filter_complex "$five_one" -map 0:v -map "[a]" \
  -c:v mpeg2video -b:v 6000k -g 15 -bf 2 -c:a ac3 -b:a 448k -f dvd "$dvd"
[ -s "$hd" ] || ff -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=$seconds" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
  -c:v libx264 -preset fast -b:v 4000k -c:a aac -b:a 160k -ac 2 "$hd"
[ -s "$fullhd" ] || ff -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=$((seconds / 2))" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$((seconds / 2))" \
  -c:v libx264 -preset fast -b:v 8000k -c:a aac -b:a 160k -ac 2 "$fullhd"
[ -s "$dts" ] || ff -f lavfi -i "testsrc2=size=720x576:rate=25:duration=$seconds" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
  -filter_complex "$five_one" -map 0:v -map "[a]" \
  -c:v mpeg2video -b:v 6000k -c:a dca -strict -2 -b:a 768k "$dts"
batch=()
for i in 1 2 3 4 5 6 7 8; do
  [ -s "$in/batch${i}_$tag.mpg" ] || cp "$dvd" "$in/batch${i}_$tag.mpg"
  batch+=("$in/batch${i}_$tag.mpg")
done

# Encoder settings of the profiles, as the catalogue writes them for ffmpeg.
equivalent() {
  "$ours" profiles --json | python3 -c "import json,sys
for p in json.load(sys.stdin):
    if p['name'] == '$1': print(p.get('ffmpeg_equivalent', ''))"
}
mp4_args=$(equivalent mp4-h264-aac)
dvd_args=$(equivalent dvd-ntsc)
# MP3 profile: 192 kbit/s, 44.1 kHz stereo through LAME, as ours.
mp3_args="-vn -c:a libmp3lame -b:a 192k -ar 44100 -ac 2"
# HandBrake with x264's own settings at the medium preset, as ours (key
# frames at most 10 s apart, its scene cuts, an average bitrate).
have_hb=0
command -v HandBrakeCLI >/dev/null && have_hb=1
# One HandBrake or ffmpeg conversion to MP4 as a script (INPUT OUTPUT RATE),
# so that the batch can hand it to xargs without a second level of quoting.
handbrake=$work/handbrake_mp4.sh
cat > "$handbrake" <<SH
#!/bin/sh
exec HandBrakeCLI -i "\$1" -o "\$2" -e x264 --encoder-preset medium -b 2500 --cfr -r "\$3" \\
  -E av_aac -B 128 -R 48 --mixdown stereo --crop 0:0:0:0 --non-anamorphic
SH
ffmpeg_mp4=$work/ffmpeg_mp4.sh
cat > "$ffmpeg_mp4" <<SH
#!/bin/sh
exec ffmpeg -nostdin -v error -y -i "\$1" $mp4_args "\$2"
SH
chmod +x "$handbrake" "$ffmpeg_mp4"

results=$work/results.tsv
settings=$work/settings.tsv
: > "$results"
: > "$settings"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# job NAME OUTPUT_EXT TOOL COMMAND [TOOL COMMAND]...
# COMMAND is a shell command in which {out} stands for the tool's output.
job() {
  local name="$1" ext="$2"; shift 2
  if [ -n "$only" ] && ! [[ "$name" =~ $only ]]; then return; fi
  local tools=() commands=()
  while [ $# -gt 0 ]; do tools+=("$1"); commands+=("$2"); shift 2; done
  if [ -n "$baseline" ] && [ "${tools[0]}" = duvizeziru ]; then
    tools+=(before)
    commands+=("${commands[0]//$ours/$baseline}")
  fi
  echo "== $name"
  local slug
  slug=$(echo "$name" | tr -c 'A-Za-z0-9\n' '_')
  local round turn t
  for ((round = 1; round <= runs; round++)); do
    # Each round starts with the next tool, so no tool always runs first.
    for ((turn = 0; turn < ${#tools[@]}; turn++)); do
      t=$(((turn + round - 1) % ${#tools[@]}))
      local tool="${tools[$t]}" target="$out/${slug}_$t.$ext" log="$logs/${slug}_$t.log"
      local command="${commands[$t]//\{out\}/$target}"
      rm -rf "$target"
      if ! /usr/bin/time -o "$work/time.txt" -f "%e %U %S %M" sh -c "$command" >"$log" 2>&1; then
        echo "  $tool failed: see $log" >&2
        continue
      fi
      read -r wall user sys rss < "$work/time.txt"
      printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$tool" "$round" "$wall" \
        "$(python3 -c "print($user + $sys)")" "$rss" >> "$results"
      if [ "$round" = 1 ]; then
        printf '%s\t%s\t%s\t%s\n' "$name" "$tool" "$target" "$log" >> "$settings"
      fi
    done
  done
}

q() { printf '%q' "$1"; }
O() { echo "$ours"; }

job "decode DVD (MPEG-2 + AC-3)" none \
  duvizeziru "$(O) decode $(q "$dvd")" \
  "ffmpeg -threads 1" "ffmpeg -nostdin -v error -threads 1 -i $(q "$dvd") -f null -" \
  "bare decoders, both at once" \
  "ffmpeg -nostdin -v error -i $(q "$dvd") -map 0:v -c copy -f mpeg2video - | mpeg2dec -o null & ffmpeg -nostdin -v error -i $(q "$dvd") -map 0:a -c copy -f ac3 - | a52dec -o null; wait"
job "decode HD (H.264 + AAC)" none \
  duvizeziru "$(O) decode $(q "$hd")" \
  ffmpeg "ffmpeg -nostdin -v error -i $(q "$hd") -f null -"
job "decode MPEG-2 + DTS" none \
  duvizeziru "$(O) decode $(q "$dts")" \
  "ffmpeg -threads 1" "ffmpeg -nostdin -v error -threads 1 -i $(q "$dts") -f null -"

# mp4_job NAME INPUT RATE: the MP4 profile against ffmpeg and HandBrake.
mp4_job() {
  local hb=()
  [ "$have_hb" = 1 ] && hb=(HandBrakeCLI "$handbrake $(q "$2") {out} $3")
  job "$1" mp4 \
    duvizeziru "$(O) convert $(q "$2") {out} --profile mp4-h264-aac --progress none" \
    ffmpeg "$ffmpeg_mp4 $(q "$2") {out}" \
    "${hb[@]}"
}
mp4_job "DVD -> MP4 (H.264 + AAC)" "$dvd" 29.97
mp4_job "1080p -> MP4 (H.264 + AAC)" "$fullhd" 25
# A 16:9 source on an NTSC DVD: anamorphic 16:9, the whole picture scaled.
job "HD -> DVD NTSC" mpg \
  duvizeziru "$(O) convert $(q "$hd") {out} --profile dvd-ntsc --progress none" \
  ffmpeg "ffmpeg -nostdin -v error -y -i $(q "$hd") -vf scale=720:480,setsar=32/27 -aspect 16:9 $dvd_args {out}"
job "HD -> MP3" mp3 \
  duvizeziru "$(O) convert $(q "$hd") {out} --profile mp3 --progress none" \
  "ffmpeg -vn" "ffmpeg -nostdin -v error -y -i $(q "$hd") $mp3_args {out}"
job "DVD -> MP3" mp3 \
  duvizeziru "$(O) convert $(q "$dvd") {out} --profile mp3 --progress none" \
  "ffmpeg -vn" "ffmpeg -nostdin -v error -y -i $(q "$dvd") $mp3_args {out}"
job "DVD -> DPG" dpg \
  duvizeziru "$(O) convert $(q "$dvd") {out} --profile dpg --progress none"
job "HD -> DPG" dpg \
  duvizeziru "$(O) convert $(q "$hd") {out} --profile dpg --progress none"

cores=$(nproc)
batch_list=$(printf '%q ' "${batch[@]}")
# each SCRIPT ARGS...: the script on every batch input at once, one per core.
each() { echo "mkdir -p {out} && printf '%s\\n' $batch_list | xargs -P $cores -I@ sh -c '$1 @ {out}/\$(basename @ .mpg).mp4 $2 >/dev/null 2>&1'"; }
hb_job=()
[ "$have_hb" = 1 ] && hb_job=(HandBrakeCLI "$(each "$handbrake" 29.97)")
job "batch 8 x DVD -> MP4, all cores" dir \
  duvizeziru "$(O) batch --profile mp4-h264-aac --output-dir {out} --jobs $cores $batch_list" \
  ffmpeg "$(each "$ffmpeg_mp4" "")" \
  "${hb_job[@]}"

load_after=$(cut -d' ' -f1-3 /proc/loadavg)
python3 bench/compare_report.py "$results" "$settings" "$seconds" "$runs" "$load_before" "$load_after" \
  > "$work/RESULTS.md"
# bench/quality.sh's section stays.
python3 bench/quality_report.py --carry bench/RESULTS.md "$work/RESULTS.md"
python3 bench/vpx_speed_report.py --carry bench/RESULTS.md "$work/RESULTS.md"
mv "$work/RESULTS.md" bench/RESULTS.md
cat bench/RESULTS.md
