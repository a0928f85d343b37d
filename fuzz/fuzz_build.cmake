# The tree the fuzz targets are built in, with clang:
#   cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ \
#         -DCMAKE_PROJECT_velmo_INCLUDE="$PWD/fuzz/fuzz_build.cmake"
#   cmake --build build/fuzz --target velmo_fuzzers
# CMake reads this file right after the project's project() call. Every target,
# the module included, is built with libFuzzer's coverage instrumentation,
# AddressSanitizer and UndefinedBehaviorSanitizer; the fuzz targets
# (fuzz_targets.cmake) are added once the project's own targets exist.
if(CMAKE_VERSION VERSION_LESS 3.19)
  message(FATAL_ERROR "the fuzz targets need CMake 3.19 or later")
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "the fuzz targets need clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
set(VELMO_SANITIZE "fuzzer-no-link,address,undefined" CACHE STRING "Sanitizers to build with"
    FORCE)

# The module is a shared library linked with --no-undefined, so it takes the
# sanitizer runtime as a shared library, and every program loading it must use
# that same runtime.
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-resource-dir
                OUTPUT_VARIABLE velmo_clang_resource_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
set(VELMO_SANITIZER_LIB_DIR "${velmo_clang_resource_dir}/lib/linux")
add_link_options(-shared-libsan "-Wl,-rpath,${VELMO_SANITIZER_LIB_DIR}")

set(VELMO_FUZZ_DIR "${CMAKE_CURRENT_LIST_DIR}")
cmake_language(DEFER CALL include "${VELMO_FUZZ_DIR}/fuzz_targets.cmake")
