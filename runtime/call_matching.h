#pragma once
// Matching the arguments of a script call to a function's parameter string.

#include <avisynth.h>

#include "runtime/environment.h"

#include <string>
#include <vector>

namespace velmo {

struct Parameter {
  std::string name;  // empty: a required argument, given by position only
  char type;         // 'c' clip, 'b' bool, 'i' int, 'f' float, 's' string
};

// The parameters a parameter string declares: a type letter each, optionally
// preceded by [name], which makes the argument optional and nameable. Throws
// Error naming the function for any other content or a repeated name.
std::vector<Parameter> ParseParameters(const std::string& function, const std::string& params);

// The values of a call in parameter order. Positional arguments fill the
// parameters from the first; named ones the parameter of that name. An int
// given for a float becomes a float; an optional parameter left out, or given
// an undefined value, is undefined. Throws Error with the script message
// naming the function for too many arguments, a missing or mistyped required
// one, an unknown name, a mistyped named one, or one given twice.
std::vector<AVSValue> MatchArguments(const std::string& function,
                                     const std::vector<Parameter>& params,
                                     const std::vector<Argument>& args);

// Whether two names are the same, ignoring ASCII case.
bool SameName(const std::string& a, const std::string& b);

}  // namespace velmo
