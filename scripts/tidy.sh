#!/usr/bin/env bash
# clang-tidy with the repository's .clang-tidy on every source of the program
# and its tools (src/, tools/); any finding fails. The compile commands come
# from a configure-only build folder, build-tidy/.
#
#   scripts/tidy.sh [FILE...]     default: every .cpp under src/ and tools/
#
# HELVOX_TIDY_CACHE=/nonexistent-or-empty-folder looks at every source anew.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tidy -G Ninja -DCMAKE_BUILD_TYPE=Release -DHELVOX_TESTS=OFF -DHELVOX_BENCHMARKS=OFF \
    > /dev/null
if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(find src tools -name '*.cpp' | sort)
fi
# Sources whose preprocessed text, flags and checks are unchanged since they
# were last found clean are not looked at again (scripts/tidy-cache.py).
mapfile -t pending < <(/usr/bin/python3 scripts/tidy-cache.py pending build-tidy "${files[@]}")
if [ ${#pending[@]} -gt 0 ]; then
    run-clang-tidy -quiet -p build-tidy -j "${HELVOX_JOBS:-2}" "${pending[@]}" > build-tidy/tidy.log 2>&1 || {
        grep -E 'warning:|error:' build-tidy/tidy.log | sort -u >&2
        echo "tidy: clang-tidy found the faults above (full log: build-tidy/tidy.log)" >&2
        exit 1
    }
    /usr/bin/python3 scripts/tidy-cache.py clean build-tidy "${pending[@]}"
fi
echo "tidy: ${#files[@]} sources clean (${#pending[@]} checked, the others unchanged since they were)"
