#include "vapoursynth/input_clip.h"

#include <string>

#include "core/filter/filter_error.h"

namespace velmo::vs {

std::optional<PictureFormat> DescribeFormat(const VSVideoFormat& format) {
  std::optional<SampleFormat> sample;
  if (format.sampleType == stInteger && format.bitsPerSample == 8 && format.bytesPerSample == 1)
    sample = SampleFormat{SampleType::UInt8, 8};
  else if (format.sampleType == stInteger && format.bitsPerSample > 8 &&
           format.bitsPerSample <= 16 && format.bytesPerSample == 2)
    sample = SampleFormat{SampleType::UInt16, format.bitsPerSample};
  else if (format.sampleType == stFloat && format.bitsPerSample == 32 &&
           format.bytesPerSample == 4)
    sample = SampleFormat{SampleType::Float32, 32};
  if (!sample) return std::nullopt;
  switch (format.colorFamily) {
    case cfGray:
      return PictureFormat{ColorFamily::Gray, false, false, *sample, 0, 0};
    case cfRGB:
      return PictureFormat{ColorFamily::Rgb, false, false, *sample, 0, 0};
    case cfYUV:
      return PictureFormat{ColorFamily::Yuv, false, false, *sample, format.subSamplingW,
                           format.subSamplingH};
    default:
      return std::nullopt;
  }
}

PictureFormat CheckInputClip(ScriptFunction function, const VSVideoInfo& vi,
                             const VSAPI* vsapi) {
  if (vi.format.colorFamily == cfUndefined || vi.width == 0 || vi.height == 0)
    throw FilterError("the clip must have one format and one frame size for all its frames");
  const std::optional<PictureFormat> format = DescribeFormat(vi.format);
  try {
    velmo::CheckInputClip(function, format, vi.width, vi.height, true);
  } catch (const FilterError& error) {
    if (format) throw;
    char name[32] = "?";
    vsapi->getVideoFormatName(&vi.format, name);
    throw FilterError(std::string(error.what()) + ": " + name);
  }
  return *format;
}

}  // namespace velmo::vs
