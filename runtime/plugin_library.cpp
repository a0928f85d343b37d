#include "runtime/plugin_library.h"

#include "runtime/error.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace velmo {

PluginLibrary::PluginLibrary(const std::string& path) : path_(path) {
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  // dlopen's message for a missing file names the loader's view of it; say
  // it plainly instead.
  struct stat status;
  if (stat(file.c_str(), &status) != 0) {
    throw Error("cannot load plugin '" + path + "': " + std::strerror(errno));
  }
  handle_.reset(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!handle_) {
    const char* reason = dlerror();
    throw Error("cannot load plugin '" + path +
                "': " + (reason ? reason : "not a loadable shared library"));
  }
}

void* PluginLibrary::Find(const char* symbol) const { return dlsym(handle_.get(), symbol); }

void PluginLibrary::Closer::operator()(void* handle) const { dlclose(handle); }

}  // namespace velmo
