#pragma once
// PNG output: one picture per file.

#include "cli/io/output.h"
#include "cli/io/png_chunks.h"

#include <memory>
#include <string>

namespace velmo {

// PNG pictures of a clip of vi (RGB24, RGB32 with its alpha, or Y8 as grey;
// RGB48, RGB64 and Y16 as the same of 16 bits), each with chunks when given
// (those of the PNG input of the clip). A path with a frame number conversion
// (see ParseFrameNamePattern) gets one file per frame; any other path (or "-")
// takes one frame only, and a second one is refused. Throws Error for a
// malformed pattern.
std::unique_ptr<Output> OpenPngOutput(const std::string& path, const VideoInfo& vi,
                                      std::shared_ptr<const PngChunks> chunks = nullptr);

}  // namespace velmo
