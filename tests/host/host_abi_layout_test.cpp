// The host's binary interface as our declaration lays it out: sizes, offsets, virtual slots,
// the linkage table's entries, and the constants. Every number below is the host's; a change to
// host/avisynth.h that moves any of them breaks modules in the real frame server.
#include <avisynth.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "runtime/environment.h"
#include "runtime/video_format.h"
#include "tests/support/test_clips.h"

namespace {

using velmo::test::DescribedClip;

// ---- sizes and plain layouts ----

static_assert(sizeof(short) == 2 && sizeof(int) == 4 && sizeof(long) == 8 && sizeof(void*) == 8,
              "LP64");

// There is no padding anywhere: eight 4-byte fields fill bytes 0 to 31, the 64-bit sample count
// takes 32 to 39, and two more 4-byte fields end at 48. Inserting, widening or reordering a field
// shifts what follows it and trips one of the offsets below.
static_assert(sizeof(VideoInfo) == 48 && alignof(VideoInfo) == 8);
// Standard layout is what makes offsetof well defined here. A virtual function would put a table
// pointer at byte 0 and push width to 8.
static_assert(std::is_standard_layout_v<VideoInfo> && !std::is_polymorphic_v<VideoInfo>);
static_assert(offsetof(VideoInfo, width) == 0);
static_assert(offsetof(VideoInfo, height) == 4);
static_assert(offsetof(VideoInfo, fps_numerator) == 8);
static_assert(offsetof(VideoInfo, fps_denominator) == 12);
static_assert(offsetof(VideoInfo, num_frames) == 16);
static_assert(offsetof(VideoInfo, pixel_type) == 20);
static_assert(offsetof(VideoInfo, audio_samples_per_second) == 24);
static_assert(offsetof(VideoInfo, sample_type) == 28);
// Eight-byte alignment is met without a gap, since the eight fields before it add up to exactly 32
// bytes.
static_assert(offsetof(VideoInfo, num_audio_samples) == 32);
static_assert(offsetof(VideoInfo, nchannels) == 40);
static_assert(offsetof(VideoInfo, image_type) == 44);

// Eight bytes of virtual table pointer, then the 8-byte reference count that the object tests read
// at offset 8.
static_assert(sizeof(IClip) == 16 && alignof(IClip) == 8);
// The 16 bytes of IClip, an 8-byte PClip for the child and the 48-byte VideoInfo: 16 + 8 + 48 =
// 72. PassThrough below checks where the two members sit.
static_assert(sizeof(GenericVideoFilter) == 72);
// Each handle is exactly one pointer, so a handle stored inside another object can be read there
// as a plain pointer.
static_assert(sizeof(PClip) == 8 && sizeof(PVideoFrame) == 8);
// A 2-byte type code, a 2-byte array size, 4 bytes of padding and an 8-byte value. The values test
// at the end reads each of these places.
static_assert(sizeof(AVSValue) == 16 && alignof(AVSValue) == 8);
// A virtual function in one of these would put a table pointer at byte 0, where the handles keep
// their pointer and AVSValue its type code. Their operations go through the linkage table, not
// through virtual slots.
static_assert(!std::is_polymorphic_v<PClip> && !std::is_polymorphic_v<PVideoFrame> &&
              !std::is_polymorphic_v<AVSValue> && !std::is_polymorphic_v<VideoFrame>);

// Passed and returned through memory, as the host passes them: a user-provided copy
// constructor and destructor.
template <typename T>
constexpr bool kNonTrivialForCalls =
    !std::is_trivially_copy_constructible_v<T> && !std::is_trivially_destructible_v<T>;
// If one of these became trivially copyable and destructible, the compiler would pass it by value
// in registers while the host still passes an address. Code would build on both sides and fail
// only at the call.
static_assert(kNonTrivialForCalls<PClip>);
static_assert(kNonTrivialForCalls<PVideoFrame>);
static_assert(kNonTrivialForCalls<AVSValue>);

// ---- constants ----

static_assert(AVISYNTH_INTERFACE_VERSION == 6);
// Each plane constant is a single bit, so PLANAR_ALIGNED can be or-ed onto a plane without
// changing which plane is meant.
static_assert(PLANAR_Y == 1 && PLANAR_U == 2 && PLANAR_V == 4 && PLANAR_ALIGNED == 8 &&
              PLANAR_A == 16 && PLANAR_R == 32 && PLANAR_G == 64 && PLANAR_B == 128);
static_assert(CACHE_HINT_GET_MT_MODE == 509);
static_assert(MT_MODE_NICE == 1 && MT_MODE_MULTI_INSTANCE == 2 && MT_MODE_SERIALIZED == 3);
// Separate bits again: a field-based clip with the top field first holds 4 | 2 = 6, the
// combination checked in RuntimeFormatsUseTheHostsPixelTypes.
static_assert(IMAGE_TYPE_BFF == 1 && IMAGE_TYPE_TFF == 2 && IMAGE_TYPE_FIELD_BASED == 4);
// These two are selectors of type EnvProperty for GetEnvProperty. The 8 here is a property's
// number, not interface version 8.
static_assert(ENV_PROPERTY_INTERFACE_VERSION == 8 && ENV_PROPERTY_INTERFACE_BUGFIX == 9);
// Both enums travel as 4-byte integers in calls. A different underlying type would change the
// width that the other side reads.
static_assert(sizeof(EnvProperty) == 4 && sizeof(PlanarChromaAlignmentMode) == 4);
static_assert(PROPERTY_ERROR_UNSET == 1 && PROPERTY_ERROR_TYPE == 2 && PROPERTY_ERROR_MAP == 3 &&
              PROPERTY_ERROR_INDEX == 4);
static_assert(PROPERTY_REPLACE == 0 && PROPERTY_APPEND == 1 && PROPERTY_TOUCH == 2);
// The type codes are characters, so a value printed in a debugger reads as its letter.
static_assert(PROPERTY_TYPE_UNSET == 'u' && PROPERTY_TYPE_INT == 'i' &&
              PROPERTY_TYPE_FLOAT == 'f' && PROPERTY_TYPE_DATA == 's' &&
              PROPERTY_TYPE_CLIP == 'c' && PROPERTY_TYPE_FRAME == 'v');

// Formats are built from the flag bits listed at the end of the table. YUY2, for example, is
// interleaved 0x40000000 plus YUV 0x20000000 plus its own 4, giving 0x60000004; Y8 sets both the
// planar and the interleaved bit, hence 0xE0000000.
TEST(HostAbiConstants, PixelTypesOfThe8BitFormats) {
  const struct {
    int value;
    uint32_t expected;
  } cases[] = {
      {PIXEL_TYPE_YV12, 0xA0000008u},   {PIXEL_TYPE_I420, 0xA0000010u},
      {PIXEL_TYPE_YV16, 0xA0000308u},   {PIXEL_TYPE_YV24, 0xA000030Bu},
      {PIXEL_TYPE_YV411, 0xA0000309u},  {PIXEL_TYPE_Y8, 0xE0000000u},
      {PIXEL_TYPE_YUY2, 0x60000004u},   {PIXEL_TYPE_RGB24, 0x50000001u},
      {PIXEL_TYPE_RGB32, 0x50000002u},  {PIXEL_TYPE_PLANAR, 0x80000000u},
      {PIXEL_TYPE_INTERLEAVED, 0x40000000u}, {PIXEL_TYPE_YUV, 0x20000000u},
      {PIXEL_TYPE_RGB, 0x10000000u},    {PIXEL_TYPE_YUVA, 0x08000000u},
      {PIXEL_TYPE_SAMPLE_BITS_MASK, 0x00070000u}, {PIXEL_TYPE_PLANAR_MASK, 0xF8070707u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // The constants are ints, and those with bit 31 set are negative. The cast compares bit
    // patterns, so 0xA0000008 matches without a signed and unsigned mismatch.
    EXPECT_EQ(static_cast<uint32_t>(c.value), c.expected);
  }
}

// The runtime's clips describe their formats with the host's values.
TEST(HostAbiConstants, RuntimeFormatsUseTheHostsPixelTypes) {
  using velmo::PixelFormat;
  const struct {
    PixelFormat format;
    int pixelType;
  } cases[] = {
      {PixelFormat::YUV420, PIXEL_TYPE_YV12}, {PixelFormat::YUV422, PIXEL_TYPE_YV16},
      {PixelFormat::YUV444, PIXEL_TYPE_YV24}, {PixelFormat::YUV411, PIXEL_TYPE_YV411},
      {PixelFormat::Y8, PIXEL_TYPE_Y8},       {PixelFormat::YUY2, PIXEL_TYPE_YUY2},
      {PixelFormat::RGB24, PIXEL_TYPE_RGB24}, {PixelFormat::RGB32, PIXEL_TYPE_RGB32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(velmo::FormatName(c.format));
    // 16 by 8 divides evenly under every chroma subsampling in the table, including the factor of
    // 4 across in YUV411.
    VideoInfo vi = velmo::MakeVideoInfo(c.format, 16, 8, 25, 1, 1);
    EXPECT_EQ(vi.pixel_type, c.pixelType);
    // Field-based and field order are set by separate calls on the same image_type. The exact
    // comparison below proves that the second call keeps the first one's bit and that no other bit
    // is set.
    velmo::SetFieldBased(vi, true);
    velmo::SetFieldOrder(vi, velmo::FieldOrder::TopFirst);
    EXPECT_EQ(vi.image_type, IMAGE_TYPE_FIELD_BASED | IMAGE_TYPE_TFF);
  }
}

// ---- virtual slots ----

// A pointer to a virtual member function holds 1 + the slot's byte offset in its first word and
// the this-adjustment (0) in its second.
template <typename MemberPointer>
long SlotOf(MemberPointer member) {
  // The decoding below relies on a member pointer being two 8-byte words. Any other representation
  // stops the build here instead of yielding a wrong slot.
  static_assert(sizeof(MemberPointer) == 16);
  uint64_t words[2];
  std::memcpy(words, &member, sizeof words);
  // Function addresses are even, so a clear low bit means a plain function. The -1 matches no
  // expected slot, which makes a method that lost its virtual keyword fail its check.
  if (words[1] != 0 || (words[0] & 1) == 0) return -1;  // adjusted, or not virtual
  // GetFrame, in slot 1, is stored as 1 + 8 = 9, and (9 - 1) / 8 gives 1 back.
  return static_cast<long>((words[0] - 1) / 8);
}

// A virtual function declared in a class derived from T takes the first slot after T's.
struct ClipAfterLastSlot : IClip {
  // A declaration is enough: the member pointer carries a slot offset, not a code address, and no
  // object of this type is ever created.
  virtual void After();
};
struct EnvironmentAfterLastSlot : IScriptEnvironment {
  virtual void After();
};

// The order comes from the declaration order in the header, and the two destructor entries sit
// where the destructor is declared. Moving it to the front would raise every other slot by two.
// After landing in slot 8 proves that exactly two entries follow GetVideoInfo.
TEST(HostAbiSlots, IClipInTheHostsOrderWithTheDestructorLast) {
  EXPECT_EQ(SlotOf(&IClip::GetVersion), 0);
  EXPECT_EQ(SlotOf(&IClip::GetFrame), 1);
  EXPECT_EQ(SlotOf(&IClip::GetParity), 2);
  EXPECT_EQ(SlotOf(&IClip::GetAudio), 3);
  EXPECT_EQ(SlotOf(&IClip::SetCacheHints), 4);
  EXPECT_EQ(SlotOf(&IClip::GetVideoInfo), 5);
  // Slots 6 and 7 are the destructor's two.
  EXPECT_EQ(SlotOf(&ClipAfterLastSlot::After), 8);
}

// Here the destructor is declared first, so the methods start at slot 2. The table covers 2 to 58
// without a gap, and the extra function at 59 shows that nothing has been added past
// GetEnvProperty. A method inserted in the middle makes every later row fail, so the first failing
// row points to the place.
TEST(HostAbiSlots, IScriptEnvironmentInTheHostsOrder) {
  const struct {
    long slot;
    long expected;
    const char* name;
  } cases[] = {
      // Slots 0 and 1 are the destructor's two.
      {SlotOf(&IScriptEnvironment::GetCPUFlags), 2, "GetCPUFlags"},
      {SlotOf(&IScriptEnvironment::SaveString), 3, "SaveString"},
      {SlotOf(&IScriptEnvironment::Sprintf), 4, "Sprintf"},
      {SlotOf(&IScriptEnvironment::VSprintf), 5, "VSprintf"},
      {SlotOf(&IScriptEnvironment::ThrowError), 6, "ThrowError"},
      {SlotOf(&IScriptEnvironment::AddFunction), 7, "AddFunction"},
      {SlotOf(&IScriptEnvironment::FunctionExists), 8, "FunctionExists"},
      {SlotOf(&IScriptEnvironment::Invoke), 9, "Invoke"},
      {SlotOf(&IScriptEnvironment::GetVar), 10, "GetVar"},
      {SlotOf(&IScriptEnvironment::SetVar), 11, "SetVar"},
      {SlotOf(&IScriptEnvironment::SetGlobalVar), 12, "SetGlobalVar"},
      {SlotOf(&IScriptEnvironment::PushContext), 13, "PushContext"},
      {SlotOf(&IScriptEnvironment::PopContext), 14, "PopContext"},
      {SlotOf(&IScriptEnvironment::NewVideoFrame), 15, "NewVideoFrame"},
      {SlotOf(&IScriptEnvironment::MakeWritable), 16, "MakeWritable"},
      {SlotOf(&IScriptEnvironment::BitBlt), 17, "BitBlt"},
      {SlotOf(&IScriptEnvironment::AtExit), 18, "AtExit"},
      {SlotOf(&IScriptEnvironment::CheckVersion), 19, "CheckVersion"},
      {SlotOf(&IScriptEnvironment::Subframe), 20, "Subframe"},
      {SlotOf(&IScriptEnvironment::SetMemoryMax), 21, "SetMemoryMax"},
      {SlotOf(&IScriptEnvironment::SetWorkingDir), 22, "SetWorkingDir"},
      {SlotOf(&IScriptEnvironment::ManageCache), 23, "ManageCache"},
      {SlotOf(&IScriptEnvironment::PlanarChromaAlignment), 24, "PlanarChromaAlignment"},
      {SlotOf(&IScriptEnvironment::SubframePlanar), 25, "SubframePlanar"},
      {SlotOf(&IScriptEnvironment::DeleteScriptEnvironment), 26, "DeleteScriptEnvironment"},
      {SlotOf(&IScriptEnvironment::ApplyMessage), 27, "ApplyMessage"},
      {SlotOf(&IScriptEnvironment::GetAVSLinkage), 28, "GetAVSLinkage"},
      {SlotOf(&IScriptEnvironment::GetVarDef), 29, "GetVarDef"},
      {SlotOf(&IScriptEnvironment::SubframePlanarA), 30, "SubframePlanarA"},
      {SlotOf(&IScriptEnvironment::copyFrameProps), 31, "copyFrameProps"},
      {SlotOf(&IScriptEnvironment::getFramePropsRO), 32, "getFramePropsRO"},
      {SlotOf(&IScriptEnvironment::getFramePropsRW), 33, "getFramePropsRW"},
      {SlotOf(&IScriptEnvironment::propNumKeys), 34, "propNumKeys"},
      {SlotOf(&IScriptEnvironment::propGetKey), 35, "propGetKey"},
      {SlotOf(&IScriptEnvironment::propNumElements), 36, "propNumElements"},
      {SlotOf(&IScriptEnvironment::propGetType), 37, "propGetType"},
      {SlotOf(&IScriptEnvironment::propGetInt), 38, "propGetInt"},
      {SlotOf(&IScriptEnvironment::propGetFloat), 39, "propGetFloat"},
      {SlotOf(&IScriptEnvironment::propGetData), 40, "propGetData"},
      {SlotOf(&IScriptEnvironment::propGetDataSize), 41, "propGetDataSize"},
      {SlotOf(&IScriptEnvironment::propGetClip), 42, "propGetClip"},
      {SlotOf(&IScriptEnvironment::propGetFrame), 43, "propGetFrame"},
      {SlotOf(&IScriptEnvironment::propDeleteKey), 44, "propDeleteKey"},
      {SlotOf(&IScriptEnvironment::propSetInt), 45, "propSetInt"},
      {SlotOf(&IScriptEnvironment::propSetFloat), 46, "propSetFloat"},
      {SlotOf(&IScriptEnvironment::propSetData), 47, "propSetData"},
      {SlotOf(&IScriptEnvironment::propSetClip), 48, "propSetClip"},
      {SlotOf(&IScriptEnvironment::propSetFrame), 49, "propSetFrame"},
      {SlotOf(&IScriptEnvironment::propGetIntArray), 50, "propGetIntArray"},
      {SlotOf(&IScriptEnvironment::propGetFloatArray), 51, "propGetFloatArray"},
      {SlotOf(&IScriptEnvironment::propSetIntArray), 52, "propSetIntArray"},
      {SlotOf(&IScriptEnvironment::propSetFloatArray), 53, "propSetFloatArray"},
      {SlotOf(&IScriptEnvironment::createMap), 54, "createMap"},
      {SlotOf(&IScriptEnvironment::freeMap), 55, "freeMap"},
      {SlotOf(&IScriptEnvironment::clearMap), 56, "clearMap"},
      {SlotOf(&IScriptEnvironment::NewVideoFrameP), 57, "NewVideoFrameP"},
      {SlotOf(&IScriptEnvironment::GetEnvProperty), 58, "GetEnvProperty"},
      {SlotOf(&EnvironmentAfterLastSlot::After), 59, "(first slot after the declaration)"},
  };
  for (const auto& c : cases) {
    // Without the name a failure would show only two numbers, since every row fails on the same
    // line.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.slot, c.expected);
  }
}

// The parameter lists of the slots whose arguments a module builds: a class passed by value,
// a reference, or a 64-bit number in the wrong place would shift every argument after it.
static_assert(std::is_same_v<decltype(&IScriptEnvironment::Invoke),
                             AVSValue (IScriptEnvironment::*)(const char*, const AVSValue,
                                                              const char* const*)>);
// The result type matters as much as the parameters. PVideoFrame is returned through memory, so
// the caller passes a hidden pointer for the result besides the visible arguments.
static_assert(std::is_same_v<decltype(&IScriptEnvironment::NewVideoFrame),
                             PVideoFrame (IScriptEnvironment::*)(const VideoInfo&, int)>);
// Differs from NewVideoFrame by the pointer placed before the last int, so the two slots cannot
// stand in for each other.
static_assert(std::is_same_v<decltype(&IScriptEnvironment::NewVideoFrameP),
                             PVideoFrame (IScriptEnvironment::*)(const VideoInfo&,
                                                                 const PVideoFrame*, int)>);
// Source first, destination second. Only the const tells the two apart, and with the order swapped
// properties would be copied the wrong way.
static_assert(std::is_same_v<decltype(&IScriptEnvironment::copyFrameProps),
                             void (IScriptEnvironment::*)(const PVideoFrame&, PVideoFrame&)>);
// With the object pointer this makes seven integer arguments. The x86-64 System V convention has
// six registers for them, so the last int goes on the stack, and one parameter more or less
// changes where it is found.
static_assert(std::is_same_v<decltype(&IScriptEnvironment::BitBlt),
                             void (IScriptEnvironment::*)(BYTE*, int, const BYTE*, int, int, int)>);
static_assert(std::is_same_v<decltype(&IScriptEnvironment::AddFunction),
                             void (IScriptEnvironment::*)(const char*, const char*, ApplyFunc,
                                                          void*)>);
// The void* registered through AddFunction comes back as the second argument here. The AVSValue
// argument is passed by value, which means by address, because of its non-trivial copy
// constructor.
static_assert(std::is_same_v<ApplyFunc, AVSValue (*)(AVSValue, void*, IScriptEnvironment*)>);
static_assert(std::is_same_v<decltype(&IScriptEnvironment::GetEnvProperty),
                             size_t (IScriptEnvironment::*)(EnvProperty)>);
static_assert(std::is_same_v<decltype(&IScriptEnvironment::propGetInt),
                             int64_t (IScriptEnvironment::*)(const AVSMap*, const char*, int,
                                                             int*)>);
// The value is 64 bits wide and followed by the int mode, such as PROPERTY_REPLACE. Declaring the
// value as int would lose its upper half.
static_assert(std::is_same_v<decltype(&IScriptEnvironment::propSetInt),
                             int (IScriptEnvironment::*)(AVSMap*, const char*, int64_t, int)>);
static_assert(std::is_same_v<decltype(&IClip::GetFrame),
                             PVideoFrame (IClip::*)(int, IScriptEnvironment*)>);
// Start and count are both 64-bit, so a position past 2^31 samples survives the call.
static_assert(std::is_same_v<decltype(&IClip::GetAudio),
                             void (IClip::*)(void*, int64_t, int64_t, IScriptEnvironment*)>);

// ---- the linkage table ----

static_assert(std::is_standard_layout_v<AVS_Linkage>);
// Size takes 4 bytes and 4 of padding follow, because the entries need 8-byte alignment. That is
// why the first entry starts at byte 8.
static_assert(offsetof(AVS_Linkage, Size) == 0 && sizeof(AVS_Linkage::Size) == 4);
// 8 + 16 * 99 = 1592, the end of entry 98, AVSValue_ArraySize. The later entries, from 131 on, lie
// beyond the size required here.
static_assert(kLinkageSizeRequired == 1592);

// Each entry's index in the host's table, from its offset.
#define ENTRY(member, index) {offsetof(AVS_Linkage, member), sizeof(AVS_Linkage::member), index, #member}

// The index column is written by hand and the offset comes from the compiler, so the two check
// each other. Entries 99 to 130 have no row, but entry 131 can land on its index only if the table
// still keeps room for all 32 of them.
TEST(HostAbiLinkage, EntriesAtTheHostsIndices) {
  const struct {
    size_t offset;
    size_t size;
    int index;
    const char* name;
  } entries[] = {
      ENTRY(VideoInfo_HasVideo, 0),
      ENTRY(VideoInfo_HasAudio, 1),
      ENTRY(VideoInfo_IsRGB, 2),
      ENTRY(VideoInfo_IsRGB24, 3),
      ENTRY(VideoInfo_IsRGB32, 4),
      ENTRY(VideoInfo_IsYUV, 5),
      ENTRY(VideoInfo_IsYUY2, 6),
      ENTRY(VideoInfo_IsYV24, 7),
      ENTRY(VideoInfo_IsYV16, 8),
      ENTRY(VideoInfo_IsYV12, 9),
      ENTRY(VideoInfo_IsYV411, 10),
      ENTRY(VideoInfo_IsY8, 11),
      ENTRY(VideoInfo_IsColorSpace, 12),
      ENTRY(VideoInfo_Is, 13),
      ENTRY(VideoInfo_IsPlanar, 14),
      ENTRY(VideoInfo_IsFieldBased, 15),
      ENTRY(VideoInfo_IsParityKnown, 16),
      ENTRY(VideoInfo_IsBFF, 17),
      ENTRY(VideoInfo_IsTFF, 18),
      ENTRY(VideoInfo_IsVPlaneFirst, 19),
      ENTRY(VideoInfo_BytesFromPixels, 20),
      ENTRY(VideoInfo_RowSize, 21),
      ENTRY(VideoInfo_BMPSize, 22),
      ENTRY(VideoInfo_AudioSamplesFromFrames, 23),
      ENTRY(VideoInfo_FramesFromAudioSamples, 24),
      ENTRY(VideoInfo_AudioSamplesFromBytes, 25),
      ENTRY(VideoInfo_BytesFromAudioSamples, 26),
      ENTRY(VideoInfo_AudioChannels, 27),
      ENTRY(VideoInfo_SampleType, 28),
      ENTRY(VideoInfo_IsSampleType, 29),
      ENTRY(VideoInfo_SamplesPerSecond, 30),
      ENTRY(VideoInfo_BytesPerAudioSample, 31),
      ENTRY(VideoInfo_SetFieldBased, 32),
      ENTRY(VideoInfo_Set, 33),
      ENTRY(VideoInfo_Clear, 34),
      ENTRY(VideoInfo_GetPlaneWidthSubsampling, 35),
      ENTRY(VideoInfo_GetPlaneHeightSubsampling, 36),
      ENTRY(VideoInfo_BitsPerPixel, 37),
      ENTRY(VideoInfo_BytesPerChannelSample, 38),
      ENTRY(VideoInfo_SetFPS, 39),
      ENTRY(VideoInfo_MulDivFPS, 40),
      ENTRY(VideoInfo_IsSameColorspace, 41),
      ENTRY(VideoFrameBuffer_GetReadPtr, 42),
      ENTRY(VideoFrameBuffer_GetWritePtr, 43),
      ENTRY(VideoFrameBuffer_GetDataSize, 44),
      ENTRY(VideoFrameBuffer_GetSequenceNumber, 45),
      ENTRY(VideoFrameBuffer_GetRefcount, 46),
      ENTRY(VideoFrame_GetPitch, 47),
      ENTRY(VideoFrame_GetRowSize, 48),
      ENTRY(VideoFrame_GetHeight, 49),
      ENTRY(VideoFrame_GetFrameBuffer, 50),
      ENTRY(VideoFrame_GetOffset, 51),
      ENTRY(VideoFrame_GetReadPtr, 52),
      ENTRY(VideoFrame_IsWritable, 53),
      ENTRY(VideoFrame_GetWritePtr, 54),
      ENTRY(VideoFrame_DestructorBody, 55),
      ENTRY(PClip_ConstructEmpty, 56),
      ENTRY(PClip_ConstructCopy, 57),
      ENTRY(PClip_ConstructFromPointer, 58),
      ENTRY(PClip_AssignPointer, 59),
      ENTRY(PClip_Assign, 60),
      ENTRY(PClip_Destroy, 61),
      ENTRY(PVideoFrame_ConstructEmpty, 62),
      ENTRY(PVideoFrame_ConstructCopy, 63),
      ENTRY(PVideoFrame_ConstructFromPointer, 64),
      ENTRY(PVideoFrame_AssignPointer, 65),
      ENTRY(PVideoFrame_Assign, 66),
      ENTRY(PVideoFrame_Destroy, 67),
      ENTRY(AVSValue_ConstructUndefined, 68),
      ENTRY(AVSValue_ConstructClip, 69),
      ENTRY(AVSValue_ConstructClipHandle, 70),
      ENTRY(AVSValue_ConstructBool, 71),
      ENTRY(AVSValue_ConstructInt, 72),
      ENTRY(AVSValue_ConstructFloat, 73),
      ENTRY(AVSValue_ConstructDouble, 74),
      ENTRY(AVSValue_ConstructString, 75),
      ENTRY(AVSValue_ConstructArray, 76),
      ENTRY(AVSValue_ConstructCopy, 77),
      ENTRY(AVSValue_Destroy, 78),
      ENTRY(AVSValue_Assign, 79),
      ENTRY(AVSValue_Index, 80),
      ENTRY(AVSValue_Defined, 81),
      ENTRY(AVSValue_IsClip, 82),
      ENTRY(AVSValue_IsBool, 83),
      ENTRY(AVSValue_IsInt, 84),
      ENTRY(AVSValue_IsFloat, 85),
      ENTRY(AVSValue_IsString, 86),
      ENTRY(AVSValue_IsArray, 87),
      ENTRY(AVSValue_AsClip, 88),
      ENTRY(AVSValue_AsBool, 89),
      ENTRY(AVSValue_AsInt, 90),
      ENTRY(AVSValue_AsString, 91),
      ENTRY(AVSValue_AsFloat, 92),
      ENTRY(AVSValue_AsBoolDefault, 93),
      ENTRY(AVSValue_AsIntDefault, 94),
      ENTRY(AVSValue_AsDoubleDefault, 95),
      ENTRY(AVSValue_AsFloatDefault, 96),
      ENTRY(AVSValue_AsStringDefault, 97),
      ENTRY(AVSValue_ArraySize, 98),
      ENTRY(VideoInfo_NumComponents, 131),
      ENTRY(VideoInfo_ComponentSize, 132),
      ENTRY(VideoInfo_BitsPerComponent, 133),
      ENTRY(VideoInfo_Is444, 134),
      ENTRY(VideoInfo_Is422, 135),
      ENTRY(VideoInfo_Is420, 136),
      ENTRY(VideoInfo_IsY, 137),
      ENTRY(VideoInfo_IsRGB48, 138),
      ENTRY(VideoInfo_IsRGB64, 139),
      ENTRY(VideoInfo_IsYUVA, 140),
      ENTRY(VideoInfo_IsPlanarRGB, 141),
      ENTRY(VideoInfo_IsPlanarRGBA, 142),
  };
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    // Entry 98 belongs at 8 + 16 * 98 = 1576 and entry 131 at 8 + 16 * 131 = 2104.
    EXPECT_EQ(e.offset, 8u + 16u * static_cast<size_t>(e.index));
    EXPECT_EQ(e.size, 16u);
  }
  // 2296 bytes, the end of entry 142: nothing follows the last row.
  EXPECT_EQ(sizeof(AVS_Linkage), 8u + 16u * 143u);
}
#undef ENTRY

// The entries' member-function types: the class, the parameters, the result and constness as
// the host's table has them.
template <typename Expected, typename Actual>
constexpr bool kEntryIs = std::is_same_v<Expected, Actual>;
// An index alone would not notice a changed signature, as every entry is 16 bytes whatever its
// type. The member's name is the assertion's message, so a failed build says which entry is wrong.
#define ENTRY_TYPE(member, ...) \
  static_assert(kEntryIs<__VA_ARGS__, decltype(AVS_Linkage::member)>, #member)

ENTRY_TYPE(VideoInfo_HasVideo, bool (VideoInfo::*)() const);
ENTRY_TYPE(VideoInfo_IsColorSpace, bool (VideoInfo::*)(int) const);
ENTRY_TYPE(VideoInfo_Is, bool (VideoInfo::*)(int) const);
ENTRY_TYPE(VideoInfo_BytesFromPixels, int (VideoInfo::*)(int) const);
ENTRY_TYPE(VideoInfo_RowSize, int (VideoInfo::*)(int) const);
ENTRY_TYPE(VideoInfo_BMPSize, int (VideoInfo::*)() const);
// The widths in these audio conversions differ from entry to entry: a frame number is an int,
// while sample and byte counts are int64_t.
ENTRY_TYPE(VideoInfo_AudioSamplesFromFrames, int64_t (VideoInfo::*)(int) const);
ENTRY_TYPE(VideoInfo_FramesFromAudioSamples, int (VideoInfo::*)(int64_t) const);
ENTRY_TYPE(VideoInfo_AudioSamplesFromBytes, int64_t (VideoInfo::*)(int64_t) const);
ENTRY_TYPE(VideoInfo_BytesFromAudioSamples, int64_t (VideoInfo::*)(int64_t) const);
ENTRY_TYPE(VideoInfo_IsSampleType, bool (VideoInfo::*)(int) const);
ENTRY_TYPE(VideoInfo_SetFieldBased, void (VideoInfo::*)(bool));
ENTRY_TYPE(VideoInfo_Set, void (VideoInfo::*)(int));
ENTRY_TYPE(VideoInfo_Clear, void (VideoInfo::*)(int));
ENTRY_TYPE(VideoInfo_GetPlaneWidthSubsampling, int (VideoInfo::*)(int) const);
ENTRY_TYPE(VideoInfo_SetFPS, void (VideoInfo::*)(unsigned, unsigned));
ENTRY_TYPE(VideoInfo_MulDivFPS, void (VideoInfo::*)(unsigned, unsigned));
ENTRY_TYPE(VideoInfo_IsSameColorspace, bool (VideoInfo::*)(const VideoInfo&) const);
ENTRY_TYPE(VideoFrameBuffer_GetReadPtr, const BYTE* (VideoFrameBuffer::*)() const);
ENTRY_TYPE(VideoFrameBuffer_GetWritePtr, BYTE* (VideoFrameBuffer::*)());
ENTRY_TYPE(VideoFrame_GetPitch, int (VideoFrame::*)(int) const);
ENTRY_TYPE(VideoFrame_GetFrameBuffer, VideoFrameBuffer* (VideoFrame::*)() const);
ENTRY_TYPE(VideoFrame_GetReadPtr, const BYTE* (VideoFrame::*)(int) const);
ENTRY_TYPE(VideoFrame_IsWritable, bool (VideoFrame::*)() const);
// The method is const although it returns a writable pointer. Dropping the const would be a
// different member pointer type and fail here.
ENTRY_TYPE(VideoFrame_GetWritePtr, BYTE* (VideoFrame::*)(int) const);
ENTRY_TYPE(VideoFrame_DestructorBody, void (VideoFrame::*)());
// C++ has no pointers to constructors or destructors, so the table holds ordinary void member
// functions that do their work on storage the caller provides.
ENTRY_TYPE(PClip_ConstructEmpty, void (PClip::*)());
ENTRY_TYPE(PClip_ConstructCopy, void (PClip::*)(const PClip&));
ENTRY_TYPE(PClip_ConstructFromPointer, void (PClip::*)(IClip*));
ENTRY_TYPE(PClip_AssignPointer, void (PClip::*)(IClip*));
ENTRY_TYPE(PClip_Assign, void (PClip::*)(const PClip&));
ENTRY_TYPE(PClip_Destroy, void (PClip::*)());
ENTRY_TYPE(PVideoFrame_ConstructCopy, void (PVideoFrame::*)(const PVideoFrame&));
ENTRY_TYPE(PVideoFrame_ConstructFromPointer, void (PVideoFrame::*)(VideoFrame*));
ENTRY_TYPE(PVideoFrame_AssignPointer, void (PVideoFrame::*)(VideoFrame*));
ENTRY_TYPE(PVideoFrame_Assign, void (PVideoFrame::*)(const PVideoFrame&));
ENTRY_TYPE(AVSValue_ConstructClip, void (AVSValue::*)(IClip*));
ENTRY_TYPE(AVSValue_ConstructClipHandle, void (AVSValue::*)(const PClip&));
ENTRY_TYPE(AVSValue_ConstructBool, void (AVSValue::*)(bool));
ENTRY_TYPE(AVSValue_ConstructInt, void (AVSValue::*)(int));
ENTRY_TYPE(AVSValue_ConstructFloat, void (AVSValue::*)(float));
ENTRY_TYPE(AVSValue_ConstructDouble, void (AVSValue::*)(double));
ENTRY_TYPE(AVSValue_ConstructString, void (AVSValue::*)(const char*));
ENTRY_TYPE(AVSValue_ConstructArray, void (AVSValue::*)(const AVSValue*, int));
ENTRY_TYPE(AVSValue_ConstructCopy, void (AVSValue::*)(const AVSValue&));
ENTRY_TYPE(AVSValue_Destroy, void (AVSValue::*)());
// Unlike the handles' assign entries, which return nothing, this one returns a reference.
ENTRY_TYPE(AVSValue_Assign, AVSValue& (AVSValue::*)(const AVSValue&));
ENTRY_TYPE(AVSValue_Index, const AVSValue& (AVSValue::*)(int) const);
ENTRY_TYPE(AVSValue_IsFloat, bool (AVSValue::*)() const);
// Returns a handle by value, so the caller supplies the memory for it and must release the
// reference it receives.
ENTRY_TYPE(AVSValue_AsClip, PClip (AVSValue::*)() const);
ENTRY_TYPE(AVSValue_AsBool, bool (AVSValue::*)() const);
ENTRY_TYPE(AVSValue_AsInt, int (AVSValue::*)() const);
ENTRY_TYPE(AVSValue_AsString, const char* (AVSValue::*)() const);
ENTRY_TYPE(AVSValue_AsFloat, double (AVSValue::*)() const);
ENTRY_TYPE(AVSValue_AsBoolDefault, bool (AVSValue::*)(bool) const);
ENTRY_TYPE(AVSValue_AsIntDefault, int (AVSValue::*)(int) const);
ENTRY_TYPE(AVSValue_AsDoubleDefault, double (AVSValue::*)(double) const);
// The parameter is a float but the result is a double, whereas AsDoubleDefault has double for
// both. The two are encoded differently in a register, so mixing them up would give a wrong
// default without any error.
ENTRY_TYPE(AVSValue_AsFloatDefault, double (AVSValue::*)(float) const);
ENTRY_TYPE(AVSValue_AsStringDefault, const char* (AVSValue::*)(const char*) const);
ENTRY_TYPE(AVSValue_ArraySize, int (AVSValue::*)() const);
ENTRY_TYPE(VideoInfo_NumComponents, int (VideoInfo::*)() const);
ENTRY_TYPE(VideoInfo_IsPlanarRGBA, bool (VideoInfo::*)() const);
#undef ENTRY_TYPE

// ---- the layouts the runtime writes ----

template <typename T, typename Object>
T Field(const Object& object, size_t offset) {
  // Copying bytes reads private members, such as the reference count, without needing access to
  // them or breaking aliasing rules. Nothing checks the range: offset plus the size of the value
  // must stay within the object.
  T value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(&object) + offset, sizeof value);
  return value;
}

// Deriving from the filter base gives access to its protected members, so their addresses can be
// measured directly and compared with what Field reads at fixed offsets.
struct PassThrough : GenericVideoFilter {
  explicit PassThrough(PClip child) : GenericVideoFilter(child) {}
  // Where the members sit, from the IClip part at the object's start.
  ptrdiff_t ChildOffset() const {
    return reinterpret_cast<const char*>(&child) - reinterpret_cast<const char*>(this);
  }
  ptrdiff_t InfoOffset() const {
    return reinterpret_cast<const char*>(&vi) - reinterpret_cast<const char*>(this);
  }
};

// Follows one clip through its handles: the first PClip brings the count to 1, a copy raises it to
// 2, and leaving the inner scope lowers it to 1 again. The raw pointers are only for looking
// inside, as the handles own the objects.
TEST(HostAbiObjects, ClipsHandlesAndTheFilterBase) {
  const VideoInfo vi = velmo::MakeVideoInfo(velmo::PixelFormat::Y8, 16, 8, 25, 1, 1);
  IClip* const source = new DescribedClip(vi);
  PClip clip(source);
  EXPECT_EQ(Field<IClip*>(clip, 0), source);
  EXPECT_EQ(Field<long>(*source, 8), 1);  // the reference count
  {
    const PClip second = clip;
    EXPECT_EQ(Field<long>(*source, 8), 2);
  }
  EXPECT_EQ(Field<long>(*source, 8), 1);

  // The raw pointer is kept because PClip exposes only IClip, not the offset methods. It stays
  // valid as long as the handle filtered does.
  PassThrough* const filter = new PassThrough(clip);
  const PClip filtered(filter);
  EXPECT_EQ(filter->ChildOffset(), 16);
  EXPECT_EQ(filter->InfoOffset(), 24);
  EXPECT_EQ(Field<IClip*>(*filter, 16), source);
  // Width is at offset 0 of VideoInfo, so it is found at 24 + 0 in the filter.
  EXPECT_EQ(Field<int>(*filter, 24), vi.width);
  EXPECT_EQ(filter->GetVersion(), 6);
  EXPECT_EQ(filter->SetCacheHints(1000, 0), 0);  // the host's probe for unknown hints
  // Zero is none of the modes 1 to 3, so the base class names no threading mode of its own.
  EXPECT_EQ(filter->SetCacheHints(CACHE_HINT_GET_MT_MODE, 0), 0);

  // Declared before the frame, so that the frame is released first and the environment is
  // destroyed last.
  velmo::Environment env;
  const PVideoFrame frame = env.NewVideoFrame(vi);
  EXPECT_EQ(Field<VideoFrame*>(frame, 0), frame.operator->());
}

TEST(HostAbiObjects, ValuesHoldTheirTypeCodeAndValue) {
  const VideoInfo vi = velmo::MakeVideoInfo(velmo::PixelFormat::Y8, 16, 8, 25, 1, 1);
  IClip* const source = new DescribedClip(vi);
  const PClip clip(source);
  const char* const text = "text";
  // The array value built below points at these elements, so they must outlive it.
  const AVSValue items[2] = {AVSValue(1), AVSValue(2)};

  const AVSValue undefined, boolean(true), integer(7), real(0.5f), string(text), clipValue(clip),
      array(items, 2);
  EXPECT_EQ(Field<short>(undefined, 0), 'v');
  EXPECT_EQ(Field<short>(boolean, 0), 'b');
  EXPECT_EQ(Field<bool>(boolean, 8), true);
  EXPECT_EQ(Field<short>(integer, 0), 'i');
  EXPECT_EQ(Field<int>(integer, 8), 7);
  EXPECT_EQ(Field<short>(real, 0), 'f');
  EXPECT_EQ(Field<float>(real, 8), 0.5f);
  EXPECT_EQ(Field<short>(string, 0), 's');
  // Compares addresses, not characters: the value holds the caller's own pointer, so the text must
  // live as long as the value is used.
  EXPECT_EQ(Field<const char*>(string, 8), text);
  EXPECT_EQ(Field<short>(clipValue, 0), 'c');
  EXPECT_EQ(Field<IClip*>(clipValue, 8), source);
  EXPECT_EQ(Field<short>(array, 0), 'a');
  // The element count sits in the second short, which leaves the 8-byte value free for the pointer
  // to the elements.
  EXPECT_EQ(Field<short>(array, 2), 2);
  EXPECT_EQ(Field<const AVSValue*>(array, 8), items);
}

}  // namespace
