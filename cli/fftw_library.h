#pragma once
// The single-precision FFTW library as the tool reaches it: the core's run-time
// binding (core/fft/fft_api.h), the one the module makes too, so that the tool
// starts on a machine without FFTW and the module can say itself that it found
// no library.

#include "core/fft/fft_api.h"

#include <string>

namespace velmo {

// What the tool binds: the library with its wisdom functions, and its thread
// support, which holds nothing when libfftw3f_threads.so.3 is missing.
struct FftwLibrary {
  FftApi fftw;
  FftThreadsApi threads;
};

// The process's binding of the library (by the module's file names) and of
// libfftw3f_threads.so.3, made on the first call; the libraries then stay
// loaded for the rest of the process, and the module's binding of the same
// file shares their planner. Null when the library or one of its wisdom entry
// points is missing.
const FftwLibrary* FindFftwLibrary();
// Why FindFftwLibrary gives null (the loader's message); empty otherwise.
const std::string& FftwLibraryProblem();

}  // namespace velmo
