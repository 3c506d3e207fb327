#!/usr/bin/env bash
# Quality per bit against the tools users would pick instead: the same
# source through the converter's profile, the ffmpeg CLI and HandBrakeCLI at
# the same bitrate and speed preset; SSIM and PSNR of each output against
# its source (FFmpeg's ssim and psnr filters), the bitrate each reached and
# the wall time, in bench/RESULTS.md's quality section.
#
#   bench/quality.sh [--runs N] [--seconds S] [--only REGEX]
#
# Each job runs its tools in turn, N rounds, each round starting with the
# next tool; wall time is the median (min-max) over the rounds and the ratio
# ours/peer the median of the rounds' ratios. Quality is measured on the
# first round's outputs (the encoders are deterministic). The settings each
# tool used are read back from its output (x264's options string, the
# group of pictures ffprobe finds) and printed under the table. SVT_LOG=1
# keeps SVT-AV1's banner out of the logs.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
seconds=20
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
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
export SVT_LOG=1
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

results=$work/results.tsv
outputs=$work/outputs.tsv
: > "$results"
: > "$outputs"

# job NAME SOURCE EXT BITRATE TOOL COMMAND [TOOL COMMAND]...
# COMMAND is a shell command in which {out} stands for the tool's output.
job() {
  local name="$1" source="$2" ext="$3" bitrate="$4"; shift 4
  if [ -n "$only" ] && ! [[ "$name" =~ $only ]]; then return; fi
  local tools=() commands=()
  while [ $# -gt 0 ]; do tools+=("$1"); commands+=("$2"); shift 2; done
  echo "== $name"
  local slug round turn t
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

# The modern codecs' default profiles against the same encoders at the same
# bitrate and speed preset: x265 medium, libvpx VP9 good/cpu-used 4 with
# row threading (HandBrake's "faster" is that cpu-used), SVT-AV1 preset 8;
# key frames at most 10 s (250 pictures) apart, Opus or AAC at 128 kbit/s.
modern_job() {
  local name="$1" profile="$2" ext="$3" bitrate="$4" ffargs="$5" hbargs="$6" peers=()
  mapfile -t peers < <(hb "HandBrakeCLI -i $(q "$detail") -o {out} $hbargs -b $((bitrate / 1000)) $hb_common_modern")
  job "$name" "$detail" "$ext" "$bitrate" \
    duvizeziru "$ours convert $(q "$detail") {out} --profile $profile --progress none -y" \
    ffmpeg "ffmpeg -nostdin -v error -y -i $(q "$detail") $ffargs -b:v $((bitrate / 1000))k -g 250 -pix_fmt yuv420p -ar 48000 -ac 2 {out}" \
    "${peers[@]}"
}
hb_common_modern="--cfr -r 25 -B 128 -R 48 --mixdown stereo --crop 0:0:0:0 --non-anamorphic"
modern_job "720p detailed -> MP4 HEVC 1.5 Mbit/s" mp4-hevc-aac mp4 1500000 \
  "-c:v libx265 -preset medium -x265-params log-level=error -c:a aac -b:a 128k" \
  "-e x265 --encoder-preset medium -E av_aac"
modern_job "720p detailed -> WebM VP9 1.5 Mbit/s" webm-vp9-opus webm 1500000 \
  "-c:v libvpx-vp9 -deadline good -cpu-used 4 -row-mt 1 -c:a libopus -b:a 128k" \
  "-e VP9 --encoder-preset faster -E opus"
modern_job "720p detailed -> MKV AV1 1.2 Mbit/s" mkv-av1-opus mkv 1200000 \
  "-c:v libsvtav1 -preset 8 -c:a libopus -b:a 128k" \
  "-e svt_av1 --encoder-preset 8 -E opus -f av_mkv"

python3 bench/quality_report.py "$results" "$outputs" "$seconds" "$runs" bench/RESULTS.md
echo "wrote bench/RESULTS.md"
