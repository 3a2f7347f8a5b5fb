#!/usr/bin/env bash
# Times the demo reconstruction: the whole run and each stage, with the peak
# memory. Builds the program and the demo data first when they are missing
# (scripts/run.sh).
#
#   scripts/benchmark.sh [--baseline REV] [--repeat N] [answers...]
#
# --baseline REV builds revision REV of this repository (Release, the program
# only) into build-baseline/REV and runs it alternately with this tree's
# program on the same data; the table then shows both and the ratio of their
# medians stage by stage (above 1: this tree is that many times faster).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
baseline=""
args=()
while [ $# -gt 0 ]; do
    case "$1" in
    --baseline)
        [ $# -ge 2 ] || { echo "benchmark: --baseline needs a revision" >&2; exit 2; }
        baseline=$2
        shift 2
        ;;
    *)
        args+=("$1")
        shift
        ;;
    esac
done

if [ ! -x build/helvox ] || [ ! -f demo/data/.complete ]; then
    scripts/run.sh > /dev/null
fi
# The program as this tree has it now.
cmake --build build --target helvox > /dev/null

launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
extra=()
if [ -n "$baseline" ]; then
    sha=$(git rev-parse --verify "$baseline^{commit}")
    dir="$root/build-baseline/${sha:0:12}"
    if [ ! -x "$dir/build/helvox" ]; then
        rm -rf "$dir"
        mkdir -p "$dir/src"
        # The revision's files only (no work tree of git's), built on their own.
        git archive "$sha" | tar -x -C "$dir/src"
        cmake -S "$dir/src" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DHELVOX_BENCHMARKS=OFF "${launcher[@]}" > /dev/null
        cmake --build "$dir/build" --target helvox -j "${HELVOX_JOBS:-2}" > /dev/null
    fi
    extra=(--baseline-helvox "$dir/build/helvox" --baseline-name "$baseline")
fi
PYTHONPATH="$root/python" /usr/bin/python3 -m helvox.benchmark --helvox "$root/build/helvox" \
    --data "$root/demo/data" --work "${TMPDIR:-/tmp}/helvox-benchmark" "${extra[@]}" "${args[@]}"
