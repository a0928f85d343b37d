/*
 * Decodes the host's pixel_type bits into a PictureFormat and checks a script function's clip on
 * the result. DescribePixelType splits the code into family flags, sample size and subsampling.
 * DescribeClip passes the outcome, even an empty one, to CheckInputClip and then takes the row
 * order from a channel plan.
 */
#include "host/pixel_type.h"

#include <cstdint>

#include "core/filter/channel_plan.h"

namespace velmo::avs {

namespace {

// The bits of the code, as both of the host's interfaces define them.
constexpr uint32_t kPlanar = 0x80000000u;
constexpr uint32_t kInterleaved = 0x40000000u;  // packed formats, and luma only
constexpr uint32_t kYuv = 0x20000000u;          // not set for YUVA
constexpr uint32_t kRgb = 0x10000000u;
constexpr uint32_t kYuva = 0x08000000u;
constexpr uint32_t kYuy2 = 0x60000004u;
constexpr uint32_t kRgbWithAlpha = 0x2u;

// The three bits from bit 16 up are not in order of depth: 1 means 16 bits, while 5 to 7 mean 10
// to 14. Codes 3 and 4 give nullopt.
std::optional<SampleFormat> SampleOf(uint32_t bits) {
  switch ((bits >> 16) & 7u) {
    case 0: return SampleFormat{SampleType::UInt8, 8};
    case 5: return SampleFormat{SampleType::UInt16, 10};
    case 6: return SampleFormat{SampleType::UInt16, 12};
    case 7: return SampleFormat{SampleType::UInt16, 14};
    case 1: return SampleFormat{SampleType::UInt16, 16};
    case 2: return SampleFormat{SampleType::Float32, 32};
    default: return std::nullopt;
  }
}

// A planar chroma subsampling code as a power of two: 3 none, 0 halved, 1 quartered.
std::optional<int> SubsamplingOf(uint32_t code) {
  switch (code & 7u) {
    case 3: return 0;
    case 0: return 1;
    case 1: return 2;
    default: return std::nullopt;
  }
}

// The host's name of the 8-bit format nearest to format, which the filters take.
const char* SupportedNear(const PictureFormat& format) {
  switch (format.family) {
    case ColorFamily::Gray: return "Y8";
    case ColorFamily::Rgb: return format.alpha ? "RGB32" : "RGB24";
    case ColorFamily::Yuv: break;
  }
  if (format.packed) return "YUY2";
  if (format.subsamplingHeight == 0) {
    if (format.subsamplingWidth == 0) return "YV24";
    if (format.subsamplingWidth == 1) return "YV16";
    if (format.subsamplingWidth == 2) return "YV411";
  }
  // Any format with reduced chroma height ends here, whatever its chroma width.
  return "YV12";
}

}  // namespace

std::optional<PictureFormat> DescribePixelType(int pixelType) {
  const uint32_t bits = static_cast<uint32_t>(pixelType);
  const bool planar = (bits & kPlanar) != 0;
  const bool yuv = (bits & kYuv) != 0;
  const bool rgb = (bits & kRgb) != 0;
  const std::optional<SampleFormat> sample = SampleOf(bits);
  if (!sample || (rgb && yuv)) return std::nullopt;

  if (rgb) {
    return PictureFormat{ColorFamily::Rgb, !planar, (bits & kRgbWithAlpha) != 0, *sample, 0, 0};
  }
  // Must come before the planar YUV branch: luma-only codes set kYuv too and would otherwise be
  // read as having chroma planes.
  if (planar && yuv && (bits & kInterleaved) != 0)
    return PictureFormat{ColorFamily::Gray, false, false, *sample, 0, 0};
  if (planar && (yuv || (bits & kYuva) != 0)) {
    // Width code in bits 0 to 2, height code in bits 8 to 10. With both codes 0, each gives 1:
    // chroma halved both ways.
    const std::optional<int> width = SubsamplingOf(bits);
    const std::optional<int> height = SubsamplingOf(bits >> 8);
    if (!width || !height) return std::nullopt;
    return PictureFormat{ColorFamily::Yuv, false, (bits & kYuva) != 0, *sample, *width, *height};
  }
  // Compared with the whole mask, as kYuy2 spans several bits (kInterleaved, kYuv and 4) and a
  // part of them is not enough.
  if (!planar && (bits & kYuy2) == kYuy2)
    return PictureFormat{ColorFamily::Yuv, true, false, *sample, 1, 0};
  return std::nullopt;
}

AvsClip DescribeClip(int pixelType, int width, int height, bool fieldBased,
                    const FunctionDescription& function) {
  const std::optional<PictureFormat> format = DescribePixelType(pixelType);
  // Has to throw when format is empty, since the lines below dereference it.
  CheckInputClip(function, format, format ? SupportedNear(*format) : "", width, height,
                 fieldBased);
  const ChannelPlan plan = PlanChannels(*format, PackedRgbRows::BottomUp, PlanarRgbOrder::Gbr);
  return {*format, plan.bottomUp};
}

}  // namespace velmo::avs
