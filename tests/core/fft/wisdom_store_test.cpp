// Where the wisdom lives, as the environment says, and a round trip of it through a file with
// the real library: written whole, read back, and a file that holds none reported.
#include "core/fft/wisdom_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace velmo {
namespace {

namespace fs = std::filesystem;

// Sets the three variables for one case and puts back the test run's afterwards.
class Environment {
 public:
  Environment(const char* wisdom, const char* xdg, const char* home) {
    for (int i = 0; i < 3; ++i) {
      const char* before = std::getenv(kNames[i]);
      had_[i] = before != nullptr;
      // The text is copied because the pointer from getenv may not outlive the setenv and unsetenv
      // calls below. A variable that was set but empty still counts as had, so it is not confused
      // with an unset one.
      if (had_[i]) before_[i] = before;
    }
    Set(kNames[0], wisdom);
    Set(kNames[1], xdg);
    Set(kNames[2], home);
  }
  ~Environment() {
    for (int i = 0; i < 3; ++i) Set(kNames[i], had_[i] ? before_[i].c_str() : nullptr);
  }

 private:
  static void Set(const char* name, const char* value) {
    // Null removes the variable, while "" sets it to empty; the table below tries VELMO_WISDOM
    // both ways.
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // The order matches the constructor's parameters, and the index is shared with before_ and had_.
  static constexpr const char* kNames[3] = {"VELMO_WISDOM", "XDG_CACHE_HOME", "HOME"};
  std::string before_[3];
  bool had_[3] = {};
};

TEST(WisdomPlace, FollowsTheEnvironment) {
  struct Case {
    const char* wisdom;
    const char* xdg;
    const char* home;
    bool off;
    bool system;
    const char* file;
  };
  // The rows go down the precedence: "off", then a given file, then XDG_CACHE_HOME, then HOME. An
  // empty VELMO_WISDOM counts as unset, a relative XDG_CACHE_HOME is passed over for HOME, and
  // with nothing set the wisdom is off.
  const Case cases[] = {
      {"off", "/x", "/h", true, false, ""},
      {"/w/given", "/x", "/h", false, false, "/w/given"},
      {nullptr, "/x", "/h", false, true, "/x/velmo/fftwf.wisdom"},
      {"", "/x", "/h", false, true, "/x/velmo/fftwf.wisdom"},
      {nullptr, "relative", "/h", false, true, "/h/.cache/velmo/fftwf.wisdom"},
      {nullptr, nullptr, "/h", false, true, "/h/.cache/velmo/fftwf.wisdom"},
      {nullptr, nullptr, nullptr, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.wisdom ? c.wisdom : "(unset)") + " " + (c.xdg ? c.xdg : "-") +
                 " " + (c.home ? c.home : "-"));
    // Named so that it lives to the end of the iteration; an unnamed temporary would restore the
    // variables before the place is read.
    const Environment environment(c.wisdom, c.xdg, c.home);
    const WisdomPlace place = WisdomPlaceFromEnvironment();
    EXPECT_EQ(place.off, c.off);
    EXPECT_EQ(place.system, c.system);
    EXPECT_EQ(place.cache, c.system);
    EXPECT_EQ(place.file, c.file);
  }
}

TEST(WisdomFile, RoundTripsThroughTheCacheFolderItMakes) {
  FftApi api;
  if (!BindFftApi(api, DefaultFftLibraryNames())) GTEST_SKIP() << "no FFTW library";
  const fs::path folder = fs::path(::testing::TempDir()) / "velmo_wisdom_store_test";
  // A folder left by an interrupted run would make the first import find a file.
  fs::remove_all(folder);
  WisdomPlace place;
  place.off = false;
  place.cache = true;
  place.file = (folder / "velmo" / "fftwf.wisdom").string();
  // FFTW's planner and wisdom are shared by the whole process and not thread-safe, so the lock is
  // held across every import and export here.
  std::lock_guard<std::mutex> hold(FftPlannerLock());
  EXPECT_EQ(ImportWisdom(api, place), WisdomImport::NoFile);
  std::string error;
  ASSERT_TRUE(ExportWisdom(api, place, &error)) << error;
  // Written whole, with no temporary file left beside it; and again when unchanged.
  ASSERT_TRUE(ExportWisdom(api, place, &error)) << error;
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "velmo"), fs::directory_iterator()), 1);
  EXPECT_EQ(ImportWisdom(api, place), WisdomImport::Imported);

  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the import reads it.
  std::ofstream(place.file, std::ios::trunc) << "(not wisdom";
  EXPECT_EQ(ImportWisdom(api, place), WisdomImport::Unreadable);
  // Without cache the missing parent folder is not made, so the export has nowhere to write and
  // must give an error.
  place.cache = false;
  place.file = (folder / "no such folder" / "w").string();
  EXPECT_FALSE(ExportWisdom(api, place, &error));
  EXPECT_NE(error, "");
  fs::remove_all(folder);
}

}  // namespace
}  // namespace velmo
