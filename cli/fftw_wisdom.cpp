/*
 * Decides where a run's FFTW wisdom lives and moves it between that file and the planner. A file
 * the user named and the cache fail differently: trouble with the former throws or leaves it
 * alone, while the cache is only passed over, replaced or reported on stderr. ImportWisdom's
 * result tells the caller whether ExportWisdom may follow.
 */
#include "cli/fftw_wisdom.h"

#include "cli/fftw_library.h"
#include "runtime/error.h"

#include <cstdio>
#include <cstdlib>

namespace velmo {

WisdomPlace ToolWisdomPlace(const Options& options) {
  // Read before KeepModuleWisdomOff changes the environment.
  static const WisdomPlace fromEnvironment = WisdomPlaceFromEnvironment();
  WisdomPlace place;
  if (options.noWisdom) return place;
  if (options.wisdom.empty()) return fromEnvironment;
  place.off = false;
  place.file = options.wisdom;
  return place;
}

// The last argument makes setenv replace a value the user has set; ToolWisdomPlace must have been
// called by then to have read it.
void KeepModuleWisdomOff() { setenv("VELMO_WISDOM", "off", 1); }

bool ImportWisdom(const WisdomPlace& place) {
  if (place.off) return false;
  const FftwLibrary* fftw = FindFftwLibrary();
  if (!fftw) {
    if (place.cache) return false;
    throw Error(place.file + ": cannot use FFTW wisdom without FFTW: " + FftwLibraryProblem());
  }
  if (velmo::ImportWisdom(fftw->fftw, place) != WisdomImport::Unreadable) return true;
  std::fprintf(stderr, "velmo: %s holds no FFTW wisdom this library reads; %s\n",
               place.file.c_str(), place.cache ? "replacing it" : "leaving it alone");
  // Only the cache may be overwritten after an unreadable file.
  return place.cache;
}

void ExportWisdom(const WisdomPlace& place) {
  const FftwLibrary* fftw = FindFftwLibrary();
  std::string reason;
  if (place.off || !fftw || velmo::ExportWisdom(fftw->fftw, place, &reason)) return;
  if (!place.cache) throw Error(place.file + ": cannot write FFTW wisdom: " + reason);
  std::fprintf(stderr, "velmo: cannot keep FFTW wisdom in %s: %s\n", place.file.c_str(),
               reason.c_str());
}

}  // namespace velmo
