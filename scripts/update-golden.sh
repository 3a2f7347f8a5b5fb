#!/usr/bin/env bash
# Renews the golden transcript of the default run after a deliberate change of
# the program's output. Builds the program and the end-to-end tests, runs the
# golden test (which fails while the output differs; its report names the
# first differences), copies the transcript that the run left over
# tests/data/e2e_golden/defaults.txt and shows the change for review. Commit
# the golden file together with the change that explains it.
#
#   scripts/update-golden.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
golden=tests/data/e2e_golden/defaults.txt
new=$build/tests/e2e-transcripts/defaults.txt
if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "update-golden: no configured build in $build" >&2
    exit 1
fi
nice -n 10 cmake --build "$build" -j2 --target helvox helvox_e2e_tests
rm -f "$new"
"$build/tests/helvox_e2e_tests" \
    --gtest_filter='E2E.DefaultAnswersGiveTheGoldenTranscriptAndOfferTheInitialValues' || true
if [ ! -s "$new" ]; then
    echo "update-golden: the run left no transcript in $new" >&2
    exit 1
fi
# A run that did not end normally gives no golden transcript.
if [ "$(tail -n 1 "$new")" != "%HLVX2020-S-Stop, program successfully completed" ]; then
    echo "update-golden: the run did not complete; $golden is left as it was" >&2
    exit 1
fi
cp "$new" "$golden"
if git diff --quiet -- "$golden"; then
    echo "update-golden: $golden is unchanged"
    exit 0
fi
echo "update-golden: $golden rewritten; review the change before committing it:"
git --no-pager diff --stat
git --no-pager diff -- "$golden"
