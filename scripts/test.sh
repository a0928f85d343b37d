#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the normal
# build, a build with AddressSanitizer and UndefinedBehaviorSanitizer, and a
# cross-compile of the module for Windows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/deps.sh
jobs=$(nproc)

echo "== release build and tests" >&2
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build/release --output-on-failure -j "$jobs"

echo "== sanitizer build and tests" >&2
scripts/build.sh build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_SANITIZE=address,undefined
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build/asan --output-on-failure -j "$jobs"

echo "== Windows cross-compile of the module" >&2
scripts/build.sh build/mingw -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DVELMO_MODULE_ONLY=ON -DCMAKE_BUILD_TYPE=Release

echo "all tests passed" >&2
