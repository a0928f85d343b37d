// The runtime's formats in the filter core's terms: each one the filters take, and each field
// read from the runtime's own description of the format.
#include "cli/picture_format_of.h"

#include <gtest/gtest.h>

#include <string>

namespace velmo {
namespace {

TEST(PictureFormatOfTest, EveryRuntimeFormatIsOneTheFiltersTake) {
  int count = 0;
  const PixelFormat* formats = AllFormats(&count);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(FormatName(formats[i]));
    EXPECT_TRUE(IsSupportedFormat(PictureFormatOf(formats[i])));
  }
}

TEST(PictureFormatOfTest, ReadsFamilyPackingAlphaSamplesAndSubsampling) {
  const struct {
    PixelFormat format;
    const char* described;
  } cases[] = {
      {PixelFormat::YUV420, "8-bit planar YUV 4:2:0"},
      {PixelFormat::YUV411, "8-bit planar YUV 4:1:1"},
      {PixelFormat::YUVA422P10, "10-bit planar YUVA 4:2:2"},
      {PixelFormat::YUV444PS, "32-bit float planar YUV 4:4:4"},
      {PixelFormat::YUY2, "8-bit packed YUV 4:2:2"},
      {PixelFormat::Y14, "14-bit Y-only"},
      {PixelFormat::RGB24, "8-bit packed RGB"},
      {PixelFormat::RGB64, "16-bit packed RGBA"},
      {PixelFormat::RGBAPS, "32-bit float planar RGBA"},
      {PixelFormat::RGBP12, "12-bit planar RGB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(FormatName(c.format));
    EXPECT_EQ(DescribeFormat(PictureFormatOf(c.format)), c.described);
  }
}

}  // namespace
}  // namespace velmo
