/*
 * Turns the host's clip format into the core's description, and descriptions back into host names
 * for messages. CreateScriptFunction calls CheckConstantFormat first, then PictureFormatOf; a
 * described format goes on to SupportedNear, while an undescribed one is named by FormatName in
 * the refusal.
 */
#include "vapoursynth/input_clip.h"

#include "core/filter/filter_error.h"

namespace velmo::vs {

void CheckConstantFormat(const VSVideoInfo& vi) {
  // A size of 0 x 0 is the host's mark of a size that varies; one side 0 alone is a clip
  // without picture, which the core's clip checks refuse in their own words.
  if (vi.format.colorFamily == cfUndefined || (vi.width == 0 && vi.height == 0))
    throw FilterError("the clip must have one format and one frame size for all its frames");
}

std::optional<PictureFormat> PictureFormatOf(const VSVideoFormat& format) {
  // Stays empty unless sample type, bit depth and storage size all agree. Ten-bit integers in two
  // bytes give UInt16 with 10 bits kept; 16-bit floats match no branch and end as nullopt.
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

std::string FormatName(const VSVideoFormat& format, const VSAPI* vsapi) {
  // The API asks for a buffer of 32 characters; "?" remains if the host writes no name.
  char name[32] = "?";
  vsapi->getVideoFormatName(&format, name);
  return name;
}

std::string SupportedNear(const PictureFormat& format, VSCore* core, const VSAPI* vsapi) {
  // Starts from 4:2:0, the fallback for YUV whose subsampling is not kept below. Shifts of 2 and 0
  // (4:1:1) stay as they are, while 2 and 2 (4:1:0) become 1 and 1, giving YUV420P8.
  int family = cfYUV;
  int ssW = 1;
  int ssH = 1;
  if (format.family != ColorFamily::Yuv) {
    family = format.family == ColorFamily::Gray ? cfGray : cfRGB;
    ssW = ssH = 0;
  } else if (format.subsamplingHeight == 0 && format.subsamplingWidth <= 2) {
    ssW = format.subsamplingWidth;
    ssH = 0;
  }
  VSVideoFormat near{};
  vsapi->queryVideoFormat(&near, family, stInteger, 8, ssW, ssH, core);
  return FormatName(near, vsapi);
}

}  // namespace velmo::vs
