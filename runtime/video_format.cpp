/*
 * Translates between the host's pixel_type and image_type bits and the runtime's own questions
 * about a clip: which format it has, how its planes are laid out and which field comes first. One
 * macro list in the header feeds both the name table and the plain format list here, so the two
 * stay in the same order as the enum. A VideoInfo is first resolved to a PixelFormat by lookup;
 * after that the family tests read the format's bits directly, and the plane sizes are built from
 * those tests. Nothing here keeps mutable state, so calls may come in any order.
 */
#include "runtime/video_format.h"

#include "runtime/error.h"

#include <cstdint>
#include <string>

namespace velmo {
namespace {

// #name turns the enumerator into its text, so a format added to the header's list gets its name
// here without a second edit.
#define VELMO_PIXEL_FORMAT_ENTRY(name, value) {PixelFormat::name, #name},
constexpr struct {
  PixelFormat format;
  const char* name;
} kFormats[] = {VELMO_PIXEL_FORMATS(VELMO_PIXEL_FORMAT_ENTRY)};
#undef VELMO_PIXEL_FORMAT_ENTRY
constexpr int kFormatCount = sizeof kFormats / sizeof kFormats[0];

constexpr PixelFormat kFormatList[] = {
#define VELMO_PIXEL_FORMAT_VALUE(name, value) PixelFormat::name,
    VELMO_PIXEL_FORMATS(VELMO_PIXEL_FORMAT_VALUE)
#undef VELMO_PIXEL_FORMAT_VALUE
};

// pixel_type bits, as the host declares them.
constexpr uint32_t kPlanar = static_cast<uint32_t>(VideoInfo::CS_PLANAR);
constexpr uint32_t kInterleaved = static_cast<uint32_t>(VideoInfo::CS_INTERLEAVED);
constexpr uint32_t kYuv = static_cast<uint32_t>(VideoInfo::CS_YUV);
constexpr uint32_t kRgb = static_cast<uint32_t>(VideoInfo::CS_BGR);
constexpr uint32_t kYuva = static_cast<uint32_t>(VideoInfo::CS_YUVA);
constexpr uint32_t kSampleSizeMask = static_cast<uint32_t>(VideoInfo::CS_Sample_Bits_Mask);
// Bits 20 to 23, which say where chroma samples sit and do not change the memory layout.
constexpr uint32_t kChromaPlacementMask = 0x00F00000u;

// image_type bits, as the host has them.
constexpr int kFieldBased = VideoInfo::IT_FIELDBASED;
constexpr int kTopFirst = VideoInfo::IT_TFF;
constexpr int kBottomFirst = VideoInfo::IT_BFF;

// Unsigned on purpose: planar formats have bit 31 set and are negative as int, which would make
// shifts and comparisons with the unsigned masks awkward.
uint32_t Bits(PixelFormat format) { return static_cast<uint32_t>(format); }

// Planar YUV with chroma planes, YUVA included: their subsampling is in bits 0-2 (width) and
// 8-10 (height): 3 none, 0 halved, 1 quartered.
int ChromaDivisor(PixelFormat format, int shift) {
  // The guard matters because other families use the low bits differently: Y8 (0xE0000000) would
  // read as halved and RGBP (0x90000001) as quartered.
  if (!IsPlanarYuv(format)) return 1;
  // For YUV411, 0xA0000309, shift 0 gives code 1 and a divisor of 4, while shift 8 gives code 3
  // and a divisor of 1.
  switch ((Bits(format) >> shift) & 7) {
    case 0: return 2;
    case 1: return 4;
    default: return 1;
  }
}

// A chroma plane of a side that its subsampling does not divide takes the
// part of a sample at the end as a whole one, as ffmpeg lays out such
// pictures (a 1281x721 4:2:0 frame has 641x361 chroma).
int RoundedUpQuotient(int size, int divisor) { return (size + divisor - 1) / divisor; }

}  // namespace

int ChromaDivisorX(PixelFormat format) { return ChromaDivisor(format, 0); }
int ChromaDivisorY(PixelFormat format) { return ChromaDivisor(format, 8); }

VideoInfo MakeVideoInfo(PixelFormat format, int width, int height, unsigned fpsNumerator,
                        unsigned fpsDenominator, int frames) {
  // All checks come before the structure is filled, so a caller gets either a complete VideoInfo
  // or an Error.
  CheckPictureSize(format, width, height);
  if (fpsNumerator == 0 || fpsDenominator == 0) {
    throw Error("the frame rate " + std::to_string(fpsNumerator) + "/" +
                std::to_string(fpsDenominator) + " is not positive");
  }
  if (frames < 0) throw Error("the frame count " + std::to_string(frames) + " is negative");
  // The braces zero image_type and the audio fields, which is what makes the clip frame-based, of
  // unknown order and silent.
  VideoInfo vi{};
  vi.width = width;
  vi.height = height;
  vi.fps_numerator = fpsNumerator;
  vi.fps_denominator = fpsDenominator;
  vi.num_frames = frames;
  vi.pixel_type = static_cast<int>(format);
  return vi;
}

std::optional<PixelFormat> FindFormat(const VideoInfo& vi) {
  uint32_t bits = static_cast<uint32_t>(vi.pixel_type);
  // Only planar values lose their placement bits: 0xA0100008 becomes 0xA0000008 and matches
  // YUV420. A packed value must match an entry exactly.
  if (bits & kPlanar) bits &= ~kChromaPlacementMask;
  for (const auto& entry : kFormats) {
    if (Bits(entry.format) == bits) return entry.format;
  }
  return std::nullopt;
}

PixelFormat FormatOf(const VideoInfo& vi) {
  const std::optional<PixelFormat> format = FindFormat(vi);
  if (!format) throw Error("unknown pixel type " + std::to_string(vi.pixel_type));
  return *format;
}

const char* FormatName(PixelFormat format) {
  for (const auto& entry : kFormats) {
    if (entry.format == format) return entry.name;
  }
  return "unknown";
}

// The array is static and not the caller's to free; count is written unconditionally and must not
// be null.
const PixelFormat* AllFormats(int* count) {
  *count = kFormatCount;
  return kFormatList;
}

int SampleBits(PixelFormat format) {
  // Bits 16 to 18 hold a code, not a depth: 0xA0050008 gives 5, which is 10 bits. Code 0, the
  // 8-bit formats, takes the default.
  switch ((Bits(format) & kSampleSizeMask) >> 16) {
    case 1: return 16;
    case 2: return 32;
    case 5: return 10;
    case 6: return 12;
    case 7: return 14;
    default: return 8;
  }
}

int SampleBytes(PixelFormat format) {
  const int bits = SampleBits(format);
  return bits == 8 ? 1 : bits == 32 ? 4 : 2;
}

bool IsFloatSamples(PixelFormat format) { return SampleBits(format) == 32; }

bool IsPlanarYuv(PixelFormat format) {
  const uint32_t bits = Bits(format);
  // The YUVA formats carry kYuva without kYuv, so either bit is accepted. The interleaved bit
  // together with the planar one marks luma only and is excluded.
  return (bits & kPlanar) && !(bits & kInterleaved) && (bits & (kYuv | kYuva));
}

bool IsLumaOnly(PixelFormat format) {
  const uint32_t bits = Bits(format);
  return (bits & kPlanar) && (bits & kInterleaved);
}

bool IsPacked(PixelFormat format) { return !(Bits(format) & kPlanar); }

bool IsRgbFamily(PixelFormat format) { return (Bits(format) & kRgb) != 0; }

bool IsPlanarRgb(PixelFormat format) { return IsRgbFamily(format) && !IsPacked(format); }

bool HasAlpha(PixelFormat format) {
  const uint32_t bits = Bits(format);
  // Bit 1 means alpha only within RGB, as in RGB32 (0x50000002); YUV444 (0xA000030B) has it set
  // too, hence the kRgb test.
  return (bits & kYuva) || ((bits & kRgb) && (bits & 2));
}

bool IsBottomUp(PixelFormat format) { return IsRgbFamily(format) && IsPacked(format); }

void SetFieldBased(VideoInfo& vi, bool fieldBased) {
  vi.image_type = fieldBased ? (vi.image_type | kFieldBased) : (vi.image_type & ~kFieldBased);
}

bool GetFieldBased(const VideoInfo& vi) { return (vi.image_type & kFieldBased) != 0; }

FieldOrder GetFieldOrder(const VideoInfo& vi) {
  if (vi.image_type & kTopFirst) return FieldOrder::TopFirst;
  if (vi.image_type & kBottomFirst) return FieldOrder::BottomFirst;
  return FieldOrder::Unknown;
}

void SetFieldOrder(VideoInfo& vi, FieldOrder order) {
  // Both bits are cleared first so that the old order cannot survive beside the new one; Unknown
  // leaves them clear.
  vi.image_type &= ~(kTopFirst | kBottomFirst);
  if (order == FieldOrder::TopFirst) vi.image_type |= kTopFirst;
  if (order == FieldOrder::BottomFirst) vi.image_type |= kBottomFirst;
}

bool ParityOf(const VideoInfo& vi, int n) {
  // An unknown order counts as bottom-first: fields 0, 1, 2 of a field-based clip then answer
  // false, true, false.
  const bool topFirst = GetFieldOrder(vi) == FieldOrder::TopFirst;
  if (!GetFieldBased(vi)) return topFirst;
  const bool odd = (n & 1) != 0;
  return topFirst ? !odd : odd;
}

int PlaneCount(PixelFormat format) {
  // Packed formats leave before HasAlpha is asked, because the alpha of RGB32 and RGB64 lies
  // inside their single plane.
  if (IsPacked(format) || IsLumaOnly(format)) return 1;
  return HasAlpha(format) ? 4 : 3;
}

int PlaneId(int index) {
  switch (index) {
    case 0: return 0;
    case 1: return PLANAR_U;
    case 2: return PLANAR_V;
    case 3: return PLANAR_A;
    default: throw Error("there is no plane number " + std::to_string(index));
  }
}

int PlaneIndex(int plane) {
  switch (plane & ~PLANAR_ALIGNED) {
    case 0:
    case PLANAR_Y:
    case PLANAR_G: return 0;
    case PLANAR_U:
    case PLANAR_B: return 1;
    case PLANAR_V:
    case PLANAR_R: return 2;
    case PLANAR_A: return 3;
    default: return -1;
  }
}

int PlaneRowSize(PixelFormat format, int plane, int width) {
  const int index = PlaneIndex(plane);
  if (index < 0 || index >= PlaneCount(format)) return 0;
  // The first plane is measured in whole pixels, which covers packed formats: 640 pixels of RGB24
  // take 1920 bytes.
  if (index == 0) return width * BytesPerPixel(format);
  const int divisor = index == 3 ? 1 : ChromaDivisorX(format);
  // A 1281-wide YUV420P10 picture has 641 chroma samples per row, so 1282 bytes. Rounding happens
  // in samples, before the multiplication by their size.
  return RoundedUpQuotient(width, divisor) * SampleBytes(format);
}

int PlaneHeight(PixelFormat format, int plane, int height) {
  const int index = PlaneIndex(plane);
  if (index < 0 || index >= PlaneCount(format)) return 0;
  return index == 0 || index == 3 ? height : RoundedUpQuotient(height, ChromaDivisorY(format));
}

int BytesPerPixel(PixelFormat format) {
  // Packed formats need their own cases since SampleBytes counts one component only, 1 for RGB24.
  switch (format) {
    case PixelFormat::YUY2: return 2;
    case PixelFormat::RGB24: return 3;
    case PixelFormat::RGB32: return 4;
    case PixelFormat::RGB48: return 6;
    case PixelFormat::RGB64: return 8;
    default: return SampleBytes(format);
  }
}

int WidthMultiple(PixelFormat format) { return format == PixelFormat::YUY2 ? 2 : 1; }

void CheckPictureSize(PixelFormat format, int width, int height) {
  // Chroma subsampling sets no limit here, because odd planar sizes are rounded up; only YUY2's
  // pixel pairs do.
  const int multiple = WidthMultiple(format);
  if (width > 0 && height > 0 && width % multiple == 0) return;
  throw Error(std::string("a ") + FormatName(format) + " picture cannot be " +
              std::to_string(width) + "x" + std::to_string(height) +
              ": width and height must be positive" +
              (multiple > 1 ? ", the width a multiple of " + std::to_string(multiple) : ""));
}

}  // namespace velmo
