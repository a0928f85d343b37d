#pragma once
// YUV4MPEG2 and raw video outputs: frames written one after another.

#include "cli/io/byte_writer.h"
#include "cli/io/output.h"
#include "cli/io/rgb_order.h"

#include <memory>
#include <string>
#include <vector>

namespace velmo {

// A YUV4MPEG2 stream of a clip of vi (a format Y4mCarries) to writer, its
// header keeping tags (see FormatY4mHeader); without header, its frames alone.
std::unique_ptr<Output> OpenY4mOutput(std::unique_ptr<ByteWriter> writer, const VideoInfo& vi,
                                      const std::vector<std::string>& tags, bool header = true);

// Raw video of a clip of vi (any format) to writer: whole frames back to
// back, rows top-down without padding, packed RGB samples in that order.
std::unique_ptr<Output> OpenRawOutput(std::unique_ptr<ByteWriter> writer, const VideoInfo& vi,
                                      RgbOrder order = RgbOrder::Blue);

}  // namespace velmo
