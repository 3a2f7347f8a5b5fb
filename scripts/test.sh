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

scripts/install-deps.sh
# Habits checked before anything is built: no process is ever started by the
# program, every source formatted, the layers and link lists as the includes
# say, and clang-tidy clean.
scripts/check-rules.sh
scripts/check-format.sh
/usr/bin/python3 scripts/check-layers.py
scripts/tidy.sh

jobs=${HELVOX_JOBS:-2}
# Compiled objects are shared between the builds and with earlier runs where
# ccache is there.
launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DHELVOX_WERROR=ON "${launcher[@]}"
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The unit suites with every array index checked.
cmake -S . -B build-debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHELVOX_WERROR=ON -DHELVOX_BENCHMARKS=OFF \
    "${launcher[@]}"
cmake --build build-debug -j "$jobs"
ctest --test-dir build-debug --output-on-failure -j "$jobs" -L unit

# The fuzz targets (clang, libFuzzer) for a bounded time each: the record
# module, every reader, the field and proxy maps, the dialogue's answers.
scripts/fuzz.sh "${HELVOX_FUZZ_SECONDS:-20}"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHELVOX_SANITIZE=ON -DHELVOX_WERROR=ON \
    -DHELVOX_BENCHMARKS=OFF "${launcher[@]}"
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"
