#pragma once
// FFTW wisdom kept in a file between runs, so that the planner's measurements
// are made once. The tool binds the single-precision FFTW library at run time
// (cli/fftw_library.h); the module binds the same loaded library by name, so
// both share the planner.

#include <string>

namespace velmo {

enum class WisdomImport { Imported, NoFile, Unreadable };

// Adds the wisdom in the file at path to the planner. A missing file leaves
// the planner as it is (NoFile); so does a file FFTW cannot read
// (Unreadable). Throws Error naming the file when FFTW cannot be loaded.
WisdomImport ImportWisdom(const std::string& path);

// Writes the planner's wisdom to path, through a temporary file beside it
// that replaces path only once whole. Throws Error naming the file when it
// cannot be written.
void ExportWisdom(const std::string& path);

}  // namespace velmo
