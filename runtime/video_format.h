// Colour formats and field flags of the runtime's clips, and how their
// frames are laid out.
#ifndef VELMO_RUNTIME_VIDEO_FORMAT_H
#define VELMO_RUNTIME_VIDEO_FORMAT_H

#include <avisynth.h>

#include <optional>

namespace velmo {

enum class PixelFormat {
  YUV420,  // planar Y, U, V; chroma halved in both directions (YV12)
  YUV422,  // planar; chroma halved horizontally (YV16)
  YUV444,  // planar; full chroma (YV24)
  YUV411,  // planar; chroma quartered horizontally
  Y8,      // planar luma only
  YUY2,    // packed Y0 U Y1 V
  RGB24,   // packed B G R, stored bottom-up
  RGB32,   // packed B G R A, stored bottom-up
};

enum class FieldOrder { Unknown, TopFirst, BottomFirst };

// A VideoInfo of that format, size, rate and length: frame-based, field order
// unknown, no audio. Throws Error when the size does not suit the format (see
// CheckPictureSize), the rate is not positive or frames is negative.
VideoInfo MakeVideoInfo(PixelFormat format, int width, int height, unsigned fpsNumerator,
                        unsigned fpsDenominator, int frames);

// The format vi describes (pixel_type as the host encodes it; I420 is YUV420 too); throws
// Error when pixel_type is none of the runtime's formats. FindFormat answers nothing instead
// of throwing.
PixelFormat FormatOf(const VideoInfo& vi);
std::optional<PixelFormat> FindFormat(const VideoInfo& vi);
// "YUV420", "Y8", "RGB24", ...
const char* FormatName(PixelFormat format);

void SetFieldBased(VideoInfo& vi, bool fieldBased);
bool GetFieldBased(const VideoInfo& vi);
FieldOrder GetFieldOrder(const VideoInfo& vi);
void SetFieldOrder(VideoInfo& vi, FieldOrder order);

// The parity a clip described by vi reports for frame n (true = top). A
// field-based clip alternates: field n is top when n is even for top-first
// order, when n is odd otherwise. A frame-based clip answers true (top field
// first) for every frame when its order is top-first, false otherwise.
bool ParityOf(const VideoInfo& vi, int n);

// Planes of a format in storage order: {0} for packed formats and Y8,
// {0, PLANAR_U, PLANAR_V} for planar YUV.
int PlaneCount(PixelFormat format);
int PlaneId(int index);  // 0, PLANAR_U, PLANAR_V; throws Error for other indices
// Bytes per row and rows of a plane of a width x height picture; 0 for a
// plane the format does not have.
int PlaneRowSize(PixelFormat format, int plane, int width);
int PlaneHeight(PixelFormat format, int plane, int height);
// Chroma subsampling of planar YUV with chroma (2 for halved, 4 for quartered); 1 for every
// other format.
int ChromaDivisorX(PixelFormat format);
int ChromaDivisorY(PixelFormat format);
// Bytes of one pixel of plane 0: 1 planar, 2 YUY2, 3 RGB24, 4 RGB32.
int BytesPerPixel(PixelFormat format);
// Horizontal and vertical subsampling a size must be divisible by
// (chroma subsampling for planar YUV, 2 horizontally for YUY2, 1 otherwise).
int WidthMultiple(PixelFormat format);
int HeightMultiple(PixelFormat format);
// Throws Error naming the format and the size unless both dimensions are
// positive and divisible by the format's multiples.
void CheckPictureSize(PixelFormat format, int width, int height);

}  // namespace velmo

#endif
