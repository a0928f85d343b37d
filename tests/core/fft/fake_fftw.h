#pragma once
// File names of the stand-in FFT libraries built beside the tests (see fake_fftw.cpp).

#include <string>

// The complete stand-in.
inline std::string FakeFftwFile() { return FAKE_FFTW_FILE; }

// The stand-in that lacks the entry point with this name.
inline std::string FakeFftwWithout(const std::string& entryPoint) {
  return FAKE_FFTW_WITHOUT_PREFIX + entryPoint + FAKE_FFTW_SUFFIX;
}

// The complete stand-in that also exports fftwf_make_planner_thread_safe.
inline std::string FakeFftwThreadSafeFile() { return FAKE_FFTW_THREAD_SAFE_FILE; }

// The control entry point of the complete stand-in: starts a log of its calls in *log (null:
// none) and makes its failAt-th allocation or planning from now on fail (0: none).
using FakeFftwRecord = void (*)(std::string* log, int failAt);
