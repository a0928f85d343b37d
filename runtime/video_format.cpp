#include "runtime/video_format.h"

#include "runtime/error.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmo {
namespace {

// The host's pixel_type of each format, in the enumerators' order; a zeroed VideoInfo
// describes no format at all.
constexpr uint32_t kPixelTypes[] = {
    0xA0000008u,  // YUV420 (YV12)
    0xA0000308u,  // YUV422 (YV16)
    0xA000030Bu,  // YUV444 (YV24)
    0xA0000309u,  // YUV411
    0xE0000000u,  // Y8
    0x60000004u,  // YUY2
    0x50000001u,  // RGB24
    0x50000002u,  // RGB32
};
static_assert(sizeof(kPixelTypes) / sizeof(kPixelTypes[0]) ==
                  static_cast<std::size_t>(PixelFormat::RGB32) + 1,
              "one pixel_type per format");

// image_type bits.
constexpr int kFieldBased = 1 << 0;
constexpr int kTopFirst = 1 << 1;
constexpr int kBottomFirst = 1 << 2;

bool IsPlanarYuvWithChroma(PixelFormat format) {
  return format == PixelFormat::YUV420 || format == PixelFormat::YUV422 ||
         format == PixelFormat::YUV444 || format == PixelFormat::YUV411;
}

// Chroma subsampling of planar YUV with chroma.
int ChromaDivisorX(PixelFormat format) {
  switch (format) {
    case PixelFormat::YUV420:
    case PixelFormat::YUV422: return 2;
    case PixelFormat::YUV411: return 4;
    default: return 1;
  }
}

int ChromaDivisorY(PixelFormat format) { return format == PixelFormat::YUV420 ? 2 : 1; }

}  // namespace

VideoInfo MakeVideoInfo(PixelFormat format, int width, int height, unsigned fpsNumerator,
                        unsigned fpsDenominator, int frames) {
  CheckPictureSize(format, width, height);
  if (fpsNumerator == 0 || fpsDenominator == 0) {
    throw Error("the frame rate " + std::to_string(fpsNumerator) + "/" +
                std::to_string(fpsDenominator) + " is not positive");
  }
  if (frames < 0) throw Error("the frame count " + std::to_string(frames) + " is negative");
  VideoInfo vi{};
  vi.width = width;
  vi.height = height;
  vi.fps_numerator = fpsNumerator;
  vi.fps_denominator = fpsDenominator;
  vi.num_frames = frames;
  vi.pixel_type = static_cast<int>(kPixelTypes[static_cast<int>(format)]);
  return vi;
}

std::optional<PixelFormat> FindFormat(const VideoInfo& vi) {
  for (std::size_t i = 0; i < sizeof(kPixelTypes) / sizeof(kPixelTypes[0]); ++i) {
    if (static_cast<uint32_t>(vi.pixel_type) == kPixelTypes[i]) return static_cast<PixelFormat>(i);
  }
  return std::nullopt;
}

PixelFormat FormatOf(const VideoInfo& vi) {
  const std::optional<PixelFormat> format = FindFormat(vi);
  if (!format) throw Error("unknown pixel type " + std::to_string(vi.pixel_type));
  return *format;
}

const char* FormatName(PixelFormat format) {
  switch (format) {
    case PixelFormat::YUV420: return "YUV420";
    case PixelFormat::YUV422: return "YUV422";
    case PixelFormat::YUV444: return "YUV444";
    case PixelFormat::YUV411: return "YUV411";
    case PixelFormat::Y8: return "Y8";
    case PixelFormat::YUY2: return "YUY2";
    case PixelFormat::RGB24: return "RGB24";
    case PixelFormat::RGB32: return "RGB32";
  }
  return "unknown";
}

void SetFieldBased(VideoInfo& vi, bool fieldBased) {
  vi.image_type = fieldBased ? (vi.image_type | kFieldBased) : (vi.image_type & ~kFieldBased);
}

bool GetFieldBased(const VideoInfo& vi) { return (vi.image_type & kFieldBased) != 0; }

FieldOrder GetFieldOrder(const VideoInfo& vi) {
  if (vi.image_type & kTopFirst) return FieldOrder::TopFirst;
  if (vi.image_type & kBottomFirst) return FieldOrder::BottomFirst;
  return FieldOrder::Unknown;
}

void SetFieldOrder(VideoInfo& vi, FieldOrder order) {
  vi.image_type &= ~(kTopFirst | kBottomFirst);
  if (order == FieldOrder::TopFirst) vi.image_type |= kTopFirst;
  if (order == FieldOrder::BottomFirst) vi.image_type |= kBottomFirst;
}

bool ParityOf(const VideoInfo& vi, int n) {
  const bool topFirst = GetFieldOrder(vi) == FieldOrder::TopFirst;
  if (!GetFieldBased(vi)) return topFirst;
  const bool odd = (n & 1) != 0;
  return topFirst ? !odd : odd;
}

int PlaneCount(PixelFormat format) { return IsPlanarYuvWithChroma(format) ? 3 : 1; }

int PlaneId(int index) {
  switch (index) {
    case 0: return 0;
    case 1: return PLANAR_U;
    case 2: return PLANAR_V;
    default: throw Error("there is no plane number " + std::to_string(index));
  }
}

int PlaneRowSize(PixelFormat format, int plane, int width) {
  if (plane == 0) return width * BytesPerPixel(format);
  if ((plane != PLANAR_U && plane != PLANAR_V) || !IsPlanarYuvWithChroma(format)) return 0;
  return width / ChromaDivisorX(format);
}

int PlaneHeight(PixelFormat format, int plane, int height) {
  if (plane == 0) return height;
  if ((plane != PLANAR_U && plane != PLANAR_V) || !IsPlanarYuvWithChroma(format)) return 0;
  return height / ChromaDivisorY(format);
}

int BytesPerPixel(PixelFormat format) {
  switch (format) {
    case PixelFormat::YUY2: return 2;
    case PixelFormat::RGB24: return 3;
    case PixelFormat::RGB32: return 4;
    default: return 1;
  }
}

int WidthMultiple(PixelFormat format) {
  return format == PixelFormat::YUY2 ? 2 : ChromaDivisorX(format);
}

int HeightMultiple(PixelFormat format) { return ChromaDivisorY(format); }

void CheckPictureSize(PixelFormat format, int width, int height) {
  const int mx = WidthMultiple(format);
  const int my = HeightMultiple(format);
  if (width > 0 && height > 0 && width % mx == 0 && height % my == 0) return;
  throw Error(std::string("a ") + FormatName(format) + " picture cannot be " +
              std::to_string(width) + "x" + std::to_string(height) +
              ": width and height must be positive, the width a multiple of " + std::to_string(mx) +
              " and the height a multiple of " + std::to_string(my));
}

}  // namespace velmo
