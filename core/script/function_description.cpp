/*
 * Turns a FunctionDescription into what the hosts need: signature strings, default texts, argument
 * checks and the finished filter. MakeCallFilter looks at the exclusions first and then calls the
 * description's make. CheckArguments walks the parameters and raises range refusals through
 * ThrowCallError, which words them for both hosts. The letter and type tables and the variant's
 * index all follow the order of ParameterType, so a new type must take the same place in each.
 */
#include "core/script/function_description.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace velmo {

// Returns a changed copy, so that calls can be chained on a temporary inside a parameter table.
ParameterDescription ParameterDescription::WithRange(double low, double high,
                                                     CallMessage refusal) const {
  ParameterDescription ranged = *this;
  ranged.low = low;
  ranged.high = high;
  ranged.refusal = refusal;
  return ranged;
}

ParameterDescription ParameterDescription::WithCheck(ArgumentCheck check) const {
  ParameterDescription checked = *this;
  checked.check = check;
  return checked;
}

void ThrowCallError(const FunctionDescription& function, CallMessage message, ...) {
  std::va_list args;
  va_start(args, message);
  std::va_list again;
  // Formatting uses up a va_list, so the second text needs its own copy, taken before the first is
  // formatted.
  va_copy(again, args);
  const std::string text = FormatText(message.text, args);
  const std::string avisynth = message.avisynth != nullptr
                                   ? FormatText(message.avisynth, again)
                                   : std::string(function.avisynthName) + ": " + text;
  va_end(again);
  va_end(args);
  throw CallError(avisynth, text);
}

bool InSinglePrecisionRange(double value, double low, double high) {
  // Comes before the cast, which is undefined for a finite double beyond float's range; NaN fails
  // this comparison too.
  if (!(std::fabs(value) <= FLT_MAX)) return false;
  const float narrow = static_cast<float>(value);
  return narrow >= static_cast<float>(low) && narrow <= static_cast<float>(high);
}

void CheckArguments(const FunctionDescription& function, const ArgumentValues& values,
                    const ClipGeometry& clip) {
  for (size_t i = 0; i < function.parameters.size(); ++i) {
    const ParameterDescription& p = function.parameters[i];
    if (p.refusal.text != nullptr) {
      // An int converts to double exactly, so its bounds are compared without rounding to single
      // precision.
      const bool inside =
          p.type == ParameterType::Int
              ? std::get<int>(values[i]) >= p.low && std::get<int>(values[i]) <= p.high
              : InSinglePrecisionRange(std::get<double>(values[i]), p.low, p.high);
      if (!inside) ThrowCallError(function, p.refusal);
    }
    if (p.check != nullptr) p.check(values, clip);
  }
}

std::unique_ptr<const ChannelFilter> MakeCallFilter(const FunctionDescription& function,
                                                    const ArgumentValues& values,
                                                    const GivenArguments& given,
                                                    const ClipGeometry& clip) {
  const ArgumentValues defaults = function.defaults();
  for (const ArgumentExclusion& e : function.exclusions) {
    // For ZvDeblur, an empty kernel given beside x=3 excludes nothing, since it equals the
    // default.
    if (!given[e.parameter] || values[e.parameter] == defaults[e.parameter]) continue;
    for (size_t excluded : e.excluded) {
      if (!given[excluded]) continue;
      // Throws first if a value fails its own check: with a kernel set, x=99 is refused for its
      // range, while x=2, the default, gets as far as the exclusion's refusal.
      CheckArguments(function, values, clip);
      ThrowCallError(function, e.refusal);
    }
  }
  return function.make(values, clip);
}

const char* TypeName(ParameterType type) {
  switch (type) {
    case ParameterType::Bool: return "bool";
    case ParameterType::Int: return "int";
    case ParameterType::Float: return "float";
    case ParameterType::String: return "string";
  }
  return "";
}

std::string DefaultText(const ArgumentValue& value) {
  switch (static_cast<ParameterType>(value.index())) {
    case ParameterType::Bool: return std::get<bool>(value) ? "true" : "false";
    case ParameterType::Int: return std::to_string(std::get<int>(value));
    case ParameterType::Float: {
      char text[32];
      std::snprintf(text, sizeof text, "%g", std::get<double>(value));
      // A float literal keeps its point: 1.0, not 1.
      const std::string written = text;
      // An exponent marks a float as well, so 1e-05 gets no ".0".
      return written.find_first_of(".e") == std::string::npos ? written + ".0" : written;
    }
    case ParameterType::String: return "\"" + std::get<std::string>(value) + "\"";
  }
  return "";
}

std::string AviSynthSignature(const FunctionDescription& function) {
  // Indexed by ParameterType, in its order; the signature's leading c is the clip.
  static const char kLetters[] = {'b', 'i', 'f', 's'};
  std::string signature = "c";
  for (const ParameterDescription& p : function.parameters)
    signature += std::string("[") + p.name + "]" + kLetters[static_cast<int>(p.type)];
  return signature;
}

std::string VapourSynthSignature(const FunctionDescription& function) {
  static const char* const kTypes[] = {"int", "int", "float", "data"};
  std::string signature = "clip:vnode;";
  for (const ParameterDescription& p : function.parameters)
    signature += std::string(p.name) + ":" + kTypes[static_cast<int>(p.type)] + ":opt;";
  return signature;
}

}  // namespace velmo
