#include "core/fft/fft_api.h"

#include <dlfcn.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/fft/fake_fftw.h"

namespace {

const char kMissingFile[] = "libvelmo-test-no-such-library.so";
const char kRealLibrary[] = "libfftw3f.so.3";

// Whether the library with this file name is loaded in the process at the moment.
bool IsLoaded(const std::string& fileName) {
  void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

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
  void* control = dlopen(FakeFftwThreadSafeFile().c_str(), RTLD_NOW);
  ASSERT_NE(control, nullptr);
  const auto record = reinterpret_cast<FakeFftwRecord>(dlsym(control, "fake_fftw_record"));
  ASSERT_NE(record, nullptr);
  std::string log;
  record(&log, 0);
  {
    FftApi api;
    EXPECT_TRUE(BindFftApi(api, {FakeFftwThreadSafeFile()}));
  }
  record(nullptr, 0);
  dlclose(control);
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

TEST(LibraryHandle, GivesItsLoadBackWhenDestroyedOrMovedOver) {
  // A library that never binds, so nothing keeps it mapped.
  const std::string file = FakeFftwWithout("fftwf_execute");
  {
    LibraryHandle first;
    ASSERT_TRUE(first.Load(file));
    LibraryHandle second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_TRUE(IsLoaded(file));
    second = LibraryHandle();
    EXPECT_FALSE(IsLoaded(file));
    ASSERT_TRUE(second.Load(file));
  }
  EXPECT_FALSE(IsLoaded(file));
}

}  // namespace
