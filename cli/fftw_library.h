// The single-precision FFTW library as the tool reaches it: bound at run time
// by file name, as the module binds it, so that the tool starts on a machine
// without FFTW and the module can say itself that it found no library.
#ifndef VELMO_CLI_FFTW_LIBRARY_H
#define VELMO_CLI_FFTW_LIBRARY_H

#include <string>

namespace velmo {

// The entry points the tool uses, with the library's signatures.
struct FftwLibrary {
  int (*import_wisdom_from_filename)(const char* path) = nullptr;
  int (*export_wisdom_to_filename)(const char* path) = nullptr;
  // Null when the library's thread support (libfftw3f_threads) is missing.
  void (*make_planner_thread_safe)() = nullptr;
  // The library's own version text ("fftw-3.3.10-sse2-avx"), empty when it
  // has none, and the file the loader found.
  std::string version;
  std::string path;
};

// The process's binding of libfftw3f.so.3 and libfftw3f_threads.so.3, made on
// the first call; the libraries then stay loaded for the rest of the process,
// and the module's binding of the same file shares their planner. Null when
// libfftw3f.so.3 or one of its wisdom entry points is missing.
const FftwLibrary* FindFftwLibrary();
// Why FindFftwLibrary gives null (the loader's message); empty otherwise.
const std::string& FftwLibraryProblem();

}  // namespace velmo

#endif
