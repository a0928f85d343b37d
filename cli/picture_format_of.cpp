#include "cli/picture_format_of.h"

namespace velmo {
namespace {

// The power of two a chroma divisor (1, 2 or 4) is.
int Log2(int divisor) {
  int power = 0;
  while ((1 << power) < divisor) ++power;
  return power;
}

SampleFormat SampleOf(PixelFormat format) {
  SampleType type = SampleType::UInt8;
  if (IsFloatSamples(format)) {
    type = SampleType::Float32;
  } else if (SampleBytes(format) == 2) {
    type = SampleType::UInt16;
  }
  return {type, SampleBits(format)};
}

}  // namespace

PictureFormat PictureFormatOf(PixelFormat format) {
  ColorFamily family = ColorFamily::Yuv;
  if (IsRgbFamily(format)) {
    family = ColorFamily::Rgb;
  } else if (IsLumaOnly(format)) {
    family = ColorFamily::Gray;
  }
  // YUY2's chroma is halved horizontally in its pairs of pixels, not in planes of its own.
  const bool yuy2 = format == PixelFormat::YUY2;
  return {family,
          IsPacked(format),
          HasAlpha(format),
          SampleOf(format),
          yuy2 ? 1 : Log2(ChromaDivisorX(format)),
          yuy2 ? 0 : Log2(ChromaDivisorY(format))};
}

}  // namespace velmo
