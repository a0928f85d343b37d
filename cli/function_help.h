#pragma once
// What `velmo --help` says about the script functions: one entry per
// function, with its arguments, their defaults and the values they take.

#include <string>
#include <vector>

namespace velmo {

struct ArgumentHelp {
  const char* name;
  const char* type;          // "bool", "int", "float", "string"
  std::string defaultValue;  // as a script would write it
  const char* range;         // the values taken
  const char* meaning;
};

struct FunctionHelp {
  const char* name;
  const char* from;     // "runtime" (built in) or "module"
  const char* summary;  // one line
  const char* details;  // what it takes and does, lines ending in '\n'
  std::vector<ArgumentHelp> arguments;  // after the clip, in parameter order
};

// Every script function, the runtime's first; the module's from their descriptions.
const std::vector<FunctionHelp>& FunctionHelps();

// The entry of the function called name (any case); null when there is none.
const FunctionHelp* FindFunctionHelp(const std::string& name);

// "ZvRestore(clip, line=true, wn=0.05, ...)".
std::string FunctionSignature(const FunctionHelp& function);

// The list `velmo --help` ends with: one line per function.
std::string FunctionListText();

// `velmo --help NAME`: the signature, the details and one block per argument.
std::string FunctionHelpText(const FunctionHelp& function);

}  // namespace velmo
