// The host's binary interface as our declaration lays it out: sizes, offsets, virtual slots,
// the linkage table's entries, and the constants. Every number below is the host's; a change to
// abi/avisynth.h that moves any of them breaks modules in the real frame server.
#include <avisynth.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "host/linkage_size_required.h"
#include "runtime/environment.h"
#include "runtime/video_format.h"
#include "tests/support/test_clips.h"

namespace {

using velmo::test::DescribedClip;

// ---- sizes and plain layouts ----

static_assert(sizeof(short) == 2 && sizeof(int) == 4 && sizeof(long) == 8 && sizeof(void*) == 8,
              "LP64");

// The fields fill the 48 bytes with no padding: eight 4-byte fields up to offset 32, the 64-bit
// num_audio_samples there, then two more 4-byte fields. The 64-bit field is what makes the
// alignment 8.
static_assert(sizeof(VideoInfo) == 48 && alignof(VideoInfo) == 8);
// offsetof is only guaranteed for a standard-layout type, and a virtual function would put a table
// pointer at offset 0 and push width and all the rest along.
static_assert(std::is_standard_layout_v<VideoInfo> && !std::is_polymorphic_v<VideoInfo>);
static_assert(offsetof(VideoInfo, width) == 0);
static_assert(offsetof(VideoInfo, height) == 4);
static_assert(offsetof(VideoInfo, fps_numerator) == 8);
static_assert(offsetof(VideoInfo, fps_denominator) == 12);
static_assert(offsetof(VideoInfo, num_frames) == 16);
static_assert(offsetof(VideoInfo, pixel_type) == 20);
static_assert(offsetof(VideoInfo, audio_samples_per_second) == 24);
static_assert(offsetof(VideoInfo, sample_type) == 28);
static_assert(offsetof(VideoInfo, num_audio_samples) == 32);
static_assert(offsetof(VideoInfo, nchannels) == 40);
static_assert(offsetof(VideoInfo, image_type) == 44);

// The 16 bytes are the virtual table pointer and, at offset 8, the reference count that
// ClipsHandlesAndTheFilterBase reads.
static_assert(sizeof(IClip) == 16 && alignof(IClip) == 8);
// 72 is the 16 bytes of IClip, 8 for the child handle and 48 for the VideoInfo, so a change to any
// of the three sizes shows here as well.
static_assert(sizeof(GenericVideoFilter) == 72);
// Each handle is exactly one pointer. An extra member would change how handles sit inside filters,
// values and arrays of frames.
static_assert(sizeof(PClip) == 8 && sizeof(PVideoFrame) == 8);
// The type code is at 0, an array's element count at 2 and the value at 8;
// ValuesHoldTheirTypeCodeAndValue reads them there.
static_assert(sizeof(AVSValue) == 16 && alignof(AVSValue) == 8);
static_assert(!std::is_polymorphic_v<PClip> && !std::is_polymorphic_v<PVideoFrame> &&
              !std::is_polymorphic_v<AVSValue> && !std::is_polymorphic_v<VideoFrame>);

// Passed and returned through memory, as the host passes them: a user-provided copy
// constructor and destructor.
template <typename T>
constexpr bool kNonTrivialForCalls =
    !std::is_trivially_copy_constructible_v<T> && !std::is_trivially_destructible_v<T>;
// If one of these types became trivial, the compiler would pass it in registers instead of by the
// address of a temporary. A module and a host built differently would then disagree on each call
// that takes or returns one by value, such as ApplyFunc with its AVSValue.
static_assert(kNonTrivialForCalls<PClip>);
static_assert(kNonTrivialForCalls<PVideoFrame>);
static_assert(kNonTrivialForCalls<AVSValue>);

// ---- constants ----

static_assert(AVISYNTH_CLASSIC_INTERFACE_VERSION == 6);
// Each plane constant is a bit of its own, so PLANAR_ALIGNED can be or-ed onto a plane: PLANAR_Y |
// PLANAR_ALIGNED is 9.
static_assert(PLANAR_Y == 1 && PLANAR_U == 2 && PLANAR_V == 4 && PLANAR_ALIGNED == 8 &&
              PLANAR_A == 16 && PLANAR_R == 32 && PLANAR_G == 64 && PLANAR_B == 128);
// The host passes this number to SetCacheHints to ask for a filter's threading mode, and the
// answer is one of the modes on the next lines.
static_assert(CACHE_GET_MTMODE == 509);
static_assert(MT_NICE_FILTER == 1 && MT_MULTI_INSTANCE == 2 && MT_SERIALIZED == 3);
// These are bits of image_type and combine: a field-based clip with the top field first holds 4 |
// 2 = 6.
static_assert(VideoInfo::IT_BFF == 1 && VideoInfo::IT_TFF == 2 && VideoInfo::IT_FIELDBASED == 4);
static_assert(AEP_INTERFACE_VERSION == 8 && AEP_INTERFACE_BUGFIX == 9);
// Both enumerations cross the interface as plain 4-byte integers, so a different underlying type
// would change the calls that take them.
static_assert(sizeof(AvsEnvProperty) == 4 &&
              sizeof(IScriptEnvironment::PlanarChromaAlignmentMode) == 4);
// The codes are not bit flags: 3 has the bits of both 1 and 2, so a caller has to compare with ==
// instead of masking.
static_assert(GETPROPERROR_UNSET == 1 && GETPROPERROR_TYPE == 2 && GETPROPERROR_ERROR == 3 &&
              GETPROPERROR_INDEX == 4);
static_assert(PROPAPPENDMODE_REPLACE == 0 && PROPAPPENDMODE_APPEND == 1 &&
              PROPAPPENDMODE_TOUCH == 2);
// The letters overlap with those of AVSValue but do not all agree: 'v' is a frame here, whereas in
// an AVSValue it marks an undefined value.
static_assert(PROPTYPE_UNSET == 'u' && PROPTYPE_INT == 'i' && PROPTYPE_FLOAT == 'f' &&
              PROPTYPE_DATA == 's' && PROPTYPE_CLIP == 'c' && PROPTYPE_FRAME == 'v');

TEST(HostAbiConstants, PixelTypesOfThe8BitFormats) {
  // The top bits say how a format is stored and the low ones which format it is. CS_YV12 is
  // CS_PLANAR | CS_YUV | 8, or 0x80000000 + 0x20000000 + 8 = 0xA0000008; CS_Y8 has the planar and
  // the interleaved bit set together.
  const struct {
    int value;
    uint32_t expected;
  } cases[] = {
      {VideoInfo::CS_YV12, 0xA0000008u},   {VideoInfo::CS_I420, 0xA0000010u},
      {VideoInfo::CS_YV16, 0xA0000308u},   {VideoInfo::CS_YV24, 0xA000030Bu},
      {VideoInfo::CS_YV411, 0xA0000309u},  {VideoInfo::CS_Y8, 0xE0000000u},
      {VideoInfo::CS_YUY2, 0x60000004u},   {VideoInfo::CS_BGR24, 0x50000001u},
      {VideoInfo::CS_BGR32, 0x50000002u},  {VideoInfo::CS_PLANAR, 0x80000000u},
      {VideoInfo::CS_INTERLEAVED, 0x40000000u}, {VideoInfo::CS_YUV, 0x20000000u},
      {VideoInfo::CS_BGR, 0x10000000u},    {VideoInfo::CS_YUVA, 0x08000000u},
      {VideoInfo::CS_Sample_Bits_Mask, 0x00070000u}, {VideoInfo::CS_PLANAR_MASK, 0xF8070707u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // The planar constants have the top bit set and are negative as int, so the comparison is made
    // on the unsigned bit pattern.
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
      {PixelFormat::YUV420, VideoInfo::CS_YV12}, {PixelFormat::YUV422, VideoInfo::CS_YV16},
      {PixelFormat::YUV444, VideoInfo::CS_YV24}, {PixelFormat::YUV411, VideoInfo::CS_YV411},
      {PixelFormat::Y8, VideoInfo::CS_Y8},       {PixelFormat::YUY2, VideoInfo::CS_YUY2},
      {PixelFormat::RGB24, VideoInfo::CS_BGR24}, {PixelFormat::RGB32, VideoInfo::CS_BGR32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(velmo::FormatName(c.format));
    // A width of 16 and a height of 8 divide evenly by the chroma subsampling of each format in
    // the table, including YUV411's four columns per sample.
    VideoInfo vi = velmo::MakeVideoInfo(c.format, 16, 8, 25, 1, 1);
    EXPECT_EQ(vi.pixel_type, c.pixelType);
    velmo::SetFieldBased(vi, true);
    velmo::SetFieldOrder(vi, velmo::FieldOrder::TopFirst);
    // Equality with both bits also shows that setting the field order keeps the field-based bit
    // set just before it.
    EXPECT_EQ(vi.image_type, VideoInfo::IT_FIELDBASED | VideoInfo::IT_TFF);
  }
}

// ---- virtual slots ----

// A pointer to a virtual member function holds 1 + the slot's byte offset in its first word and
// the this-adjustment (0) in its second.
template <typename MemberPointer>
long SlotOf(MemberPointer member) {
  // No cast leads from a member pointer to an integer, so the two words are copied out; this check
  // keeps the copy from reading past the object if the representation had another size.
  static_assert(sizeof(MemberPointer) == 16);
  uint64_t words[2];
  std::memcpy(words, &member, sizeof words);
  if (words[1] != 0 || (words[0] & 1) == 0) return -1;  // adjusted, or not virtual
  // For example, GetVideoInfo in slot 5 lies 40 bytes into the table, so its first word is 41 and
  // (41 - 1) / 8 gives 5. The -1 above equals no expected slot, so a function that lost its
  // virtual fails the tests.
  return static_cast<long>((words[0] - 1) / 8);
}

// A virtual function declared in a class derived from T takes the first slot after T's.
struct ClipAfterLastSlot : IClip {
  // After needs no body: its address is just a slot number, and no object of this type is ever
  // made. Its name must stay absent from the base, or it would override a slot there instead of
  // taking a new one.
  virtual void After();
};
// Here After pins the length of the declaration: a slot added at the end of IScriptEnvironment
// leaves the other numbers right but moves this one from 59.
struct EnvironmentAfterLastSlot : IScriptEnvironment {
  virtual void After();
};

// C++ has no pointer to a destructor, so its two slots are checked indirectly: GetVideoInfo is in
// 5 and After in 8, which leaves exactly 6 and 7 between them.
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

TEST(HostAbiSlots, IScriptEnvironmentInTheHostsOrder) {
  // Slots are handed out in declaration order, so a function inserted in the middle shifts each
  // one after it, and the first failing name in the list points at the place. A name must not be
  // overloaded, or SlotOf could not tell which function is meant.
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
    SCOPED_TRACE(c.name);
    // EXPECT lets the loop go on after a mismatch, so one run lists all displaced slots.
    EXPECT_EQ(c.slot, c.expected);
  }
}

// The parameter lists of the slots whose arguments a module builds: a class passed by value,
// a reference, or a 64-bit number in the wrong place would shift every argument after it.
static_assert(std::is_same_v<decltype(&IScriptEnvironment::Invoke),
                             AVSValue (IScriptEnvironment::*)(const char*, const AVSValue,
                                                              const char* const*)>);
// Default arguments are not part of a function's type. A changed default for the trailing int
// would pass this check and still change what the callers send.
static_assert(std::is_same_v<decltype(&IScriptEnvironment::NewVideoFrame),
                             PVideoFrame (IScriptEnvironment::*)(const VideoInfo&, int)>);
static_assert(std::is_same_v<decltype(&IScriptEnvironment::NewVideoFrameP),
                             PVideoFrame (IScriptEnvironment::*)(const VideoInfo&,
                                                                 const PVideoFrame*, int)>);
// The source is const and the target is not, so the type also fixes the direction of the copy.
static_assert(std::is_same_v<decltype(&IScriptEnvironment::copyFrameProps),
                             void (IScriptEnvironment::*)(const PVideoFrame&, PVideoFrame&)>);
// The type holds the pointers and the number of integers in place, but cannot tell one int from
// another; the order of the two sizes at the end is a convention that this line does not check.
static_assert(std::is_same_v<decltype(&IScriptEnvironment::BitBlt),
                             void (IScriptEnvironment::*)(BYTE*, int, const BYTE*, int, int, int)>);
// The void* is the caller's own data, which the host hands back as the second argument of
// ApplyFunc each time the script function is called.
static_assert(std::is_same_v<decltype(&IScriptEnvironment::AddFunction),
                             void (IScriptEnvironment::*)(const char*, const char*,
                                                          IScriptEnvironment::ApplyFunc, void*)>);
// The arguments arrive as an AVSValue by value and the result leaves as one, so this signature
// depends on the kNonTrivialForCalls checks above.
static_assert(std::is_same_v<IScriptEnvironment::ApplyFunc,
                             AVSValue (*)(AVSValue, void*, IScriptEnvironment*)>);
static_assert(std::is_same_v<decltype(&IScriptEnvironment::GetEnvProperty),
                             size_t (IScriptEnvironment::*)(AvsEnvProperty)>);
// The result is 64 bits wide, and the last parameter is where the GETPROPERROR code goes. An int
// result would cut off large property values.
static_assert(std::is_same_v<decltype(&IScriptEnvironment::propGetInt),
                             int64_t (IScriptEnvironment::*)(const AVSMap*, const char*, int,
                                                             int*)>);
// The 64-bit value comes before the int append mode, one of the PROPAPPENDMODE constants; swapped,
// the two would still convert silently at a call.
static_assert(std::is_same_v<decltype(&IScriptEnvironment::propSetInt),
                             int (IScriptEnvironment::*)(AVSMap*, const char*, int64_t, int)>);
static_assert(std::is_same_v<decltype(&IClip::GetFrame),
                             PVideoFrame (IClip::*)(int, IScriptEnvironment*)>);
// Start and count are both 64-bit and count audio samples, not bytes; AudioClip's 16-bit stereo
// takes 4 bytes for each.
static_assert(std::is_same_v<decltype(&IClip::GetAudio),
                             void (IClip::*)(void*, int64_t, int64_t, IScriptEnvironment*)>);

// ---- the linkage table ----

static_assert(std::is_standard_layout_v<AVS_Linkage>);
// Size takes 4 bytes, and 4 bytes of padding follow, because the entries are pointer-aligned. That
// is why the first entry sits at 8.
static_assert(offsetof(AVS_Linkage, Size) == 0 && sizeof(AVS_Linkage::Size) == 4);
// This is the table's length up to and including ArraySize, index 98: 8 + 16 * 99 = 1592. The
// entries from NumComponents on lie beyond the required size.
static_assert(velmo::avs::kLinkageSizeRequired == 1592);

// Each entry's index in the host's table, from its offset.
#define ENTRY(member, index) {offsetof(AVS_Linkage, member), sizeof(AVS_Linkage::member), index, #member}

TEST(HostAbiLinkage, EntriesAtTheHostsIndices) {
  // The list jumps from index 98 to 131. The space in between is still checked, because
  // NumComponents must land at 8 + 16 * 131 = 2104; a table with one entry more or less in the gap
  // would miss that.
  const struct {
    size_t offset;
    size_t size;
    int index;
    const char* name;
  } entries[] = {
      ENTRY(HasVideo, 0),
      ENTRY(HasAudio, 1),
      ENTRY(IsRGB, 2),
      ENTRY(IsRGB24, 3),
      ENTRY(IsRGB32, 4),
      ENTRY(IsYUV, 5),
      ENTRY(IsYUY2, 6),
      ENTRY(IsYV24, 7),
      ENTRY(IsYV16, 8),
      ENTRY(IsYV12, 9),
      ENTRY(IsYV411, 10),
      ENTRY(IsY8, 11),
      ENTRY(IsColorSpace, 12),
      ENTRY(Is, 13),
      ENTRY(IsPlanar, 14),
      ENTRY(IsFieldBased, 15),
      ENTRY(IsParityKnown, 16),
      ENTRY(IsBFF, 17),
      ENTRY(IsTFF, 18),
      ENTRY(IsVPlaneFirst, 19),
      ENTRY(BytesFromPixels, 20),
      ENTRY(RowSize, 21),
      ENTRY(BMPSize, 22),
      ENTRY(AudioSamplesFromFrames, 23),
      ENTRY(FramesFromAudioSamples, 24),
      ENTRY(AudioSamplesFromBytes, 25),
      ENTRY(BytesFromAudioSamples, 26),
      ENTRY(AudioChannels, 27),
      ENTRY(SampleType, 28),
      ENTRY(IsSampleType, 29),
      ENTRY(SamplesPerSecond, 30),
      ENTRY(BytesPerAudioSample, 31),
      ENTRY(SetFieldBased, 32),
      ENTRY(Set, 33),
      ENTRY(Clear, 34),
      ENTRY(GetPlaneWidthSubsampling, 35),
      ENTRY(GetPlaneHeightSubsampling, 36),
      ENTRY(BitsPerPixel, 37),
      ENTRY(BytesPerChannelSample, 38),
      ENTRY(SetFPS, 39),
      ENTRY(MulDivFPS, 40),
      ENTRY(IsSameColorspace, 41),
      ENTRY(VFBGetReadPtr, 42),
      ENTRY(VFBGetWritePtr, 43),
      ENTRY(GetDataSize, 44),
      ENTRY(GetSequenceNumber, 45),
      ENTRY(GetRefcount, 46),
      ENTRY(GetPitch, 47),
      ENTRY(GetRowSize, 48),
      ENTRY(GetHeight, 49),
      ENTRY(GetFrameBuffer, 50),
      ENTRY(GetOffset, 51),
      ENTRY(VFGetReadPtr, 52),
      ENTRY(IsWritable, 53),
      ENTRY(VFGetWritePtr, 54),
      ENTRY(VideoFrame_DESTRUCTOR, 55),
      ENTRY(PClip_CONSTRUCTOR0, 56),
      ENTRY(PClip_CONSTRUCTOR1, 57),
      ENTRY(PClip_CONSTRUCTOR2, 58),
      ENTRY(PClip_OPERATOR_ASSIGN0, 59),
      ENTRY(PClip_OPERATOR_ASSIGN1, 60),
      ENTRY(PClip_DESTRUCTOR, 61),
      ENTRY(PVideoFrame_CONSTRUCTOR0, 62),
      ENTRY(PVideoFrame_CONSTRUCTOR1, 63),
      ENTRY(PVideoFrame_CONSTRUCTOR2, 64),
      ENTRY(PVideoFrame_OPERATOR_ASSIGN0, 65),
      ENTRY(PVideoFrame_OPERATOR_ASSIGN1, 66),
      ENTRY(PVideoFrame_DESTRUCTOR, 67),
      ENTRY(AVSValue_CONSTRUCTOR0, 68),
      ENTRY(AVSValue_CONSTRUCTOR1, 69),
      ENTRY(AVSValue_CONSTRUCTOR2, 70),
      ENTRY(AVSValue_CONSTRUCTOR3, 71),
      ENTRY(AVSValue_CONSTRUCTOR4, 72),
      ENTRY(AVSValue_CONSTRUCTOR5, 73),
      ENTRY(AVSValue_CONSTRUCTOR6, 74),
      ENTRY(AVSValue_CONSTRUCTOR7, 75),
      ENTRY(AVSValue_CONSTRUCTOR8, 76),
      ENTRY(AVSValue_CONSTRUCTOR9, 77),
      ENTRY(AVSValue_DESTRUCTOR, 78),
      ENTRY(AVSValue_OPERATOR_ASSIGN, 79),
      ENTRY(AVSValue_OPERATOR_INDEX, 80),
      ENTRY(Defined, 81),
      ENTRY(IsClip, 82),
      ENTRY(IsBool, 83),
      ENTRY(IsInt, 84),
      ENTRY(IsFloat, 85),
      ENTRY(IsString, 86),
      ENTRY(IsArray, 87),
      ENTRY(AsClip, 88),
      ENTRY(AsBool1, 89),
      ENTRY(AsInt1, 90),
      ENTRY(AsString1, 91),
      ENTRY(AsFloat1, 92),
      ENTRY(AsBool2, 93),
      ENTRY(AsInt2, 94),
      ENTRY(AsDblDef, 95),
      ENTRY(AsFloat2, 96),
      ENTRY(AsString2, 97),
      ENTRY(ArraySize, 98),
      ENTRY(NumComponents, 131),
      ENTRY(ComponentSize, 132),
      ENTRY(BitsPerComponent, 133),
      ENTRY(Is444, 134),
      ENTRY(Is422, 135),
      ENTRY(Is420, 136),
      ENTRY(IsY, 137),
      ENTRY(IsRGB48, 138),
      ENTRY(IsRGB64, 139),
      ENTRY(IsYUVA, 140),
      ENTRY(IsPlanarRGB, 141),
      ENTRY(IsPlanarRGBA, 142),
  };
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    // An entry is a two-word member pointer, hence the step of 16. IsY8, index 11, has to be at 8
    // + 176 = 184.
    EXPECT_EQ(e.offset, 8u + 16u * static_cast<size_t>(e.index));
    EXPECT_EQ(e.size, 16u);
  }
  // IsPlanarRGBA, index 142, is the last entry, so the table ends at 8 + 16 * 143 = 2296 bytes
  // with nothing after it.
  EXPECT_EQ(sizeof(AVS_Linkage), 8u + 16u * 143u);
}
#undef ENTRY

// The entries' member-function types: the class, the parameters, the result and constness as
// the host's table has them.
template <typename Expected, typename Actual>
constexpr bool kEntryIs = std::is_same_v<Expected, Actual>;
// The offsets cannot catch a wrong signature, since member pointers of this kind all take 16
// bytes; this compares the declared type itself. decltype reads it from the class name, with no
// table object needed.
#define ENTRY_TYPE(member, ...) \
  static_assert(kEntryIs<__VA_ARGS__, decltype(AVS_Linkage::member)>, #member)

ENTRY_TYPE(HasVideo, bool (VideoInfo::*)() const);
ENTRY_TYPE(IsColorSpace, bool (VideoInfo::*)(int) const);
ENTRY_TYPE(Is, bool (VideoInfo::*)(int) const);
ENTRY_TYPE(BytesFromPixels, int (VideoInfo::*)(int) const);
ENTRY_TYPE(RowSize, int (VideoInfo::*)(int) const);
ENTRY_TYPE(BMPSize, int (VideoInfo::*)() const);
// Frame numbers are int while sample and byte counts are 64-bit, so this entry and the next mirror
// each other: int to int64_t here, int64_t to int there.
ENTRY_TYPE(AudioSamplesFromFrames, int64_t (VideoInfo::*)(int) const);
ENTRY_TYPE(FramesFromAudioSamples, int (VideoInfo::*)(int64_t) const);
ENTRY_TYPE(AudioSamplesFromBytes, int64_t (VideoInfo::*)(int64_t) const);
ENTRY_TYPE(BytesFromAudioSamples, int64_t (VideoInfo::*)(int64_t) const);
ENTRY_TYPE(IsSampleType, bool (VideoInfo::*)(int) const);
// The setters have no const because they change the VideoInfo they are called on; the queries
// around them are const and can be called on the description a clip returns.
ENTRY_TYPE(SetFieldBased, void (VideoInfo::*)(bool));
ENTRY_TYPE(Set, void (VideoInfo::*)(int));
ENTRY_TYPE(Clear, void (VideoInfo::*)(int));
ENTRY_TYPE(GetPlaneWidthSubsampling, int (VideoInfo::*)(int) const);
ENTRY_TYPE(SetFPS, void (VideoInfo::*)(unsigned, unsigned));
ENTRY_TYPE(MulDivFPS, void (VideoInfo::*)(unsigned, unsigned));
ENTRY_TYPE(IsSameColorspace, bool (VideoInfo::*)(const VideoInfo&) const);
// The buffer's pointers take no plane, unlike the VideoFrame entries further down, whose int
// parameter selects one.
ENTRY_TYPE(VFBGetReadPtr, const BYTE* (VideoFrameBuffer::*)() const);
ENTRY_TYPE(VFBGetWritePtr, BYTE* (VideoFrameBuffer::*)());
ENTRY_TYPE(GetPitch, int (VideoFrame::*)(int) const);
ENTRY_TYPE(GetFrameBuffer, VideoFrameBuffer* (VideoFrame::*)() const);
ENTRY_TYPE(VFGetReadPtr, const BYTE* (VideoFrame::*)(int) const);
ENTRY_TYPE(IsWritable, bool (VideoFrame::*)() const);
// The function is const and yet returns a writable pointer: the pixels belong to the buffer, not
// to the VideoFrame object itself.
ENTRY_TYPE(VFGetWritePtr, BYTE* (VideoFrame::*)(int) const);
ENTRY_TYPE(VideoFrame_DESTRUCTOR, void (VideoFrame::*)());
// The address of a constructor cannot be taken, so constructors and destructors appear as ordinary
// member functions returning void, which the handle's real constructor or destructor calls on
// itself.
ENTRY_TYPE(PClip_CONSTRUCTOR0, void (PClip::*)());
ENTRY_TYPE(PClip_CONSTRUCTOR1, void (PClip::*)(const PClip&));
ENTRY_TYPE(PClip_CONSTRUCTOR2, void (PClip::*)(IClip*));
// The numbering is not that of the constructors: assignment 0 takes the raw pointer and 1 the
// handle, while constructor 1 takes the handle and 2 the raw pointer. Mixing them up would treat a
// handle's address as the object it points to.
ENTRY_TYPE(PClip_OPERATOR_ASSIGN0, void (PClip::*)(IClip*));
ENTRY_TYPE(PClip_OPERATOR_ASSIGN1, void (PClip::*)(const PClip&));
ENTRY_TYPE(PClip_DESTRUCTOR, void (PClip::*)());
ENTRY_TYPE(PVideoFrame_CONSTRUCTOR1, void (PVideoFrame::*)(const PVideoFrame&));
ENTRY_TYPE(PVideoFrame_CONSTRUCTOR2, void (PVideoFrame::*)(VideoFrame*));
ENTRY_TYPE(PVideoFrame_OPERATOR_ASSIGN0, void (PVideoFrame::*)(VideoFrame*));
ENTRY_TYPE(PVideoFrame_OPERATOR_ASSIGN1, void (PVideoFrame::*)(const PVideoFrame&));
ENTRY_TYPE(AVSValue_CONSTRUCTOR1, void (AVSValue::*)(IClip*));
ENTRY_TYPE(AVSValue_CONSTRUCTOR2, void (AVSValue::*)(const PClip&));
ENTRY_TYPE(AVSValue_CONSTRUCTOR3, void (AVSValue::*)(bool));
ENTRY_TYPE(AVSValue_CONSTRUCTOR4, void (AVSValue::*)(int));
// Float and double have separate entries, because the two are laid out differently in a register;
// a double passed to the float entry would be read as another number.
ENTRY_TYPE(AVSValue_CONSTRUCTOR5, void (AVSValue::*)(float));
ENTRY_TYPE(AVSValue_CONSTRUCTOR6, void (AVSValue::*)(double));
ENTRY_TYPE(AVSValue_CONSTRUCTOR7, void (AVSValue::*)(const char*));
ENTRY_TYPE(AVSValue_CONSTRUCTOR8, void (AVSValue::*)(const AVSValue*, int));
// The copy constructor comes last in the numbering, after those for the single types, and not
// second as it does for PClip and PVideoFrame.
ENTRY_TYPE(AVSValue_CONSTRUCTOR9, void (AVSValue::*)(const AVSValue&));
ENTRY_TYPE(AVSValue_DESTRUCTOR, void (AVSValue::*)());
// This assignment returns a reference to the value, whereas the assignments of PClip and
// PVideoFrame return nothing.
ENTRY_TYPE(AVSValue_OPERATOR_ASSIGN, AVSValue& (AVSValue::*)(const AVSValue&));
ENTRY_TYPE(AVSValue_OPERATOR_INDEX, const AVSValue& (AVSValue::*)(int) const);
ENTRY_TYPE(IsFloat, bool (AVSValue::*)() const);
// The PClip comes back through memory supplied by the caller, which is the rule
// kNonTrivialForCalls checks for that type.
ENTRY_TYPE(AsClip, PClip (AVSValue::*)() const);
ENTRY_TYPE(AsBool1, bool (AVSValue::*)() const);
ENTRY_TYPE(AsInt1, int (AVSValue::*)() const);
ENTRY_TYPE(AsString1, const char* (AVSValue::*)() const);
ENTRY_TYPE(AsFloat1, double (AVSValue::*)() const);
ENTRY_TYPE(AsBool2, bool (AVSValue::*)(bool) const);
ENTRY_TYPE(AsInt2, int (AVSValue::*)(int) const);
ENTRY_TYPE(AsDblDef, double (AVSValue::*)(double) const);
// Only the default's type separates this entry from AsDblDef; both return double, as AsFloat1
// does.
ENTRY_TYPE(AsFloat2, double (AVSValue::*)(float) const);
ENTRY_TYPE(AsString2, const char* (AVSValue::*)(const char*) const);
ENTRY_TYPE(ArraySize, int (AVSValue::*)() const);
ENTRY_TYPE(NumComponents, int (VideoInfo::*)() const);
ENTRY_TYPE(IsPlanarRGBA, bool (VideoInfo::*)() const);
#undef ENTRY_TYPE

// ---- the layouts the runtime writes ----

template <typename T, typename Object>
T Field(const Object& object, size_t offset) {
  // Copying the bytes avoids reading the object through a pointer of an unrelated type, which the
  // language does not allow. T must be a plain value, and offset + sizeof(T) must stay within the
  // object, as nothing here checks it.
  T value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(&object) + offset, sizeof value);
  return value;
}

// Deriving from the base gives access to its child and vi. The offsets are measured on a live
// object because the class has virtual functions, and offsetof is not guaranteed for such a class.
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

TEST(HostAbiObjects, ClipsHandlesAndTheFilterBase) {
  const VideoInfo vi = velmo::MakeVideoInfo(velmo::PixelFormat::Y8, 16, 8, 25, 1, 1);
  // The raw pointer is kept only to compare addresses and read the count. From the next line on
  // the handle owns the clip, so the test never deletes it.
  IClip* const source = new DescribedClip(vi);
  PClip clip(source);
  EXPECT_EQ(Field<IClip*>(clip, 0), source);
  // The counts are read before the filter is built, since its child handle will hold a further
  // reference to the same clip.
  EXPECT_EQ(Field<long>(*source, 8), 1);  // the reference count
  {
    const PClip second = clip;
    EXPECT_EQ(Field<long>(*source, 8), 2);
  }
  EXPECT_EQ(Field<long>(*source, 8), 1);

  PassThrough* const filter = new PassThrough(clip);
  const PClip filtered(filter);
  // The members follow the base directly: child at 16, where IClip ends, and vi one pointer later
  // at 24. With its 48 bytes that reaches the 72 asserted above.
  EXPECT_EQ(filter->ChildOffset(), 16);
  EXPECT_EQ(filter->InfoOffset(), 24);
  EXPECT_EQ(Field<IClip*>(*filter, 16), source);
  // width is the first field of VideoInfo, so reading an int at 24 must give the clip's 16.
  EXPECT_EQ(Field<int>(*filter, 24), vi.width);
  // The base reports the classic interface version, the 6 asserted among the constants.
  EXPECT_EQ(filter->GetVersion(), 6);
  EXPECT_EQ(filter->SetCacheHints(1000, 0), 0);  // the host's probe for unknown hints
  // Zero is none of the three MT modes (1, 2 and 3), so a filter that leaves SetCacheHints to the
  // base names no threading mode; one that wants a mode has to override it.
  EXPECT_EQ(filter->SetCacheHints(CACHE_GET_MTMODE, 0), 0);

  velmo::Environment env;
  const PVideoFrame frame = env.NewVideoFrame(vi);
  EXPECT_EQ(Field<VideoFrame*>(frame, 0), frame.operator->());
}

TEST(HostAbiObjects, ValuesHoldTheirTypeCodeAndValue) {
  const VideoInfo vi = velmo::MakeVideoInfo(velmo::PixelFormat::Y8, 16, 8, 25, 1, 1);
  IClip* const source = new DescribedClip(vi);
  const PClip clip(source);
  const char* const text = "text";
  // The array value made below stores a pointer to these elements and not a copy, as its last
  // check shows, so they have to outlive it.
  const AVSValue items[2] = {AVSValue(1), AVSValue(2)};

  const AVSValue undefined, boolean(true), integer(7), real(0.5f), string(text), clipValue(clip),
      array(items, 2);
  // The type code is a 2-byte integer holding a letter. Reading it as a short also checks its
  // second byte, which a char would miss.
  EXPECT_EQ(Field<short>(undefined, 0), 'v');
  EXPECT_EQ(Field<short>(boolean, 0), 'b');
  // The value starts at 8 for each type, even a one-byte bool, because the space is shared with
  // pointers and aligned for them.
  EXPECT_EQ(Field<bool>(boolean, 8), true);
  EXPECT_EQ(Field<short>(integer, 0), 'i');
  EXPECT_EQ(Field<int>(integer, 8), 7);
  EXPECT_EQ(Field<short>(real, 0), 'f');
  // The number is stored as a 4-byte float, although AsFloat1 returns a double; 0.5 has an exact
  // binary form, so plain equality is right.
  EXPECT_EQ(Field<float>(real, 8), 0.5f);
  EXPECT_EQ(Field<short>(string, 0), 's');
  // The pointers themselves are compared: the value keeps the caller's address, so the text has to
  // live as long as the value is used.
  EXPECT_EQ(Field<const char*>(string, 8), text);
  EXPECT_EQ(Field<short>(clipValue, 0), 'c');
  EXPECT_EQ(Field<IClip*>(clipValue, 8), source);
  EXPECT_EQ(Field<short>(array, 0), 'a');
  // The element count shares the first word with the type code, as a short at 2, which limits an
  // array to 32767 elements.
  EXPECT_EQ(Field<short>(array, 2), 2);
  EXPECT_EQ(Field<const AVSValue*>(array, 8), items);
}

}  // namespace
