/*
 * Looks for the plugin module at fixed places relative to the directory of the running executable,
 * so an installed tree can be moved as a whole.
 */
#include "cli/module_path.h"

#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

std::vector<std::string> ModuleCandidates(const std::string& exeDir) {
  const std::string name = VELMO_MODULE_NAME;
  return {exeDir + "/" + name, exeDir + "/../lib/" + name, exeDir + "/../lib/velmo/" + name,
          exeDir + "/" VELMO_BUILD_TREE_MODULE_DIR "/" + name};
}

std::string FindDefaultModule() {
  char exe[4096];
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (length <= 0) return "";
  // readlink writes no terminator, so the length has to be given.
  const std::string path(exe, static_cast<size_t>(length));
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  for (const std::string& candidate : ModuleCandidates(dir)) {
    struct stat st;
    // stat follows links, so a link to a file counts and a directory does not.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return candidate;
  }
  return "";
}

}  // namespace velmo
