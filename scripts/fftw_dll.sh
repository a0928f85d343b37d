#!/usr/bin/env bash
# Cross-builds single-precision FFTW for 64-bit Windows (libfftw3f-3.dll) from
# Debian's FFTW source package, into a cache folder outside the repository, so
# that the Windows tests can run under Wine. Does nothing when the cache already
# holds a DLL built by this same recipe.
#
#   scripts/fftw_dll.sh            prints the folder holding bin/libfftw3f-3.dll
#
# Environment: VELMO_FFTW_WIN64 (the cache folder; default
# ${XDG_CACHE_HOME:-~/.cache}/velmo-ci/fftw-win64), JOBS (make's -j, default 8).
# Needs: x86_64-w64-mingw32-gcc, make, dpkg-source (dpkg-dev), network access
# to Debian's archive. The system's apt configuration is left untouched: the
# source package is fetched with a private sources list and a private apt
# state folder.
set -euo pipefail

cache=${VELMO_FFTW_WIN64:-${XDG_CACHE_HOME:-$HOME/.cache}/velmo-ci/fftw-win64}
jobs=${JOBS:-8}
# What the DLL is built with; a change here makes the cache stale. The SIMD set
# is Debian's own for its single-precision library (SSE2 and AVX). Threads are
# combined into the one DLL, as Windows builds of the library usually are, so
# that fftwf_make_planner_thread_safe is there.
suite=bookworm
configure_flags=(--host=x86_64-w64-mingw32 --disable-dependency-tracking --enable-single --enable-shared --disable-static
                 --disable-fortran --with-our-malloc --enable-sse2 --enable-avx
                 --enable-threads --with-combined-threads)
recipe="suite=$suite flags=${configure_flags[*]}"

dll=$cache/bin/libfftw3f-3.dll
if [[ -f $dll && -f $cache/recipe && $(cat "$cache/recipe") == "$recipe" ]]; then
  echo "$cache"
  exit 0
fi

for tool in x86_64-w64-mingw32-gcc make dpkg-source; do
  command -v "$tool" >/dev/null || { echo "fftw_dll.sh: $tool is missing" >&2; exit 1; }
done

mkdir -p "$(dirname "$cache")"
exec 9>"$cache.lock"
flock 9
# Another run may have finished the build while this one waited for the lock.
if [[ -f $dll && -f $cache/recipe && $(cat "$cache/recipe") == "$recipe" ]]; then
  echo "$cache"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
start=$SECONDS

# A private apt: deb-src of the same suite, its own lists and caches.
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $suite main" \
  >"$work/apt/sources.list"
apt_private=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=$work/apt/none"
             -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
             -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" -o "APT::Sandbox::User=root")
apt-get -qq "${apt_private[@]}" update
(cd "$work" && apt-get -qq "${apt_private[@]}" source fftw3 >"$work/source.log" 2>&1) ||
  { cat "$work/source.log" >&2; exit 1; }
src=$(find "$work" -maxdepth 1 -type d -name 'fftw3-*' | head -n 1)
version=$(basename "$src")

cd "$src"
./configure "${configure_flags[@]}" --prefix="$work/install" CFLAGS=-O2 >"$work/configure.log" 2>&1 ||
  { tail -n 30 "$work/configure.log" >&2; exit 1; }
# Only the library: no benchmarks, tests, tools or documentation.
sed -i -e '/^SUBDIRS = /{N;s/.*/SUBDIRS = support kernel simd-support dft rdft reodft api threads ./}' Makefile
make -j"$jobs" >"$work/make.log" 2>&1 || { tail -n 30 "$work/make.log" >&2; exit 1; }
make install-strip >"$work/install.log" 2>&1 || { tail -n 30 "$work/install.log" >&2; exit 1; }

rm -rf "$cache.new"
mkdir -p "$cache.new/bin" "$cache.new/include"
cp "$work/install/bin/libfftw3f-3.dll" "$cache.new/bin/"
cp "$work/install/include/fftw3.h" "$cache.new/include/"
echo "$recipe" >"$cache.new/recipe"
echo "$version" >"$cache.new/version"
rm -rf "$cache"
mv "$cache.new" "$cache"
echo "fftw_dll.sh: built $version for Windows x64 in $((SECONDS - start)) s" >&2
echo "$cache"
