/*
 * Turns an output request into an open output: the format is chosen, checked against the header
 * option, and then passed to the matching opener with the request fields that format uses.
 */
#include "cli/io/output_factory.h"

#include "cli/io/byte_writer.h"
#include "cli/io/png_output.h"
#include "cli/io/stream_output.h"
#include "runtime/error.h"

namespace velmo {

std::unique_ptr<Output> OpenOutput(const OutputSpec& request, const VideoInfo& vi) {
  const OutputFormat format = ChooseOutputFormat(request, FormatOf(vi));
  // Has to precede the switch: ByteWriter::Create truncates, so a refusal here leaves an existing
  // file intact.
  if (!request.y4mHeader && format != OutputFormat::Y4m) {
    throw Error(OutputName(request.path) +
                ": --no-header leaves out a YUV4MPEG2 stream header, and this output is no "
                "YUV4MPEG2 stream");
  }
  switch (format) {
    case OutputFormat::Png:
      return OpenPngOutput(request.path, vi, request.pngChunks);
    case OutputFormat::Raw:
      return OpenRawOutput(ByteWriter::Create(request.path), vi, request.rgbOrder);
    default:
      return OpenY4mOutput(ByteWriter::Create(request.path), vi, request.passThroughTags,
                           request.y4mHeader);
  }
}

}  // namespace velmo
