// Video outputs of the velmo tool: YUV4MPEG2, raw video and PNG.
#ifndef VELMO_CLI_IO_OUTPUT_H
#define VELMO_CLI_IO_OUTPUT_H

#include <avisynth.h>

#include "cli/io/frame_payload.h"

#include <memory>
#include <string>
#include <vector>

namespace velmo {

struct PngChunks;

enum class OutputFormat { Auto, Y4m, Raw, Png };

struct OutputSpec {
  std::string path;  // "-" for stdout
  OutputFormat format = OutputFormat::Auto;  // Auto: by extension; stdout: y4m
  std::vector<std::string> passThroughTags;  // y4m X tags of the input
  RgbOrder rgbOrder = RgbOrder::Blue;        // of packed RGB in raw output
  std::shared_ptr<const PngChunks> pngChunks = nullptr;  // of a PNG input, for a PNG output
};

class Output {
 public:
  virtual ~Output() = default;
  // Writes one whole frame (frame number n of the clip, counting from 0).
  // Throws Error naming the output and the frame when it cannot be written,
  // e.g. a full disk; a reader that went away raises OutputClosed.
  virtual void Write(const PVideoFrame& frame, int n) = 0;
  // Flushes and closes; throws Error if buffered data could not be written.
  virtual void Close() = 0;
};

// The reader of the output (a pipe) has gone away.
class OutputClosed : public std::exception {
 public:
  const char* what() const noexcept override { return "output closed by its reader"; }
};

// Opens an output for a clip of vi. Throws Error with a message that says
// what to choose when the format cannot carry the clip (e.g. RGB to y4m).
std::unique_ptr<Output> OpenOutput(const OutputSpec& request, const VideoInfo& vi);

}  // namespace velmo

#endif
