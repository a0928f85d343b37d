#include "core/platform/shared_library.h"

#include <limits.h>
#include <stdlib.h>

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "tests/core/platform/loaded_library.h"

namespace velmo {
namespace {

const char kLibrary[] = TEST_LIBRARY_FILE;
const char kMissingFile[] = "libvelmo-test-no-such-library.so";

TEST(SharedLibrary, GivesItsLoadBackWhenDestroyedOrMovedOver) {
  {
    SharedLibrary first;
    ASSERT_TRUE(first.Load(kLibrary));
    SharedLibrary second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_TRUE(IsLoaded(kLibrary));
    second = SharedLibrary();
    EXPECT_FALSE(IsLoaded(kLibrary));
    ASSERT_TRUE(second.Load(kLibrary));
  }
  EXPECT_FALSE(IsLoaded(kLibrary));
}

// Attaching takes a load of a library already loaded, and holds it after the first load is
// given back; it loads nothing itself.
TEST(SharedLibrary, AttachesOnlyToALibraryAlreadyLoaded) {
  SharedLibrary attached;
  EXPECT_FALSE(attached.Attach(kLibrary));
  EXPECT_FALSE(IsLoaded(kLibrary));
  {
    SharedLibrary loaded;
    ASSERT_TRUE(loaded.Load(kLibrary));
    ASSERT_TRUE(attached.Attach(kLibrary));
    EXPECT_EQ(attached.fileName(), kLibrary);
  }
  EXPECT_TRUE(IsLoaded(kLibrary));
  EXPECT_NE(attached.Find("VelmoTestNotAnEntryPoint"), nullptr);
  attached.Release();
  EXPECT_FALSE(IsLoaded(kLibrary));
}

// The first name that loads is taken and named; what it exports is found, what it does not is
// null, and the file is the one the platform found.
TEST(SharedLibrary, LoadsTheFirstNameThatLoads) {
  SharedLibrary library;
  ASSERT_TRUE(library.LoadFirst({kMissingFile, kLibrary, kMissingFile}));
  EXPECT_EQ(library.fileName(), kLibrary);
  EXPECT_EQ(library.failure(), "");
  int (*entry)() = nullptr;
  library.Find("VelmoTestNotAnEntryPoint", entry);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry(), 1);
  EXPECT_EQ(library.Find("AvisynthPluginInit3"), nullptr);
  char expected[PATH_MAX];
  char found[PATH_MAX];
  ASSERT_NE(realpath(kLibrary, expected), nullptr);
  ASSERT_NE(realpath(library.FilePath().c_str(), found), nullptr) << library.FilePath();
  EXPECT_STREQ(found, expected);
}

// When nothing loads, the reason is the first name's; a later Load that succeeds clears it.
TEST(SharedLibrary, SaysWhyTheFirstNameDidNotLoad) {
  SharedLibrary library;
  EXPECT_FALSE(library.LoadFirst({kMissingFile, "/nonexistent/other.so"}));
  EXPECT_FALSE(library);
  EXPECT_EQ(library.fileName(), "");
  EXPECT_EQ(library.failure().rfind(std::string(kMissingFile) + ": ", 0), 0u)
      << library.failure();
  EXPECT_EQ(library.failure().find("other.so"), std::string::npos) << library.failure();
  ASSERT_TRUE(library.Load(kLibrary));
  EXPECT_EQ(library.failure(), "");
}

}  // namespace
}  // namespace velmo
