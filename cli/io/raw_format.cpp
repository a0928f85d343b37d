#include "cli/io/raw_format.h"

#include "cli/io/picture_size.h"
#include "runtime/error.h"

#include <string_view>

namespace velmo {

namespace {

struct RawName {
  const char* name;
  PixelFormat format;
};

constexpr RawName kRawNames[] = {
    {"yuyv422", PixelFormat::YUY2},   {"bgr24", PixelFormat::RGB24},
    {"bgra", PixelFormat::RGB32},     {"gray", PixelFormat::Y8},
    {"yuv420p", PixelFormat::YUV420}, {"yuv422p", PixelFormat::YUV422},
    {"yuv444p", PixelFormat::YUV444}, {"yuv411p", PixelFormat::YUV411},
};

}  // namespace

const char* RawFormatName(PixelFormat format) {
  for (const RawName& r : kRawNames) {
    if (r.format == format) return r.name;
  }
  return "?";
}

RawFormat ParseRawFormat(const std::string& text) {
  const std::string where = "--raw " + Printable(text) + ": ";
  const std::string_view all = text;
  const size_t colon1 = all.find(':');
  if (colon1 == std::string_view::npos) {
    throw Error(where + "expected FORMAT:WxH[:FPS], e.g. yuv420p:1920x1080:25");
  }
  const std::string_view name = all.substr(0, colon1);
  const size_t colon2 = all.find(':', colon1 + 1);
  const std::string_view size =
      all.substr(colon1 + 1, colon2 == std::string_view::npos ? all.npos : colon2 - colon1 - 1);

  RawFormat raw{PixelFormat::YUV420, 0, 0, {25, 1}};
  bool known = false;
  for (const RawName& r : kRawNames) {
    if (name == r.name) {
      raw.format = r.format;
      known = true;
    }
  }
  if (!known) {
    std::string names;
    for (const RawName& r : kRawNames) names += std::string(names.empty() ? "" : ", ") + r.name;
    throw Error(where + "unknown pixel format '" + Printable(name) + "' (use one of " + names +
                ")");
  }
  const size_t x = size.find('x');
  int64_t w = 0;
  int64_t h = 0;
  if (x == std::string_view::npos || !ParseDecimal(size.substr(0, x), kMaxPictureSide + 1, &w) ||
      !ParseDecimal(size.substr(x + 1), kMaxPictureSide + 1, &h)) {
    throw Error(where + "size '" + Printable(size) + "' is not WxH, e.g. 1920x1080 (at most " +
                std::to_string(kMaxPictureSide) + " per side)");
  }
  const std::string problem = PictureSizeProblem(raw.format, w, h);
  if (!problem.empty()) throw Error(where + problem);
  raw.width = static_cast<int>(w);
  raw.height = static_cast<int>(h);
  if (colon2 != std::string_view::npos && !ParseRate(all.substr(colon2 + 1), &raw.rate)) {
    throw Error(where + "frame rate '" + Printable(all.substr(colon2 + 1)) +
                "' is invalid (e.g. 25, 29.97, 30000/1001 or 30000:1001)");
  }
  return raw;
}

}  // namespace velmo
