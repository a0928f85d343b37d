#include "runtime/plugin_library.h"

#include "runtime/error.h"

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
  if (!library_.Load(file)) {
    throw Error("cannot load plugin '" + path + "': " +
                (library_.failure().empty() ? "not a loadable shared library"
                                            : library_.failure()));
  }
}

}  // namespace velmo
