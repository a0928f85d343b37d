// The module's C++ entry point: what it exports and how it refuses a host too old for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/shared_library.h"
#include "host/linkage_size_required.h"
#include "runtime/error.h"
#include "tests/support/elf_symbols.h"
#include "tests/support/test_clips.h"

namespace velmo::test {
namespace {

// One entry point for each frame server, with C linkage; everything else stays inside.
TEST(Module, ExportsOnlyTheEntryPoints) {
  EXPECT_EQ(DefinedDynamicSymbols(ModulePath()),
            (std::vector<std::string>{"AvisynthPluginInit3", "VapourSynthPluginInit2"}));
  SharedLibrary module;
  ASSERT_TRUE(module.Load(ModulePath())) << module.failure();
  EXPECT_NE(module.Find("AvisynthPluginInit3"), nullptr);
  EXPECT_NE(module.Find("VapourSynthPluginInit2"), nullptr);
}

// A host whose table ends before the entries the module calls is refused with a clear error
// before anything is registered.
TEST(Module, RefusesAHostWhoseTableIsTooShort) {
  using EntryPoint = const char* (*)(IScriptEnvironment*, const AVS_Linkage*);
  Environment env;
  SharedLibrary module;
  ASSERT_TRUE(module.Load(ModulePath())) << module.failure();
  EntryPoint entry = nullptr;
  module.Find("AvisynthPluginInit3", entry);
  ASSERT_NE(entry, nullptr);
  static AVS_Linkage shortTable = *AVS_linkage;
  shortTable.Size = velmo::avs::kLinkageSizeRequired - 16;
  try {
    entry(&env, &shortTable);
    ADD_FAILURE() << "loaded";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(),
                 "Velmo: this frame server is too old for the module: its interface table has "
                 "1576 bytes, the module needs 1592");
  }
  EXPECT_FALSE(env.FunctionExists("ZvRestore"));
  entry(&env, AVS_linkage);  // the module's table is this process's again
}

}  // namespace
}  // namespace velmo::test
