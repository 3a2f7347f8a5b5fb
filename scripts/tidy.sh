#!/usr/bin/env bash
# clang-tidy with the repository's .clang-tidy on every source of the program
# and its tools (src/, tools/); any finding fails. The compile commands come
# from a configure-only build folder, build-tidy/.
#
#   scripts/tidy.sh [FILE...]     default: every .cpp under src/ and tools/
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tidy -G Ninja -DCMAKE_BUILD_TYPE=Release -DHELVOX_TESTS=OFF -DHELVOX_BENCHMARKS=OFF \
    > /dev/null
if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(find src tools -name '*.cpp' | sort)
fi
run-clang-tidy -quiet -p build-tidy -j "${HELVOX_JOBS:-2}" "${files[@]}" > build-tidy/tidy.log 2>&1 || {
    grep -E 'warning:|error:' build-tidy/tidy.log | sort -u >&2
    echo "tidy: clang-tidy found the faults above (full log: build-tidy/tidy.log)" >&2
    exit 1
}
echo "tidy: ${#files[@]} sources clean"
