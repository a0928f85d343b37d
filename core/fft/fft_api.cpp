#include "core/fft/fft_api.h"

#include <utility>

namespace velmo {

bool HasFusedEntryPoints(const FftApi& api) {
  const FftFusedEntryPoints& f = api.fused;
  return f.fftwf_plan_many_dft != nullptr && f.fftwf_plan_many_dft_r2c != nullptr &&
         f.fftwf_plan_many_dft_c2r != nullptr && f.fftwf_execute_dft != nullptr &&
         f.fftwf_execute_dft_r2c != nullptr && f.fftwf_execute_dft_c2r != nullptr;
}

std::mutex& FftPlannerLock() {
  static std::mutex lock;
  return lock;
}

std::vector<std::string> DefaultFftLibraryNames() {
#ifdef _WIN32
  // The plugin's own folder first, so that the DLL can sit beside it; then where Windows
  // looks for a DLL of that name.
  const std::vector<std::string> names = {"libfftw3f-3.dll", "fftw3.dll", "fftw.dll"};
  std::vector<std::string> candidates;
  const std::string folder = velmo::OwnModuleFolder();
  if (!folder.empty()) {
    for (const std::string& name : names) candidates.push_back(folder + name);
  }
  candidates.insert(candidates.end(), names.begin(), names.end());
  return candidates;
#else
  return {"libfftw3f.so.3", "libfftw3f.so"};
#endif
}

bool BindFftApi(FftApi& api, const std::vector<std::string>& fileNames, std::string* failure) {
  velmo::SharedLibrary library;
  if (!library.LoadFirst(fileNames)) {
    if (failure != nullptr && !fileNames.empty()) {
      *failure = library.failure().empty() ? fileNames.front() + " cannot be loaded"
                                           : library.failure();
    }
    return false;
  }

  FftApi bound;
  // The first of the six entry points binding needs that the library lacks, or null.
  const char* missing = nullptr;
  const auto require = [&](const char* name, auto& entry) {
    library.Find(name, entry);
    if (entry == nullptr && missing == nullptr) missing = name;
  };
  require("fftwf_free", bound.fftwf_free);
  require("fftwf_malloc", bound.fftwf_malloc);
  require("fftwf_plan_dft_r2c_2d", bound.fftwf_plan_dft_r2c_2d);
  require("fftwf_plan_dft_c2r_2d", bound.fftwf_plan_dft_c2r_2d);
  require("fftwf_destroy_plan", bound.fftwf_destroy_plan);
  require("fftwf_execute", bound.fftwf_execute);
  // The fused path is taken whole or not at all.
  FftApi found;
  FftFusedEntryPoints& fused = found.fused;
  library.Find("fftwf_plan_many_dft", fused.fftwf_plan_many_dft);
  library.Find("fftwf_plan_many_dft_r2c", fused.fftwf_plan_many_dft_r2c);
  library.Find("fftwf_plan_many_dft_c2r", fused.fftwf_plan_many_dft_c2r);
  library.Find("fftwf_execute_dft", fused.fftwf_execute_dft);
  library.Find("fftwf_execute_dft_r2c", fused.fftwf_execute_dft_r2c);
  library.Find("fftwf_execute_dft_c2r", fused.fftwf_execute_dft_c2r);
  if (HasFusedEntryPoints(found)) bound.fused = fused;
  FftOptionalEntryPoints& optional = bound.optional;
  library.Find("fftwf_import_wisdom_from_filename", optional.fftwf_import_wisdom_from_filename);
  library.Find("fftwf_export_wisdom_to_filename", optional.fftwf_export_wisdom_to_filename);
  library.Find("fftwf_import_system_wisdom", optional.fftwf_import_system_wisdom);
  library.Find("fftwf_version", optional.fftwf_version);
  // A library missing any entry point is given back here, as library leaves scope.
  if (missing != nullptr) {
    if (failure != nullptr) *failure = library.fileName() + " has no " + missing;
    return false;
  }
  // The library keeps its planner's state in memory that only its own globals reach, so
  // unmapping it when the last instance lets go would leak that memory on every such cycle.
  // A bound library therefore stays mapped; each instance still gives back its own load.
  library.KeepResident();
  // Where the library has it, its own planner lock also guards planning by other code of the
  // process that uses the same library; without it this module's lock still serialises ours.
  void (*makePlannerThreadSafe)() = nullptr;
  library.Find("fftwf_make_planner_thread_safe", makePlannerThreadSafe);
  if (makePlannerThreadSafe != nullptr) {
    std::lock_guard<std::mutex> hold(FftPlannerLock());
    makePlannerThreadSafe();
  }
  bound.library = std::move(library);
  api = std::move(bound);
  return true;
}

bool BindFftThreadsApi(FftThreadsApi& threads, const std::string& fileName) {
  FftThreadsApi bound;
  if (!bound.library.Load(fileName)) return false;
  bound.library.Find("fftwf_make_planner_thread_safe", bound.fftwf_make_planner_thread_safe);
  if (bound.fftwf_make_planner_thread_safe == nullptr) return false;
  // It holds planner state of its own, like the library it extends.
  bound.library.KeepResident();
  threads = std::move(bound);
  return true;
}

}  // namespace velmo
