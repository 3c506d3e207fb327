#!/usr/bin/env bash
# Builds the fuzz targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer)
# in build-fuzz/ and runs every target for SECONDS each, ZE_FUZZ_JOBS of them
# at once (4 unless set), seeded from the fixtures in tests/data/ and the
# media seeds media_seeds makes. Findings land in
# build-fuzz/runs/<target>/findings/; a summary table is printed at the end.
#
#   fuzz/run.sh SECONDS [TARGET...]
set -euo pipefail

seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
jobs=${ZE_FUZZ_JOBS:-4}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
data=$root/tests/data

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DZE_BUILD_FUZZ=ON -DZE_SANITIZE=address,undefined -DZE_BUILD_TESTS=OFF -DZE_BUILD_BENCH=OFF \
  -DZE_BUILD_EXAMPLES=OFF \
  >/dev/null
ninja -C "$build" >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$root"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

# Seeds: the fixtures each target parses. The blob seeds are the converter's
# own profiles, saved by it; the encode-context seeds are cut out of them.
seed_blobs() {
  local dir=$1 cli=$build/bin/duvizeziru
  for name in mp4-h264-aac avi-xvid-mp3 webm-vp8-vorbis rm-rv20-ac3 3gp-h263-aac; do
    "$cli" profile save "$name" "$dir/$name.blob" 2>/dev/null || true
  done
}
seed_encode_blobs() {
  local dir=$1
  seed_blobs "$dir"
  python3 - "$dir" <<'PY'
import pathlib, sys
d = pathlib.Path(sys.argv[1])
for blob in list(d.glob("*.blob")):
    data, n = blob.read_bytes(), 0
    marker = "Encode context data begin".encode("utf-16-le")
    start = data.find(marker)
    while start >= 0:
        (d / f"{blob.stem}-{n}.enc").write_bytes(data[start:])
        n += 1
        start = data.find(marker, start + 1)
    blob.unlink()
PY
}
seed_files() {
  local dir=$1
  shift
  for f in "$@"; do [ -f "$f" ] && cp "$f" "$dir/"; done
  return 0
}
# Program streams with DVD subtitles, LPCM and DTS, made once per build.
media_seeds() {
  local made=$build/media-seeds
  if [ ! -d "$made" ]; then
    mkdir -p "$made.part"
    "$build/fuzz/media_seeds" "$made.part" >&2 || true
    mv "$made.part" "$made"
  fi
  echo "$made"/*
}
# The container fixtures of every kind the decoder meets.
media_fixtures() {
  echo "$data"/decoder_*.mkv "$data"/decoder_*.mpg "$data"/decoder_*.ts \
    "$data"/decoder_*.srt "$data"/decoder_*.dts "$data"/decoder_*.mka \
    "$data"/converter_audio_only.mp3 "$data"/codecs/mpeg2_ps.mpg "$data"/codecs/cues_text.mkv \
    "$data"/codecs/ac3_stereo.ac3 "$data"/converter_rate_25.mp4 "$data"/frames_testsrc_176x144.mkv \
    $(media_seeds)
}
# The muxer target's first byte picks the output profile: each fixture goes
# in once per profile.
seed_muxer_inputs() {
  local dir=$1 f p
  for f in $(media_fixtures); do
    [ -f "$f" ] || continue
    for p in 0 1 2 3 4 5; do
      { printf "\\$(printf '%03o' "$p")"; cat "$f"; } >"$dir/$p-$(basename "$f")"
    done
  done
}
seeds_for() {
  local target=$1 dir=$2
  case $target in
    mpg2_fuzz) seed_files "$dir" "$data"/codecs/*.m2v "$data"/codecs/mpeg2_ps.mpg ;;
    a52_fuzz) seed_files "$dir" "$data"/codecs/*.ac3 ;;
    dts_fuzz) seed_files "$dir" "$data"/codecs/*.dts "$data"/decoder_dts.dts ;;
    text_fuzz) seed_files "$dir" "$data"/codecs/*.srt "$data"/decoder_text.srt "$data"/decoder_plain.txt ;;
    muxer_context_fuzz) seed_blobs "$dir" ;;
    encode_context_fuzz) seed_encode_blobs "$dir" ;;
    subtitle_blend_fuzz) seed_files "$dir" "$data"/codecs/cues.srt ;;
    decoder_packet_parsing_fuzz)
      seed_files "$dir" "$root"/fuzz/seeds/decoder_packet_parsing/* "$data"/codecs/*.dts "$data"/codecs/ac3_stereo.ac3 ;;
    media_file_fuzz) seed_files "$dir" $(media_fixtures) ;;
    media_muxer_fuzz) seed_muxer_inputs "$dir" ;;
  esac
  # Inputs that once crashed a target stay in its seeds.
  seed_files "$dir" "$root"/fuzz/regressions/"${target%_fuzz}"/*
}

# fontconfig keeps its configuration until exit; that is no leak of ours.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"

run_target() {
  local target=$1 work=$build/runs/$1
  mkdir -p "$work/corpus" "$work/seeds" "$work/findings"
  seeds_for "$target" "$work/seeds"
  cd "$work/findings"
  # -timeout catches hangs, -rss_limit_mb runaway allocations; both count as findings.
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 \
    -print_final_stats=1 -close_fd_mask=3 "$work/corpus" "$work/seeds" >"$work/log" 2>&1 || true
}

# The machine is shared: at most $jobs targets fuzz at the same time.
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
wait

printf '%-28s %12s %8s %10s %s\n' target executions coverage findings "last status"
for target in "${targets[@]}"; do
  work=$build/runs/$target
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$' | tail -1)
  found=$(find "$work/findings" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  cov=$(grep -o ' cov: [0-9]*' "$work/log" | grep -o '[0-9]*$' | tail -1)
  status=$(grep -E '^(==[0-9]+==ERROR|SUMMARY|Done )' "$work/log" | tail -1 || true)
  printf '%-28s %12s %8s %10s %s\n' "$target" "${runs:-?}" "${cov:-?}" "$found" "$status"
done
