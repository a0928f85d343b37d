// The module's C entry point as the runtime's C interface calls it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/shared_library.h"
#include "tests/support/elf_symbols.h"
#include "tests/support/test_clips.h"

namespace velmo::test {
namespace {

// The C entry point and VapourSynth's, with C linkage; never the C++ entry point, which
// would make the host ignore the C one.
TEST(CEntry, ExportsOnlyTheCEntryPointAndVapourSynths) {
  EXPECT_EQ(DefinedDynamicSymbols(ModulePath()),
            (std::vector<std::string>{"VapourSynthPluginInit2", "avisynth_c_plugin_init2"}));
  SharedLibrary module;
  ASSERT_TRUE(module.Load(ModulePath())) << module.failure();
  EXPECT_EQ(module.Find("AvisynthPluginInit3"), nullptr);
  EXPECT_NE(module.Find("avisynth_c_plugin_init2"), nullptr);
}

BYTE Ramp(int, int, int r, int c) { return static_cast<BYTE>(r * 7 + c * 3); }

// Two environments in one process share the module's one look-up of the host's functions,
// and each filters as the other.
TEST(CEntry, ServesSeveralEnvironments) {
  ModuleEnvironment first;
  ModuleEnvironment second;
  const PClip a = MakeClip(first.env, PixelFormat::YUV420, 64, 48, 1, Ramp);
  const PClip b = MakeClip(second.env, PixelFormat::YUV420, 64, 48, 1, Ramp);
  const std::vector<BYTE> filtered = FrameBytes(Call(first.env, "ZvBlur", a), 0, &first.env);
  EXPECT_EQ(FrameBytes(Call(second.env, "ZvBlur", b), 0, &second.env), filtered);
  EXPECT_NE(filtered, FrameBytes(a, 0, &first.env));
}

}  // namespace
}  // namespace velmo::test
