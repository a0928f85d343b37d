#pragma once
// FFTW wisdom kept in a file between runs, so that the planner's measurements
// are made once. The tool binds the single-precision FFTW library at run time
// (cli/fftw_library.h); the module binds the same loaded library by name, so
// both share the planner, and the tool reads and writes the wisdom for both.

#include "cli/options.h"
#include "core/fft/wisdom_store.h"

#include <string>

namespace velmo {

// The wisdom a run uses: none with --no-wisdom; the file of --wisdom FILE;
// otherwise what the environment says (core/fft/wisdom_store.h: VELMO_WISDOM,
// else the machine's wisdom and the per-user cache), as read at the first
// call.
WisdomPlace ToolWisdomPlace(const Options& options);

// Leaves the wisdom to the tool: the module this process loads then reads and
// writes none of its own.
void KeepModuleWisdomOff();

// Adds the wisdom at place to the planner, and says whether it may be written
// back. A missing file is fine. A file FFTW cannot read leaves the planner as
// it is, with a line on stderr: a file given is left alone (false), the cache
// is replaced. Throws Error naming a given file when FFTW cannot be loaded;
// without FFTW the cache is passed over (false).
bool ImportWisdom(const WisdomPlace& place);

// Writes the planner's wisdom to place's file, through a temporary file beside
// it that replaces the file only once whole. Throws Error naming a given file
// when it cannot be written; for the cache, says so on stderr instead.
void ExportWisdom(const WisdomPlace& place);

}  // namespace velmo
