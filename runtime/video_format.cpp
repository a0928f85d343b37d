#include "runtime/video_format.h"

#include "runtime/error.h"

#include <iterator>
#include <string>

namespace velmo {
namespace {

// pixel_type of each format, in the order of PixelFormat.
constexpr int kPixelTypes[] = {
    PIXEL_TYPE_YV12, PIXEL_TYPE_YV16, PIXEL_TYPE_YV24,  PIXEL_TYPE_YV411,
    PIXEL_TYPE_Y8,   PIXEL_TYPE_YUY2, PIXEL_TYPE_RGB24, PIXEL_TYPE_RGB32,
};

bool IsPlanarYuvWithChroma(PixelFormat format) {
  return format == PixelFormat::YUV420 || format == PixelFormat::YUV422 ||
         format == PixelFormat::YUV444 || format == PixelFormat::YUV411;
}

}  // namespace

int ChromaDivisorX(PixelFormat format) {
  switch (format) {
    case PixelFormat::YUV420:
    case PixelFormat::YUV422: return 2;
    case PixelFormat::YUV411: return 4;
    default: return 1;
  }
}

int ChromaDivisorY(PixelFormat format) { return format == PixelFormat::YUV420 ? 2 : 1; }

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
  vi.pixel_type = kPixelTypes[static_cast<int>(format)];
  return vi;
}

std::optional<PixelFormat> FindFormat(const VideoInfo& vi) {
  // I420 differs from YV12 only in the order of its chroma planes in memory, which the
  // runtime's frames leave to the plane ids.
  if (vi.pixel_type == PIXEL_TYPE_I420) return PixelFormat::YUV420;
  for (int i = 0; i < static_cast<int>(std::size(kPixelTypes)); ++i) {
    if (kPixelTypes[i] == vi.pixel_type) return static_cast<PixelFormat>(i);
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
  vi.image_type = fieldBased ? (vi.image_type | IMAGE_TYPE_FIELD_BASED)
                             : (vi.image_type & ~IMAGE_TYPE_FIELD_BASED);
}

bool GetFieldBased(const VideoInfo& vi) { return (vi.image_type & IMAGE_TYPE_FIELD_BASED) != 0; }

FieldOrder GetFieldOrder(const VideoInfo& vi) {
  if (vi.image_type & IMAGE_TYPE_TFF) return FieldOrder::TopFirst;
  if (vi.image_type & IMAGE_TYPE_BFF) return FieldOrder::BottomFirst;
  return FieldOrder::Unknown;
}

void SetFieldOrder(VideoInfo& vi, FieldOrder order) {
  vi.image_type &= ~(IMAGE_TYPE_TFF | IMAGE_TYPE_BFF);
  if (order == FieldOrder::TopFirst) vi.image_type |= IMAGE_TYPE_TFF;
  if (order == FieldOrder::BottomFirst) vi.image_type |= IMAGE_TYPE_BFF;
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
