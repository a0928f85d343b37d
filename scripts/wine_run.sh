#!/usr/bin/env bash
# Runs a Windows x64 program under Wine, headless, with the folders that
# VELMO_WINE_DLL_PATH names on its DLL search path, and exits with the
# program's status.
#
#   scripts/wine_run.sh PROGRAM.exe [ARGS...]
#   scripts/wine_run.sh --init     only makes the Wine prefix (about 10 s the
#                                  first time); run it before ctest, whose
#                                  test discovery gives a program 5 s
#
# Also usable as CMake's CMAKE_CROSSCOMPILING_EMULATOR, so that ctest (and
# gtest_discover_tests) run the cross-built tests through it.
#
# Environment:
#   VELMO_WINE_DLL_PATH  colon-separated Linux folders put on the DLL search
#                        path (default: none; the Windows tests find FFTW's
#                        DLL beside velmo.dll)
#   WINEPREFIX           the Wine prefix (default: a cached one,
#                        ${XDG_CACHE_HOME:-~/.cache}/velmo-ci/wine-prefix); it
#                        is made on first use, under a lock so that parallel
#                        test runs do not race to make it
#   VELMO_WINE_LINGER    seconds the shared wineserver stays after the last
#                        program (default 20)
set -euo pipefail

[[ $# -ge 1 ]] || { echo "usage: wine_run.sh --init | PROGRAM.exe [ARGS...]" >&2; exit 2; }

cache=${XDG_CACHE_HOME:-$HOME/.cache}/velmo-ci
export WINEPREFIX=${WINEPREFIX:-$cache/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
# No desktop, no Mono or Gecko installers: only console programs run here.
unset DISPLAY WAYLAND_DISPLAY
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

# Debian's wine64 package puts the loader outside PATH; the wine package adds
# a wrapper on PATH.
wine=
for candidate in wine64 /usr/lib/wine/wine64 wine; do
  if command -v "$candidate" >/dev/null; then wine=$(command -v "$candidate"); break; fi
done
[[ -n $wine ]] || { echo "wine_run.sh: Wine is not installed (apt-get install wine64)" >&2; exit 1; }
wineserver=$(dirname "$wine")/wineserver
[[ -x $wineserver ]] || wineserver=wineserver

# One wineserver for a whole test run: started here when none runs, it stays
# for VELMO_WINE_LINGER seconds after the last program ends, then exits with
# Wine's service processes. Those services are started with no terminal or
# pipe of ours: a service that inherited a program's output would keep ctest
# waiting for it to close (seconds per test).
linger=${VELMO_WINE_LINGER:-20}
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  "$wine" wineboot --init </dev/null >/dev/null 2>&1 9>&- || true
  "$wineserver" -w
  [[ -f $WINEPREFIX/system.reg ]] ||
    { echo "wine_run.sh: could not make the Wine prefix $WINEPREFIX" >&2; exit 1; }
fi
# Exits at once with status 2 when a server for this prefix already runs.
if "$wineserver" -p"$linger" </dev/null >/dev/null 2>&1 9>&-; then
  "$wine" wineboot </dev/null >/dev/null 2>&1 9>&- || true
fi
exec 9>&-
[[ $1 != --init ]] || exit 0

# Linux folders as Windows paths on drive Z:, which Wine maps to /.
to_windows() { local p; p=$(realpath -m "$1"); printf 'Z:%s' "${p//\//\\}"; }
dll_path=${VELMO_WINE_DLL_PATH:-}
windows_path=
IFS=: read -r -a folders <<<"$dll_path"
for folder in "${folders[@]}"; do
  [[ -n $folder ]] || continue
  windows_path+="${windows_path:+;}$(to_windows "$folder")"
done
export WINEPATH="$windows_path${WINEPATH:+;$WINEPATH}"

exec "$wine" "$@"
