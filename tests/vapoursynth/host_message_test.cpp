// The core's messages as the VapourSynth functions give them: the function's name in the
// namespace, a colon and one space, the words one space apart, a sentence's first word in lower
// case; the AviSynth+ text they come from keeps its own spacing. Covers the messages no call in
// the test host can provoke (the FFT library's, out of memory) beside representative ones of
// every kind a call can.
#include <gtest/gtest.h>

#include <string>

#include "core/filter/engine_setup.h"
#include "vapoursynth/host_message.h"

namespace velmo::vs {
namespace {

TEST(HostMessage, TheCoresMessagesInTheHostsStyle) {
  const struct {
    const char* function;
    std::string message;  // as the core raises it for AviSynth+
    const char* expected;
  } cases[] = {
      // No space after the colon, a capital, two spaces in a row.
      {"Restore", "ZvRestore:Frame width and height must be  divisible by 4",
       "Restore: frame width and height must be divisible by 4"},
      {"Restore", "ZvRestore:  wn value must be between 0.0001 and 0.99 only",
       "Restore: wn value must be between 0.0001 and 0.99 only"},
      {"Restore", "ZvRestore: value of y must  be between  -50 and 50",
       "Restore: value of y must be between -50 and 50"},
      {"Restore", "ZvRestore: Only one of x and y can be zero",
       "Restore: only one of x and y can be zero"},
      {"Restore", "ZvZvRestore:scale should be between 0.000001 and 1000000",
       "Restore: scale should be between 0.000001 and 1000000"},
      {"Restore",
       "ZvRestore: fr is too small for this frame size: the border (fr x 48 / 200) must be at "
       "least 1 pixel; use fr of at least 4.17",
       "Restore: fr is too small for this frame size: the border (fr x 48 / 200) must be at "
       "least 1 pixel; use fr of at least 4.17"},
      // A space at the end, and the other spelling of the name.
      {"Blur", "ZvBlur: x must be between 0 and 8 ", "Blur: x must be between 0 and 8"},
      {"Blur", "ZvBlur:value of spike must be 0.0 to 0.5 only",
       "Blur: value of spike must be 0.0 to 0.5 only"},
      {"Blur", "zvBlur: This color format is not supported here: YUV444PH",
       "Blur: this color format is not supported here: YUV444PH"},
      {"Blur",
       "ZvBlur: 10-bit planar YUV 4:1:1 is not supported; use an 8-bit format such as YV411",
       "Blur: 10-bit planar YUV 4:1:1 is not supported; use an 8-bit format such as YV411"},
      {"Deblur", "ZvDeblur: prior must be \"sparse\" or \"smooth\"",
       "Deblur: prior must be \"sparse\" or \"smooth\""},
      {"Deblur", "ZvDeblur: the clip has no picture (width 0, height 8)",
       "Deblur: the clip has no picture (width 0, height 8)"},
      // The FFT library's messages, as built here and as Windows words them. An abbreviation
      // keeps its capitals.
      {"Restore", FftLibraryMissing("ZvRestore", ""),
       "Restore: can not load libfftw3f.so.3 or libfftw3f.so; install single-precision FFTW (on "
       "Debian: apt-get install libfftw3-single3)"},
      {"Restore", "ZvRestore: Unable load any of libfftw3f-3.dll or fftw.dll or fftw3.dll ",
       "Restore: unable load any of libfftw3f-3.dll or fftw.dll or fftw3.dll"},
      {"Deblur", "ZvDeblur: FFTW could not plan", "Deblur: FFTW could not plan"},
      {"Blur", "ZvBlur: the FFT library could not plan a 96x96 transform",
       "Blur: the FFT library could not plan a 96x96 transform"},
      // Messages that do not name the function get its name in front.
      {"Restore",
       "frame 3 is interlaced (_FieldBased 2): separate its fields first (std.SeparateFields), "
       "or mark it progressive (_FieldBased 0)",
       "Restore: frame 3 is interlaced (_FieldBased 2): separate its fields first "
       "(std.SeparateFields), or mark it progressive (_FieldBased 0)"},
      {"Blur", "out of memory", "Blur: out of memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(HostMessage(c.function, c.message), c.expected);
  }
}

}  // namespace
}  // namespace velmo::vs
