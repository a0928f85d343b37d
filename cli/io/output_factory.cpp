#include "cli/io/output_factory.h"

#include "cli/io/byte_writer.h"
#include "cli/io/png_output.h"
#include "cli/io/stream_output.h"

namespace velmo {

std::unique_ptr<Output> OpenOutput(const OutputSpec& request, const VideoInfo& vi) {
  switch (ChooseOutputFormat(request, FormatOf(vi))) {
    case OutputFormat::Png:
      return OpenPngOutput(request.path, vi, request.pngChunks);
    case OutputFormat::Raw:
      return OpenRawOutput(ByteWriter::Create(request.path), vi, request.rgbOrder);
    default:
      return OpenY4mOutput(ByteWriter::Create(request.path), vi, request.passThroughTags);
  }
}

}  // namespace velmo
