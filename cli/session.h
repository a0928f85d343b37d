#pragma once
// What every velmo command starts with: the runtime environment with the
// plugin module loaded, and the FFTW wisdom file when one was given.

#include "cli/script.h"
#include "runtime/environment.h"

#include <avisynth.h>

#include <string>
#include <vector>

namespace velmo {

class Session {
 public:
  // Loads the module at pluginPath, or when that is empty the one beside the
  // executable if there is one; then imports the wisdom at wisdomPath (when
  // not empty). Throws Error when a module given by path cannot be loaded,
  // or when requireModule is set and none is found.
  Session(const std::string& pluginPath, const std::string& wisdomPath, bool requireModule);

  Environment& env() { return env_; }

  // ApplyScript, adding to a failure a line saying that the module was not
  // found when the script calls a function the runtime does not know.
  PClip Apply(const Script& script, const PClip& clip, std::vector<PClip>* steps = nullptr);

  // Exports the planner's wisdom to the wisdom file, unless there is none or
  // the existing file was not wisdom (it is then left alone).
  void SaveWisdom();

 private:
  Environment env_;
  bool moduleLoaded_ = false;
  std::string wisdomPath_;  // empty: nothing to save
};

}  // namespace velmo
