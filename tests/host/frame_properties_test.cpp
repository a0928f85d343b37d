// Frame properties through the module's filters: kept on a host of interface 8 or later,
// and left alone (no slot of interface 8 called) on an older one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/clips.h"
#include "runtime/frame.h"
#include "tests/support/test_clips.h"

namespace velmo::test {
namespace {

const char* const kFunctions[] = {"ZvRestore", "ZvBlur", "ZvDeblur"};

// Frames of noise, each with the properties a source sets and one of a script's own.
PClip ClipWithProperties(Environment& env, PixelFormat format) {
  VideoInfo vi = MakeVideoInfo(format, 64, 48, 25, 1, 2);
  SetFieldBased(vi, true);
  std::vector<PVideoFrame> frames;
  for (int n = 0; n < vi.num_frames; ++n) {
    PVideoFrame frame = env.NewVideoFrame(vi);
    for (int p = 0; p < PlaneCount(format); ++p) {
      const int plane = PlaneId(p);
      BYTE* base = frame->GetWritePtr(plane);
      for (int r = 0; r < frame->GetHeight(plane); ++r)
        for (int c = 0; c < frame->GetRowSize(plane); ++c)
          base[r * frame->GetPitch(plane) + c] = NoiseByte(n, plane, r, c);
    }
    AVSMap* props = env.getFramePropsRW(frame);
    env.propSetInt(props, "_Matrix", 1, PROPAPPENDMODE_REPLACE);
    env.propSetInt(props, "_ColorRange", 1, PROPAPPENDMODE_REPLACE);
    env.propSetInt(props, "_FieldBased", 2, PROPAPPENDMODE_REPLACE);
    env.propSetFloat(props, "gain", 0.25 + n, PROPAPPENDMODE_REPLACE);
    env.propSetData(props, "note", "frame", -1, PROPAPPENDMODE_REPLACE);
    frames.push_back(frame);
  }
  return MakeMemoryClip(vi, frames);
}

TEST(FilterFrameProperties, SurviveEveryFilterOnAHostThatHasThem) {
  ModuleEnvironment module;
  Environment& env = module.env;
  for (PixelFormat format : {PixelFormat::YUV420, PixelFormat::YUY2, PixelFormat::RGB32}) {
    SCOPED_TRACE(FormatName(format));
    const PClip source = ClipWithProperties(env, format);
    for (const char* function : kFunctions) {
      SCOPED_TRACE(function);
      const PClip filtered = Call(env, function, source, {{"x", 2}, {"y", 1}});
      for (int n = 0; n < 2; ++n) {
        const PVideoFrame in = source->GetFrame(n, &env);
        PVideoFrame out = filtered->GetFrame(n, &env);
        ASSERT_NE(in.operator->(), out.operator->());
        const AVSMap* props = env.getFramePropsRO(out);
        EXPECT_EQ(env.propNumKeys(props), 5);
        EXPECT_EQ(env.propGetInt(props, "_Matrix", 0, nullptr), 1);
        EXPECT_EQ(env.propGetInt(props, "_ColorRange", 0, nullptr), 1);
        EXPECT_EQ(env.propGetInt(props, "_FieldBased", 0, nullptr), 2);
        EXPECT_EQ(env.propGetFloat(props, "gain", 0, nullptr), 0.25 + n);
        EXPECT_STREQ(env.propGetData(props, "note", 0, nullptr), "frame");
        // The output's set is its own.
        env.propSetInt(env.getFramePropsRW(out), "_Matrix", 9, PROPAPPENDMODE_REPLACE);
        EXPECT_EQ(env.propGetInt(env.getFramePropsRO(in), "_Matrix", 0, nullptr), 1);
      }
    }
  }
}

// On an interface-6 host every slot from 30 on fails (see Environment::SetInterfaceVersion),
// so a filter that called one could not give a frame; it makes plain new frames instead.
TEST(FilterFrameProperties, AnOlderHostGetsPlainNewFrames) {
  Environment env;
  const PClip source = ClipWithProperties(env, PixelFormat::YUV420);
  env.SetInterfaceVersion(6);
  env.LoadPlugin(ModulePath());
  for (const char* function : kFunctions) {
    SCOPED_TRACE(function);
    const PClip filtered = Call(env, function, source, {{"x", 2}, {"y", 1}});
    const PVideoFrame out = filtered->GetFrame(0, &env);
    EXPECT_EQ(AsFrame(*out.operator->()).Properties().NumKeys(), 0);
  }
}

}  // namespace
}  // namespace velmo::test
