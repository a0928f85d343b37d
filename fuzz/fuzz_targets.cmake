# libFuzzer targets, included by fuzz_build.cmake at the end of the project's
# top-level CMakeLists.txt. Each links libFuzzer's main, and loads the module
# built in the same tree when it calls the script functions.
set(velmo_fuzzer_main "${VELMO_SANITIZER_LIB_DIR}/libclang_rt.fuzzer-${CMAKE_SYSTEM_PROCESSOR}.a")
if(NOT EXISTS "${velmo_fuzzer_main}")
  message(FATAL_ERROR "libFuzzer not found at ${velmo_fuzzer_main} (libclang-rt-14-dev)")
endif()

find_package(ZLIB REQUIRED)
add_library(velmo_fuzz_support STATIC "${VELMO_FUZZ_DIR}/fuzz_input.cpp")
# zlib mends the checksums of PNG chunks (MendPngChecksums).
target_link_libraries(velmo_fuzz_support PUBLIC velmo_io velmo_runtime PRIVATE ZLIB::ZLIB)

# Builds every fuzz target.
add_custom_target(velmo_fuzzers)

foreach(fuzzer y4m_reader_fuzzer raw_reader_fuzzer png_reader_fuzzer script_fuzzer
               filter_call_fuzzer kernel_file_fuzzer)
  add_executable(${fuzzer} "${VELMO_FUZZ_DIR}/${fuzzer}.cpp")
  # libFuzzer's main comes last, after the sanitizer runtime that -shared-libsan
  # puts first in the program's library list.
  target_link_libraries(${fuzzer} PRIVATE velmo_fuzz_support "${velmo_fuzzer_main}")
  target_compile_definitions(${fuzzer} PRIVATE VELMO_MODULE_FILE="$<TARGET_FILE:velmo>")
  add_dependencies(${fuzzer} velmo)
  add_dependencies(velmo_fuzzers ${fuzzer})
endforeach()
# What single targets need beyond that: the script parser; the call fuzzer reads
# the functions' parameters from their descriptions, and the kernel fuzzer calls
# the core's kernel reader.
target_link_libraries(script_fuzzer PRIVATE velmo_cli_lib)
target_link_libraries(filter_call_fuzzer PRIVATE velmo_core)
target_link_libraries(kernel_file_fuzzer PRIVATE velmo_core)
