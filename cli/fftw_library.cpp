/*
 * Binds the FFTW library once per process and keeps either the bound functions or the reason for
 * failing, which the two public functions read from the same static object.
 */
#include "cli/fftw_library.h"

namespace velmo {
namespace {

struct Binding {
  FftwLibrary library;
  bool bound = false;
  std::string problem;
};

Binding Bind() {
  Binding binding;
  FftApi& fftw = binding.library.fftw;
  if (!BindFftApi(fftw, DefaultFftLibraryNames(), &binding.problem)) return binding;
  if (!fftw.optional.fftwf_import_wisdom_from_filename ||
      !fftw.optional.fftwf_export_wisdom_to_filename) {
    binding.problem = fftw.library.fileName() + " has no wisdom functions";
    return binding;
  }
  // The result is not checked: thread support is optional, and its absence still leaves the
  // library usable.
  BindFftThreadsApi(binding.library.threads, "libfftw3f_threads.so.3");
  binding.bound = true;
  return binding;
}

const Binding& TheBinding() {
  // A function-local static is initialised once even when several threads arrive together.
  static const Binding binding = Bind();
  return binding;
}

}  // namespace

const FftwLibrary* FindFftwLibrary() {
  return TheBinding().bound ? &TheBinding().library : nullptr;
}

const std::string& FftwLibraryProblem() { return TheBinding().problem; }

}  // namespace velmo
