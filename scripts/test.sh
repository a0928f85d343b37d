#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the normal
# build, a build with AddressSanitizer and UndefinedBehaviorSanitizer, a
# cross-compile for Windows whose tests run the DLL under Wine, the threading
# tests built with ThreadSanitizer, and a bounded run of each fuzz target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/deps.sh --test
jobs=$(nproc)
# Nothing the tests start reads or writes the user's FFTW wisdom cache (ctest sets this for
# every test too); the tests of the wisdom give their processes a wisdom of their own.
export VELMO_WISDOM=off

echo "== release build and tests" >&2
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build/release --output-on-failure -j "$jobs" --no-tests=error

echo "== sanitizer build and tests" >&2
scripts/build.sh build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_SANITIZE=address,undefined
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build/asan --output-on-failure -j "$jobs" --no-tests=error

echo "== Windows build and its tests under Wine" >&2
# FFTW's DLL and GoogleTest for Windows are built once into ~/.cache/velmo-ci;
# the Wine prefix is made there too, before ctest's test discovery needs it.
fftw_win64=$(scripts/fftw_dll.sh)
gtest_win64=$(scripts/gtest_win64.sh)
scripts/wine_run.sh --init
# FFTW's DLL goes beside velmo.dll, as a user installs it, and nowhere else on
# the search path.
scripts/build.sh build/mingw -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DVELMO_MODULE_ONLY=OFF -DCMAKE_BUILD_TYPE=Release -DGTest_DIR="$gtest_win64/lib/cmake/GTest" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine_run.sh" \
  -DVELMO_FFTW_DLL="$fftw_win64/bin/libfftw3f-3.dll"
# Now and then a program of the threaded C-interface tests does not exit under
# Wine once its tests have passed (not found why; about once in a hundred runs
# here): such a program is stopped after 120 s and run once more.
ctest --test-dir build/mingw --output-on-failure -j "$jobs" --no-tests=error --timeout 120 \
  --repeat after-timeout:2

echo "== ThreadSanitizer build and threading tests" >&2
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_SANITIZE=thread >/dev/null
# Only the programs holding the threading tests, whose names contain "Thread"
# (velmo_tool_test runs the tool at several thread counts).
cmake --build build/tsan -j "$jobs" --target runtime_test filter_tests frame_filter_tests \
  frame_filter_tests_c cli_test velmo_tool_test vs_module_test deblur_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure -j "$jobs" \
  -R Thread --no-tests=error

fuzz_seconds=30
echo "== fuzz targets, $fuzz_seconds s each" >&2
cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_PROJECT_velmo_INCLUDE="$root/fuzz/fuzz_build.cmake" >/dev/null
cmake --build build/fuzz -j "$jobs" --target velmo_fuzzers
# Target and the longest input it is given. The targets run side by side, each
# from its committed seeds; what they find goes to build/fuzz, never into the
# seeds. The random seed is fixed (VELMO_FUZZ_SEED changes it), so that a run
# retraces the last one's search rather than failing on a new find unrelated to
# the change under test; longer searches are run by hand (see README).
fuzz_seed=${VELMO_FUZZ_SEED:-1}
fuzzers=(y4m_reader_fuzzer:4096 raw_reader_fuzzer:4096 png_reader_fuzzer:4096 script_fuzzer:256
         filter_call_fuzzer:128 kernel_file_fuzzer:4096)
pids=()
for entry in "${fuzzers[@]}"; do
  target=${entry%%:*}
  work=build/fuzz/runs/$target
  rm -rf "$work" && mkdir -p "$work/corpus"
  dict=()
  [[ -f fuzz/$target.dict ]] && dict=(-dict="fuzz/$target.dict")
  build/fuzz/$target -max_total_time="$fuzz_seconds" -max_len="${entry##*:}" -timeout=25 \
    -seed="$fuzz_seed" \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/" "${dict[@]}" \
    "$work/corpus" "fuzz/corpus/$target" >"$work/log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!fuzzers[@]}"; do
  target=${fuzzers[$i]%%:*}
  if wait "${pids[$i]}"; then
    echo "$target: $(grep -m1 '^stat::number_of_executed_units' build/fuzz/runs/$target/log)" >&2
  else
    echo "$target found a fault; its input is in build/fuzz/runs/$target/:" >&2
    tail -n 40 "build/fuzz/runs/$target/log" >&2
    failed=1
  fi
done
if [[ $failed -ne 0 ]]; then exit 1; fi

echo "all tests passed" >&2
