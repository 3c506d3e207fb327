#!/usr/bin/env bash
# Writes the test fixtures with the ffmpeg CLI (an encoder independent of ours).
#   make-fixtures.sh                 remake every fixture
#   make-fixtures.sh --missing-only  make only those not present
# Each subsystem keeps its fixtures in recipes/<subsystem>.sh, using `make`.
set -euo pipefail
cd "$(dirname "$0")"

missing_only=0
[ "${1:-}" = "--missing-only" ] && missing_only=1

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# make NAME ARGS...: writes NAME with `ffmpeg ARGS... NAME`.
make() {
  local name="$1"; shift
  if [ "$missing_only" = 1 ] && [ -s "$name" ]; then return 0; fi
  ff "$@" "$name"
}

# made NAME: true when NAME should be (re)made by a custom command.
made() {
  [ "$missing_only" = 1 ] && [ -s "$1" ]
}

shopt -s nullglob
for recipe in recipes/*.sh; do
  # shellcheck source=/dev/null
  . "$recipe"
done
