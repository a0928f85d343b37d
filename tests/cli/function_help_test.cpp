// The help on script functions says what the runtime and the module
// register: every function, its arguments in order, with their types.
#include "cli/function_help.h"

#include <gtest/gtest.h>

#include "cli/script.h"
#include "core/filter/restore_filter.h"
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

// fr enlarges each dimension of the transform by fr percent of the smaller
// side, half of it on each side: at fr=10 a 720x480 picture gets 24 pixels on
// each side, 48 in all, which is 10 % of 480.
TEST(FunctionHelpTest, ZvRestoresFrIsTheEnlargementOfEachDimension) {
  const FunctionHelp* restore = FindFunctionHelp("ZvRestore");
  ASSERT_NE(restore, nullptr);
  const ArgumentHelp* fr = nullptr;
  for (const ArgumentHelp& argument : restore->arguments) {
    if (std::string(argument.name) == "fr") fr = &argument;
  }
  ASSERT_NE(fr, nullptr);
  const std::string meaning = fr->meaning;
  EXPECT_EQ(meaning.rfind("enlargement of each dimension of the transform, in percent of the "
                          "smaller side",
                          0),
            0u)
      << meaning;
  EXPECT_NE(meaning.find("fr x the smaller side / 200 pixels (rounded down) on each side"),
            std::string::npos)
      << meaning;
  const struct {
    float fr;
    int width, height, perSide;
  } cases[] = {{10.0f, 720, 480, 24}, {10.0f, 1920, 1080, 54}, {40.0f, 720, 240, 48},
               {0.5f, 64, 1000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(RestoreBorder(c.fr, c.width, c.height), c.perSide);
  }
}

}  // namespace
}  // namespace velmo
