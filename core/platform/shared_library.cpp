/*
 * Loads shared libraries by file name and holds at most one platform load per object. The public
 * methods are written once over six platform functions, which the #ifdef defines either for
 * Windows or for dlopen systems, so each pair must keep the same contract. Load and Attach release
 * the old load first and record the name only on success; Find, KeepResident and FilePath then
 * work on that load, and the destructor gives it back.
 */
#include "core/platform/shared_library.h"

#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#endif

namespace velmo {
namespace {

#ifdef _WIN32
std::wstring Wide(const std::string& text) {
  // The length counts the terminating null because -1 is passed, so "a.dll" gives 6 and the wide
  // string keeps a null as its last character; callers read it through c_str(). An empty result
  // therefore means that the conversion failed.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], length);
  return wide;
}
void* LoadPlatformLibrary(const std::string& fileName, std::string&) {
  const std::wstring wide = Wide(fileName);
  if (wide.empty()) return nullptr;
  if (fileName.find_first_of("\\/") != std::string::npos)
    return LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  return LoadLibraryW(wide.c_str());
}
void* AttachPlatformLibrary(const std::string& fileName) {
  // Without flags the call takes a reference, which FreeLibrary gives back.
  HMODULE module = nullptr;
  const std::wstring wide = Wide(fileName);
  if (wide.empty() || !GetModuleHandleExW(0, wide.c_str(), &module)) return nullptr;
  return module;
}
void* FindPlatformSymbol(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void ReleasePlatformLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
void KeepPlatformLibrary(const std::string&, void* handle) {
  // A module handle is the module's base address, so it names the module to pin.
  HMODULE pinned;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     static_cast<LPCWSTR>(handle), &pinned);
}
std::string PlatformFilePath(const std::string& fileName, void*) { return fileName; }
#else
void* LoadPlatformLibrary(const std::string& fileName, std::string& failure) {
  void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror clears its message as it returns it, so it is called once and the result kept.
    const char* reason = dlerror();
    failure = reason != nullptr ? reason : "";
  }
  return handle;
}
void* AttachPlatformLibrary(const std::string& fileName) {
  return dlopen(fileName.c_str(), RTLD_NOW | RTLD_NOLOAD);
}
void* FindPlatformSymbol(void* handle, const char* name) { return dlsym(handle, name); }
void ReleasePlatformLibrary(void* handle) { dlclose(handle); }
void KeepPlatformLibrary(const std::string& fileName, void*) {
  // RTLD_NOLOAD finds the library already mapped and RTLD_NODELETE marks it to stay. The mark
  // outlives the extra reference, which dlclose gives back at once.
  void* pinned = dlopen(fileName.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  if (pinned != nullptr) dlclose(pinned);
}
std::string PlatformFilePath(const std::string&, void* handle) {
  struct link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr)
    return "";
  return map->l_name;
}
#endif

}  // namespace

SharedLibrary::~SharedLibrary() { Release(); }

// Leaves other without a handle, so its destructor releases nothing and the load keeps a single
// owner.
SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      fileName_(std::exchange(other.fileName_, std::string())),
      failure_(std::exchange(other.failure_, std::string())) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, nullptr);
    fileName_ = std::exchange(other.fileName_, std::string());
    failure_ = std::exchange(other.failure_, std::string());
  }
  return *this;
}

bool SharedLibrary::Load(const std::string& fileName) {
  Release();
  failure_.clear();
  handle_ = LoadPlatformLibrary(fileName, failure_);
  if (handle_ != nullptr) fileName_ = fileName;
  return handle_ != nullptr;
}

bool SharedLibrary::Attach(const std::string& fileName) {
  Release();
  failure_.clear();
  handle_ = AttachPlatformLibrary(fileName);
  if (handle_ != nullptr) fileName_ = fileName;
  return handle_ != nullptr;
}

bool SharedLibrary::LoadFirst(const std::vector<std::string>& fileNames) {
  std::string firstFailure;
  for (const std::string& name : fileNames) {
    if (Load(name)) return true;
    // Each Load overwrites failure_, so the first reason is saved here: if two names fail, the
    // caller reads why the first one did.
    if (&name == &fileNames.front()) firstFailure = failure_;
  }
  failure_ = std::move(firstFailure);
  return false;
}

void SharedLibrary::Release() {
  // handle_ is nulled as it is passed on, so a second Release does nothing.
  if (handle_ != nullptr) ReleasePlatformLibrary(std::exchange(handle_, nullptr));
  fileName_.clear();
}

// glibc reads a null handle as RTLD_DEFAULT and would search the whole process, hence the need for
// a loaded library.
void* SharedLibrary::Find(const char* name) const { return FindPlatformSymbol(handle_, name); }

void SharedLibrary::KeepResident() const { KeepPlatformLibrary(fileName_, handle_); }

std::string SharedLibrary::FilePath() const { return PlatformFilePath(fileName_, handle_); }

#ifdef _WIN32
std::string OwnModuleFolder() {
  // The module that holds this function's code, without taking a reference to it.
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&OwnModuleFolder)), &self))
    return "";
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(self, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) return "";
    // A truncated name returns the full buffer size: 259 characters fit in 260, while a longer
    // path returns 260 and the buffer doubles to 520.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);  // truncated: a longer path
  }
  // Without a separator npos + 1 wraps to 0, so the whole path is erased and the result is empty.
  path.erase(path.find_last_of(L"\\/") + 1);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, nullptr, 0, nullptr,
                                        nullptr);
  if (bytes <= 1) return "";
  std::string folder(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, &folder[0], bytes, nullptr, nullptr);
  folder.resize(static_cast<std::size_t>(bytes) - 1);
  return folder;
}
#endif

}  // namespace velmo
