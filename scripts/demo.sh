#!/usr/bin/env bash
# Installs what is needed, builds the converter and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target duvizeziru_cli

bin=./build/bin/duvizeziru
echo "== duvizeziru formats"
"$bin" formats
