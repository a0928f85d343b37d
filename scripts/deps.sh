#!/usr/bin/env bash
# Installs the Debian packages that are missing.
#   scripts/deps.sh [extra packages...]
#       what building and running the module and the velmo tool need
#   scripts/deps.sh --test [extra packages...]
#       that, and what the tests, the benchmarks and the test command use:
#       GoogleTest, Google Benchmark, the FFTW headers (benchmarks), the
#       mingw-w64 cross-compiler, Wine (the Windows tests) and dpkg-source
#       (which unpacks the FFTW sources they build for Windows), clang with
#       its sanitizer and fuzzer runtimes, ffmpeg, and GNU parallel (the
#       split-and-join test)
set -euo pipefail

packages=(cmake g++ make libfftw3-single3 libpng-dev)
if [[ ${1:-} == --test ]]; then
  shift
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev g++-mingw-w64-x86-64
             wine64 dpkg-dev debian-archive-keyring clang libclang-rt-14-dev ffmpeg parallel)
fi
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "installing: ${missing[*]}" >&2
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
