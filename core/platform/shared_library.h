#pragma once
// A shared library loaded at run time by file name, and the addresses it exports: dlopen,
// dlsym and dlclose, or LoadLibraryW, GetProcAddress and FreeLibrary on Windows.

#include <string>
#include <vector>

namespace velmo {

// Owns one load of a shared library; releasing it gives that load back to the platform.
// Move-only.
class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary();
  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Loads the library with this file name (UTF-8; all symbols resolved at once, none made
  // visible to libraries loaded later), releasing any load held before. On Windows a name with
  // a folder is loaded with that folder searched first for the library's own DLLs. Returns whether it
  // loaded; if not, failure() says why.
  bool Load(const std::string& fileName);
  // Takes a load of the library with this file name (a Linux soname, a Windows module name)
  // only when the process has it loaded already; loads nothing. Returns whether it did.
  bool Attach(const std::string& fileName);
  // Loads the first of fileNames that loads, trying them in order. If none does, failure()
  // holds why the first one did not.
  bool LoadFirst(const std::vector<std::string>& fileNames);
  // Gives the load back, if one is held.
  void Release();

  // Returns the address the library exports under name, or null. Requires a loaded library.
  void* Find(const char* name) const;
  // Sets entry to the function or variable the library exports under name, or to null.
  template <typename Entry>
  void Find(const char* name, Entry& entry) const {
    entry = reinterpret_cast<Entry>(Find(name));
  }

  // Keeps the loaded library mapped for the rest of the process, also once every load of it
  // has been given back.
  void KeepResident() const;

  // The file name given to the Load that loaded the library; empty when nothing is loaded.
  const std::string& fileName() const { return fileName_; }
  // The file the platform found for fileName(): its full path on Linux (the name itself on
  // Windows). Requires a loaded library.
  std::string FilePath() const;
  // Why the last Load failed, in the platform's words (dlerror's); empty after a Load that
  // succeeded, and on Windows.
  const std::string& failure() const { return failure_; }

  // The platform's module handle, or null when nothing is loaded.
  void* get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
  std::string fileName_;
  std::string failure_;
};

#ifdef _WIN32
// The folder of the DLL (or program) this code is linked into, ending in a backslash, in
// UTF-8; empty when Windows does not say.
std::string OwnModuleFolder();
#endif

}  // namespace velmo
