#pragma once
// What every velmo command starts with: the runtime environment with the
// plugin module loaded, and the FFTW wisdom the run uses.

#include "cli/fftw_wisdom.h"
#include "cli/script.h"
#include "runtime/environment.h"

#include <avisynth.h>

#include <string>
#include <vector>

namespace velmo {

class Session {
 public:
  // Loads the module at pluginPath, or when that is empty the one beside the
  // executable if there is one, leaving the wisdom to the tool
  // (KeepModuleWisdomOff); then imports the wisdom at wisdom (ImportWisdom).
  // Throws Error when a module given by path cannot be loaded, when
  // requireModule is set and none is found, or as ImportWisdom does.
  Session(const std::string& pluginPath, const WisdomPlace& wisdom, bool requireModule);

  Environment& env() { return env_; }

  // ApplyScript, adding to a failure a line saying that the module was not
  // found when the script calls a function the runtime does not know.
  PClip Apply(const Script& script, const PClip& clip, std::vector<PClip>* steps = nullptr);

  // Exports the planner's wisdom (ExportWisdom), unless there is none or the
  // file given was not wisdom (it is then left alone).
  void SaveWisdom();

 private:
  Environment env_;
  bool moduleLoaded_ = false;
  WisdomPlace wisdom_;  // off: nothing to save
};

}  // namespace velmo
