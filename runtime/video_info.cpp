// The host's side of VideoInfo's tests for the runtime's clips. The family and layout tests
// read pixel_type's bits as the host encodes them; sizes come from the runtime's formats. The
// runtime's clips carry no audio, so it knows no audio sample format.

#include <avisynth.h>

#include "runtime/video_format.h"

#include <cstdint>
#include <numeric>
#include <optional>

using velmo::FindFormat;
using velmo::PixelFormat;

namespace {

constexpr int kChromaWidthShift = 0;  // bits 0-2: subsampling of the chroma width
constexpr int kChromaHeightShift = 8;  // bits 8-10: of the chroma height
// Codes as stored in the two subsampling fields; code 1, quartered, is used by YUV411.
constexpr int kChromaNone = 3;
constexpr int kChromaHalved = 0;

// Every bit of the mask must be present, so a combined mask such as CS_PLANAR | CS_BGR asks for
// both at once.
bool Has(int pixelType, int bits) { return (pixelType & bits) == bits; }

// Masking before the shift removes the sign bit of planar values, so the result is the plain code.
int SampleSizeCode(int pixelType) { return (pixelType & VideoInfo::CS_Sample_Bits_Mask) >> 16; }

// Planar YUV or YUVA with chroma planes.
bool PlanarYuvWithChroma(int pixelType) {
  return Has(pixelType, VideoInfo::CS_PLANAR) && !Has(pixelType, VideoInfo::CS_INTERLEAVED) &&
         (pixelType & (VideoInfo::CS_YUV | VideoInfo::CS_YUVA)) != 0;
}

// Compares both subsampling codes: 0xA0000308 has width code 0 and height code 3, which is 4:2:2.
// The & 7 also drops the sign bits that shifting a negative value brings in.
bool ChromaSubsampling(int pixelType, int width, int height) {
  return PlanarYuvWithChroma(pixelType) && ((pixelType >> kChromaWidthShift) & 7) == width &&
         ((pixelType >> kChromaHeightShift) & 7) == height;
}

// Two values match when they agree within CS_PLANAR_MASK; bits outside it may differ.
bool SameLayout(int pixelType, int format) {
  return (pixelType & VideoInfo::CS_PLANAR_MASK) == (format & VideoInfo::CS_PLANAR_MASK);
}

// Turns a divisor into the shift the host expects: 1, 2 and 4 give 0, 1 and 2.
int Log2(int divisor) {
  int shift = 0;
  while ((1 << shift) < divisor) ++shift;
  return shift;
}

uint64_t RoundUpTo4(uint64_t bytes) { return (bytes + 3) / 4 * 4; }

// Keeps a rate in lowest terms; one that does not fit is scaled down until it does.
void StoreRate(VideoInfo& vi, uint64_t numerator, uint64_t denominator) {
  const uint64_t g = std::gcd(numerator, denominator);
  // gcd is 0 only when both numbers are 0, and dividing by it must then be avoided. With one zero,
  // 0/25 becomes 0/1.
  if (g != 0) {
    numerator /= g;
    denominator /= g;
  }
  // Both sides are halved together to keep their ratio close, but the dropped low bits make the
  // stored rate approximate. After the loop both casts below fit.
  while (numerator > UINT32_MAX || denominator > UINT32_MAX) {
    numerator >>= 1;
    denominator >>= 1;
  }
  vi.fps_numerator = static_cast<unsigned>(numerator);
  vi.fps_denominator = static_cast<unsigned>(denominator);
}

}  // namespace

// Width alone decides whether there is video, and the sample rate alone whether there is audio;
// the calculations below rely on these two tests.
bool VideoInfo::HostHasVideo() const { return width != 0; }
bool VideoInfo::HostHasAudio() const { return audio_samples_per_second != 0; }
bool VideoInfo::HostIsRGB() const { return Has(pixel_type, VideoInfo::CS_BGR); }
// Compares the whole value, so RGB48, which differs from RGB24 only in its sample size code, is
// not taken for it.
bool VideoInfo::HostIsRGB24() const { return pixel_type == VideoInfo::CS_BGR24; }
bool VideoInfo::HostIsRGB32() const { return pixel_type == VideoInfo::CS_BGR32; }
// YUVA formats have CS_YUVA in place of CS_YUV and therefore answer false here.
bool VideoInfo::HostIsYUV() const { return Has(pixel_type, VideoInfo::CS_YUV); }
bool VideoInfo::HostIsYUY2() const { return pixel_type == VideoInfo::CS_YUY2; }
bool VideoInfo::HostIsYV24() const { return SameLayout(pixel_type, VideoInfo::CS_YV24); }
bool VideoInfo::HostIsYV16() const { return SameLayout(pixel_type, VideoInfo::CS_YV16); }
bool VideoInfo::HostIsYV12() const {
  return SameLayout(pixel_type, VideoInfo::CS_YV12) || SameLayout(pixel_type, VideoInfo::CS_I420);
}
bool VideoInfo::HostIsYV411() const { return SameLayout(pixel_type, VideoInfo::CS_YV411); }
bool VideoInfo::HostIsY8() const { return SameLayout(pixel_type, VideoInfo::CS_Y8); }
bool VideoInfo::HostIsColorSpace(int c_space) const {
  // Planar values are compared by layout; for packed ones it is enough that every bit of c_space
  // is present, whatever else is set.
  return HostIsPlanar() ? SameLayout(pixel_type, c_space) : Has(pixel_type, c_space);
}
// All bits of property must be set, unlike HostIsSampleType, where one shared bit is enough.
bool VideoInfo::HostIs(int property) const { return (image_type & property) == property; }
bool VideoInfo::HostIsPlanar() const { return Has(pixel_type, VideoInfo::CS_PLANAR); }
bool VideoInfo::HostIsFieldBased() const { return (image_type & VideoInfo::IT_FIELDBASED) != 0; }
bool VideoInfo::HostIsParityKnown() const {
  return (image_type & (VideoInfo::IT_BFF | VideoInfo::IT_TFF)) != 0;
}
bool VideoInfo::HostIsBFF() const { return (image_type & VideoInfo::IT_BFF) != 0; }
bool VideoInfo::HostIsTFF() const { return (image_type & VideoInfo::IT_TFF) != 0; }
bool VideoInfo::HostIsVPlaneFirst() const {
  // Bit 3 is read only for planar YUV with chroma planes; YUV420 (0xA0000008) has it set.
  return PlanarYuvWithChroma(pixel_type) && (pixel_type & (1 << 3)) != 0;
}

int VideoInfo::HostBytesFromPixels(int pixels) const {
  const std::optional<PixelFormat> format = FindFormat(*this);
  // Counts pixels of the first plane, so 10 pixels are 20 bytes in YUY2 but 10 in YUV420. A
  // pixel_type outside the runtime's formats gives 0.
  return format ? pixels * velmo::BytesPerPixel(*format) : 0;
}

int VideoInfo::HostRowSize(int plane) const {
  const std::optional<PixelFormat> format = FindFormat(*this);
  if (!format) return 0;
  const int rowSize = velmo::PlaneRowSize(*format, plane & ~PLANAR_ALIGNED, width);
  // PLANAR_ALIGNED asks for the row rounded up to 16 bytes: the U plane of a 1281-wide YUV420
  // picture has 641 bytes, reported as 656. A plane the format lacks stays 0.
  return plane & PLANAR_ALIGNED ? (rowSize + 15) / 16 * 16 : rowSize;
}

// Rows padded to 4 bytes, every plane.
int VideoInfo::HostBMPSize() const {
  const std::optional<PixelFormat> format = FindFormat(*this);
  if (!format) return 0;
  uint64_t bytes = 0;
  for (int i = 0; i < velmo::PlaneCount(*format); ++i) {
    const int plane = velmo::PlaneId(i);
    // Each row is padded before it is multiplied by the height: 5x2 in RGB24 has rows of 15 bytes,
    // padded to 16, so 32 in total. The sum is kept in 64 bits.
    bytes += RoundUpTo4(static_cast<uint64_t>(velmo::PlaneRowSize(*format, plane, width))) *
             static_cast<uint64_t>(velmo::PlaneHeight(*format, plane, height));
  }
  return static_cast<int>(bytes);
}

int64_t VideoInfo::HostAudioSamplesFromFrames(int frames) const {
  if (fps_numerator == 0 || !HostHasVideo()) return 0;
  // Multiplies before dividing so that only the final result is truncated: 10 frames at 25/1 with
  // 48000 Hz give 480000 / 25 = 19200 samples. The guard above keeps the divisor from being 0.
  return static_cast<int64_t>(frames) * audio_samples_per_second * fps_denominator /
         fps_numerator;
}
int VideoInfo::HostFramesFromAudioSamples(int64_t samples) const {
  if (fps_denominator == 0 || !HostHasAudio()) return 0;
  // The inverse calculation: 19200 samples at 25/1 and 48000 Hz give 480000 / 48000 = 10. A partly
  // covered frame is not counted.
  return static_cast<int>(samples * fps_numerator /
                          (static_cast<int64_t>(fps_denominator) * audio_samples_per_second));
}
int64_t VideoInfo::HostAudioSamplesFromBytes(int64_t bytes) const {
  const int perSample = HostBytesPerAudioSample();
  // A sample size of 0 would otherwise be a division by zero, and it is the usual case here, given
  // HostBytesPerChannelSample.
  return perSample == 0 ? 0 : bytes / perSample;
}
int64_t VideoInfo::HostBytesFromAudioSamples(int64_t samples) const {
  return samples * HostBytesPerAudioSample();
}
int VideoInfo::HostAudioChannels() const { return HostHasAudio() ? nchannels : 0; }
int VideoInfo::HostSampleType() const { return sample_type; }
bool VideoInfo::HostIsSampleType(int testtype) const { return (sample_type & testtype) != 0; }
int VideoInfo::HostSamplesPerSecond() const { return audio_samples_per_second; }
int VideoInfo::HostBytesPerAudioSample() const { return nchannels * HostBytesPerChannelSample(); }
// With 0 for every sample type, HostBytesPerAudioSample is 0 too, and both byte conversions above
// answer 0.
int VideoInfo::HostBytesPerChannelSample() const { return 0; }

void VideoInfo::HostSetFieldBased(bool isfieldbased) {
  if (isfieldbased) {
    image_type |= VideoInfo::IT_FIELDBASED;
  } else {
    image_type &= ~VideoInfo::IT_FIELDBASED;
  }
}
// Only adds bits: setting IT_TFF leaves an earlier IT_BFF in place, so changing the order this way
// takes a HostClear as well. velmo::SetFieldOrder does both steps.
void VideoInfo::HostSet(int property) { image_type |= property; }
void VideoInfo::HostClear(int property) { image_type &= ~property; }

int VideoInfo::HostGetPlaneWidthSubsampling(int plane) const {
  const std::optional<PixelFormat> format = FindFormat(*this);
  // Only the exact ids PLANAR_U and PLANAR_V have a subsampling; luma, alpha or an id with
  // PLANAR_ALIGNED added gives 0.
  if (!format || (plane != PLANAR_U && plane != PLANAR_V)) return 0;
  // The result is a shift, not a divisor: YUV411 has a divisor of 4 and answers 2.
  return Log2(velmo::ChromaDivisorX(*format));
}
int VideoInfo::HostGetPlaneHeightSubsampling(int plane) const {
  const std::optional<PixelFormat> format = FindFormat(*this);
  if (!format || (plane != PLANAR_U && plane != PLANAR_V)) return 0;
  return Log2(velmo::ChromaDivisorY(*format));
}

// Bits of every plane's samples per pixel of the picture, from a picture of 16 x 16 pixels
// (which every format's subsampling divides).
int VideoInfo::HostBitsPerPixel() const {
  const std::optional<PixelFormat> format = FindFormat(*this);
  if (!format) return 0;
  int bytes = 0;
  for (int i = 0; i < velmo::PlaneCount(*format); ++i) {
    const int plane = velmo::PlaneId(i);
    bytes += velmo::PlaneRowSize(*format, plane, 16) * velmo::PlaneHeight(*format, plane, 16);
  }
  // YUV420 has 256 + 64 + 64 = 384 bytes, so 3072 / 256 = 12 bits. Samples count at their stored
  // size, so YUV420P10 gives 24.
  return 8 * bytes / (16 * 16);
}

void VideoInfo::HostSetFPS(unsigned numerator, unsigned denominator) {
  StoreRate(*this, numerator, denominator);
}
void VideoInfo::HostMulDivFPS(unsigned multiplier, unsigned divisor) {
  // Widened before multiplying: the product of two 32-bit numbers fits in 64 bits, and StoreRate
  // then reduces it. 50/1 with multiplier 1 and divisor 2 becomes 25/1.
  StoreRate(*this, static_cast<uint64_t>(fps_numerator) * multiplier,
            static_cast<uint64_t>(fps_denominator) * divisor);
}

bool VideoInfo::HostIsSameColorspace(const VideoInfo& vi) const {
  // Values must otherwise be identical; two 4:2:0 8-bit clips still match when they differ only in
  // bits that HostIsYV12 disregards.
  return pixel_type == vi.pixel_type || (HostIsYV12() && vi.HostIsYV12());
}

int VideoInfo::HostNumComponents() const {
  // Luma only is settled first; after the four-component formats, what remains has three, except a
  // pixel_type of 0, which describes no picture.
  if (HostIsY()) return 1;
  if (Has(pixel_type, VideoInfo::CS_YUVA) || HostIsPlanarRGBA() || HostIsRGB32() || HostIsRGB64()) {
    return 4;
  }
  return pixel_type == 0 ? 0 : 3;
}
int VideoInfo::HostComponentSize() const {
  switch (SampleSizeCode(pixel_type)) {
    case 0: return 1;
    case 2: return 4;
    // Code 1 (16 bits) and codes 5 to 7 (10, 12 and 14 bits) all store a sample in two bytes.
    default: return 2;
  }
}
int VideoInfo::HostBitsPerComponent() const {
  switch (SampleSizeCode(pixel_type)) {
    case 0: return 8;
    case 1: return 16;
    case 2: return 32;
    case 5: return 10;
    case 6: return 12;
    case 7: return 14;
    default: return 0;
  }
}
bool VideoInfo::HostIs444() const { return ChromaSubsampling(pixel_type, kChromaNone, kChromaNone); }
bool VideoInfo::HostIs422() const {
  return ChromaSubsampling(pixel_type, kChromaHalved, kChromaNone);
}
bool VideoInfo::HostIs420() const {
  return ChromaSubsampling(pixel_type, kChromaHalved, kChromaHalved);
}
bool VideoInfo::HostIsY() const {
  // All three bits together mark luma only at any depth, whereas HostIsY8 also compares the sample
  // size.
  return Has(pixel_type, VideoInfo::CS_PLANAR | VideoInfo::CS_INTERLEAVED | VideoInfo::CS_YUV);
}
bool VideoInfo::HostIsRGB48() const { return pixel_type == 0x50010001; }
bool VideoInfo::HostIsRGB64() const { return pixel_type == 0x50010002; }
bool VideoInfo::HostIsYUVA() const {
  return Has(pixel_type, VideoInfo::CS_PLANAR) && Has(pixel_type, VideoInfo::CS_YUVA);
}
bool VideoInfo::HostIsPlanarRGB() const {
  // The low bits tell planar RGB apart: 1 without alpha (RGBP, 0x90000001), 2 with it (RGBAP,
  // 0x90000002).
  return Has(pixel_type, VideoInfo::CS_PLANAR | VideoInfo::CS_BGR) && (pixel_type & 1) != 0;
}
bool VideoInfo::HostIsPlanarRGBA() const {
  return Has(pixel_type, VideoInfo::CS_PLANAR | VideoInfo::CS_BGR) && (pixel_type & 2) != 0;
}
