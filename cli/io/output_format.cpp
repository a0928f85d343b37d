/*
 * Settles the output format from an explicit request, else from the file extension, else from the
 * kind of file found at the path, and then checks that it can hold the clip's pixel format. The
 * check follows the choice, so it binds an explicitly requested format as well.
 */
#include "cli/io/output_format.h"

#include "cli/io/y4m_header.h"
#include "runtime/error.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace velmo {

namespace {

bool PngCarries(PixelFormat format) {
  return format == PixelFormat::RGB24 || format == PixelFormat::RGB32 ||
         format == PixelFormat::Y8 || format == PixelFormat::RGB48 ||
         format == PixelFormat::RGB64 || format == PixelFormat::Y16;
}

std::string LowerExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  // A slash after the last dot means the dot belongs to a directory: "out.d/clip" has no
  // extension.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return {};
  std::string ext = path.substr(dot + 1);
  // tolower is undefined for negative values other than EOF, so the lambda takes each byte as
  // unsigned char.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// An existing FIFO or device (/dev/null, /dev/stdout on a pipe): a stream
// whose name says nothing about its format.
bool IsStream(const std::string& path) {
  // stat follows symbolic links, so a link to a FIFO counts as a stream. A path that does not
  // exist yet fails here and does not.
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
}

}  // namespace

std::string OutputName(const std::string& path) { return path == "-" ? "stdout" : path; }

OutputFormat ChooseOutputFormat(const OutputSpec& request, PixelFormat format) {
  const std::string name = OutputName(request.path);
  OutputFormat chosen = request.format;
  if (chosen == OutputFormat::Auto) {
    // The extension is tried before IsStream, so a FIFO named "clip.rgb" gets raw video, while one
    // with no known extension gets YUV4MPEG2.
    const std::string ext = request.path == "-" ? std::string("y4m") : LowerExtension(request.path);
    if (ext == "y4m") {
      chosen = OutputFormat::Y4m;
    } else if (ext == "png") {
      chosen = OutputFormat::Png;
    } else if (ext == "raw" || ext == "yuv" || ext == "rgb") {
      chosen = OutputFormat::Raw;
    } else if (IsStream(request.path)) {
      chosen = OutputFormat::Y4m;  // as on stdout
    } else {
      throw Error(name +
                  ": unknown output type; name it .y4m, .png, .raw, .yuv or .rgb, or choose a "
                  "format with --format");
    }
  }
  // Raw output has no such test: every pixel format passes through here when raw is chosen.
  if (chosen == OutputFormat::Y4m && !Y4mCarries(format)) {
    throw Error(name + ": " + FormatName(format) +
                " cannot be written as YUV4MPEG2; use --raw-out (or --format raw) for raw video");
  }
  if (chosen == OutputFormat::Png && !PngCarries(format)) {
    throw Error(name + ": " + FormatName(format) +
                " cannot be written as PNG (it takes RGB24, RGB32, Y8, RGB48, RGB64 or Y16); write "
                "YUV4MPEG2 or raw video instead");
  }
  return chosen;
}

}  // namespace velmo
