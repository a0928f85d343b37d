/*
 * Decides which picture formats are accepted and puts a format into words. IsSupportedFormat finds
 * the layout in a constant table, then checks the samples: 8-bit passes for every listed layout,
 * wider samples only where the row allows them. DescribeFormat does not consult the table, so it
 * can also name a format that was refused.
 */
#include "core/filter/picture_format.h"

namespace velmo {
namespace {

// What the filters take: one row per layout, with the sample formats it comes in.
struct SupportedLayout {
  ColorFamily family;
  bool packed;
  bool alpha;
  int subsamplingWidth;
  int subsamplingHeight;
  bool wideSamples;  // also 9- to 16-bit integer and 32-bit float samples, besides 8-bit
};

constexpr SupportedLayout kSupportedLayouts[] = {
    {ColorFamily::Gray, false, false, 0, 0, true},
    {ColorFamily::Yuv, false, false, 1, 1, true},   // 4:2:0
    {ColorFamily::Yuv, false, false, 1, 0, true},   // 4:2:2
    {ColorFamily::Yuv, false, false, 0, 0, true},   // 4:4:4
    {ColorFamily::Yuv, false, false, 2, 0, false},  // 4:1:1
    {ColorFamily::Yuv, false, true, 1, 1, true},    // YUVA 4:2:0
    {ColorFamily::Yuv, false, true, 1, 0, true},    // YUVA 4:2:2
    {ColorFamily::Yuv, false, true, 0, 0, true},    // YUVA 4:4:4
    {ColorFamily::Yuv, true, false, 1, 0, false},   // YUY2
    {ColorFamily::Rgb, false, false, 0, 0, true},
    {ColorFamily::Rgb, false, true, 0, 0, true},
    {ColorFamily::Rgb, true, false, 0, 0, true},  // 24 and 48 bits per pixel
    {ColorFamily::Rgb, true, true, 0, 0, true},   // 32 and 64 bits per pixel
};

bool IsEightBit(SampleFormat sample) {
  return sample.type == SampleType::UInt8 && sample.bits == 8;
}

// The sample formats of wide layouts; packed RGB comes in 16 bits only.
bool IsWide(SampleFormat sample, bool packed) {
  if (sample.type == SampleType::UInt16) {
    // 10-bit planar RGB passes here while 10-bit packed RGB fails, although both rows have
    // wideSamples set.
    return packed ? sample.bits == 16 : sample.bits >= 9 && sample.bits <= 16;
  }
  return sample.type == SampleType::Float32 && sample.bits == 32 && !packed;
}

std::string Subsampling(int width, int height) {
  if (width == 0 && height == 0) return "4:4:4";
  if (width == 1 && height == 0) return "4:2:2";
  if (width == 1 && height == 1) return "4:2:0";
  if (width == 2 && height == 0) return "4:1:1";
  // This ratio and 4:4:0 have no row in the table; they are named only for descriptions.
  if (width == 2 && height == 2) return "4:1:0";
  if (width == 0 && height == 1) return "4:4:0";
  // The arguments are exponents, so the shifts give the factors: (2, 1) reads "with chroma
  // subsampled 4x2".
  return "with chroma subsampled " + std::to_string(1 << width) + "x" +
         std::to_string(1 << height);
}

}  // namespace

bool IsSupportedFormat(const PictureFormat& format) {
  for (const SupportedLayout& layout : kSupportedLayouts) {
    if (layout.family == format.family && layout.packed == format.packed &&
        layout.alpha == format.alpha && layout.subsamplingWidth == format.subsamplingWidth &&
        layout.subsamplingHeight == format.subsamplingHeight) {
      // No two rows share a layout, so the first match settles the answer. Planar 4:1:1 in 10 bits
      // matches its row, finds wideSamples false and is refused without looking further.
      return IsEightBit(format.sample) ||
             (layout.wideSamples && IsWide(format.sample, format.packed));
    }
  }
  return false;
}

std::string DescribeFormat(const PictureFormat& format) {
  std::string text = std::to_string(format.sample.bits) + "-bit ";
  if (format.sample.type == SampleType::Float32) text += "float ";
  // Gray returns before packing, alpha and subsampling are looked at, so none of them appears in
  // its text.
  if (format.family == ColorFamily::Gray) return text + "Y-only";
  text += format.packed ? "packed " : "planar ";
  if (format.family == ColorFamily::Rgb) return text + (format.alpha ? "RGBA" : "RGB");
  // YUY2 has no name of its own here: it comes out as "8-bit packed YUV 4:2:2".
  return text + (format.alpha ? "YUVA " : "YUV ") +
         Subsampling(format.subsamplingWidth, format.subsamplingHeight);
}

}  // namespace velmo
