// The runtime's script environment: loads plugin modules, keeps the functions
// they and the runtime register, calls them as a script call would, and
// provides frames to filters.
#ifndef VELMO_RUNTIME_ENVIRONMENT_H
#define VELMO_RUNTIME_ENVIRONMENT_H

#include <avisynth.h>

#include <memory>
#include <string>
#include <vector>

namespace velmo {

// One argument of a call: positional when name is empty, named otherwise.
struct Argument {
  std::string name;
  AVSValue value;
};

struct FunctionInfo {
  std::string name;
  std::string params;  // the parameter string as registered
};

class Environment : public IScriptEnvironment {
 public:
  // Installs the runtime's linkage table in this process and registers the
  // built-in functions.
  Environment();
  ~Environment() override;

  // Loads the module at path, calls its entry point with this environment and
  // returns the description text it gave. Throws Error naming the file when
  // it cannot be loaded or has no entry point.
  std::string LoadPlugin(const std::string& path);

  // Calls a function by name (case-insensitive), matching args against its
  // parameter string. Throws Error with the script's message on a mismatch or
  // when the function fails.
  AVSValue Invoke(const std::string& name, const std::vector<Argument>& args);

  bool FunctionExists(const std::string& name) const;
  // Every registered function, built-ins first, in registration order.
  std::vector<FunctionInfo> Functions() const;

  // Extra bytes beyond the aligned row size in the pitch of every new frame,
  // so that code confusing pitch and row size fails in tests. Default 0.
  void SetPitchSlack(int bytes);

  // IScriptEnvironment
  void AddFunction(const char* name, const char* params, ApplyFunc apply,
                   void* user_data) override;
  [[noreturn]] void ThrowError(const char* fmt, ...) override;
  PVideoFrame NewVideoFrame(const VideoInfo& vi, int align = 16) override;
  void BitBlt(BYTE* dstp, int dst_pitch, const BYTE* srcp, int src_pitch, int row_size,
              int height) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace velmo

#endif
