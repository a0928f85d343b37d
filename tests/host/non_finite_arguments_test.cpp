// Float arguments that are not numbers or are infinite: each lies outside
// every accepted range, so the function refuses it with that argument's
// message instead of designing a filter from it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/test_clips.h"

namespace velmo::test {
namespace {

BYTE Grey(int, int, int, int) { return 128; }

TEST(NonFiniteArguments, AreRefusedWithTheArgumentsMessage) {
  ModuleEnvironment module;
  const PClip clip = MakeClip(module.env, PixelFormat::Y8, 128, 112, 1, Grey);
  const struct {
    const char* function;
    const char* argument;
    const char* message;
  } cases[] = {
      {"ZvRestore", "wn", "ZvRestore:  wn value must be between 0.0001 and 0.99 only"},
      {"ZvRestore", "scale", "ZvZvRestore:scale should be between 0.000001 and 1000000"},
      {"ZvRestore", "fr", "ZvRestore: fr value must be between 0.01 and 39.99"},
      {"ZvBlur", "spike", "ZvBlur:value of spike must be 0.0 to 0.5 only"},
  };
  const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                          -std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()};
  for (const auto& c : cases) {
    for (float value : values) {
      SCOPED_TRACE(std::string(c.function) + " " + c.argument + " " + std::to_string(value));
      EXPECT_EQ(CallError(module.env, c.function, clip, {{c.argument, value}}), c.message);
    }
  }
  // The spike is tested in disk mode too, where it is used.
  EXPECT_EQ(CallError(module.env, "ZvBlur", clip,
                      {{"line", false}, {"spike", std::numeric_limits<float>::quiet_NaN()}}),
            "ZvBlur:value of spike must be 0.0 to 0.5 only");
}

}  // namespace
}  // namespace velmo::test
