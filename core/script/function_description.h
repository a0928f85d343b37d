#pragma once
// A script function described once, as an options table: its parameters (name, type, range
// and the refusal beyond it, help), its names in each host, the clips it takes and how it
// makes its filter. The hosts' adapters register, read and check every function from its
// description alone, and the tool's help prints it.

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/filter/channel_filter.h"
#include "core/filter/channel_plan.h"
#include "core/filter/filter_error.h"

namespace velmo {

// A parameter's type; also the index of its alternative in ArgumentValue.
enum class ParameterType { Bool, Int, Float, String };

// One argument as the filter receives it: a float argument in double precision, as a host
// delivers it (one host may have rounded it to single precision already).
using ArgumentValue = std::variant<bool, int, double, std::string>;
// The arguments of a call, one per parameter in parameter order.
using ArgumentValues = std::vector<ArgumentValue>;

// A refusal's text as each host's users read it, with printf conversions filled alike in
// both. text follows the function's VapourSynth name and ": "; avisynth is the whole AviSynth+
// message, or null where that is the function's AviSynth+ name, ": " and text.
struct CallMessage {
  const char* text = nullptr;
  const char* avisynth = nullptr;
};

// The picture the filter is made for: width x height, rows stored bottom-up (packed RGB), and
// its chroma channels (ChromaOf; 0 x 0 without chroma).
struct ClipGeometry {
  int width = 0;
  int height = 0;
  bool bottomUp = false;
  ChromaGeometry chroma = {};
};

// A check beyond a parameter's range, over several parameters or the picture size; throws
// CallError with the function's message.
using ArgumentCheck = void (*)(const ArgumentValues& values, const ClipGeometry& clip);

// What `velmo --help NAME` says of a parameter besides its name, type and default.
struct ParameterHelp {
  const char* values;  // the values taken
  const char* meaning;
};

struct ParameterDescription {
  ParameterDescription(const char* name, ParameterType type, ParameterHelp help)
      : name(name), type(type), help(help) {}

  const char* name;
  ParameterType type;
  ParameterHelp help;
  // An int or float parameter's accepted range, bounds included, and the refusal of a value
  // beyond it; no range when refusal.text is null. A float is held to it in single precision:
  // see InSinglePrecisionRange.
  double low = 0.0;
  double high = 0.0;
  CallMessage refusal;
  ArgumentCheck check = nullptr;  // run after the range check, when set

  ParameterDescription WithRange(double low, double high, CallMessage refusal) const;
  ParameterDescription WithCheck(ArgumentCheck check) const;
};

// A parameter that, given with a value other than its default, leaves no room for others: a
// call that gives it and any of those (whatever their values) is refused.
struct ArgumentExclusion {
  size_t parameter;
  std::vector<size_t> excluded;
  CallMessage refusal;
};

struct FunctionDescription {
  const char* avisynthName;                      // "ZvRestore"
  const char* vapoursynthName;                   // "Restore", in the plugin's namespace
  const char* summary;                           // one line
  const char* details;                           // what it takes and does, lines ending in '\n'
  std::vector<ParameterDescription> parameters;  // after the clip, in order
  // The values of a call that gives no argument.
  ArgumentValues (*defaults)();
  // Checks the arguments (CheckArguments) and the picture, and makes the filter; throws
  // FilterError.
  std::unique_ptr<const ChannelFilter> (*make)(const ArgumentValues& values,
                                               const ClipGeometry& clip);
  // The refusal of a width or height that is not a multiple of 4; text null: any size.
  CallMessage sizeRefusal;
  // The refusal of a frame-based clip in AviSynth+, where the function takes field-based
  // clips only; in VapourSynth it refuses frames marked interlaced instead. text null: frames
  // and fields alike.
  CallMessage fieldRefusal;
  // How the AviSynth+ refusal of an unknown colour format spells the name; null:
  // avisynthName.
  const char* unknownFormatName;
  std::vector<ArgumentExclusion> exclusions = {};
};

// The error of a refused call: what() is the AviSynth+ message, vapoursynthText() what follows
// the function's VapourSynth name and ": ".
class CallError : public FilterError {
 public:
  CallError(const std::string& avisynth, std::string vapoursynth)
      : FilterError(avisynth), vapoursynth_(std::move(vapoursynth)) {}
  const std::string& vapoursynthText() const { return vapoursynth_; }

 private:
  std::string vapoursynth_;
};

// Throws the CallError of message for function, its conversions filled with the arguments.
[[noreturn]] void ThrowCallError(const FunctionDescription& function, CallMessage message, ...);

// Whether value, as the single-precision value a filter is built from, lies within low..high
// in single precision. A literal reaches the checks in double precision from one host and
// rounded to single precision from another; compared in double, 0.99 typed as a float would
// lie above 0.99 and be refused. Compared as floats, both forms of every bound the range
// includes pass, and the next float beyond a bound does not. The test is "inside", so NaN is
// refused, and so is every value beyond the float range.
bool InSinglePrecisionRange(double value, double low, double high);

// Which of a function's parameters a call gives, in parameter order.
using GivenArguments = std::vector<bool>;

// Makes the filter of a call, whose values hold the defaults of what it leaves out (given says
// which): refuses a call that gives arguments its exclusions rule out, after the checks of
// every value (so that a value out of range is named first), then calls function.make.
std::unique_ptr<const ChannelFilter> MakeCallFilter(const FunctionDescription& function,
                                                    const ArgumentValues& values,
                                                    const GivenArguments& given,
                                                    const ClipGeometry& clip);

// Each parameter in order: its range, then its check. Throws the first refusal.
void CheckArguments(const FunctionDescription& function, const ArgumentValues& values,
                    const ClipGeometry& clip);

// "bool", "int", "float" or "string".
const char* TypeName(ParameterType type);

// The default as a script writes it: true, 2, 0.05, 1.0, "sparse".
std::string DefaultText(const ArgumentValue& value);

// The AviSynth+ parameter string: "c[line]b[wn]f[x]i...".
std::string AviSynthSignature(const FunctionDescription& function);

// The VapourSynth argument string: "clip:vnode;line:int:opt;wn:float:opt;...", a bool read
// as an int and a string as data.
std::string VapourSynthSignature(const FunctionDescription& function);

}  // namespace velmo
