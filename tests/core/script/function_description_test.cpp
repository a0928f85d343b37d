// The hosts' signatures made from the functions' descriptions are the strings scripts have
// been calling the functions by, and a description's refusal reaches each host in its own
// words.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "core/script/blur_function.h"
#include "core/script/module_functions.h"

namespace velmo {
namespace {

TEST(FunctionDescription, SignaturesOfEveryHost) {
  const struct {
    const char* avisynthName;
    const char* vapoursynthName;
    const char* avisynth;
    const char* vapoursynth;
  } expected[] = {
      {"ZvRestore", "Restore", "c[line]b[wn]f[x]i[y]i[scale]f[fr]f",
       "clip:vnode;line:int:opt;wn:float:opt;x:int:opt;y:int:opt;scale:float:opt;fr:float:opt;"},
      {"ZvBlur", "Blur", "c[line]b[x]i[y]i[spike]f",
       "clip:vnode;line:int:opt;x:int:opt;y:int:opt;spike:float:opt;"},
      {"ZvDeblur", "Deblur", "c[line]b[x]f[y]f[noise]f[prior]s[iter]i[sigma]f[kernel]s[chroma]b",
       "clip:vnode;line:int:opt;x:float:opt;y:float:opt;noise:float:opt;prior:data:opt;"
       "iter:int:opt;sigma:float:opt;kernel:data:opt;chroma:int:opt;"},
  };
  ASSERT_EQ(ModuleFunctions().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const FunctionDescription& f = *ModuleFunctions()[i];
    SCOPED_TRACE(f.avisynthName);
    EXPECT_STREQ(f.avisynthName, expected[i].avisynthName);
    EXPECT_STREQ(f.vapoursynthName, expected[i].vapoursynthName);
    EXPECT_EQ(AviSynthSignature(f), expected[i].avisynth);
    EXPECT_EQ(VapourSynthSignature(f), expected[i].vapoursynth);
    EXPECT_EQ(f.defaults().size(), f.parameters.size());
  }
}

TEST(FunctionDescription, ARefusalCarriesBothHostsTexts) {
  // A formatted refusal fills both texts; the AviSynth+ one keeps its own spacing.
  try {
    CheckBlurArguments(BlurArguments{true, 9, 2, 0.0}, 64, 48);
    FAIL() << "x beyond width / 8 was accepted";
  } catch (const CallError& error) {
    EXPECT_STREQ(error.what(), "ZvBlur: x must be between 0 and 8 ");
    EXPECT_EQ(error.vapoursynthText(), "x must be between 0 and 8");
  }
}

}  // namespace
}  // namespace velmo
