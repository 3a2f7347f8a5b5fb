#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) in build-fuzz and runs each for a bounded
# time, starting from its seed corpus in tests/fuzz/corpus/<target>.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS per target (default 30); TARGETs without the "fuzz_" prefix (default
# all). Inputs found along the way go to build-fuzz/corpus/<target>, never into
# the repository; a crashing input is saved as build-fuzz/artifacts/<target>-*
# and makes the script exit with status 1 after the other targets have run.
# HELVOX_JOBS targets (default 2) run at the same time.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(records nagoya ooty cambridge insitu wso_text fits_map gz_map proxy_map answers)
fi
jobs=${HELVOX_JOBS:-2}

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DHELVOX_FUZZ=ON -DHELVOX_TESTS=OFF -DHELVOX_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j "$jobs" --target "${targets[@]/#/fuzz_}"

mkdir -p build-fuzz/artifacts
rm -f build-fuzz/fuzz_*.status
# One target per core at a time; each writes its own log and status file.
run_target() {
    local t=$1 status=0
    local corpus=build-fuzz/corpus/$t
    mkdir -p "$corpus"
    # Leaks are checked; an input taking over 10 s or 2 GB counts as a fault.
    ASAN_OPTIONS=detect_leaks=1:exitcode=86 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        build-fuzz/fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/"$t"- \
        "$corpus" tests/fuzz/corpus/"$t" >build-fuzz/fuzz_"$t".log 2>&1 || status=$?
    echo "$status" >build-fuzz/fuzz_"$t".status
}
running=0
for t in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
    run_target "$t" &
    running=$((running + 1))
done
wait

failed=()
for t in "${targets[@]}"; do
    log=build-fuzz/fuzz_$t.log
    status=$(cat build-fuzz/fuzz_"$t".status 2>/dev/null || echo "no status")
    done_line=$(grep -E '^Done [0-9]+ runs in [0-9]+ second' "$log" | tail -1 || true)
    if [ "$status" != 0 ]; then
        echo "fuzz_$t: FAILED (status $status), log $log"
        grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" | head -5 || true
        failed+=("$t")
    else
        echo "fuzz_$t: ${done_line:-no summary line}"
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzz: ${#failed[@]} target(s) failed: ${failed[*]}" >&2
    exit 1
fi
echo "fuzz: all ${#targets[@]} targets ran clean"
