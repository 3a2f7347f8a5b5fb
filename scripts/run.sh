#!/usr/bin/env bash
# Builds helvox and runs it, answering every question of the dialogue with
# its default (an empty line).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "${HELVOX_JOBS:-2}"

status=0
build/helvox "$@" < <(yes '') || status=$?
echo "helvox ended with exit status $status"
