/*
 * Loads shared libraries into an Environment and checks what becomes callable. A good module adds
 * its functions behind the built-in ones and LoadPlugin returns its description; a bad one raises
 * an Error and leaves the function list as it was. Both tests compare against the same list of
 * built-in names.
 */
#include "runtime/environment.h"
#include "runtime/error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmo {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The order counts, as the list is compared whole and by index.
const std::vector<std::string> kBuiltins = {"AssumeFieldBased", "AssumeFrameBased", "AssumeTFF",
                                            "AssumeBFF",        "SeparateFields",   "Weave"};

std::vector<std::string> Names(const Environment& env) {
  std::vector<std::string> names;
  for (const FunctionInfo& f : env.Functions()) names.push_back(f.name);
  return names;
}

TEST(PluginLoading, EntryPointRegistersFunctionsAfterTheBuiltins) {
  Environment env;
  EXPECT_EQ(Names(env), kBuiltins);
  EXPECT_EQ(env.LoadPlugin(VELMO_TEST_PROBE_MODULE), "Velmo test probe");

  const std::vector<FunctionInfo> functions = env.Functions();
  // Fatal on a mismatch, because indices 6 and 7 are read below.
  ASSERT_EQ(functions.size(), kBuiltins.size() + 2);
  for (std::size_t i = 0; i < kBuiltins.size(); ++i) {
    EXPECT_EQ(functions[i].name, kBuiltins[i]);
    EXPECT_EQ(functions[i].params, "c");
  }
  EXPECT_EQ(functions[6].name, "Probe");
  EXPECT_EQ(functions[6].params, "c[flag]b[count]i[level]f[label]s");
  EXPECT_EQ(functions[7].name, "Fail");
  // Lookup ignores case but needs the whole name, so the prefix "Prob" is not found.
  EXPECT_TRUE(env.FunctionExists("pROBE"));
  EXPECT_FALSE(env.FunctionExists("Prob"));
}

TEST(PluginLoading, FailuresNameTheFileAndRegisterNothing) {
  const std::string missing = std::string(VELMO_TEST_PROBE_MODULE) + ".missing";
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {missing, "No such file or directory"},
      // Without a slash the name is a file here, not one on the search path.
      {"libc.so.6", "No such file or directory"},
      {VELMO_TEST_TEXT_MODULE, "invalid ELF header"},
      {VELMO_TEST_NO_ENTRY_MODULE, "it has no entry point AvisynthPluginInit3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A new Environment for each path, so one failed load cannot affect the next case.
    Environment env;
    try {
      env.LoadPlugin(c.path);
      ADD_FAILURE() << "loaded";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), StartsWith("cannot load plugin '" + c.path + "': "));
      EXPECT_THAT(e.what(), HasSubstr(c.reason));
    }
    // Runs after the exception was caught, to show that the failed load left no function behind.
    EXPECT_EQ(Names(env), kBuiltins);
  }
}

}  // namespace
}  // namespace velmo
