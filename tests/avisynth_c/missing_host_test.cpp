// The C module in a process whose frame server lacks what the module needs: it loads, and
// says what is missing instead of crashing. Each test runs in a process of its own (the
// module looks the host up once per process), without the runtime's C library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abi/avisynth_c.h"
#include "core/platform/shared_library.h"
#include "tests/avisynth_c/fake_host.h"

namespace velmo::test {
namespace {

const char* ModuleFile() { return VELMO_C_MODULE_FILE; }

AVS_PluginInitFunc Entry(const SharedLibrary& module) {
  AVS_PluginInitFunc entry = nullptr;
  module.Find("avisynth_c_plugin_init2", entry);
  return entry;
}

// No host library loaded: nothing can be registered, and the entry point says so on stderr.
TEST(CModuleWithoutHost, LoadsAndSaysWhichLibraryItLookedFor) {
  SharedLibrary module;
  ASSERT_TRUE(module.Load(ModuleFile())) << module.failure();
  ASSERT_NE(Entry(module), nullptr);
  testing::internal::CaptureStderr();
  // The handle is never used: there is no host to hand it to.
  const char* description = Entry(module)(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Velmo: the process has no frame server library libavisynth.so.11 loaded\n");
  EXPECT_STREQ(description, "Velmo  Plugin");
}

// A host without avs_get_pitch_p: every function is registered with its parameters,
// and every call fails with the function's name and what the host lacks.
TEST(CModuleOnAnOlderHost, RefusesEveryCallSayingWhatIsMissing) {
  SharedLibrary host;
  ASSERT_TRUE(host.Load(VELMO_FAKE_HOST_FILE)) << host.failure();
  FakeRegistrations registrations = nullptr;
  host.Find("fake_host_registrations", registrations);
  ASSERT_NE(registrations, nullptr);
  SharedLibrary module;
  ASSERT_TRUE(module.Load(ModuleFile())) << module.failure();
  EXPECT_STREQ(Entry(module)(nullptr), "Velmo  Plugin");

  const struct {
    const char* name;
    const char* params;
  } expected[] = {{"ZvRestore", "c[line]b[wn]f[x]i[y]i[scale]f[fr]f"},
                  {"ZvBlur", "c[line]b[x]i[y]i[spike]f"},
                  {"ZvDeblur", "c[line]b[x]f[y]f[noise]f[prior]s[iter]i[sigma]f[kernel]s[chroma]b"}};
  ASSERT_EQ(registrations()->size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const FakeRegistration& r = (*registrations())[i];
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.name, expected[i].name);
    EXPECT_EQ(r.params, expected[i].params);
    AVS_Value args{};
    args.type = AVS_TYPE_VOID;
    const AVS_Value result =
        reinterpret_cast<AVS_ApplyFunc>(r.apply)(nullptr, args, r.userData);
    ASSERT_EQ(result.type, AVS_TYPE_ERROR);
    EXPECT_EQ(std::string(result.d.string),
              std::string(expected[i].name) +
                  ": this frame server lacks avs_get_pitch_p, which the module needs");
  }
}

}  // namespace
}  // namespace velmo::test
