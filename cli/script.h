#pragma once
// The velmo tool's script: a chain of calls applied to the input clip,
// `Name(args).Name(args)...`, each call receiving the previous result as its
// first argument.

#include "runtime/error.h"

#include <avisynth.h>

#include <string>
#include <variant>
#include <vector>

namespace velmo {

class Environment;

// A literal written in a script. Decimals are held in single precision, as
// the frame server hands them to functions.
using ScriptValue = std::variant<int, float, bool, std::string>;

struct ScriptArgument {
  std::string name;  // empty for a positional argument
  ScriptValue value;
};

struct ScriptCall {
  std::string name;
  std::vector<ScriptArgument> args;  // as written, positional and named mixed
};

struct Script {
  std::vector<ScriptCall> calls;  // in order of application; empty: pass-through
};

// A script that cannot be parsed: a usage error of the command that gave it.
class ScriptSyntaxError : public Error {
 public:
  explicit ScriptSyntaxError(const std::string& message) : Error(message) {}
};

// Parses a script. Throws ScriptSyntaxError "script: column N: ..." (N
// counting from 1) on a syntax error or an integer or decimal out of range.
Script ParseScript(const std::string& text);

// Applies the calls in order to clip through env.Invoke, the clip as the
// first positional argument of each call. Returns the last result (clip
// itself for an empty script); steps, when given, receives every call's
// result in order. Throws Error with the runtime's or the called function's
// message, unchanged.
PClip ApplyScript(const Script& script, Environment& env, const PClip& clip,
                  std::vector<PClip>* steps = nullptr);

// True when every clip of steps says (through SetCacheHints and
// CACHE_GET_MTMODE) that one instance may serve several threads at
// once, so that a chain of them over a source that may too can be shared by
// the threads that pull frames.
bool ServeManyThreads(const std::vector<PClip>& steps);

// Position of the parameter called name (case-insensitive) in a parameter
// string such as "c[line]b[wn]f", counting the clip as 0; -1 when absent.
int ParameterPosition(const std::string& params, const std::string& name);

// The argument of call that fills parameter name of a function registered
// with params, written positionally or by name; null when the call leaves it
// out.
const ScriptValue* FindArgument(const ScriptCall& call, const std::string& params,
                                const std::string& name);

// Sets that argument: replaces it where the call gives it, else appends it
// by name.
void SetArgument(ScriptCall& call, const std::string& params, const std::string& name,
                 ScriptValue value);

// The parameter string of the function env calls for name (the latest
// registration), or empty when there is none.
std::string FunctionParams(const Environment& env, const std::string& name);

}  // namespace velmo
