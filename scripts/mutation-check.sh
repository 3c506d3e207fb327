#!/usr/bin/env bash
# Mutation check: plants small faults in timing, queue, decoder and muxer code
# one at a time and shows whether the tests that guard that code fail.
#
#   ./scripts/mutation-check.sh             every fault
#   ./scripts/mutation-check.sh NAME...     only these faults
#   ./scripts/mutation-check.sh --list      the faults, what each plants, its tests
#   KEEP_SCRATCH=1 ./scripts/mutation-check.sh    keep the copy and its logs
#
# Slow (one full build, then per fault an incremental build and a ctest
# subset: 15 to 25 minutes on a loaded machine), so not part of CI: run it
# after changing the tests or the code a fault sits in.
#
# It works on a copy of the working tree as it is (tracked and untracked
# files, not ignored ones) in a temporary directory; the tree itself is never
# touched. The copy has one build directory: every fault is applied, built,
# tested and reverted there in turn, so only the changed file recompiles.
# Before the first fault the subsets run once on the unchanged copy, which
# must pass. A fault is caught when one of its tests fails or hangs. The run ends
# with a table; the exit status is 1 when a fault was missed or could not be
# planted or built, 2 when the unchanged copy does not build or pass, 0 when
# every fault was caught.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

converter_tests='Converter(Seek|Sync|Rates|UnevenStreams)?\.'

names=() files=() edits=() tests=() whats=()
# fault NAME FILE PERL-EDIT CTEST-REGEX WHAT: the edit runs as perl -0pi -e
# (the whole file is one string) and must change the file.
fault() { names+=("$1"); files+=("$2"); edits+=("$3"); tests+=("$4"); whats+=("$5"); }

fault subtitle-seek-flush src/decoder/decoder_seek.cpp \
  's{^[ \t]*m_state->m_subtitleFrameQueue\.(Begin|End)Seek\(\);\n}{}mg' \
  'Decoding' 'a seek leaves the subtitle frames decoded before it in their ring'
fault cut-audio-not-rebased src/conversion/conversion_loop.cpp \
  's{\Qframe->SetTimestamp(ts - m_t0);\E}{frame->SetTimestamp(ts);}' \
  "$converter_tests" 'the sound of a --start cut keeps its source times'
fault cut-audio-not-trimmed src/conversion/conversion_loop.cpp \
  's{^[ \t]*if \(ts \+ duration <= m_t0\) return;\n}{}m; s{if \(ts < from - }{if (false && ts < from - }' \
  "$converter_tests" 'the sound decoded before a --start cut is kept'
fault last-picture-dropped src/conversion/conversion_loop.cpp \
  's{\QwriteHeldUntil(end);\E}{writeHeldUntil(end - frame);}' \
  "$converter_tests" 'the last picture is not written at the end'
fault ring-reanchor-removed src/queue/critical_queue.cpp \
  's{^[ \t]*(m_writePos = p|m_readPos = p >= c|m_readPos = p|m_writePos = c \+ p)[^\n]*;\n}{}mg' \
  'Queue' 'the frame ring does not re-anchor on a slot published after a reset'
fault ring-reset-keeps-write-units src/queue/critical_queue.cpp \
  's{^[ \t]*if \(m_resourceCount > 0\) m_writeSema->Release\(m_resourceCount\);\n}{}m' \
  'Queue' 'emptying the ring does not give the writer its slots back'
fault video-drain-skipped src/muxer/muxer_finish.cpp \
  's{\Qstatus = m_videoAdapter.encode(*setup.stream, nullptr, *this);\E}{status = ZE_ENCODE_OK;}' \
  'Muxer|Converter(Rates)?\.' 'the video encoder is not drained at the end of the stream'
fault rescale-half-way-rounding include/duvizeziru/core/time_units.h \
  's{\Q2 * (r < 0 ? -r : r) >= (d < 0 ? -d : d)\E}{2 * (r < 0 ? -r : r) > (d < 0 ? -d : d)}' \
  "TimeUnits|$converter_tests" 'a time rescaled to the nearest unit rounds half-way values toward zero'

if [ "${1:-}" = "--list" ]; then
  for i in "${!names[@]}"; do
    printf '%-30s %s\n%-30s in %s, tests -R %s\n' "${names[i]}" "${whats[i]}" "" "${files[i]}" "${tests[i]}"
  done
  exit 0
fi

selected=()
for i in "${!names[@]}"; do
  if [ $# -eq 0 ]; then selected+=("$i"); continue; fi
  for want in "$@"; do [ "${names[i]}" = "$want" ] && selected+=("$i"); done
done
if [ ${#selected[@]} -eq 0 ]; then
  echo "mutation-check: no such fault: $*  (see --list)" >&2
  exit 2
fi

scratch="$(mktemp -d "${TMPDIR:-/tmp}/duvizeziru-mutation.XXXXXX")"
finish() {
  if [ -n "${KEEP_SCRATCH:-}" ]; then echo "scratch copy and logs kept: $scratch"; else rm -rf "$scratch"; fi
}
trap finish EXIT
logs="$scratch/logs"
mkdir -p "$logs"
echo "copying the tree to $scratch"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
  tar --null --ignore-failed-read -T - -cf -) | tar -xf - -C "$scratch"

build="$scratch/build"
jobs=$(nproc)
build_copy() { cmake --build "$build" -j "$jobs" >"$1" 2>&1; }
# Exit status of ctest on the subset; its output in the log. The first
# failure settles a fault, so ctest starts no test after it, and tests that
# hang are ended (as failures) with the whole run after five minutes.
run_tests() { # regex log
  timeout 300 ctest --test-dir "$build" -R "$1" -j "$jobs" --stop-on-failure --output-on-failure \
    >"$2" 2>&1
}
tests_in() { ctest --test-dir "$build" -N -R "$1" | sed -n 's/^Total Tests: //p'; }
first_failure() { sed -n 's/^[ \t]*[0-9]* - \([^ ]*\) (.*/\1/p' "$1" | head -1; }

echo "building the copy (once; later builds are incremental)"
cmake -S "$scratch" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZE_BUILD_BENCH=OFF \
  >"$logs/configure.log" 2>&1
if ! build_copy "$logs/build.log"; then
  echo "mutation-check: the unchanged copy does not build (see $logs/build.log)" >&2
  KEEP_SCRATCH=1
  exit 2
fi
(cd "$scratch" && ./tests/data/make-fixtures.sh --missing-only) >"$logs/fixtures.log" 2>&1

union=""
for i in "${selected[@]}"; do union+="${union:+|}${tests[i]}"; done
echo "running every subset on the unchanged copy"
if ! run_tests "$union" "$logs/baseline.log"; then
  echo "mutation-check: the tests fail without any fault (see $logs/baseline.log)" >&2
  KEEP_SCRATCH=1
  exit 2
fi

rows=()
missed=0
for i in "${selected[@]}"; do
  name="${names[i]}" file="$scratch/${files[i]}" regex="${tests[i]}"
  echo "fault $name"
  original="$logs/$name.original"
  cp -p "$file" "$original"
  perl -0pi -e "${edits[i]}" "$file"
  if cmp -s "$file" "$original"; then
    result="not planted (the code it edits has changed)" count=0
    missed=1
  elif ! build_copy "$logs/$name.build.log"; then
    result="does not build" count=0
    missed=1
  else
    if run_tests "$regex" "$logs/$name.log"; then
      result="MISSED"
      missed=1
    else
      by="$(first_failure "$logs/$name.log")"
      result="caught${by:+ ($by)}"
    fi
    count="$(tests_in "$regex")"
  fi
  cp "$original" "$file"  # a new time: the next build recompiles it
  rows+=("$name|${count:-?}|$result")
done

printf '\n%-30s | %-9s | %s\n' "fault" "tests run" "result"
printf '%s\n' "-------------------------------+-----------+-------------------------------"
for row in "${rows[@]}"; do
  IFS='|' read -r name count result <<<"$row"
  printf '%-30s | %-9s | %s\n' "$name" "$count" "$result"
done
exit "$missed"
