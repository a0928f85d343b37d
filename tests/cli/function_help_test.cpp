// The help on script functions says what the runtime and the module
// register: every function, its arguments in order, with their types.
#include "cli/function_help.h"

#include <gtest/gtest.h>

#include "cli/script.h"
#include "runtime/environment.h"
#include "tests/support/test_clips.h"

namespace velmo {
namespace {

// The named parameters of a parameter string such as "c[line]b[wn]f", each
// with the type its letter stands for.
std::vector<std::pair<std::string, std::string>> NamedParameters(const std::string& params) {
  std::vector<std::pair<std::string, std::string>> named;
  for (size_t at = params.find('['); at != std::string::npos; at = params.find('[', at)) {
    const size_t close = params.find(']', at);
    const char letter = params[close + 1];
    const std::string type = letter == 'b' ? "bool" : letter == 'i' ? "int"
                           : letter == 'f' ? "float" : letter == 's' ? "string" : "?";
    named.emplace_back(params.substr(at + 1, close - at - 1), type);
    at = close;
  }
  return named;
}

TEST(FunctionHelpTest, EveryRegisteredFunctionHasItsArgumentsInOrder) {
  test::ModuleEnvironment module;
  const std::vector<FunctionInfo> registered = module.env.Functions();
  for (const FunctionInfo& function : registered) {
    SCOPED_TRACE(function.name);
    const FunctionHelp* help = FindFunctionHelp(function.name);
    ASSERT_NE(help, nullptr) << "no help on it";
    std::vector<std::pair<std::string, std::string>> described;
    for (const ArgumentHelp& argument : help->arguments) {
      described.emplace_back(argument.name, argument.type);
    }
    EXPECT_EQ(described, NamedParameters(FunctionParams(module.env, function.name)));
    EXPECT_NE(FunctionHelpText(*help).find(FunctionSignature(*help)), std::string::npos);
  }
  for (const FunctionHelp& help : FunctionHelps()) {
    EXPECT_TRUE(module.env.FunctionExists(help.name)) << help.name << " is not registered";
  }
  EXPECT_EQ(FindFunctionHelp("zvrestore"), FindFunctionHelp("ZvRestore"));
  EXPECT_EQ(FindFunctionHelp("ZvNothing"), nullptr);
}

}  // namespace
}  // namespace velmo
