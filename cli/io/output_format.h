#pragma once
// Choosing what an output writes.

#include "cli/io/output.h"
#include "cli/io/rgb_order.h"
#include "runtime/video_format.h"

#include <memory>
#include <string>
#include <vector>

namespace velmo {

struct PngChunks;

// What the user asked to write.
struct OutputSpec {
  std::string path;  // "-" for stdout
  OutputFormat format = OutputFormat::Auto;  // Auto: by extension; stdout: y4m
  std::vector<std::string> passThroughTags;  // y4m X tags of the input
  RgbOrder rgbOrder = RgbOrder::Blue;        // of packed RGB in raw output
  std::shared_ptr<const PngChunks> pngChunks = nullptr;  // of a PNG input, for a PNG output
  // y4m: false writes the frames alone, without the stream header, so that the
  // frames of a range join exactly onto a stream of the frames before it.
  bool y4mHeader = true;
};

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
