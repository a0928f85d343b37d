#include "host/frame_filter.h"

#include "core/frame/plane_transfer.h"
#include "host/frame_properties.h"

namespace {

// Filters one 8-bit channel: sample (r, c) at base + r * pitch + c * bytesPerPixel.
void FilterChannel(const FramePath& path, const BYTE* source, int sourcePitch,
                   BYTE* destination, int destinationPitch) {
  FftEngine& engine = *path.engine;
  LoadPlane(source, path.bytesPerPixel, engine.realBuffer(), sourcePitch, path.width,
            path.height, engine.fftWidth(), engine.fftHeight());
  engine.Forward();
  MultiplySpectrum(engine.spectrumWidth(), engine.spectrum(), path.response,
                   engine.fftHeight());
  engine.Inverse();
  StorePlane(path.height, engine.fftWidth(), engine.realBuffer(), path.width, destination,
             destinationPitch, path.bytesPerPixel);
}

void CopyAlpha(const BYTE* source, int sourcePitch, BYTE* destination, int destinationPitch,
               int width, int height) {
  for (int r = 0; r < height; ++r) {
    const BYTE* s = source + r * sourcePitch;
    BYTE* d = destination + r * destinationPitch;
    for (int c = 0; c < width; ++c) d[4 * c + 3] = s[4 * c + 3];
  }
}

}  // namespace

PVideoFrame FilterFrame(const PVideoFrame& source, const VideoInfo& vi, const FramePath& path,
                        IScriptEnvironment* env) {
  PVideoFrame destination = NewFrameLike(env, vi, source);
  const BYTE* srcp = source->GetReadPtr();
  const int srcPitch = source->GetPitch();
  BYTE* dstp = destination->GetWritePtr();
  const int dstPitch = destination->GetPitch();

  // YUY2 is copied first so that its chroma bytes keep their values while the luma bytes are
  // overwritten by the filtered channel. A planar luma plane would be overwritten whole, so it
  // is not copied at all.
  if (vi.IsYUY2())
    env->BitBlt(dstp, dstPitch, srcp, srcPitch, path.bytesPerPixel * path.width, path.height);

  const int channels = vi.IsRGB() ? 3 : 1;
  for (int i = 0; i < channels; ++i) FilterChannel(path, srcp + i, srcPitch, dstp + i, dstPitch);

  if (vi.IsRGB32()) {
    CopyAlpha(srcp, srcPitch, dstp, dstPitch, path.width, path.height);
  } else if (vi.IsPlanar() && !vi.IsY8()) {
    const int rowSize = source->GetRowSize(PLANAR_U);
    const int rows = source->GetHeight(PLANAR_U);
    const int srcChromaPitch = source->GetPitch(PLANAR_U);
    const int dstChromaPitch = destination->GetPitch(PLANAR_U);
    env->BitBlt(destination->GetWritePtr(PLANAR_U), dstChromaPitch,
                source->GetReadPtr(PLANAR_U), srcChromaPitch, rowSize, rows);
    env->BitBlt(destination->GetWritePtr(PLANAR_V), dstChromaPitch,
                source->GetReadPtr(PLANAR_V), srcChromaPitch, rowSize, rows);
  }
  return destination;
}
