#pragma once
// Opening the velmo tool's video outputs: the one place that knows every
// writer.

#include "cli/io/output.h"
#include "cli/io/output_format.h"

#include <avisynth.h>

#include <memory>

namespace velmo {

// Opens an output for a clip of vi. Throws Error with a message that says
// what to choose when the format cannot carry the clip (e.g. RGB to y4m).
std::unique_ptr<Output> OpenOutput(const OutputSpec& request, const VideoInfo& vi);

}  // namespace velmo
