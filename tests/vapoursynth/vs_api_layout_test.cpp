// The declaration of the VapourSynth interface against the host's binary layout on x86-64:
// struct sizes and offsets, the position of every table entry, enumeration values and format
// ids, each as the host has them.
#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

#include "abi/vs_api.h"

namespace velmo::vs {
namespace {

// One function-pointer entry of a host table: where the compiler put it against where the host
// expects it. Both table tests share this type, and the loops turn the index into bytes before
// comparing.
struct Slot {
  const char* name;
  size_t offset;
  // Counted from zero and written by hand in the lists below, so it stays independent of the
  // declaration it is checked against.
  size_t index;
};

// The name in a failure message and the member measured come from the same token, so they cannot
// drift apart. A member that is missing or renamed stops the build here instead of failing a test.
#define VS_ENTRY(table, member, index) Slot{#member, offsetof(table, member), index}

TEST(VsApiLayout, PluginTableHasThreeEntries) {
  const Slot slots[] = {VS_ENTRY(VSPLUGINAPI, getAPIVersion, 0),
                        VS_ENTRY(VSPLUGINAPI, configPlugin, 1),
                        VS_ENTRY(VSPLUGINAPI, registerFunction, 2)};
  for (const Slot& s : slots) {
    // Without the trace a failure would show two numbers and not say which entry they belong to.
    SCOPED_TRACE(s.name);
    // Function pointers take 8 bytes on x86-64, so registerFunction at index 2 has to start at
    // byte 16.
    EXPECT_EQ(s.offset, 8 * s.index);
  }
  // Three pointers of 8 bytes make 24. The loop looks only at listed entries, so it is the size
  // that exposes an extra one appended to the declaration.
  EXPECT_EQ(sizeof(VSPLUGINAPI), 24u);
}

// Calls through this table go by position. Two swapped entries with the same signature would still
// compile and leave the size as it was, yet reach the wrong host function, so each entry is tied
// to its own index.
TEST(VsApiLayout, MainTableEntriesSitAtTheirIndices) {
// A shorthand for this list alone, undefined right after it so that so short a name does not reach
// later code.
#define E(member, index) VS_ENTRY(VSAPI, member, index)
  const Slot slots[] = {
      E(createVideoFilter, 0), E(createVideoFilter2, 1), E(createAudioFilter, 2),
      E(createAudioFilter2, 3), E(setLinearFilter, 4), E(setCacheMode, 5),
      E(setCacheOptions, 6), E(freeNode, 7), E(addNodeRef, 8), E(getNodeType, 9),
      E(getVideoInfo, 10), E(getAudioInfo, 11), E(newVideoFrame, 12), E(newVideoFrame2, 13),
      E(newAudioFrame, 14), E(newAudioFrame2, 15), E(freeFrame, 16), E(addFrameRef, 17),
      E(copyFrame, 18), E(getFramePropertiesRO, 19), E(getFramePropertiesRW, 20),
      E(getStride, 21), E(getReadPtr, 22), E(getWritePtr, 23), E(getVideoFrameFormat, 24),
      E(getAudioFrameFormat, 25), E(getFrameType, 26), E(getFrameWidth, 27),
      E(getFrameHeight, 28), E(getFrameLength, 29), E(getVideoFormatName, 30),
      E(getAudioFormatName, 31), E(queryVideoFormat, 32), E(queryAudioFormat, 33),
      E(queryVideoFormatID, 34), E(getVideoFormatByID, 35), E(getFrame, 36),
      E(getFrameAsync, 37), E(getFrameFilter, 38), E(requestFrameFilter, 39),
      E(releaseFrameEarly, 40), E(cacheFrame, 41), E(setFilterError, 42),
      E(createFunction, 43), E(freeFunction, 44), E(addFunctionRef, 45), E(callFunction, 46),
      E(createMap, 47), E(freeMap, 48), E(clearMap, 49), E(copyMap, 50), E(mapSetError, 51),
      E(mapGetError, 52), E(mapNumKeys, 53), E(mapGetKey, 54), E(mapDeleteKey, 55),
      E(mapNumElements, 56), E(mapGetType, 57), E(mapSetEmpty, 58), E(mapGetInt, 59),
      E(mapGetIntSaturated, 60), E(mapGetIntArray, 61), E(mapSetInt, 62),
      E(mapSetIntArray, 63), E(mapGetFloat, 64), E(mapGetFloatSaturated, 65),
      E(mapGetFloatArray, 66), E(mapSetFloat, 67), E(mapSetFloatArray, 68),
      E(mapGetData, 69), E(mapGetDataSize, 70), E(mapGetDataTypeHint, 71), E(mapSetData, 72),
      E(mapGetNode, 73), E(mapSetNode, 74), E(mapConsumeNode, 75), E(mapGetFrame, 76),
      E(mapSetFrame, 77), E(mapConsumeFrame, 78), E(mapGetFunction, 79),
      E(mapSetFunction, 80), E(mapConsumeFunction, 81), E(registerFunction, 82),
      E(getPluginByID, 83), E(getPluginByNamespace, 84), E(getNextPlugin, 85),
      E(getPluginName, 86), E(getPluginID, 87), E(getPluginNamespace, 88),
      E(getNextPluginFunction, 89), E(getPluginFunctionByName, 90),
      E(getPluginFunctionName, 91), E(getPluginFunctionArguments, 92),
      E(getPluginFunctionReturnType, 93), E(getPluginPath, 94), E(getPluginVersion, 95),
      E(invoke, 96), E(createCore, 97), E(freeCore, 98), E(setMaxCacheSize, 99),
      E(setThreadCount, 100), E(getCoreInfo, 101), E(getAPIVersion, 102),
      E(logMessage, 103), E(addLogHandler, 104), E(removeLogHandler, 105),
  };
#undef E
  // Indices run from 0 to 105. An entry left out of the list would otherwise go unchecked in
  // silence, so the count is asserted before the loop.
  ASSERT_EQ(std::size(slots), 106u);
  for (const Slot& s : slots) {
    SCOPED_TRACE(s.name);
    // getFrame, index 36, must start at byte 288. An entry inserted or lost in the declaration
    // shifts all those behind it by 8, so the first name reported shows where the tables part.
    EXPECT_EQ(s.offset, 8 * s.index);
  }
  // Nothing after the last entry of API 4.0.
  EXPECT_EQ(sizeof(VSAPI), 848u);
}

TEST(VsApiLayout, StructsHaveTheHostsSizesAndOffsets) {
  // A measured number of bytes and the host's figure for it. Rows for sizeof and alignof use the
  // offset member too, so one loop serves all three kinds.
  struct Field {
    const char* name;
    size_t offset;
    size_t expected;
  };
  // Padding counts as layout here. VSVideoFormat ends at byte 28 but fpsNum starts at 32, and
  // numFrames ends at 60 while VSVideoInfo is 64 bytes long, rounded up to its alignment of 8.
  const Field fields[] = {
      {"VSVideoFormat.colorFamily", offsetof(VSVideoFormat, colorFamily), 0},
      {"VSVideoFormat.sampleType", offsetof(VSVideoFormat, sampleType), 4},
      {"VSVideoFormat.bitsPerSample", offsetof(VSVideoFormat, bitsPerSample), 8},
      {"VSVideoFormat.bytesPerSample", offsetof(VSVideoFormat, bytesPerSample), 12},
      {"VSVideoFormat.subSamplingW", offsetof(VSVideoFormat, subSamplingW), 16},
      {"VSVideoFormat.subSamplingH", offsetof(VSVideoFormat, subSamplingH), 20},
      {"VSVideoFormat.numPlanes", offsetof(VSVideoFormat, numPlanes), 24},
      {"sizeof VSVideoFormat", sizeof(VSVideoFormat), 28},
      {"alignof VSVideoFormat", alignof(VSVideoFormat), 4},
      {"VSVideoInfo.format", offsetof(VSVideoInfo, format), 0},
      {"VSVideoInfo.fpsNum", offsetof(VSVideoInfo, fpsNum), 32},
      {"VSVideoInfo.fpsDen", offsetof(VSVideoInfo, fpsDen), 40},
      {"VSVideoInfo.width", offsetof(VSVideoInfo, width), 48},
      {"VSVideoInfo.height", offsetof(VSVideoInfo, height), 52},
      {"VSVideoInfo.numFrames", offsetof(VSVideoInfo, numFrames), 56},
      {"sizeof VSVideoInfo", sizeof(VSVideoInfo), 64},
      {"alignof VSVideoInfo", alignof(VSVideoInfo), 8},
      {"VSFilterDependency.source", offsetof(VSFilterDependency, source), 0},
      {"VSFilterDependency.requestPattern", offsetof(VSFilterDependency, requestPattern), 8},
      {"sizeof VSFilterDependency", sizeof(VSFilterDependency), 16},
      {"alignof VSFilterDependency", alignof(VSFilterDependency), 8},
      {"VSCoreInfo.versionString", offsetof(VSCoreInfo, versionString), 0},
      {"VSCoreInfo.core", offsetof(VSCoreInfo, core), 8},
      {"VSCoreInfo.api", offsetof(VSCoreInfo, api), 12},
      {"VSCoreInfo.numThreads", offsetof(VSCoreInfo, numThreads), 16},
      {"VSCoreInfo.maxFramebufferSize", offsetof(VSCoreInfo, maxFramebufferSize), 24},
      {"VSCoreInfo.usedFramebufferSize", offsetof(VSCoreInfo, usedFramebufferSize), 32},
      {"sizeof VSCoreInfo", sizeof(VSCoreInfo), 40},
      {"alignof VSCoreInfo", alignof(VSCoreInfo), 8},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.offset, f.expected);
  }
  // Enumerations are passed where the host takes an int.
  static_assert(sizeof(VSColorFamily) == sizeof(int) && sizeof(VSFilterMode) == sizeof(int));
  // Standard layout is what makes offsetof dependable, and it extends to the nested format member.
  // Being trivial lets the struct be copied as plain bytes, as a C struct is. Breaking either
  // stops the build.
  static_assert(std::is_standard_layout_v<VSVideoInfo> && std::is_trivial_v<VSVideoInfo>);
}

TEST(VsApiLayout, VersionsAndEnumerationsHaveTheHostsValues) {
  // The major version sits above the low 16 bits, which hold the minor one, so 4.0 is 4 << 16.
  EXPECT_EQ(kApiVersion, 0x00040000);
  // A minor version other than zero shows that the low half is filled as well: 4 * 65536 + 1 =
  // 262145.
  EXPECT_EQ(MakeVersion(4, 1), 262145);
  struct Value {
    const char* name;
    // Signed, because arError, dtUnknown and cmAuto are -1. Enumerators of different types convert
    // to int and so fit in one list.
    int value;
    int expected;
  };
  const Value values[] = {
      {"cfUndefined", cfUndefined, 0}, {"cfGray", cfGray, 1}, {"cfRGB", cfRGB, 2},
      {"cfYUV", cfYUV, 3}, {"stInteger", stInteger, 0}, {"stFloat", stFloat, 1},
      {"fmParallel", fmParallel, 0}, {"fmParallelRequests", fmParallelRequests, 1},
      {"fmUnordered", fmUnordered, 2}, {"fmFrameState", fmFrameState, 3},
      {"arInitial", arInitial, 0}, {"arAllFramesReady", arAllFramesReady, 1},
      {"arError", arError, -1}, {"rpGeneral", rpGeneral, 0},
      {"rpNoFrameReuse", rpNoFrameReuse, 1}, {"rpStrictSpatial", rpStrictSpatial, 2},
      {"maReplace", maReplace, 0}, {"maAppend", maAppend, 1}, {"peSuccess", peSuccess, 0},
      {"peUnset", peUnset, 1}, {"peType", peType, 2}, {"peError", peError, 3},
      {"peIndex", peIndex, 4}, {"ptUnset", ptUnset, 0}, {"ptInt", ptInt, 1},
      {"ptFloat", ptFloat, 2}, {"ptData", ptData, 3}, {"ptFunction", ptFunction, 4},
      {"ptVideoNode", ptVideoNode, 5}, {"ptAudioNode", ptAudioNode, 6},
      {"ptVideoFrame", ptVideoFrame, 7}, {"ptAudioFrame", ptAudioFrame, 8},
      {"mtVideo", mtVideo, 1}, {"mtAudio", mtAudio, 2}, {"mtDebug", mtDebug, 0},
      {"mtInformation", mtInformation, 1}, {"mtWarning", mtWarning, 2},
      {"mtCritical", mtCritical, 3}, {"mtFatal", mtFatal, 4}, {"dtUnknown", dtUnknown, -1},
      {"dtBinary", dtBinary, 0}, {"dtUtf8", dtUtf8, 1}, {"pcModifiable", pcModifiable, 1},
      {"cmAuto", cmAuto, -1}, {"cmForceDisable", cmForceDisable, 0},
      {"cmForceEnable", cmForceEnable, 1},
  };
  for (const Value& v : values) {
    // Numbers repeat across enumerations, such as 1 for both mtVideo and mtInformation, so only
    // the name tells which row failed.
    SCOPED_TRACE(v.name);
    EXPECT_EQ(v.value, v.expected);
  }
}

// An id packs the colour family from bit 28, the sample type from bit 24, the bits per sample from
// bit 16, then the horizontal and vertical subsampling in one byte each. YUV420P10 gives 3, 0,
// 0x0A, 1, 1, hence 0x300A0101.
TEST(VsApiLayout, FormatIdsFollowTheHostsRule) {
  struct Id {
    const char* name;
    uint32_t id;
    uint32_t expected;
  };
  // The 4:2:2 rows matter most for the order of the last two bytes: 4:2:0 has 1 in both, so
  // swapping them would not show there. The last two rows call MakeVideoFormatId directly, for
  // formats given without a named constant.
  const Id ids[] = {
      {"Gray8", pfGray8, 0x10080000u},         {"Gray16", pfGray16, 0x10100000u},
      {"GrayS", pfGrayS, 0x11200000u},         {"YUV420P8", pfYUV420P8, 0x30080101u},
      {"YUV420P10", pfYUV420P10, 0x300A0101u}, {"YUV420P16", pfYUV420P16, 0x30100101u},
      {"YUV422P8", pfYUV422P8, 0x30080100u},   {"YUV444P8", pfYUV444P8, 0x30080000u},
      {"YUV444P16", pfYUV444P16, 0x30100000u}, {"YUV444PS", pfYUV444PS, 0x31200000u},
      {"RGB24", pfRGB24, 0x20080000u},         {"RGB48", pfRGB48, 0x20100000u},
      {"RGBS", pfRGBS, 0x21200000u},
      {"YUV422P10", MakeVideoFormatId(cfYUV, stInteger, 10, 1, 0), 0x300A0100u},
      {"YUV444PH", MakeVideoFormatId(cfYUV, stFloat, 16, 0, 0), 0x31100000u},
  };
  for (const Id& i : ids) {
    SCOPED_TRACE(i.name);
    EXPECT_EQ(i.id, i.expected);
  }
  // The same id as 0x30080101 above, in decimal: 805306368 + 524288 + 257.
  EXPECT_EQ(pfYUV420P8, 805830913u);
}

}  // namespace
}  // namespace velmo::vs
