#!/usr/bin/env bash
# Installs the Debian packages the build needs, skipping those already present,
# so it runs offline on a machine that has everything.
set -euo pipefail

# The fuzz build (scripts/fuzz.sh) takes clang with its libFuzzer and
# sanitizer runtimes and its OpenMP. pip and venv install the Python package
# (pip install ./python) into a virtual environment.
packages=(cmake ninja-build g++ ccache libgtest-dev libgmock-dev libbenchmark-dev libcfitsio-dev zlib1g-dev
          pkg-config python3 python3-pip python3-venv python3-numpy python3-matplotlib python3-pil
          python3-xarray python3-netcdf4 python3-pandas python3-astropy python3-sunpy netcdf-bin
          snakemake chromium fonts-dejavu-core
          clang clang-format clang-tidy libclang-rt-dev libomp-dev)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
