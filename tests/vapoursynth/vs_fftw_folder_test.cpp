// On Windows the module looks for FFTW's DLL in its own folder first, then where Windows looks
// for DLLs. The Windows tests put FFTW beside the built module only, so a copy of the module in
// a folder of its own finds none: its filters are refused with a message naming that folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_clips.h"
#include "tests/vapoursynth/vs_clips.h"

namespace velmo::vs::test {
namespace {

class VsFftwFolder : public VsModuleTest {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(VELMO_LONE_MODULE_DIR);
    fs::create_directories(folder);
    const fs::path copy = folder / fs::path(velmo::test::ModulePath()).filename();
    // Removed first: mingw's copy_file refuses to overwrite.
    fs::remove(copy);
    fs::copy_file(velmo::test::ModulePath(), copy);
    ASSERT_FALSE(fs::exists(folder / "libfftw3f-3.dll"));
    ASSERT_EQ(host.LoadPlugin(copy.string()), "");
  }
};

TEST_F(VsFftwFolder, AModuleWithoutFftwBesideItNamesItsFolder) {
  const VSVideoFormat format = Format(pfGray8);
  NodeRef source = MakeClip(format, 64, 48, 1, NoiseSamples(format));
  const CallResult result = Call("Blur", source.get());
  EXPECT_FALSE(result.node);
  EXPECT_NE(result.error.find("lone_module\\ and in the folders Windows searches for DLLs"),
            std::string::npos)
      << result.error;
}

}  // namespace
}  // namespace velmo::vs::test
