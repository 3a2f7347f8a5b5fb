#!/usr/bin/env bash
# The demo: builds helvox, generates the synthetic demo period around the
# default rotation 1964.6 into demo/data/ (once; the generator is
# deterministic), runs helvox on it with the default answer to every question
# and leaves the products in demo/out/, their plots in demo/out/plots/ and the
# report page in demo/out/report/index.html (its path is printed last).
# A fresh run replaces the previous contents of demo/out/.
#
#   scripts/run.sh              the default answers
#   scripts/run.sh --magnetic   also the 3D magnetic field, from the demo's
#                               WSO and NSO field maps
# Further arguments are passed to helvox as command-line entries.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

magnetic=no
if [ "${1:-}" = "--magnetic" ]; then
    magnetic=yes
    shift
fi

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "${HELVOX_JOBS:-2}"

data="$root/demo/data"
out="$root/demo/out"
python=/usr/bin/python3
export PYTHONPATH="$root/python"

# Rotation 1964.6 is read from day 165 to day 247 of 2000; the generated data
# cover that with a margin.
if [ ! -f "$data/.complete" ]; then
    rm -rf "$data"
    mkdir -p "$root/demo"
    echo "Generating the demo data in $data"
    build/helvox-synth --dates 2000-06-01 2000-09-15 --scenario steady --seed 1 --out "$data" \
        > "$root/demo/synth.log"
    touch "$data/.complete"
fi

rm -rf "$out"
mkdir -p "$out"
# In a command-line entry a "-" is written "--".
entry_data=${data//-/--}
cmd=("$root/build/helvox" "ace=$entry_data/insitu/acesw_????.hravg")
if [ "$magnetic" = yes ]; then
    cmd+=("wso=$entry_data/bfield/wso/CR????.txt" "nso_noaa=$entry_data/bfield/nso_noaa/nso*.fts")
fi
cmd+=("$@")

answers="$out/answers.txt"
if [ "$magnetic" = yes ]; then
    (cd "$out" && DAT="$data" "$python" -m helvox.dialogue \
        --set "Do you want to make a magnetic map?" yes -- "${cmd[@]}") > "$answers"
else
    : > "$answers"
fi

echo "Running helvox in $out (its console output goes to $out/helvox.log)"
status=0
start=$(date +%s)
(cd "$out" && DAT="$data" "${cmd[@]}" < <(cat "$answers"; yes '') > "$out/helvox.log") || status=$?
# The report shows the run time from this file.
echo $(( $(date +%s) - start )) > "$out/run-seconds.txt"
tail -n 1 "$out/helvox.log"
echo "helvox ended with exit status $status (1 is success)"
if [ "$status" -ne 1 ]; then
    exit "$status"
fi

"$python" -m helvox.plots "$out" --truth "$data/truth/earth.txt" \
    --insitu "$data/insitu/acesw_2000.hravg" --plots "$out/plots" \
    || echo "Some plots could not be made (see above)"
echo "The products are in $out and their plots in $out/plots"

if index=$("$python" -m helvox.report "$out" --out "$out/report" --truth "$data/truth/earth.txt"); then
    echo "The report page: $index"
else
    echo "The report page could not be made (see above)"
fi
