#pragma once
// Raw video descriptions: "FORMAT:WxH[:FPS]" with the pixel format names of
// the usual raw video tools.

#include "cli/io/field_text.h"
#include "cli/io/frame_payload.h"
#include "runtime/video_format.h"

#include <string>

namespace velmo {

// A raw pixel format: the clip's format and the order of packed RGB samples
// in the stream.
struct RawPixels {
  const char* name;  // as FFmpeg names it: "yuv420p10le", "rgb24", ...
  PixelFormat format;
  RgbOrder order;
};

struct RawFormat {
  RawPixels pixels;
  int width;
  int height;
  Rate rate;  // 25 when not given
};

// Parses "FORMAT:WxH[:FPS]"; FORMAT is one of FFmpeg's pixel format names the
// tool carries (RawPixelNames); FPS as ParseRate takes it. Throws Error
// "--raw TEXT: ..." saying what is wrong.
RawFormat ParseRawFormat(const std::string& text);

// The raw pixels of a clip of that format written in that order: the name
// FFmpeg gives them ("bgr24" for RGB24 in the frame's order, "rgb24" red
// first, "gray16le" for Y16, ...). Formats FFmpeg has no name for get
// their name in the runtime's terms.
RawPixels RawPixelsOf(PixelFormat format, RgbOrder order = RgbOrder::Blue);

// Every name ParseRawFormat takes, comma-separated.
std::string RawPixelNames();

}  // namespace velmo
