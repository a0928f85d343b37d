#include "cli/function_help.h"

#include <strings.h>

namespace velmo {

namespace {

// The same blur switch opens the arguments of every filter of the module.
const ArgumentHelp kLineArgument = {
    "line", "bool", "true", "true or false",
    "the blur: a line from the centre to (x, y), or a disk of radius x"};

}  // namespace

const std::vector<FunctionHelp>& FunctionHelps() {
  static const std::vector<FunctionHelp> functions = {
      {"AssumeFieldBased", "runtime", "marks the clip's frames as fields of their own",
       "Frames, height and rate stay; field n counts as a top field when n is odd.\n"
       "Use it before a filter that wants fields, on progressive video.\n",
       {}},
      {"AssumeFrameBased", "runtime", "marks the clip's pictures as frames",
       "Frames, height and rate stay; the field order becomes bottom field first.\n",
       {}},
      {"AssumeTFF", "runtime", "sets the field order to top field first", "", {}},
      {"AssumeBFF", "runtime", "sets the field order to bottom field first", "", {}},
      {"SeparateFields", "runtime", "splits each frame into its two fields",
       "Twice the frames at twice the rate, half the height (even; a multiple of 4\n"
       "for 4:2:0); the first field of each frame is the top one when the clip is\n"
       "top field first. Refused on a field-based clip.\n",
       {}},
      {"Weave", "runtime", "interleaves pairs of fields into frames",
       "Half the frames at half the rate, twice the height; an unpaired last field is\n"
       "dropped. Refused unless the clip is field-based.\n",
       {}},
      {"ZvRestore", "module", "undoes a known motion or defocus blur",
       "A regularised, tapered inverse filter in the frequency domain. Takes\n"
       "field-based clips of 8 to 16 bits or float whose width and height are multiples\n"
       "of 4; filters the luma of YUV and the colour channels of RGB, and copies chroma\n"
       "and alpha.\n",
       {kLineArgument,
        {"wn", "float", "0.05", "0.0001 to 0.99", "regularisation: higher is smoother"},
        {"x", "int", "2", "0 to 50", "the line's horizontal extent, or the disk's radius"},
        {"y", "int", "2", "-50 to 50 (with line=true, x and y not both 0)",
         "the line's vertical extent; not used by the disk"},
        {"scale", "float", "1.0", "0.000001 to 1000000",
         "gain of the result (velmo --measure-gain finds the one keeping the brightness)"},
        {"fr", "float", "10.0", "0.01 to 40, and at least 1 pixel on each side",
         "enlargement of each dimension of the transform, in percent of the smaller side:\n"
         "      fr x the smaller side / 200 pixels (rounded down) on each side, which is\n"
         "      also the radius the restoring kernel is tapered to"}}},
      {"ZvBlur", "module", "applies a motion or defocus blur",
       "Takes the clips ZvRestore takes; the limits of x and y follow the picture size.\n",
       {kLineArgument,
        {"x", "int", "6", "line: 0 to width/8; disk: 1 to min(width, height)/8",
         "the line's horizontal extent, or the disk's radius"},
        {"y", "int", "2", "line: -(height/8) to height/8 (|x| or |y| at least 2); disk: any",
         "the line's vertical extent; not used by the disk"},
        {"spike", "float", "0.0", "0.0 to 0.5", "weight added to the centre of the disk"}}},
      {"ZvDeblur", "module", "restores true motion or defocus blur",
       "An iterative solver that keeps edges sharp without ringing. Takes frame- and\n"
       "field-based clips of any size and colour format.\n",
       {kLineArgument,
        {"x", "int", "2", "0 to 50 (a disk: at least 1)",
         "the line's horizontal extent, or the disk's radius"},
        {"y", "int", "2", "-50 to 50 (with line=true, x and y not both 0)",
         "the line's vertical extent; not used by the disk"},
        {"noise", "float", "-1.0", "at most 255; negative: estimated on every frame",
         "the noise level, in 8-bit steps"},
        {"prior", "string", "\"sparse\"", "\"sparse\" or \"smooth\"",
         "what the picture's edges are taken to be like"},
        {"iter", "int", "6", "1 to 20", "solver iterations: more is sharper and slower"}}},
  };
  return functions;
}

const FunctionHelp* FindFunctionHelp(const std::string& name) {
  for (const FunctionHelp& function : FunctionHelps()) {
    if (strcasecmp(function.name, name.c_str()) == 0) return &function;
  }
  return nullptr;
}

std::string FunctionSignature(const FunctionHelp& function) {
  std::string text = std::string(function.name) + "(clip";
  for (const ArgumentHelp& argument : function.arguments) {
    text += std::string(", ") + argument.name + "=" + argument.defaultValue;
  }
  return text + ")";
}

std::string FunctionListText() {
  std::string text = "\nScript functions (velmo --help NAME tells more of one):\n";
  for (const FunctionHelp& function : FunctionHelps()) {
    text += "  " + FunctionSignature(function) + "\n      " + function.summary + "\n";
  }
  return text;
}

std::string FunctionHelpText(const FunctionHelp& function) {
  std::string text = FunctionSignature(function) + "  (" +
                     (std::string(function.from) == "module" ? "the module's" : "built in") +
                     ")\n  " + function.summary + "\n\n";
  if (*function.details) text += function.details;
  if (function.arguments.empty()) return text + (*function.details ? "" : "No arguments.\n");
  text += "\nArguments (by position after the clip, or as name=value):\n";
  for (const ArgumentHelp& argument : function.arguments) {
    text += std::string("  ") + argument.name + " (" + argument.type + ", default " +
            argument.defaultValue + ")\n      " + argument.meaning + "\n      values: " +
            argument.range + "\n";
  }
  return text;
}

}  // namespace velmo
