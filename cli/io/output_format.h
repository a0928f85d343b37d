// Choosing what an output writes.
#ifndef VELMO_CLI_IO_OUTPUT_FORMAT_H
#define VELMO_CLI_IO_OUTPUT_FORMAT_H

#include "cli/io/output.h"
#include "runtime/video_format.h"

namespace velmo {

// The output's name in messages: its path, or "stdout" for "-".
std::string OutputName(const std::string& path);

// The format an output of request writes for a clip of format: request.format
// unless Auto; else by the path's extension (.y4m; .png; .raw, .yuv, .rgb;
// any case), y4m for stdout and for an existing FIFO or device named without
// one of those extensions (/dev/null). Throws Error when the extension is unknown or the
// chosen format cannot carry the clip, e.g. "stdout: RGB24 cannot be written
// as YUV4MPEG2; use --raw-out (or --format raw) for raw video".
OutputFormat ChooseOutputFormat(const OutputSpec& request, PixelFormat format);

}  // namespace velmo

#endif
