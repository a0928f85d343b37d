#include "core/fft/fft_api.h"

#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

#ifdef _WIN32
void* LoadPlatformLibrary(const std::string& fileName) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, fileName.c_str(), -1, nullptr, 0);
  if (length <= 0) return nullptr;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, fileName.c_str(), -1, &wide[0], length);
  return LoadLibraryW(wide.c_str());
}
void* FindPlatformSymbol(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void ReleasePlatformLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
void KeepResident(const std::string&, void* handle) {
  // A module handle is the module's base address, so it names the module to pin.
  HMODULE pinned;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     static_cast<LPCWSTR>(handle), &pinned);
}
#else
void* LoadPlatformLibrary(const std::string& fileName) {
  return dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}
void* FindPlatformSymbol(void* handle, const char* name) { return dlsym(handle, name); }
void ReleasePlatformLibrary(void* handle) { dlclose(handle); }
void KeepResident(const std::string& fileName, void*) {
  void* pinned = dlopen(fileName.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  if (pinned != nullptr) dlclose(pinned);
}
#endif

template <typename Function>
void LookUp(const LibraryHandle& library, const char* name, Function& entry) {
  entry = reinterpret_cast<Function>(library.Find(name));
}

}  // namespace

LibraryHandle::~LibraryHandle() { Release(); }

LibraryHandle::LibraryHandle(LibraryHandle&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

LibraryHandle& LibraryHandle::operator=(LibraryHandle&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

bool LibraryHandle::Load(const std::string& fileName) {
  Release();
  handle_ = LoadPlatformLibrary(fileName);
  return handle_ != nullptr;
}

void* LibraryHandle::Find(const char* name) const { return FindPlatformSymbol(handle_, name); }

void LibraryHandle::Release() {
  if (handle_ != nullptr) ReleasePlatformLibrary(std::exchange(handle_, nullptr));
}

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
  return {"libfftw3f-3.dll", "fftw3.dll", "fftw.dll"};
#else
  return {"libfftw3f.so.3", "libfftw3f.so"};
#endif
}

bool BindFftApi(FftApi& api, const std::vector<std::string>& fileNames) {
  LibraryHandle library;
  const std::string* loaded = nullptr;
  for (const std::string& name : fileNames) {
    if (library.Load(name)) {
      loaded = &name;
      break;
    }
  }
  if (loaded == nullptr) return false;

  FftApi bound;
  LookUp(library, "fftwf_free", bound.fftwf_free);
  LookUp(library, "fftwf_malloc", bound.fftwf_malloc);
  LookUp(library, "fftwf_plan_dft_r2c_2d", bound.fftwf_plan_dft_r2c_2d);
  LookUp(library, "fftwf_plan_dft_c2r_2d", bound.fftwf_plan_dft_c2r_2d);
  LookUp(library, "fftwf_destroy_plan", bound.fftwf_destroy_plan);
  LookUp(library, "fftwf_execute", bound.fftwf_execute);
  // The fused path is taken whole or not at all.
  FftApi found;
  FftFusedEntryPoints& fused = found.fused;
  LookUp(library, "fftwf_plan_many_dft", fused.fftwf_plan_many_dft);
  LookUp(library, "fftwf_plan_many_dft_r2c", fused.fftwf_plan_many_dft_r2c);
  LookUp(library, "fftwf_plan_many_dft_c2r", fused.fftwf_plan_many_dft_c2r);
  LookUp(library, "fftwf_execute_dft", fused.fftwf_execute_dft);
  LookUp(library, "fftwf_execute_dft_r2c", fused.fftwf_execute_dft_r2c);
  LookUp(library, "fftwf_execute_dft_c2r", fused.fftwf_execute_dft_c2r);
  if (HasFusedEntryPoints(found)) bound.fused = fused;
  // A library missing any entry point is given back here, as library leaves scope.
  if (bound.fftwf_free == nullptr || bound.fftwf_malloc == nullptr ||
      bound.fftwf_plan_dft_r2c_2d == nullptr || bound.fftwf_plan_dft_c2r_2d == nullptr ||
      bound.fftwf_destroy_plan == nullptr || bound.fftwf_execute == nullptr) {
    return false;
  }
  // The library keeps its planner's state in memory that only its own globals reach, so
  // unmapping it when the last instance lets go would leak that memory on every such cycle.
  // A bound library therefore stays mapped; each instance still gives back its own load.
  KeepResident(*loaded, library.get());
  // Where the library has it, its own planner lock also guards planning by other code of the
  // process that uses the same library; without it this module's lock still serialises ours.
  void (*makePlannerThreadSafe)() = nullptr;
  LookUp(library, "fftwf_make_planner_thread_safe", makePlannerThreadSafe);
  if (makePlannerThreadSafe != nullptr) {
    std::lock_guard<std::mutex> hold(FftPlannerLock());
    makePlannerThreadSafe();
  }
  bound.library = std::move(library);
  api = std::move(bound);
  return true;
}
