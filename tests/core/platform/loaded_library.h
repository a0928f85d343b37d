#pragma once
// Whether a library is loaded in the process at the moment, asked of the platform's loader
// without loading it.

#include <dlfcn.h>

#include <string>

inline bool IsLoaded(const std::string& fileName) {
  void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}
