#!/usr/bin/env bash
# Converts every file of a corpus folder with the converter, several at once,
# and writes what happened to each beside its output: NAME.log (the
# converter's messages) and NAME.result ("status S", "exists 0|1",
# "readable 0|1"). A source without pictures is refused by the video
# profile; it is tried again with an audio profile. A time limit that only a
# hang reaches stops each run (status 124 or 137).
#
#   convert_corpus.sh CONVERTER CORPUS_DIR OUT_DIR JOBS
set -u
converter=$1 corpus=$2 out=$3 jobs=$4
rm -rf "$out"
mkdir -p "$out"

convert_one() {
  local converter=$1 corpus=$2 out=$3 name=$4 status target
  for profile in "mkv-h264-aac --size 160x120" "mka"; do
    target="$out/$name.${profile%%[- ]*}"
    # shellcheck disable=SC2086
    timeout -k 10 180 "$converter" convert "$corpus/$name" "$target" --profile $profile --progress none \
      >"$out/$name.log" 2>&1
    status=$?
    if [ $status -ne 1 ] || ! grep -q "audio profiles:" "$out/$name.log"; then break; fi
  done
  local exists=0 readable=0
  [ -e "$target" ] && exists=1
  if [ $status -eq 0 ] && ffprobe -v error -show_format "$target" >/dev/null 2>&1; then readable=1; fi
  printf 'status %s\nexists %s\nreadable %s\n' "$status" "$exists" "$readable" >"$out/$name.result"
}
export -f convert_one

ls "$corpus" | xargs -d '\n' -P "$jobs" -I{} bash -c 'convert_one "$@"' _ "$converter" "$corpus" "$out" {}
