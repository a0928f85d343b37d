/*
 * Holds the environment, module and wisdom that a command's scripts run with. What the constructor
 * finds steers the later calls: moduleLoaded_ decides whether Apply may extend an error, and
 * wisdom_.off is set when the import returns false.
 */
#include "cli/session.h"

#include "cli/module_path.h"
#include "runtime/error.h"


namespace velmo {

Session::Session(const std::string& pluginPath, const WisdomPlace& wisdom, bool requireModule)
    : wisdom_(wisdom) {
  KeepModuleWisdomOff();
  const std::string module = pluginPath.empty() ? FindDefaultModule() : pluginPath;
  if (!module.empty()) {
    env_.LoadPlugin(module);
    moduleLoaded_ = true;
  } else if (requireModule) {
    throw Error("velmo: cannot find the module " VELMO_MODULE_NAME
                " beside velmo; give it with --plugin PATH");
  }
  if (!ImportWisdom(wisdom_)) wisdom_.off = true;
}

PClip Session::Apply(const Script& script, const PClip& clip, std::vector<PClip>* steps) {
  try {
    return ApplyScript(script, env_, clip, steps);
  } catch (const Error& e) {
    // With the module loaded, an unknown function can't be blamed on its absence, so the error
    // passes unchanged.
    if (moduleLoaded_) throw;
    for (const ScriptCall& call : script.calls) {
      if (!env_.FunctionExists(call.name)) {
        throw Error(std::string(e.what()) +
                    "\nvelmo: the module " VELMO_MODULE_NAME
                    " was not found beside velmo; give it with --plugin PATH");
      }
    }
    throw;
  }
}

void Session::SaveWisdom() {
  ExportWisdom(wisdom_);
}

}  // namespace velmo
