#!/usr/bin/env bash
# Cross-builds GoogleTest and GoogleMock for 64-bit Windows from Debian's
# googletest sources (/usr/src/googletest, package googletest, which
# libgtest-dev pulls in) into a cache folder, and prints the folder to give
# CMake as -DGTest_DIR=<folder>/lib/cmake/GTest. Does nothing when the cache
# already holds a build of the same sources.
#   Environment: VELMO_GTEST_WIN64 (default ${XDG_CACHE_HOME:-~/.cache}/velmo-ci/gtest-win64),
#   VELMO_MINGW_TOOLCHAIN (default: cmake/mingw-w64.cmake of this tree), JOBS (default 8).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${VELMO_GTEST_WIN64:-${XDG_CACHE_HOME:-$HOME/.cache}/velmo-ci/gtest-win64}
toolchain=${VELMO_MINGW_TOOLCHAIN:-$root/cmake/mingw-w64.cmake}
source_dir=/usr/src/googletest
version=$(dpkg-query -W -f='${Version}' googletest)
if [[ -f $cache/lib/libgtest.a && $(cat "$cache/version" 2>/dev/null) == "$version" ]]; then
  echo "$cache"; exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$source_dir" -B "$work" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$cache.new" >"$work.log" 2>&1 || { cat "$work.log" >&2; exit 1; }
cmake --build "$work" -j "${JOBS:-8}" >>"$work.log" 2>&1 || { tail -n 30 "$work.log" >&2; exit 1; }
rm -rf "$cache.new"
cmake --install "$work" >>"$work.log" 2>&1
rm -f "$work.log"
echo "$version" >"$cache.new/version"
rm -rf "$cache"; mv "$cache.new" "$cache"
echo "$cache"
