#include "core/fft/fft_api.h"

#include <dlfcn.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/fft/fake_fftw.h"
#include "tests/core/platform/loaded_library.h"

namespace velmo {

namespace {

const char kMissingFile[] = "libvelmo-test-no-such-library.so";
const char kRealLibrary[] = "libfftw3f.so.3";

// The handle under which the library with this file name is loaded, or null.
void* LoadedHandle(const std::string& fileName) {
  void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle;
}

void ExpectEmpty(const FftApi& api) {
  EXPECT_FALSE(api.library);
  EXPECT_EQ(api.fftwf_malloc, nullptr);
  EXPECT_EQ(api.fftwf_free, nullptr);
  EXPECT_EQ(api.fftwf_plan_dft_r2c_2d, nullptr);
  EXPECT_EQ(api.fftwf_plan_dft_c2r_2d, nullptr);
  EXPECT_EQ(api.fftwf_destroy_plan, nullptr);
  EXPECT_EQ(api.fftwf_execute, nullptr);
}

TEST(BindFftApi, StopsAtTheFirstNameThatLoads) {
  FftApi api;
  ASSERT_TRUE(BindFftApi(api, {kMissingFile, FakeFftwFile(), kRealLibrary}));
  EXPECT_EQ(api.library.get(), LoadedHandle(FakeFftwFile()));
  EXPECT_EQ(reinterpret_cast<void*>(api.fftwf_execute),
            dlsym(api.library.get(), "fftwf_execute"));
}

TEST(BindFftApi, BindsTheRealLibraryUnderALaterName) {
  FftApi api;
  ASSERT_TRUE(BindFftApi(api, {kMissingFile, kRealLibrary}));
  EXPECT_EQ(api.library.get(), LoadedHandle(kRealLibrary));
  EXPECT_NE(api.fftwf_malloc, nullptr);
  EXPECT_NE(api.fftwf_free, nullptr);
  EXPECT_NE(api.fftwf_plan_dft_r2c_2d, nullptr);
  EXPECT_NE(api.fftwf_plan_dft_c2r_2d, nullptr);
  EXPECT_NE(api.fftwf_destroy_plan, nullptr);
  EXPECT_NE(api.fftwf_execute, nullptr);
}

TEST(BindFftApi, BindsByDefaultNames) {
  FftApi api;
  EXPECT_TRUE(BindFftApi(api, DefaultFftLibraryNames()));
}

// The optional entry point that makes the library's planner thread-safe is called when the
// library has it; a library without it binds all the same (the stand-in of the other tests).
TEST(BindFftApi, TurnsOnTheLibrarysThreadSafePlannerWhereItExists) {
  velmo::SharedLibrary control;
  ASSERT_TRUE(control.Load(FakeFftwThreadSafeFile()));
  FakeFftwRecord record = nullptr;
  control.Find("fake_fftw_record", record);
  ASSERT_NE(record, nullptr);
  std::string log;
  record(&log, 0);
  {
    FftApi api;
    EXPECT_TRUE(BindFftApi(api, {FakeFftwThreadSafeFile()}));
  }
  record(nullptr, 0);
  EXPECT_EQ(log, "make_planner_thread_safe()");
}

TEST(BindFftApi, FailsWhenNothingLoads) {
  FftApi api;
  EXPECT_FALSE(BindFftApi(api, {kMissingFile}));
  ExpectEmpty(api);
  EXPECT_FALSE(BindFftApi(api, {}));
  ExpectEmpty(api);
}

// A library lacking an entry point is given back at once, and the complete library named
// after it is not tried.
TEST(BindFftApi, ReleasesALibraryLackingAnEntryPoint) {
  for (const char* name : {"fftwf_malloc", "fftwf_free", "fftwf_plan_dft_r2c_2d",
                           "fftwf_plan_dft_c2r_2d", "fftwf_destroy_plan", "fftwf_execute"}) {
    SCOPED_TRACE(name);
    const std::string incomplete = FakeFftwWithout(name);
    FftApi api;
    EXPECT_FALSE(BindFftApi(api, {kMissingFile, incomplete, FakeFftwFile()}));
    ExpectEmpty(api);
    EXPECT_FALSE(IsLoaded(incomplete));
  }
}

// The fused path's entry points come with the library when it has all of them, and a library
// lacking any of them binds all the same, for the plain path alone.
TEST(BindFftApi, TakesTheFusedEntryPointsAllOrNone) {
  for (const std::string& file : {FakeFftwFile(), std::string(kRealLibrary)}) {
    SCOPED_TRACE(file);
    FftApi api;
    ASSERT_TRUE(BindFftApi(api, {file}));
    EXPECT_TRUE(HasFusedEntryPoints(api));
  }
  for (const char* name : {"fftwf_plan_many_dft", "fftwf_plan_many_dft_r2c",
                           "fftwf_plan_many_dft_c2r", "fftwf_execute_dft",
                           "fftwf_execute_dft_r2c", "fftwf_execute_dft_c2r"}) {
    SCOPED_TRACE(name);
    FftApi api;
    ASSERT_TRUE(BindFftApi(api, {FakeFftwWithout(name)}));
    EXPECT_FALSE(HasFusedEntryPoints(api));
    const FftFusedEntryPoints& f = api.fused;
    for (const void* kept : {reinterpret_cast<const void*>(f.fftwf_plan_many_dft),
                             reinterpret_cast<const void*>(f.fftwf_plan_many_dft_r2c),
                             reinterpret_cast<const void*>(f.fftwf_plan_many_dft_c2r),
                             reinterpret_cast<const void*>(f.fftwf_execute_dft),
                             reinterpret_cast<const void*>(f.fftwf_execute_dft_r2c),
                             reinterpret_cast<const void*>(f.fftwf_execute_dft_c2r)}) {
      EXPECT_EQ(kept, nullptr);
    }
  }
}

// The library bound last stays mapped once every load is given back.
TEST(BindFftApi, KeepsABoundLibraryMapped) {
  {
    FftApi api;
    ASSERT_TRUE(BindFftApi(api, {kRealLibrary}));
  }
  EXPECT_TRUE(IsLoaded(kRealLibrary));
}

// The wisdom functions and the version text come with the real library and are null for a
// library without them, which binds all the same.
TEST(BindFftApi, FindsTheOptionalEntryPointsWhereTheLibraryHasThem) {
  FftApi real;
  ASSERT_TRUE(BindFftApi(real, {kRealLibrary}));
  EXPECT_NE(real.optional.fftwf_import_wisdom_from_filename, nullptr);
  EXPECT_NE(real.optional.fftwf_export_wisdom_to_filename, nullptr);
  ASSERT_NE(real.optional.fftwf_version, nullptr);
  EXPECT_EQ(std::string(real.optional.fftwf_version).rfind("fftw-3", 0), 0u);
  FftApi fake;
  ASSERT_TRUE(BindFftApi(fake, {FakeFftwFile()}));
  EXPECT_EQ(fake.optional.fftwf_import_wisdom_from_filename, nullptr);
  EXPECT_EQ(fake.optional.fftwf_export_wisdom_to_filename, nullptr);
  EXPECT_EQ(fake.optional.fftwf_version, nullptr);
}

TEST(BindFftApi, SaysWhyItFailed) {
  const std::string incomplete = FakeFftwWithout("fftwf_destroy_plan");
  const struct {
    std::vector<std::string> fileNames;
    std::string failure;  // what it starts with
  } cases[] = {
      {{kMissingFile, "/nonexistent/libfftw3f.so.3"},
       std::string(kMissingFile) + ": cannot open shared object file"},
      {{incomplete, kMissingFile}, incomplete + " has no fftwf_destroy_plan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failure);
    FftApi api;
    std::string failure;
    EXPECT_FALSE(BindFftApi(api, c.fileNames, &failure));
    EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << failure;
  }
}

// The thread library binds with its entry point and stays mapped; a library without the entry
// point is given back.
TEST(BindFftThreadsApi, BindsTheLibrarysThreadSupport) {
  const char threadsLibrary[] = "libfftw3f_threads.so.3";
  {
    FftThreadsApi threads;
    ASSERT_TRUE(BindFftThreadsApi(threads, threadsLibrary));
    EXPECT_EQ(reinterpret_cast<void*>(threads.fftwf_make_planner_thread_safe),
              dlsym(threads.library.get(), "fftwf_make_planner_thread_safe"));
  }
  EXPECT_TRUE(IsLoaded(threadsLibrary));
  const std::string noThreads = FakeFftwWithout("fftwf_execute");
  for (const std::string& file : {std::string(kMissingFile), noThreads}) {
    SCOPED_TRACE(file);
    FftThreadsApi threads;
    EXPECT_FALSE(BindFftThreadsApi(threads, file));
    EXPECT_FALSE(threads.library);
    EXPECT_EQ(threads.fftwf_make_planner_thread_safe, nullptr);
  }
  EXPECT_FALSE(IsLoaded(noThreads));
}

}  // namespace

}  // namespace velmo
