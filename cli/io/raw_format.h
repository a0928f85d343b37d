// Raw video descriptions: "FORMAT:WxH[:FPS]" with the pixel format names of
// the usual raw video tools.
#ifndef VELMO_CLI_IO_RAW_FORMAT_H
#define VELMO_CLI_IO_RAW_FORMAT_H

#include "cli/io/field_text.h"
#include "runtime/video_format.h"

#include <string>

namespace velmo {

struct RawFormat {
  PixelFormat format;
  int width;
  int height;
  Rate rate;  // 25 when not given
};

// Parses "FORMAT:WxH[:FPS]"; FORMAT is yuyv422, bgr24, bgra, gray, yuv420p,
// yuv422p, yuv444p or yuv411p; FPS as ParseRate takes it. Throws Error
// "--raw TEXT: ..." saying what is wrong.
RawFormat ParseRawFormat(const std::string& text);

// The raw format name of a pixel format ("bgr24" for RGB24, ...).
const char* RawFormatName(PixelFormat format);

}  // namespace velmo

#endif
