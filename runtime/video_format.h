// Colour formats and field flags of the runtime's clips, and how their
// frames are laid out.
#ifndef VELMO_RUNTIME_VIDEO_FORMAT_H
#define VELMO_RUNTIME_VIDEO_FORMAT_H

#include <avisynth.h>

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
// unknown, no audio.
VideoInfo MakeVideoInfo(PixelFormat format, int width, int height, unsigned fpsNumerator,
                        unsigned fpsDenominator, int frames);

PixelFormat FormatOf(const VideoInfo& vi);
// "YUV420", "Y8", "RGB24", ...
const char* FormatName(PixelFormat format);

void SetFieldBased(VideoInfo& vi, bool fieldBased);
FieldOrder GetFieldOrder(const VideoInfo& vi);
void SetFieldOrder(VideoInfo& vi, FieldOrder order);

// Planes of a format in storage order: {0} for packed formats and Y8,
// {0, PLANAR_U, PLANAR_V} for planar YUV.
int PlaneCount(PixelFormat format);
int PlaneId(int index);  // 0, PLANAR_U, PLANAR_V
// Bytes per row and rows of a plane of a width x height picture.
int PlaneRowSize(PixelFormat format, int plane, int width);
int PlaneHeight(PixelFormat format, int plane, int height);
// Horizontal and vertical subsampling a size must be divisible by
// (chroma subsampling for planar YUV, 2 horizontally for YUY2, 1 otherwise).
int WidthMultiple(PixelFormat format);
int HeightMultiple(PixelFormat format);

}  // namespace velmo

#endif
