#pragma once
// Colour formats and field flags of the runtime's clips, and how their
// frames are laid out.

#include <avisynth.h>

#include <optional>

namespace velmo {

// Every colour format the runtime allocates and describes. Each enumerator's value is the
// host's pixel_type for the format, so that a VideoInfo carries it unchanged and a plugin
// reads it as the host's. Rows of packed RGB are stored bottom-up, all others top-down.
// Samples wider than a byte are in the machine's byte order.
//
// Planar YUV with chroma: YUV420 (chroma halved both ways), YUV422 (halved horizontally),
// YUV444 (full), YUV411 (quartered horizontally, 8-bit only), at 8 bits and as P10, P12, P14,
// P16 (integer samples of that depth in two bytes) and PS (32-bit float: luma 0 to 1, chroma
// centred on 0). YUVA: the same with a full-size alpha plane. Y8 .. Y32: luma only.
// YUY2: packed Y0 U Y1 V. RGB24 / RGB32 / RGB48 / RGB64: packed B G R (A), 8 or 16 bits.
// RGBP / RGBAP: planar G, B, R (and A) at every depth.
#define VELMO_PIXEL_FORMATS(X)                                                          \
  X(YUV420, 0xA0000008) X(YUV422, 0xA0000308) X(YUV444, 0xA000030B)                     \
  X(YUV411, 0xA0000309) X(Y8, 0xE0000000) X(YUY2, 0x60000004) X(RGB24, 0x50000001)     \
  X(RGB32, 0x50000002)                                                                  \
  X(YUV420P10, 0xA0050008) X(YUV420P12, 0xA0060008) X(YUV420P14, 0xA0070008)            \
  X(YUV420P16, 0xA0010008) X(YUV420PS, 0xA0020008)                                      \
  X(YUV422P10, 0xA0050308) X(YUV422P12, 0xA0060308) X(YUV422P14, 0xA0070308)            \
  X(YUV422P16, 0xA0010308) X(YUV422PS, 0xA0020308)                                      \
  X(YUV444P10, 0xA005030B) X(YUV444P12, 0xA006030B) X(YUV444P14, 0xA007030B)            \
  X(YUV444P16, 0xA001030B) X(YUV444PS, 0xA002030B)                                      \
  X(Y10, 0xE0050000) X(Y12, 0xE0060000) X(Y14, 0xE0070000) X(Y16, 0xE0010000)           \
  X(Y32, 0xE0020000)                                                                    \
  X(YUVA420, 0x88000008) X(YUVA420P10, 0x88050008) X(YUVA420P12, 0x88060008)            \
  X(YUVA420P14, 0x88070008) X(YUVA420P16, 0x88010008) X(YUVA420PS, 0x88020008)          \
  X(YUVA422, 0x88000308) X(YUVA422P10, 0x88050308) X(YUVA422P12, 0x88060308)            \
  X(YUVA422P14, 0x88070308) X(YUVA422P16, 0x88010308) X(YUVA422PS, 0x88020308)          \
  X(YUVA444, 0x8800030B) X(YUVA444P10, 0x8805030B) X(YUVA444P12, 0x8806030B)            \
  X(YUVA444P14, 0x8807030B) X(YUVA444P16, 0x8801030B) X(YUVA444PS, 0x8802030B)          \
  X(RGB48, 0x50010001) X(RGB64, 0x50010002)                                             \
  X(RGBP, 0x90000001) X(RGBP10, 0x90050001) X(RGBP12, 0x90060001)                       \
  X(RGBP14, 0x90070001) X(RGBP16, 0x90010001) X(RGBPS, 0x90020001)                      \
  X(RGBAP, 0x90000002) X(RGBAP10, 0x90050002) X(RGBAP12, 0x90060002)                    \
  X(RGBAP14, 0x90070002) X(RGBAP16, 0x90010002) X(RGBAPS, 0x90020002)

#define VELMO_PIXEL_FORMAT_ENUMERATOR(name, value) name = static_cast<int>(value##u),
enum class PixelFormat : int { VELMO_PIXEL_FORMATS(VELMO_PIXEL_FORMAT_ENUMERATOR) };
#undef VELMO_PIXEL_FORMAT_ENUMERATOR

enum class FieldOrder { Unknown, TopFirst, BottomFirst };

// A VideoInfo of that format, size, rate and length: frame-based, field order
// unknown, no audio. Throws Error when the size does not suit the format (see
// CheckPictureSize), the rate is not positive or frames is negative.
VideoInfo MakeVideoInfo(PixelFormat format, int width, int height, unsigned fpsNumerator,
                        unsigned fpsDenominator, int frames);

// The format vi describes; throws Error when pixel_type is none of the
// runtime's formats. FindFormat answers nothing instead of throwing. pixel_type's
// chroma placement bits (20 to 23) are ignored.
PixelFormat FormatOf(const VideoInfo& vi);
std::optional<PixelFormat> FindFormat(const VideoInfo& vi);
// "YUV420", "Y8", "RGB24", "YUV420P10", "Y16", "RGBPS", ...
const char* FormatName(PixelFormat format);
// Every format, in the order of the list above.
const PixelFormat* AllFormats(int* count);

// How a format's samples are held: bits per sample (8 to 16, or 32 for float) and bytes per
// sample (1, 2 or 4).
int SampleBits(PixelFormat format);
int SampleBytes(PixelFormat format);
bool IsFloatSamples(PixelFormat format);
// Families: planar YUV with chroma (and YUVA), luma only, packed (YUY2 and RGB24 .. RGB64),
// RGB (packed or planar), planar RGB, with an alpha plane or byte.
bool IsPlanarYuv(PixelFormat format);
bool IsLumaOnly(PixelFormat format);
bool IsPacked(PixelFormat format);
bool IsRgbFamily(PixelFormat format);
bool IsPlanarRgb(PixelFormat format);
bool HasAlpha(PixelFormat format);
// Packed RGB, whose first row in memory is the picture's bottom row.
bool IsBottomUp(PixelFormat format);

void SetFieldBased(VideoInfo& vi, bool fieldBased);
bool GetFieldBased(const VideoInfo& vi);
FieldOrder GetFieldOrder(const VideoInfo& vi);
void SetFieldOrder(VideoInfo& vi, FieldOrder order);

// The parity a clip described by vi reports for frame n (true = top). A
// field-based clip alternates: field n is top when n is even for top-first
// order, when n is odd otherwise. A frame-based clip answers true (top field
// first) for every frame when its order is top-first, false otherwise.
bool ParityOf(const VideoInfo& vi, int n);

// Planes of a format in storage order: {0} for packed formats and luma only,
// {0, PLANAR_U, PLANAR_V} for planar YUV and planar RGB (G, B, R), and PLANAR_A
// after them for YUVA and planar RGBA.
int PlaneCount(PixelFormat format);
int PlaneId(int index);  // 0, PLANAR_U, PLANAR_V, PLANAR_A; throws Error for other indices
// The storage index (0 to 3) of a plane id: 0, PLANAR_Y and PLANAR_G select the first plane,
// PLANAR_U and PLANAR_B the second, PLANAR_V and PLANAR_R the third, PLANAR_A the alpha
// plane; PLANAR_ALIGNED added to an id is ignored. -1 for anything else.
int PlaneIndex(int plane);
// Bytes per row and rows of a plane of a width x height picture; 0 for a
// plane the format does not have. A subsampled chroma plane is rounded up:
// 4:2:0 chroma of a 1281x721 picture is 641x361.
int PlaneRowSize(PixelFormat format, int plane, int width);
int PlaneHeight(PixelFormat format, int plane, int height);
// Chroma subsampling of planar YUV with chroma planes, YUVA included (2 for halved, 4 for
// quartered); 1 for every other format.
int ChromaDivisorX(PixelFormat format);
int ChromaDivisorY(PixelFormat format);
// Bytes of one pixel of plane 0: one sample for planar formats; 2 YUY2, 3 RGB24,
// 4 RGB32, 6 RGB48, 8 RGB64.
int BytesPerPixel(PixelFormat format);
// What a width must be divisible by: 2 for YUY2, whose pixels come in
// pairs; 1 for every other format (any height is taken).
int WidthMultiple(PixelFormat format);
// Throws Error naming the format and the size unless both dimensions are
// positive and the width divisible by WidthMultiple.
void CheckPictureSize(PixelFormat format, int width, int height);

}  // namespace velmo
