/*
 * Builds a table of help entries for the script functions and turns them into text for the command
 * line. The table starts with entries written out here, then takes one per module function,
 * converted from its description. It is filled on first use and shared from then on, so the lookup
 * and the list read the same entries. The signature formatter serves both the list and the full
 * text of one function.
 */
#include "cli/function_help.h"

#include <strings.h>

#include "core/script/module_functions.h"

namespace velmo {
namespace {

// A module function's entry, from its description.
FunctionHelp HelpOf(const FunctionDescription& function) {
  // The entry's text fields are plain pointers, so the strings they point to must live as long as
  // the entry; only the default values are owned copies.
  FunctionHelp help{function.avisynthName, "module", function.summary, function.details, {}};
  const ArgumentValues defaults = function.defaults();
  for (size_t i = 0; i < function.parameters.size(); ++i) {
    // Parameters and defaults are matched by index, so defaults() must give at least one value per
    // parameter, in the same order.
    const ParameterDescription& p = function.parameters[i];
    help.arguments.push_back(
        {p.name, TypeName(p.type), DefaultText(defaults[i]), p.help.values, p.help.meaning});
  }
  return help;
}

std::vector<FunctionHelp> AllFunctionHelps() {
  std::vector<FunctionHelp> functions = {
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
  };
  // Appended after the built-in entries, which therefore come first in the list and win a lookup
  // if a name occurs twice.
  for (const FunctionDescription* function : ModuleFunctions())
    functions.push_back(HelpOf(*function));
  return functions;
}

}  // namespace

const std::vector<FunctionHelp>& FunctionHelps() {
  // Built once, on the first call, and never changed afterwards, so pointers to its entries stay
  // valid until the program exits.
  static const std::vector<FunctionHelp> functions = AllFunctionHelps();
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
  // Each argument brings its own leading comma, so a function without any gives just
  // "Weave(clip)".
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
  // The origin is compared as a std::string because == on two char pointers would compare
  // addresses, not text.
  std::string text = FunctionSignature(function) + "  (" +
                     (std::string(function.from) == "module" ? "the module's" : "built in") +
                     ")\n  " + function.summary + "\n\n";
  // Details bring their own final newline, so none is added here.
  if (*function.details) text += function.details;
  // "No arguments." stands in only when the details are empty too, as for AssumeTFF; Weave ends
  // after its details.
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
