/*
 * Ties raw video names to pixel formats and byte orders, and parses the text of the --raw option.
 * One table serves both directions: ParseRawFormat searches it by name, RawPixelsOf by format and
 * order. Several names may share a format, so the sequence of entries matters when a name is
 * looked up for writing. Parsing goes from name to size to rate and throws an Error at the first
 * part that does not hold, each message opening with the option's text.
 */
#include "cli/io/raw_format.h"

#include "cli/io/picture_size.h"
#include "runtime/error.h"

#include <string_view>

namespace velmo {

namespace {

// FFmpeg's names, samples little-endian; for each format the first entry of
// each order is the one written.
constexpr RawPixels kRawNames[] = {
    {"yuyv422", PixelFormat::YUY2, RgbOrder::Blue},
    {"bgr24", PixelFormat::RGB24, RgbOrder::Blue},
    {"rgb24", PixelFormat::RGB24, RgbOrder::Red},
    {"bgra", PixelFormat::RGB32, RgbOrder::Blue},
    {"rgba", PixelFormat::RGB32, RgbOrder::Red},
    {"gray", PixelFormat::Y8, RgbOrder::Blue},
    {"gray8", PixelFormat::Y8, RgbOrder::Blue},
    {"yuv420p", PixelFormat::YUV420, RgbOrder::Blue},
    {"yuv422p", PixelFormat::YUV422, RgbOrder::Blue},
    {"yuv444p", PixelFormat::YUV444, RgbOrder::Blue},
    {"yuv411p", PixelFormat::YUV411, RgbOrder::Blue},
    {"yuva420p", PixelFormat::YUVA420, RgbOrder::Blue},
    {"yuva422p", PixelFormat::YUVA422, RgbOrder::Blue},
    {"yuva444p", PixelFormat::YUVA444, RgbOrder::Blue},
    {"gbrp", PixelFormat::RGBP, RgbOrder::Blue},
    {"gbrap", PixelFormat::RGBAP, RgbOrder::Blue},
    {"gray10le", PixelFormat::Y10, RgbOrder::Blue},
    {"gray12le", PixelFormat::Y12, RgbOrder::Blue},
    {"gray14le", PixelFormat::Y14, RgbOrder::Blue},
    {"gray16le", PixelFormat::Y16, RgbOrder::Blue},
    {"grayf32le", PixelFormat::Y32, RgbOrder::Blue},
    {"yuv420p10le", PixelFormat::YUV420P10, RgbOrder::Blue},
    {"yuv420p12le", PixelFormat::YUV420P12, RgbOrder::Blue},
    {"yuv420p14le", PixelFormat::YUV420P14, RgbOrder::Blue},
    {"yuv420p16le", PixelFormat::YUV420P16, RgbOrder::Blue},
    {"yuv422p10le", PixelFormat::YUV422P10, RgbOrder::Blue},
    {"yuv422p12le", PixelFormat::YUV422P12, RgbOrder::Blue},
    {"yuv422p14le", PixelFormat::YUV422P14, RgbOrder::Blue},
    {"yuv422p16le", PixelFormat::YUV422P16, RgbOrder::Blue},
    {"yuv444p10le", PixelFormat::YUV444P10, RgbOrder::Blue},
    {"yuv444p12le", PixelFormat::YUV444P12, RgbOrder::Blue},
    {"yuv444p14le", PixelFormat::YUV444P14, RgbOrder::Blue},
    {"yuv444p16le", PixelFormat::YUV444P16, RgbOrder::Blue},
    {"yuva420p10le", PixelFormat::YUVA420P10, RgbOrder::Blue},
    {"yuva420p12le", PixelFormat::YUVA420P12, RgbOrder::Blue},
    {"yuva420p14le", PixelFormat::YUVA420P14, RgbOrder::Blue},
    {"yuva420p16le", PixelFormat::YUVA420P16, RgbOrder::Blue},
    {"yuva422p10le", PixelFormat::YUVA422P10, RgbOrder::Blue},
    {"yuva422p12le", PixelFormat::YUVA422P12, RgbOrder::Blue},
    {"yuva422p14le", PixelFormat::YUVA422P14, RgbOrder::Blue},
    {"yuva422p16le", PixelFormat::YUVA422P16, RgbOrder::Blue},
    {"yuva444p10le", PixelFormat::YUVA444P10, RgbOrder::Blue},
    {"yuva444p12le", PixelFormat::YUVA444P12, RgbOrder::Blue},
    {"yuva444p14le", PixelFormat::YUVA444P14, RgbOrder::Blue},
    {"yuva444p16le", PixelFormat::YUVA444P16, RgbOrder::Blue},
    {"gbrp10le", PixelFormat::RGBP10, RgbOrder::Blue},
    {"gbrp12le", PixelFormat::RGBP12, RgbOrder::Blue},
    {"gbrp14le", PixelFormat::RGBP14, RgbOrder::Blue},
    {"gbrp16le", PixelFormat::RGBP16, RgbOrder::Blue},
    {"gbrpf32le", PixelFormat::RGBPS, RgbOrder::Blue},
    {"gbrap10le", PixelFormat::RGBAP10, RgbOrder::Blue},
    {"gbrap12le", PixelFormat::RGBAP12, RgbOrder::Blue},
    {"gbrap14le", PixelFormat::RGBAP14, RgbOrder::Blue},
    {"gbrap16le", PixelFormat::RGBAP16, RgbOrder::Blue},
    {"gbrapf32le", PixelFormat::RGBAPS, RgbOrder::Blue},
    {"bgr48le", PixelFormat::RGB48, RgbOrder::Blue},
    {"rgb48le", PixelFormat::RGB48, RgbOrder::Red},
    {"bgra64le", PixelFormat::RGB64, RgbOrder::Blue},
    {"rgba64le", PixelFormat::RGB64, RgbOrder::Red},
};

}  // namespace

// The order counts only for packed RGB. Other formats are listed under Blue alone, so asking for
// them with Red would find no entry; Y8 with Red is looked up as Blue and gives "gray", which
// stands before "gray8". RGB24 with Red gives "rgb24".
RawPixels RawPixelsOf(PixelFormat format, RgbOrder order) {
  const RgbOrder wanted = IsPacked(format) && IsRgbFamily(format) ? order : RgbOrder::Blue;
  for (const RawPixels& r : kRawNames) {
    if (r.format == format && r.order == wanted) return r;
  }
  // A format without an entry goes by its own FormatName, so the caller gets a result in any case.
  return {FormatName(format), format, RgbOrder::Blue};
}

// Lists the names in table order, second names such as gray8 included, for the message about an
// unknown format.
std::string RawPixelNames() {
  std::string names;
  for (const RawPixels& r : kRawNames) names += std::string(names.empty() ? "" : ", ") + r.name;
  return names;
}

// Only the first two colons split the text, so a rate may hold one itself. In
// "yuv420p:1920x1080:30000:1001" they stand at 7 and 17: the name is the first 7 characters, the
// size the 17 - 7 - 1 = 9 after the first colon, and the rate "30000:1001".
RawFormat ParseRawFormat(const std::string& text) {
  const std::string where = "--raw " + Printable(text) + ": ";
  // The views below point into text and are used only during this call; the result holds a copied
  // table entry and numbers, no view.
  const std::string_view all = text;
  const size_t colon1 = all.find(':');
  if (colon1 == std::string_view::npos) {
    throw Error(where + "expected FORMAT:WxH[:FPS], e.g. yuv420p:1920x1080:25");
  }
  const std::string_view name = all.substr(0, colon1);
  const size_t colon2 = all.find(':', colon1 + 1);
  const std::string_view size =
      all.substr(colon1 + 1, colon2 == std::string_view::npos ? all.npos : colon2 - colon1 - 1);

  // The first table entry only fills the place until the name is found, as an unknown name throws.
  // The rate of 25/1 stays when the text gives none.
  RawFormat raw{kRawNames[0], 0, 0, {25, 1}};
  bool known = false;
  // The comparison is exact, case included. No name occurs twice in the table, so running on after
  // a match changes nothing.
  for (const RawPixels& r : kRawNames) {
    if (name == r.name) {
      raw.pixels = r;
      known = true;
    }
  }
  if (!known) {
    throw Error(where + "unknown pixel format '" + Printable(name) + "' (use one of " +
                RawPixelNames() + ")");
  }
  const size_t x = size.find('x');
  int64_t w = 0;
  int64_t h = 0;
  // The test for a missing x comes first, since the substr calls after it rely on a real position.
  if (x == std::string_view::npos || !ParseDecimal(size.substr(0, x), kMaxPictureSide + 1, &w) ||
      !ParseDecimal(size.substr(x + 1), kMaxPictureSide + 1, &h)) {
    throw Error(where + "size '" + Printable(size) + "' is not WxH, e.g. 1920x1080 (at most " +
                std::to_string(kMaxPictureSide) + " per side)");
  }
  // Being a number is not enough: yuv420p:721x480 parses, then fails here because 721 is not a
  // multiple of 2. This needs the format, so the name must be resolved before the size.
  const std::string problem = PictureSizeProblem(raw.pixels.format, w, h);
  if (!problem.empty()) throw Error(where + problem);
  // The sides are now known to be between 1 and 32768, so the casts lose nothing.
  raw.width = static_cast<int>(w);
  raw.height = static_cast<int>(h);
  // The default rate applies only when the second colon is absent. With a colon at the very end,
  // ParseRate is handed an empty text.
  if (colon2 != std::string_view::npos && !ParseRate(all.substr(colon2 + 1), &raw.rate)) {
    throw Error(where + "frame rate '" + Printable(all.substr(colon2 + 1)) +
                "' is invalid (e.g. 25, 29.97, 30000/1001 or 30000:1001)");
  }
  return raw;
}

}  // namespace velmo
