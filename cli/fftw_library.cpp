/*
 * Loads FFTW by file name once per process and keeps the outcome, success or failure, in one
 * static Binding. The core library and both wisdom functions are required; version, path and the
 * thread library are extras whose absence leaves their fields empty or null. Both public functions
 * read that same Binding, so a failed load is not retried.
 */
#include "cli/fftw_library.h"

#include <dlfcn.h>
#include <link.h>

#include <memory>

namespace velmo {
namespace {

struct Binding {
  FftwLibrary library;
  bool bound = false;
  std::string problem;
};

struct Closer {
  // Only gives back the handle's reference; RTLD_NODELETE keeps the library mapped, so the
  // function pointers in FftwLibrary stay valid.
  void operator()(void* handle) const { dlclose(handle); }
};

// Opened so that it is never unmapped: the planner keeps its memory in the
// library, and the module binds the same loaded file later.
std::unique_ptr<void, Closer> OpenResident(const char* name) {
  return std::unique_ptr<void, Closer>(dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
}

template <typename Function>
void LookUp(void* handle, const char* name, Function& entry) {
  entry = reinterpret_cast<Function>(dlsym(handle, name));
}

Binding Bind() {
  Binding binding;
  const auto core = OpenResident("libfftw3f.so.3");
  if (!core) {
    const char* reason = dlerror();
    binding.problem = reason ? reason : "libfftw3f.so.3 cannot be loaded";
    return binding;
  }
  LookUp(core.get(), "fftwf_import_wisdom_from_filename",
         binding.library.import_wisdom_from_filename);
  LookUp(core.get(), "fftwf_export_wisdom_to_filename", binding.library.export_wisdom_to_filename);
  if (!binding.library.import_wisdom_from_filename || !binding.library.export_wisdom_to_filename) {
    binding.problem = "libfftw3f.so.3 has no wisdom functions";
    return binding;
  }
  // The symbol is a character array, not a function, so its address is already the text.
  if (const char* version = static_cast<const char*>(dlsym(core.get(), "fftwf_version"))) {
    binding.library.version = version;
  }
  struct link_map* map = nullptr;
  if (dlinfo(core.get(), RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
    binding.library.path = map->l_name;
  }
  if (const auto threads = OpenResident("libfftw3f_threads.so.3")) {
    LookUp(threads.get(), "fftwf_make_planner_thread_safe",
           binding.library.make_planner_thread_safe);
  }
  // Set last, so each early return above leaves it false with problem filled in.
  binding.bound = true;
  return binding;
}

const Binding& TheBinding() {
  // Initialisation of a function-local static is thread-safe, so concurrent first callers get one
  // load.
  static const Binding binding = Bind();
  return binding;
}

}  // namespace

const FftwLibrary* FindFftwLibrary() {
  return TheBinding().bound ? &TheBinding().library : nullptr;
}

const std::string& FftwLibraryProblem() { return TheBinding().problem; }

}  // namespace velmo
