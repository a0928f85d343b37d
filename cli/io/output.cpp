/*
 * Settles the output format first and only then opens the path, since ByteWriter::Create truncates
 * an existing file and a format that ChooseOutputFormat rejects by throwing must not cost its
 * contents.
 */
#include "cli/io/output.h"

#include "cli/io/byte_writer.h"
#include "cli/io/output_format.h"
#include "cli/io/png_output.h"
#include "cli/io/stream_output.h"

namespace velmo {

std::unique_ptr<Output> OpenOutput(const OutputSpec& spec, const VideoInfo& vi) {
  switch (ChooseOutputFormat(spec, FormatOf(vi))) {
    case OutputFormat::Png:
      return OpenPngOutput(spec.path, vi);
    case OutputFormat::Raw:
      return OpenRawOutput(ByteWriter::Create(spec.path), vi);
    default:
      return OpenY4mOutput(ByteWriter::Create(spec.path), vi, spec.passThroughTags);
  }
}

}  // namespace velmo
