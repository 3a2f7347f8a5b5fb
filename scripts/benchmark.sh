#!/usr/bin/env bash
# Times the demo reconstruction: the whole run and each stage, with the peak
# memory. Builds the program and the demo data first when they are missing
# (scripts/run.sh). Extra arguments go to the timing script (e.g. --repeat 3).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
if [ ! -x build/helvox ] || [ ! -f demo/data/.complete ]; then
    scripts/run.sh > /dev/null
fi
PYTHONPATH="$root/python" /usr/bin/python3 -m helvox.benchmark --helvox "$root/build/helvox" \
    --data "$root/demo/data" --work "${TMPDIR:-/tmp}/helvox-benchmark" "$@"
