#!/usr/bin/env bash
# Checks the habits (formatting, layers, clang-tidy), then builds the project
# four times and runs the tests in each build:
# - Release: the whole suite (unit, end-to-end, Python, validation, workflow);
# - Debug, with the array views' bounds checks: the unit suites;
# - the fuzz targets with clang, each for a bounded time (scripts/fuzz.sh);
# - AddressSanitizer and UndefinedBehaviorSanitizer, with leak checks: the
#   unit and end-to-end suites.
# A sanitizer that finds a fault ends the process with status 86, which the
# program never uses, so that a memory error is never mistaken for the
# program's own success status 1.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# Each stage's wall time, printed as it ends and once more at the end.
t0=$SECONDS
mark=$SECONDS
times=()
stage_done() {
    local line
    line=$(printf '%-44s %5d s' "$1" $((SECONDS - mark)))
    echo "test.sh: $line"
    times+=("$line")
    mark=$SECONDS
}

scripts/install-deps.sh
stage_done "installing what the machine lacks"
# Habits checked before anything is built: no process is ever started by the
# program, every source formatted, the layers and link lists as the includes
# say, and clang-tidy clean.
scripts/check-rules.sh
scripts/check-format.sh
/usr/bin/python3 scripts/check-layers.py
scripts/tidy.sh
stage_done "checks of the sources"

jobs=${HELVOX_JOBS:-2}
# Compiled objects are shared between the builds and with earlier runs where
# ccache is there, also between clones in other folders: paths below the
# clone are hashed relative to it, and the build folder is not hashed.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DHELVOX_WERROR=ON "${launcher[@]}"
cmake --build build -j "$jobs"
stage_done "Release build"
ctest --test-dir build --output-on-failure -j "$jobs"
stage_done "Release tests"

# The unit suites with every array index checked.
cmake -S . -B build-debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHELVOX_WERROR=ON -DHELVOX_BENCHMARKS=OFF \
    "${launcher[@]}"
cmake --build build-debug -j "$jobs"
stage_done "Debug build"
ctest --test-dir build-debug --output-on-failure -j "$jobs" -L unit
stage_done "Debug unit tests"

# The fuzz targets (clang, libFuzzer) for a bounded time each: the record
# module, every reader, the field and proxy maps, the dialogue's answers.
scripts/fuzz.sh "${HELVOX_FUZZ_SECONDS:-20}"
stage_done "fuzz targets"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHELVOX_SANITIZE=ON -DHELVOX_WERROR=ON \
    -DHELVOX_BENCHMARKS=OFF "${launcher[@]}"
cmake --build build-asan -j "$jobs"
stage_done "sanitizer build"
ctest --test-dir build-asan --output-on-failure -j "$jobs"
stage_done "sanitizer tests"
printf 'test.sh: %s\n' "${times[@]}"
echo "test.sh: all passed in $((SECONDS - t0)) s"
