// The environment's slots beyond loading and calling: the ones a module reaches through the
// interface (strings, versions, writability, shutdown, frame properties), the interface-6 mode,
// and the clear refusal of what the runtime does not support.
#include "pattern_frames.h"
#include "runtime/environment.h"
#include "runtime/error.h"
#include "runtime/frame.h"
#include "runtime/video_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace velmo {
namespace {

using ::testing::HasSubstr;

// Runs the call and returns the text of the Error it throws, or an empty string if it returns
// normally. Other exception types pass through and fail the test that made the call.
std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

TEST(EnvironmentSlots, StringsAndFormatting) {
  Environment env;
  IScriptEnvironment& host = env;
  // An explicit length cuts the text after 3 characters, and the saved copy still ends in a zero
  // byte. Without a length the string is taken up to its own terminator.
  const char* saved = host.SaveString("abcdef", 3);
  EXPECT_STREQ(saved, "abc");
  EXPECT_STREQ(host.SaveString("whole"), "whole");
  // A null string is answered with null, not with an error or an empty string.
  EXPECT_EQ(host.SaveString(nullptr), nullptr);
  EXPECT_STREQ(host.Sprintf("%d%% of %s", 5, "it"), "5% of it");
  EXPECT_EQ(host.GetCPUFlags(), 0);
  EXPECT_EQ(host.GetAVSLinkage(), AVS_linkage);
}

TEST(EnvironmentSlots, VersionsAndTheInterface6Mode) {
  Environment env;
  IScriptEnvironment& host = env;
  // These two calls pass by not throwing; an exception would leave the test body and fail it.
  host.CheckVersion(6);
  host.CheckVersion(8);
  EXPECT_THAT(ErrorOf([&] { host.CheckVersion(9); }), HasSubstr("interface version 9"));
  EXPECT_EQ(host.GetEnvProperty(AEP_INTERFACE_VERSION), 8u);
  EXPECT_EQ(host.GetEnvProperty(AEP_INTERFACE_BUGFIX), 0u);
  // The cast makes a property number outside the two asked for above, to reach the refusal of
  // unknown properties.
  EXPECT_THAT(ErrorOf([&] { host.GetEnvProperty(static_cast<AvsEnvProperty>(3)); }),
              HasSubstr("does not know property 3"));

  // From here on the same environment answers as version 6, so the checks above that expect
  // version 8 must come first.
  env.SetInterfaceVersion(6);
  host.CheckVersion(6);
  EXPECT_NE(ErrorOf([&] { host.CheckVersion(8); }), "");
  // The slots an interface-6 host lacks fail instead of doing their work.
  const VideoInfo vi = MakeVideoInfo(PixelFormat::Y8, 8, 4, 25, 1, 1);
  // NewVideoFrame still works in this mode. It supplies a real frame, so the failures below come
  // from the refused slots and not from a bad argument.
  const PVideoFrame frame = host.NewVideoFrame(vi);
  EXPECT_THAT(ErrorOf([&] { host.NewVideoFrameP(vi, &frame); }),
              HasSubstr("NewVideoFrameP was called on an environment of interface version 6"));
  EXPECT_THAT(ErrorOf([&] { host.getFramePropsRO(frame); }), HasSubstr("interface version 6"));
  EXPECT_THAT(ErrorOf([&] { host.GetEnvProperty(AEP_INTERFACE_VERSION); }),
              HasSubstr("interface version 6"));
  // Version 7 cannot be selected, although it lies between the two modes used here.
  EXPECT_NE(ErrorOf([&] { env.SetInterfaceVersion(7); }), "");
}

TEST(EnvironmentSlots, UnsupportedSlotsSaySo) {
  Environment env;
  IScriptEnvironment& host = env;
  const VideoInfo vi = MakeVideoInfo(PixelFormat::YUV420, 8, 4, 25, 1, 1);
  PVideoFrame frame = host.NewVideoFrame(vi);
  const AVSValue value(1);
  PClip noClip;
  // Each row pairs a slot with a call to it. The lambdas capture the locals above by reference, so
  // those must stay alive until the loop has run.
  const struct {
    const char* slot;
    std::function<void()> call;
  } cases[] = {
      {"SetVar", [&] { host.SetVar("a", value); }},
      {"SetGlobalVar", [&] { host.SetGlobalVar("a", value); }},
      {"PushContext", [&] { host.PushContext(); }},
      {"PopContext", [&] { host.PopContext(); }},
      {"Subframe", [&] { host.Subframe(frame, 0, 16, 8, 2); }},
      {"SetMemoryMax", [&] { host.SetMemoryMax(0); }},
      {"SetWorkingDir", [&] { host.SetWorkingDir("/"); }},
      {"ManageCache", [&] { host.ManageCache(0, nullptr); }},
      {"PlanarChromaAlignment",
       [&] { host.PlanarChromaAlignment(IScriptEnvironment::PlanarChromaAlignmentTest); }},
      {"SubframePlanar", [&] { host.SubframePlanar(frame, 0, 16, 8, 2, 0, 0, 16); }},
      {"DeleteScriptEnvironment", [&] { host.DeleteScriptEnvironment(); }},
      {"ApplyMessage", [&] { host.ApplyMessage(&frame, vi, "text", 100, 0, 0, 0); }},
      {"SubframePlanarA", [&] { host.SubframePlanarA(frame, 0, 16, 8, 2, 0, 0, 16, 0); }},
      {"propSetClip", [&] { host.propSetClip(host.getFramePropsRW(frame), "c", noClip, 0); }},
      {"propSetFrame", [&] { host.propSetFrame(host.getFramePropsRW(frame), "f", frame, 0); }},
      {"GetVar", [&] { host.GetVar("a"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    // The message has to name the slot that was called. A call that quietly succeeds gives an
    // empty string, which contains no slot name, and so fails here as well.
    EXPECT_THAT(ErrorOf(c.call), HasSubstr(c.slot));
  }
  // Without variables, every variable is the default.
  EXPECT_EQ(host.GetVarDef("a", AVSValue(3)).AsInt(0), 3);
}

TEST(EnvironmentSlots, InvokeTakesAnArrayOfArgumentsAndTheirNames) {
  Environment env;
  IScriptEnvironment& host = env;
  const VideoInfo vi = MakeVideoInfo(PixelFormat::Y8, 8, 4, 25, 1, 2);
  const PClip clip = PatternClip(env, vi);
  // The one-element array is wrapped with its count into a single AVSValue, the form in which
  // Invoke takes a list of arguments.
  const AVSValue args[1] = {AVSValue(clip)};
  const AVSValue separated = host.Invoke("AssumeFieldBased", AVSValue(args, 1));
  EXPECT_TRUE(separated.AsClip()->GetVideoInfo().IsFieldBased());
  // A single value is the one argument.
  EXPECT_TRUE(host.Invoke("AssumeTFF", AVSValue(clip)).AsClip()->GetVideoInfo().IsTFF());
  // The names run parallel to the arguments. The same call that works with an unnamed clip fails
  // once the clip is given this name, and the error quotes it.
  const char* const names[1] = {"clip"};
  EXPECT_THAT(ErrorOf([&] { host.Invoke("AssumeTFF", AVSValue(args, 1), names); }),
              HasSubstr("clip"));
  EXPECT_TRUE(host.FunctionExists("weave"));
  // A null name is simply not found; the query does not throw.
  EXPECT_FALSE(host.FunctionExists(nullptr));
}

TEST(EnvironmentSlots, WritabilityFollowsTheHandlesAndMakeWritableCopies) {
  Environment env;
  IScriptEnvironment& host = env;
  const VideoInfo vi = MakeVideoInfo(PixelFormat::YUV420, 8, 4, 25, 1, 1);
  PVideoFrame frame = PatternFrame(env, vi, 1);
  // The property is set before any copy is made, so that the checks below can tell whether
  // MakeWritable carries properties along.
  host.propSetInt(host.getFramePropsRW(frame), "_Matrix", 1, PROPAPPENDMODE_REPLACE);
  EXPECT_TRUE(frame->IsWritable());
  // With a single handle the frame is already writable, so nothing is copied and the result is
  // false.
  EXPECT_FALSE(host.MakeWritable(&frame));

  // A second handle to the same frame is enough to make it shared, and neither handle may then
  // write to it as writable.
  const PVideoFrame kept = frame;
  EXPECT_FALSE(frame->IsWritable());
  // The first plane of a shared frame is not for writing; the others are, as on the host.
  EXPECT_EQ(frame->GetWritePtr(), nullptr);
  EXPECT_NE(frame->GetWritePtr(PLANAR_U), nullptr);
  EXPECT_TRUE(host.MakeWritable(&frame));
  // The arrow operator gives the underlying frame. Different addresses show that the handle now
  // points to a new frame while the other one still holds the old.
  EXPECT_NE(frame.operator->(), kept.operator->());
  EXPECT_TRUE(frame->IsWritable());
  EXPECT_TRUE(SamePicture(frame, kept, PixelFormat::YUV420));
  EXPECT_EQ(host.propGetInt(host.getFramePropsRO(frame), "_Matrix", 0, nullptr), 1);
  // The copy's properties are its own.
  host.propSetInt(host.getFramePropsRW(frame), "_Matrix", 9, PROPAPPENDMODE_REPLACE);
  // The original still has 1 after the copy was set to 9, so the two do not share one property
  // set.
  EXPECT_EQ(host.propGetInt(host.getFramePropsRO(kept), "_Matrix", 0, nullptr), 1);
  EXPECT_NE(ErrorOf([&] { host.MakeWritable(nullptr); }), "");
}

TEST(EnvironmentSlots, BitBltRefusesNegativeSizes) {
  Environment env;
  IScriptEnvironment& host = env;
  BYTE dst[4] = {}, src[4] = {1, 2, 3, 4};
  // A row size of zero is valid and leaves the destination untouched, unlike the negative sizes
  // below.
  host.BitBlt(dst, 4, src, 4, 0, 1);  // nothing to copy
  EXPECT_EQ(dst[0], 0);
  EXPECT_THAT(ErrorOf([&] { host.BitBlt(dst, 4, src, 4, -1, 1); }), HasSubstr("BitBlt"));
  EXPECT_THAT(ErrorOf([&] { host.BitBlt(dst, 4, src, 4, 4, -1); }), HasSubstr("BitBlt"));
}

// The recorder notes how many entries the list already has, plus 10 if it was given an
// environment. Two runs therefore give 0 + 10 and 1 + 10, and the function that throws adds
// nothing.
TEST(EnvironmentSlots, ShutdownFunctionsRunLastRegisteredFirst) {
  std::vector<int> order;
  auto record = [](void* data, IScriptEnvironment* env) {
    auto* list = static_cast<std::vector<int>*>(data);
    list->push_back(static_cast<int>(list->size()) + (env ? 10 : 0));
  };
  auto failing = [](void*, IScriptEnvironment*) { throw Error("shutdown failed"); };
  {
    // The inner scope destroys the environment, which is what runs the functions. The list is
    // declared outside it because they write to it during that destruction.
    Environment env;
    env.AtExit(record, &order);
    env.AtExit(failing, nullptr);  // does not keep the first from running
    env.AtExit(record, &order);
    EXPECT_TRUE(order.empty());
  }
  EXPECT_EQ(order, (std::vector<int>{10, 11}));
}

TEST(FrameProperties, SetGetAndTheirErrors) {
  Environment env;
  IScriptEnvironment& host = env;
  // The test owns this map and gives it back with freeMap at the end. Setters return 0 on success
  // and something else on refusal.
  AVSMap* map = host.createMap();
  EXPECT_EQ(host.propSetInt(map, "_Matrix", 1, PROPAPPENDMODE_REPLACE), 0);
  // Appending leaves the key with two elements, 1 and then 6, which the element and index checks
  // below rely on.
  EXPECT_EQ(host.propSetInt(map, "_Matrix", 6, PROPAPPENDMODE_APPEND), 0);
  EXPECT_EQ(host.propSetFloat(map, "gain", 0.5, PROPAPPENDMODE_REPLACE), 0);
  // The explicit length of 4 keeps the zero byte inside the data; a length of -1, as in the next
  // call, measures the text up to its terminator.
  EXPECT_EQ(host.propSetData(map, "note", "ab\0c", 4, PROPAPPENDMODE_REPLACE), 0);
  EXPECT_EQ(host.propSetData(map, "name", "text", -1, PROPAPPENDMODE_REPLACE), 0);
  // Touching an absent key creates it without elements, so it counts as a key although the value
  // given is not stored.
  EXPECT_EQ(host.propSetInt(map, "empty", 0, PROPAPPENDMODE_TOUCH), 0);
  // A key holding another type keeps it unless replaced.
  EXPECT_NE(host.propSetFloat(map, "_Matrix", 1.0, PROPAPPENDMODE_APPEND), 0);
  EXPECT_NE(host.propSetFloat(map, "_Matrix", 1.0, PROPAPPENDMODE_TOUCH), 0);

  EXPECT_EQ(host.propNumKeys(map), 5);
  // The underscore sorts before lower-case letters, so the order is _Matrix, empty, gain, name,
  // note, whatever the order of insertion.
  EXPECT_STREQ(host.propGetKey(map, 0), "_Matrix");  // sorted
  EXPECT_STREQ(host.propGetKey(map, 4), "note");
  EXPECT_EQ(host.propNumElements(map, "_Matrix"), 2);
  // Zero means the key exists but holds nothing, while -1 means there is no such key.
  EXPECT_EQ(host.propNumElements(map, "empty"), 0);
  EXPECT_EQ(host.propNumElements(map, "absent"), -1);
  EXPECT_EQ(host.propGetType(map, "gain"), 'f');
  EXPECT_EQ(host.propGetType(map, "note"), 's');
  EXPECT_EQ(host.propGetType(map, "absent"), 'u');

  // Starting from -1 shows that a successful read writes 0 itself instead of leaving the variable
  // alone.
  int error = -1;
  EXPECT_EQ(host.propGetInt(map, "_Matrix", 1, &error), 6);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(host.propGetFloat(map, "gain", 0, &error), 0.5);
  EXPECT_EQ(host.propGetDataSize(map, "note", 0, &error), 4);
  EXPECT_EQ(std::memcmp(host.propGetData(map, "note", 0, &error), "ab\0c", 4), 0);
  EXPECT_EQ(host.propGetIntArray(map, "_Matrix", &error)[1], 6);

  // Every getter here is asked for something it cannot give. Index 2 is the first one past the two
  // elements of _Matrix.
  const struct {
    const char* what;
    std::function<void(int*)> get;
    int code;
  } failures[] = {
      {"unset", [&](int* e) { host.propGetInt(map, "absent", 0, e); }, GETPROPERROR_UNSET},
      {"type", [&](int* e) { host.propGetFloat(map, "_Matrix", 0, e); }, GETPROPERROR_TYPE},
      {"index", [&](int* e) { host.propGetInt(map, "_Matrix", 2, e); }, GETPROPERROR_INDEX},
      {"negative index", [&](int* e) { host.propGetData(map, "note", -1, e); },
       GETPROPERROR_INDEX},
      {"clip", [&](int* e) { host.propGetClip(map, "note", 0, e); }, GETPROPERROR_TYPE},
      {"frame", [&](int* e) { host.propGetFrame(map, "absent", 0, e); }, GETPROPERROR_UNSET},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.what);
    // The code starts at the success value, so only a getter that really reports its failure can
    // pass.
    int code = 0;
    f.get(&code);
    EXPECT_EQ(code, f.code);
    EXPECT_NE(ErrorOf([&] { f.get(nullptr); }), "");  // no error pointer: thrown
  }

  const int64_t values[3] = {3, 4, 5};
  EXPECT_EQ(host.propSetIntArray(map, "list", values, 3), 0);
  EXPECT_EQ(host.propNumElements(map, "list"), 3);
  // A negative count is refused and does not remove the list set before, as the first deletion
  // below still finds it.
  EXPECT_NE(host.propSetIntArray(map, "list", values, -1), 0);
  // The result says whether a key was removed: 1 the first time, 0 once it is gone.
  EXPECT_EQ(host.propDeleteKey(map, "list"), 1);
  EXPECT_EQ(host.propDeleteKey(map, "list"), 0);
  // Clearing removes the keys but not the map itself, which can still be queried and must still be
  // freed.
  host.clearMap(map);
  EXPECT_EQ(host.propNumKeys(map), 0);
  host.freeMap(map);
}

TEST(FrameProperties, NewFramesStartEmptyAndCopiesAreIndependent) {
  Environment env;
  IScriptEnvironment& host = env;
  const VideoInfo vi = MakeVideoInfo(PixelFormat::RGB24, 8, 4, 25, 1, 1);
  PVideoFrame source = host.NewVideoFrame(vi);
  host.propSetInt(host.getFramePropsRW(source), "_ColorRange", 0, PROPAPPENDMODE_REPLACE);
  host.propSetData(host.getFramePropsRW(source), "mine", "kept", -1, PROPAPPENDMODE_REPLACE);

  // The second frame has the same format, yet it gets none of the properties set on the first.
  EXPECT_EQ(host.propNumKeys(host.getFramePropsRO(host.NewVideoFrame(vi))), 0);
  // The second argument names the frame whose properties the new one takes over; both keys arrive,
  // and changing one in the copy leaves the source at 0.
  PVideoFrame copy = host.NewVideoFrameP(vi, &source);
  EXPECT_TRUE(copy->IsWritable());
  EXPECT_EQ(host.propNumKeys(host.getFramePropsRO(copy)), 2);
  EXPECT_STREQ(host.propGetData(host.getFramePropsRO(copy), "mine", 0, nullptr), "kept");
  host.propSetInt(host.getFramePropsRW(copy), "_ColorRange", 1, PROPAPPENDMODE_REPLACE);
  EXPECT_EQ(host.propGetInt(host.getFramePropsRO(source), "_ColorRange", 0, nullptr), 0);
  // A null pointer is allowed and means that there is no frame to take properties from.
  EXPECT_EQ(host.propNumKeys(host.getFramePropsRO(host.NewVideoFrameP(vi, nullptr))), 0);

  PVideoFrame other = host.NewVideoFrame(vi);
  host.propSetInt(host.getFramePropsRW(other), "old", 1, PROPAPPENDMODE_REPLACE);
  host.copyFrameProps(source, other);  // replaces the whole set
  // The key that only the destination had is gone, so copying does not merge the two sets.
  EXPECT_EQ(host.propNumElements(host.getFramePropsRO(other), "old"), -1);
  EXPECT_EQ(host.propNumKeys(host.getFramePropsRO(other)), 2);

  // This handle holds no frame. Passing its address is an error, unlike passing a null pointer to
  // NewVideoFrameP above.
  const PVideoFrame empty;
  EXPECT_NE(ErrorOf([&] { host.NewVideoFrameP(vi, &empty); }), "");
  EXPECT_NE(ErrorOf([&] { host.copyFrameProps(empty, other); }), "");
}

}  // namespace
}  // namespace velmo
