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

// Every clip, frame and value made through an environment (and every clip a
// plugin made) must be released before the environment is destroyed: the
// destructor unloads the plugin modules whose code those objects run.
// Invoke, NewVideoFrame, BitBlt, SaveString and the queries may be called from
// several threads at once.
class Environment : public IScriptEnvironment {
 public:
  // Registers the built-in functions (AssumeFieldBased, AssumeFrameBased,
  // AssumeTFF, AssumeBFF, SeparateFields, Weave). The runtime's linkage table
  // is this process's AVS_linkage from the start, before any environment.
  Environment();
  ~Environment() override;

  // Loads the module at path, calls its entry point with this environment and
  // returns the description text it gave. Throws Error naming the file when
  // it cannot be loaded or has no entry point; an error raised by the entry
  // point reaches the caller unchanged. The module stays loaded until the
  // environment is destroyed.
  std::string LoadPlugin(const std::string& path);

  // Calls a function by name (case-insensitive), matching args against its
  // parameter string; when a name was registered more than once, the latest
  // registration is called. String arguments are copied with SaveString
  // first, so a filter may keep them. Throws Error with the script's message
  // on a mismatch, and lets an error of the function (ThrowError's text)
  // through unchanged.
  AVSValue Invoke(const std::string& name, const std::vector<Argument>& args);

  bool FunctionExists(const std::string& name) const;
  // Every registered function, built-ins first, in registration order.
  std::vector<FunctionInfo> Functions() const;

  // Extra bytes beyond the aligned row size in the pitch of every new frame,
  // so that code confusing pitch and row size fails in tests. Default 0;
  // rounded up to the frame's alignment so rows stay aligned. Throws Error
  // when negative.
  void SetPitchSlack(int bytes);

  // A copy of text that lives as long as the environment, for string values
  // that a filter may keep (AVSValue does not own its string).
  const char* SaveString(const std::string& text);

  // IScriptEnvironment
  // Throws Error for a missing name or apply function and for a parameter
  // string other than type letters c b i f s, each optionally after [name].
  void AddFunction(const char* name, const char* params, ApplyFunc apply, void* user_data) override;
  // Throws Error carrying the printf-style formatted text.
  [[noreturn]] void ThrowError(const char* fmt, ...) override;
  // A frame of vi's format and size, rows aligned to align (at least 16),
  // picture bytes 0 and padding bytes kGuardByte (runtime/frame.h). Throws
  // Error for an unknown format, a size the format cannot have, or an align
  // that is not a power of two up to 4096.
  PVideoFrame NewVideoFrame(const VideoInfo& vi, int align = 16) override;
  // A frame of vi's format and size for a caller that writes every picture
  // byte (an input reading a frame): taken from a pool of such frames that
  // their releases refill, its bytes undefined. Rows aligned to 64 bytes,
  // pitch slack as for NewVideoFrame. Safe to call from several threads.
  PVideoFrame NewFrameToOverwrite(const VideoInfo& vi);
  void BitBlt(BYTE* dstp, int dst_pitch, const BYTE* srcp, int src_pitch, int row_size,
              int height) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace velmo

#endif
