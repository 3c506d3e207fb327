#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite with ctest.
#   ./scripts/test.sh                       the suite
#   ./scripts/test.sh --sanitize address,undefined [--filter REGEX]
#   ./scripts/test.sh --sanitize thread --label threaded
# --filter REGEX runs the tests whose names match; --label L the tests
# labelled L (threaded, e2e, slow: tests/test_labels.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=""
filter=""
label=""
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) sanitize="$2"; shift 2 ;;
    --filter) filter="$2"; shift 2 ;;
    --label) label="$2"; shift 2 ;;
    *) echo "test.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

./scripts/install-deps.sh

build=build
if [ -n "$sanitize" ]; then
  build="build-$(echo "$sanitize" | tr ',' '-')"
fi
jobs=$(nproc)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZE_SANITIZE="$sanitize" -DZE_BUILD_BENCH=$([ -n "$sanitize" ] && echo OFF || echo ON) >/dev/null
cmake --build "$build" -j "$jobs"

# Fixtures are committed; regenerate only what is missing (a fresh clone has all).
./tests/data/make-fixtures.sh --missing-only

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"

# A test without a limit of its own has a minute (tests/CMakeLists.txt sets
# the others').
args=(--test-dir "$build" --output-on-failure -j "$jobs" --timeout 60)
[ -n "$filter" ] && args+=(-R "$filter")
[ -n "$label" ] && args+=(-L "^${label}\$")
ctest "${args[@]}"
