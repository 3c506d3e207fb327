#!/usr/bin/env bash
# Quality per bit against the tools users would pick instead: the same
# source through the converter's profile, the ffmpeg CLI and HandBrakeCLI at
# the same bitrate and speed preset; SSIM and PSNR of each output against
# its source (FFmpeg's ssim and psnr filters), the bitrate each reached and
# the wall time, in bench/RESULTS.md's quality section.
#
#   bench/quality.sh [--runs N] [--seconds S] [--only REGEX] [--fresh]
#
# Each job runs its tools in turn, N rounds, each round starting with the
# next tool; wall time is the median (min-max) over the rounds and the ratio
# ours/peer the median of the rounds' ratios. Quality is measured on the
# first round's outputs (the encoders are deterministic). The settings each
# tool used are read back from its output (x264's and x265's options
# strings, the group of pictures ffprobe finds, whether its video packets
# are ours) and from its log (SVT-AV1's configuration: SVT_LOG=3 prints it
# and nothing per picture) and printed under the table.
#
# A job that runs replaces its own earlier rows in build/quality; the rows
# of jobs left out by --only stay (made with the same --seconds), so the
# table can be brought up to date one job at a time. --fresh forgets them.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
seconds=20
only=""
fresh=0
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    --fresh) fresh=1; shift ;;
    *) echo "quality.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

. bench/common.sh
ze_build_converter
work=$PWD/build/quality
in=$work/inputs
out=$work/outputs
logs=$work/logs
mkdir -p "$in" "$out" "$logs"
export SVT_LOG=3
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
have_hb=0
command -v HandBrakeCLI >/dev/null && have_hb=1

# A detailed 720p picture in motion (the zoom into the Mandelbrot set) in
# near-lossless H.264 (CRF 6; a lossless FFV1 copy, 0.7 MB a picture, fills
# the decoder's 32 MB packet queue while the encoder works, and pictures are
# then lost); and a DVD-like source: the same at PAL size, woven into
# interlaced frames and coded as 4:3 DVD MPEG-2 at 8 Mbit/s.
detail=$in/detail_720p_${seconds}s.mkv
dvd=$in/dvdlike_576i_${seconds}s.mpg
[ -s "$detail" ] || ff -f lavfi -i "mandelbrot=size=1280x720:rate=25,trim=duration=$seconds,format=yuv420p" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
  -c:v libx264 -preset veryfast -crf 6 -c:a flac "$detail"
[ -s "$dvd" ] || ff -f lavfi -i "mandelbrot=size=720x576:rate=50,trim=duration=$seconds" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
  -vf "tinterlace=interleave_top,setfield=tff,setsar=16/15" -r 25 -c:v mpeg2video -b:v 8000k \
  -maxrate 9000k -bufsize 1835k -g 15 -bf 2 -flags +ildct+ilme -aspect 4:3 -c:a ac3 -b:a 192k -f dvd "$dvd"

# Rows of earlier runs are kept only when they were made with these seconds.
results=$work/results.tsv
outputs=$work/outputs.tsv
loads=$work/loads.tsv
made=$work/seconds.txt
if [ "$fresh" = 1 ] || [ "$(cat "$made" 2>/dev/null)" != "$seconds" ]; then
  : > "$results"; : > "$outputs"; : > "$loads"
fi
touch "$results" "$outputs" "$loads"
# Every job's name in the script's order, run or not: the table's order.
order=$work/order.txt
: > "$order"
echo "$seconds" > "$made"

# forget NAME: drops a job's rows before it runs again.
forget() {
  local file
  for file in "$results" "$outputs" "$loads"; do
    awk -F '\t' -v name="$1" '$1 != name' "$file" > "$file.new" && mv "$file.new" "$file"
  done
}
load_now() { cut -d' ' -f1-3 /proc/loadavg; }

# job NAME SOURCE EXT BITRATE TOOL COMMAND [TOOL COMMAND]...
# COMMAND is a shell command in which {out} stands for the tool's output.
job() {
  local name="$1" source="$2" ext="$3" bitrate="$4"; shift 4
  echo "$name" >> "$order"
  if [ -n "$only" ] && ! [[ "$name" =~ $only ]]; then return; fi
  local tools=() commands=()
  while [ $# -gt 0 ]; do tools+=("$1"); commands+=("$2"); shift 2; done
  echo "== $name"
  forget "$name"
  local load_before slug round turn t
  load_before=$(load_now)
  slug=$(echo "$name" | tr -c 'A-Za-z0-9\n' '_')
  for ((round = 1; round <= runs; round++)); do
    for ((turn = 0; turn < ${#tools[@]}; turn++)); do
      t=$(((turn + round - 1) % ${#tools[@]}))
      local tool="${tools[$t]}"
      local target="$out/${slug}_$t.$ext" log="$logs/${slug}_$t.log"
      # HandBrake writes no MPEG program stream.
      if [ "$tool" = HandBrakeCLI ] && [ "$ext" != mp4 ]; then target="$out/${slug}_$t.mkv"; fi
      rm -f "$target"
      local command="${commands[$t]//\{out\}/$target}"
      if ! /usr/bin/time -o "$work/time.txt" -f "%e" sh -c "$command" >"$log" 2>&1; then
        echo "  $tool failed: see $log" >&2
        continue
      fi
      printf '%s\t%s\t%s\t%s\n' "$name" "$tool" "$round" "$(cat "$work/time.txt")" >> "$results"
      if [ "$round" = 1 ]; then
        printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$tool" "$source" "$target" "$bitrate" "$log" >> "$outputs"
      fi
    done
  done
  printf '%s\t%s\t%s\t%s\n' "$name" "$runs" "$load_before" "$(load_now)" >> "$loads"
}

q() { printf '%q' "$1"; }
hb() { if [ "$have_hb" = 1 ]; then printf '%s\n' HandBrakeCLI "$1"; fi; }
hb_common="--cfr -r 25 -E av_aac -B 128 -R 48 --mixdown stereo --crop 0:0:0:0 --non-anamorphic"

# mp4_job NAME SOURCE: the default MP4 profile (x264 medium, 2.5 Mbit/s).
mp4_job() {
  local peers=()
  mapfile -t peers < <(hb "HandBrakeCLI -i $(q "$2") -o {out} -e x264 --encoder-preset medium -b 2500 ${hb_common/--non-anamorphic/--auto-anamorphic}")
  job "$1" "$2" mp4 2500000 \
    duvizeziru "$ours convert $(q "$2") {out} --profile mp4-h264-aac --progress none -y" \
    ffmpeg "ffmpeg -nostdin -v error -y -i $(q "$2") -c:v libx264 -preset medium -b:v 2500k -pix_fmt yuv420p -c:a aac -b:a 128k -ar 48000 -ac 2 {out}" \
    "${peers[@]}"
}
mp4_job "720p detailed -> MP4 H.264 2.5 Mbit/s" "$detail"
mp4_job "DVD-like -> MP4 H.264 2.5 Mbit/s" "$dvd"

# The DVD profile at its 6 Mbit/s; ffmpeg's own PAL DVD target at that rate;
# HandBrake's MPEG-2 encoder at that rate (it writes no DVD program stream:
# Matroska).
dvd_peers=()
mapfile -t dvd_peers < <(hb "HandBrakeCLI -i $(q "$dvd") -o {out} -e mpeg2 -b 6000 -f av_mkv --cfr -r 25 -E ac3 -B 192 -R 48 --mixdown stereo --crop 0:0:0:0 --non-anamorphic")
job "DVD-like -> DVD PAL MPEG-2 6 Mbit/s" "$dvd" mpg 6000000 \
  duvizeziru "$ours convert $(q "$dvd") {out} --profile dvd-pal --progress none -y" \
  ffmpeg "ffmpeg -nostdin -v error -y -i $(q "$dvd") -target pal-dvd -b:v 6000k -aspect 4:3 {out}" \
  "${dvd_peers[@]}"

# The later codecs' default profiles against the same encoders at the same
# bitrate and speed preset: x265 medium, libvpx good/cpu-used 4 (VP9 with
# row threading; HandBrake's "faster" is that cpu-used), SVT-AV1 preset 8;
# key frames at most 10 s (250 pictures) apart, the profile's audio.
# FFARGS and HBARGS name the codecs and the audio.
modern_job() {
  local name="$1" profile="$2" ext="$3" bitrate="$4" ffargs="$5" hbargs="$6" peers=()
  mapfile -t peers < <(hb "HandBrakeCLI -i $(q "$detail") -o {out} $hbargs -b $((bitrate / 1000)) $hb_common_modern")
  job "$name" "$detail" "$ext" "$bitrate" \
    duvizeziru "$ours convert $(q "$detail") {out} --profile $profile --progress none -y" \
    ffmpeg "ffmpeg -nostdin -v error -y -i $(q "$detail") $ffargs -b:v $((bitrate / 1000))k -g 250 -pix_fmt yuv420p -ac 2 {out}" \
    "${peers[@]}"
}
hb_common_modern="--cfr -r 25 --mixdown stereo --crop 0:0:0:0 --non-anamorphic"
modern_job "720p detailed -> MP4 HEVC 1.5 Mbit/s" mp4-hevc-aac mp4 1500000 \
  "-c:v libx265 -preset medium -x265-params log-level=error -c:a aac -b:a 128k -ar 48000" \
  "-e x265 --encoder-preset medium -E av_aac -B 128 -R 48"
modern_job "720p detailed -> WebM VP9 1.5 Mbit/s" webm-vp9-opus webm 1500000 \
  "-c:v libvpx-vp9 -deadline good -cpu-used 4 -row-mt 1 -c:a libopus -b:a 128k -ar 48000" \
  "-e VP9 --encoder-preset faster -E opus -B 128 -R 48"
modern_job "720p detailed -> MKV AV1 1.2 Mbit/s" mkv-av1-opus mkv 1200000 \
  "-c:v libsvtav1 -preset 8 -c:a libopus -b:a 128k -ar 48000" \
  "-e svt_av1 --encoder-preset 8 -E opus -B 128 -R 48 -f av_mkv"
modern_job "720p detailed -> WebM VP8 1.5 Mbit/s" webm-vp8-vorbis webm 1500000 \
  "-c:v libvpx -deadline good -cpu-used 4 -c:a libvorbis -b:a 128k -ar 44100" \
  "-e VP8 --encoder-preset faster -E vorbis -B 128 -R 44.1"

# The older codecs' default profiles against the ffmpeg CLI's encoders at
# the same bitrate with its defaults otherwise (MPEG-4 part 2 also through
# libxvid, which the Xvid profile is named after) and HandBrake's, which
# takes no speed preset for them.
older_job() {
  local name="$1" profile="$2" ext="$3" bitrate="$4" hbargs="$5" peers=()
  shift 5
  mapfile -t peers < <(hb "HandBrakeCLI -i $(q "$detail") -o {out} $hbargs -b $((bitrate / 1000)) -f av_mkv $hb_common_modern")
  job "$name" "$detail" "$ext" "$bitrate" \
    duvizeziru "$ours convert $(q "$detail") {out} --profile $profile --progress none -y" \
    "$@" "${peers[@]}"
}
ff_older="ffmpeg -nostdin -v error -y -i $(q "$detail")"
older_job "720p detailed -> AVI MPEG-4 part 2 1.2 Mbit/s" avi-xvid-mp3 avi 1200000 \
  "-e mpeg4 -E mp3 -B 192 -R 44.1" \
  ffmpeg "$ff_older -c:v mpeg4 -b:v 1200k -c:a libmp3lame -b:a 192k -ar 44100 -ac 2 {out}" \
  "ffmpeg libxvid" "$ff_older -c:v libxvid -b:v 1200k -c:a libmp3lame -b:a 192k -ar 44100 -ac 2 {out}"
# HandBrake has no MP2 encoder: MP3 at the same rate.
older_job "720p detailed -> MPG MPEG-2 4 Mbit/s" mpg-mpeg2-mp2 mpg 4000000 \
  "-e mpeg2 -E mp3 -B 224 -R 48" \
  ffmpeg "$ff_older -c:v mpeg2video -b:v 4000k -c:a mp2 -b:a 224k -ar 48000 -ac 2 {out}"

python3 bench/quality_report.py "$results" "$outputs" "$seconds" "$runs" bench/RESULTS.md "$loads" "$order"
echo "wrote bench/RESULTS.md"
