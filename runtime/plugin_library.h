#pragma once
// A plugin module opened by file name, kept open while the object lives.

#include "core/platform/shared_library.h"

#include <string>

namespace velmo {

class PluginLibrary {
 public:
  // Opens the module at path with RTLD_NOW | RTLD_LOCAL. A path without a
  // slash names a file in the current directory, never one found on the
  // library search path. Throws Error naming the file when it does not exist
  // or cannot be loaded (not a shared library, unresolved symbols, ...).
  explicit PluginLibrary(const std::string& path);

  // The address of the exported symbol, or nullptr when there is none.
  void* Find(const char* symbol) const { return library_.Find(symbol); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  SharedLibrary library_;
};

}  // namespace velmo
