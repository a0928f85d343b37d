/*
 * Keeps the planner's accumulated wisdom in a file between runs. The environment picks the place
 * once per process, the import loads it into the planner, and the export writes the planner's
 * wisdom back through a temporary file. The two process-wide functions share one binding and one
 * place, and take the planner lock themselves, so their caller must not hold it.
 */
#include "core/fft/wisdom_store.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace velmo {
namespace {

namespace fs = std::filesystem;

// Unset and empty variables both come back as an empty string, which callers treat as not set.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

int ProcessId() {
#ifdef _WIN32
  return _getpid();
#else
  return static_cast<int>(getpid());
#endif
}

// The whole file, or nothing when it cannot be read.
bool ReadWhole(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A file that cannot be read counts as different, so a first export, with no file in place yet,
// goes on to the rename.
bool SameText(const std::string& a, const std::string& b) {
  std::string first;
  std::string second;
  return ReadWhole(a, &first) && ReadWhole(b, &second) && first == second;
}

bool HasWisdomEntryPoints(const FftApi& api) {
  return api.optional.fftwf_import_wisdom_from_filename != nullptr &&
         api.optional.fftwf_export_wisdom_to_filename != nullptr;
}

}  // namespace

WisdomPlace WisdomPlaceFromEnvironment() {
  WisdomPlace place;
  const std::string setting = Environment("VELMO_WISDOM");
  if (setting == "off") return place;
  place.off = false;
  if (!setting.empty()) {
    place.file = setting;
    return place;
  }
  const std::string xdg = Environment("XDG_CACHE_HOME");
  const std::string home = Environment("HOME");
  std::string folder;
  // A relative XDG_CACHE_HOME is ignored: "cache" with HOME "/home/u" gives
  // "/home/u/.cache/velmo/fftwf.wisdom", while "/var/c" gives "/var/c/velmo/fftwf.wisdom".
  if (!xdg.empty() && xdg[0] == '/') {
    folder = xdg + "/velmo";
  } else if (!home.empty()) {
    folder = home + "/.cache/velmo";
  } else {
    place.off = true;
    return place;
  }
  place.system = true;
  place.cache = true;
  place.file = folder + "/fftwf.wisdom";
  return place;
}

WisdomImport ImportWisdom(const FftApi& api, const WisdomPlace& place) {
  if (place.off || !HasWisdomEntryPoints(api)) return WisdomImport::NoFile;
  if (place.system && api.optional.fftwf_import_system_wisdom != nullptr)
    api.optional.fftwf_import_system_wisdom();
  std::error_code error;
  // The error_code form reports a failed lookup as false instead of throwing, so a path that
  // cannot be examined ends as NoFile.
  if (!fs::exists(place.file, error)) return WisdomImport::NoFile;
  return api.optional.fftwf_import_wisdom_from_filename(place.file.c_str())
             ? WisdomImport::Imported
             : WisdomImport::Unreadable;
}

bool ExportWisdom(const FftApi& api, const WisdomPlace& place, std::string* error) {
  if (place.off || !HasWisdomEntryPoints(api)) return true;
  std::error_code failure;
  if (place.cache) fs::create_directories(fs::path(place.file).parent_path(), failure);
  // Another process may be reading the file at the same time: it must never see a
  // half-written one.
  const std::string temporary = place.file + ".tmp" + std::to_string(ProcessId());
  // Cleared so that an older error is not reported as this one's reason; EIO stands in when the
  // export fails without setting errno.
  errno = 0;
  if (!api.optional.fftwf_export_wisdom_to_filename(temporary.c_str())) {
    failure = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
  } else if (SameText(temporary, place.file)) {
    fs::remove(temporary, failure);
    return true;
  } else {
    // The temporary lies in the same folder as the target, so the rename stays within one
    // directory.
    fs::rename(temporary, place.file, failure);
    if (!failure) return true;
  }
  // A separate code keeps the cleanup from overwriting the reason in failure.
  std::error_code ignored;
  fs::remove(temporary, ignored);
  *error = failure.message();
  return false;
}

namespace {

// The module's binding and its wisdom's place, set up by the first ImportProcessWisdom.
struct ProcessWisdom {
  std::once_flag imported;
  FftApi api;
  WisdomPlace place;
};

ProcessWisdom& TheProcessWisdom() {
#ifdef _WIN32
  // Never destroyed on Windows: releasing its FFTW binding while the module is unloaded would
  // call FreeLibrary under the loader lock.
  static ProcessWisdom& wisdom = *new ProcessWisdom;
#else
  static ProcessWisdom wisdom;
#endif
  return wisdom;
}

}  // namespace

void ImportProcessWisdom() {
  ProcessWisdom& wisdom = TheProcessWisdom();
  // Threads arriving during the first import wait for it to finish. Returning early with off set
  // also counts as done, so a library that could not be bound is not tried again.
  std::call_once(wisdom.imported, [&wisdom] {
    wisdom.place = WisdomPlaceFromEnvironment();
    if (wisdom.place.off || !BindFftApi(wisdom.api, DefaultFftLibraryNames())) {
      wisdom.place.off = true;
      return;
    }
    std::lock_guard<std::mutex> hold(FftPlannerLock());
    // Setting off here is what later stops ExportProcessWisdom from replacing a file named by the
    // user; an unreadable cache file leaves it clear and is rewritten.
    if (ImportWisdom(wisdom.api, wisdom.place) == WisdomImport::Unreadable && !wisdom.place.cache)
      wisdom.place.off = true;
  });
}

void ExportProcessWisdom() {
  // Guarantees that the place and binding are set, and that wisdom already on file is loaded
  // before the planner's is written over it.
  ImportProcessWisdom();
  ProcessWisdom& wisdom = TheProcessWisdom();
  if (wisdom.place.off) return;
  std::lock_guard<std::mutex> hold(FftPlannerLock());
  std::string ignored;
  ExportWisdom(wisdom.api, wisdom.place, &ignored);
}

}  // namespace velmo
