#pragma once
// FFTW's wisdom kept between runs: where it lives, and reading and writing it, so that the
// planner measures each transform once per machine rather than once per process, and every
// process with the same wisdom makes the same plans (and so the same output bytes).

#include <string>

#include "core/fft/fft_api.h"

namespace velmo {

// Where a process keeps its wisdom.
struct WisdomPlace {
  bool off = true;      // nothing is read or written
  bool system = false;  // the machine's wisdom is read before file
  std::string file;     // read before planning, written after
  // file is the per-user cache: its folder is made when missing, and a file in it that holds
  // no wisdom this library reads is replaced rather than left alone.
  bool cache = false;
};

// The environment's choice: VELMO_WISDOM=off, none; VELMO_WISDOM=FILE, that file alone;
// otherwise the machine's wisdom and the per-user cache, fftwf.wisdom in $XDG_CACHE_HOME/velmo
// (when that is an absolute path) or else in $HOME/.cache/velmo; none when neither is set.
WisdomPlace WisdomPlaceFromEnvironment();

enum class WisdomImport { Imported, NoFile, Unreadable };

// Adds the machine's wisdom (place.system, when the library can read it) and then place.file's
// to api's planner. A missing file, or a library without the wisdom entry points, gives NoFile;
// a file the library cannot read gives Unreadable, leaving the planner as it was. The caller
// holds whatever lock guards the planner.
WisdomImport ImportWisdom(const FftApi& api, const WisdomPlace& place);

// Writes the planner's wisdom to place.file through a temporary file beside it, which
// replaces the file only once whole (a process reading it meanwhile sees the old file or the
// new one), and not at all when the file already holds the same text. Makes the cache's
// folder when missing. Returns false with *error (the system's reason) when it cannot; does
// nothing for place.off or a library without the wisdom entry points.
bool ExportWisdom(const FftApi& api, const WisdomPlace& place, std::string* error);

// The wisdom of this module's filters, from WisdomPlaceFromEnvironment: ImportProcessWisdom
// reads it once, on the first call, before the first filter plans; ExportProcessWisdom writes
// it back after a filter made transforms the process had not made before. Neither fails: a
// host must not fail over its cache, so a file that cannot be read or written is passed over
// (and a file given by VELMO_WISDOM that holds no wisdom is never overwritten).
void ImportProcessWisdom();
void ExportProcessWisdom();

}  // namespace velmo
