/*
 * Turns the arguments of a script call into the value list a filter function receives.
 * ParseParameters splits a parameter string into types and optional names when a function is
 * registered, and MatchArguments later lays a call's arguments over that list. Positional
 * arguments are placed first and named ones second, with one flag per parameter recording what has
 * been filled. Whatever breaks the declared shape ends in an Error, so a returned list has exactly
 * one entry per parameter.
 */
#include "runtime/call_matching.h"

#include "runtime/error.h"

#include <cctype>

namespace velmo {
namespace {

bool Accepts(char type, const AVSValue& value) {
  switch (type) {
    case 'c': return value.IsClip();
    case 'b': return value.IsBool();
    case 'i': return value.IsInt();
    case 'f': return value.IsFloat();  // an int too
    case 's': return value.IsString();
    default: return false;
  }
}

// The value as the parameter receives it: an int for a float parameter
// arrives as a float, as every other float does.
AVSValue Converted(char type, const AVSValue& value) {
  if (type == 'f' && value.IsInt()) return AVSValue(static_cast<float>(value.AsInt(0)));
  return value;
}

[[noreturn]] void InvalidArguments(const std::string& function) {
  throw Error("Script error: Invalid arguments to function '" + function + "'.");
}

}  // namespace

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
  // plain char above 127 can be.
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::vector<Parameter> ParseParameters(const std::string& function, const std::string& params) {
  const auto fail = [&](const std::string& why) {
    throw Error("the parameter string \"" + params + "\" of " + function + " " + why);
  };
  std::vector<Parameter> result;
  // One turn consumes one parameter. For "c[sigma]f" the first turn takes 'c'; the second finds
  // '[' at 1 and ']' at 7, stores "sigma" and moves i to 8, the 'f'.
  for (std::size_t i = 0; i < params.size(); ++i) {
    Parameter parameter;
    if (params[i] == '[') {
      const std::size_t close = params.find(']', i);
      if (close == std::string::npos) fail("has an unclosed '['");
      parameter.name = params.substr(i + 1, close - i - 1);
      if (parameter.name.empty()) fail("has an empty name");
      for (const Parameter& p : result) {
        if (SameName(p.name, parameter.name)) fail("names \"" + parameter.name + "\" twice");
      }
      i = close + 1;
      if (i == params.size()) fail("ends after a name");
    }
    if (std::string("cbifs").find(params[i]) == std::string::npos) {
      fail(std::string("has an unknown type '") + params[i] + "'");
    }
    parameter.type = params[i];
    result.push_back(parameter);
  }
  return result;
}

std::vector<AVSValue> MatchArguments(const std::string& function,
                                     const std::vector<Parameter>& params,
                                     const std::vector<Argument>& args) {
  std::vector<AVSValue> values(params.size());
  std::vector<bool> given(params.size(), false);

  std::size_t position = 0;
  for (const Argument& arg : args) {
    if (!arg.name.empty()) continue;
    if (position == params.size()) throw Error("Too many arguments to function " + function);
    const Parameter& parameter = params[position];
    // An undefined value is accepted for an optional parameter, which then stays undefined but
    // counts as given, so naming it later in the same call is an error.
    if (arg.value.Defined() ? !Accepts(parameter.type, arg.value) : parameter.name.empty()) {
      InvalidArguments(function);
    }
    values[position] = Converted(parameter.type, arg.value);
    given[position] = true;
    ++position;
  }

  for (const Argument& arg : args) {
    if (arg.name.empty()) continue;
    // Unnamed parameters have an empty name and arg.name is not empty here, so a named argument
    // can never land on a required one.
    std::size_t index = 0;
    while (index < params.size() && !SameName(params[index].name, arg.name)) ++index;
    if (index == params.size()) {
      throw Error("Script error: " + function + " does not have a named argument \"" + arg.name +
                  "\"");
    }
    if (given[index]) {
      throw Error("Script error: the argument \"" + params[index].name + "\" to " + function +
                  " was given twice");
    }
    if (arg.value.Defined() && !Accepts(params[index].type, arg.value)) {
      throw Error("Script error: the named argument \"" + arg.name + "\" to " + function +
                  " had the wrong type");
    }
    values[index] = Converted(params[index].type, arg.value);
    given[index] = true;
  }

  // Required parameters can only have been filled by position, so a gap here means too few
  // positional arguments.
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (params[i].name.empty() && !given[i]) InvalidArguments(function);
  }
  return values;
}

}  // namespace velmo
