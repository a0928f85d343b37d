/*
 * Carries channels of 8-bit, 9- to 16-bit and float samples to and from float buffers on one
 * common scale. Each sample type has thin adapters over the plane and row routines, gathered in a
 * constant table of function pointers. KernelsOf checks the format and picks the table once, when
 * a SampleTransfer is constructed; after that each call goes through the stored pointer, with the
 * format's bit depth passed along. ChannelRows uses the same transfer to serve a band of rows at a
 * time instead of a whole picture.
 */
#include "core/filter/sample_transfer.h"

#include <cassert>
#include <cmath>
#include <cstdint>

#include "core/deblur/noise_weights.h"
#include "core/filter/filter_error.h"
#include "core/frame/plane_transfer.h"
#include "core/frame/rounded_transfer.h"
#include "core/frame/transfer_rows.h"

namespace velmo {
namespace {

using transfer::IntegerLoadScale;
using transfer::IntegerStoreScale;
using transfer::kFloatRange;

// 8-bit samples, the load and the truncating stores of one level.
template <CpuLevel Level>
struct Bytes {
  // The unnamed int is the bit depth, kept so that the signature fits the table; bytes are already
  // 8-bit levels and need no scaling by it.
  static void Load(const ChannelRef& s, int, int width, int height, float* destination,
                   int fftWidth, int fftHeight) {
    BytePlaneKernelsFor(Level).loadPlane(s.data, s.step, destination, static_cast<int>(s.pitch),
                                         width, height, fftWidth, fftHeight);
  }
  static void Store(const float* source, int fftWidth, int width, int height,
                    const MutableChannelRef& d, int) {
    // The exclusive form may read a packed pixel's other channels and write them back as read,
    // which would undo a store made to them meanwhile by another thread. It is therefore taken
    // only when the destination is marked exclusive.
    const BytePlaneKernels& k = BytePlaneKernelsFor(Level);
    (d.exclusive ? k.storePlaneExclusive : k.storePlane)(height, fftWidth, source, width, d.data,
                                                         static_cast<int>(d.pitch), d.step);
  }
};

double LoadScaledBytes(const ChannelRef& source, int, int width, int height, float units,
                       float* buffer, std::ptrdiff_t pitch) {
  // Units alone is the factor here, since a byte's value is its 8-bit level; the wider types
  // multiply in their own range as well.
  return transfer::LoadScaledRows<uint8_t>(source, width, height, units, buffer, pitch);
}

void StoreRoundedBytes(const float* buffer, int fftWidth, int width, int height, float toLevels,
                       const MutableChannelRef& destination, int) {
  transfer::StoreRoundedBytes(buffer, fftWidth, width, height, toLevels, destination);
}

double EstimateBytesNoise(const ChannelRef& s, int, int width, int height) {
  return EstimateNoiseBytes(s.data, s.pitch, s.step, width, height);
}

// One table per CPU level, though only Load and Store differ between them; the other three entries
// are shared by every level.
template <CpuLevel Level>
constexpr SampleTransfer::Kernels kBytes{1,
                                         true,
                                         Bytes<Level>::Load,
                                         Bytes<Level>::Store,
                                         LoadScaledBytes,
                                         StoreRoundedBytes,
                                         EstimateBytesNoise};

// 9- to 16-bit samples in two bytes.
void LoadWords(const ChannelRef& s, int bits, int width, int height, float* destination,
               int fftWidth, int fftHeight) {
  LoadPlaneUInt16(s.data, s.step, bits, destination, static_cast<int>(s.pitch), width, height,
                  fftWidth, fftHeight);
}

void StoreWords(const float* source, int fftWidth, int width, int height,
                const MutableChannelRef& d, int bits) {
  // Height comes first and fftWidth second in this call, the reverse of where the adapter's own
  // parameters put them. Both are ints, so the compiler would not catch a swap.
  StorePlaneUInt16(height, fftWidth, source, width, d.data, static_cast<int>(d.pitch), d.step,
                   bits);
}

double LoadScaledWords(const ChannelRef& source, int bits, int width, int height, float units,
                       float* buffer, std::ptrdiff_t pitch) {
  // The depth's scale and the caller's units are folded into one factor, so each sample is brought
  // to 8-bit levels and to units together.
  return transfer::LoadScaledRows<uint16_t>(source, width, height,
                                            IntegerLoadScale(bits) * units, buffer, pitch);
}

void StoreRoundedWords(const float* buffer, int fftWidth, int width, int height, float toLevels,
                       const MutableChannelRef& destination, int bits) {
  // The clamp limit is the largest code of the depth: 1023 for 10 bits, 65535 for 16. A float
  // holds every such limit exactly, so the conversion does not move it.
  transfer::StoreRoundedRows<uint16_t>(buffer, fftWidth, width, height,
                                       toLevels * IntegerStoreScale(bits),
                                       static_cast<float>((1u << bits) - 1u), destination);
}

double EstimateWordsNoise(const ChannelRef& s, int bits, int width, int height) {
  // The last argument turns a sigma in sample codes into 8-bit levels: at 10 bits it is 255 /
  // 1023, about 0.249, so a sigma of 8 codes counts as about 2 levels.
  return EstimateNoise<uint16_t>(s.data, s.pitch, s.step, width, height,
                                 255.0 / static_cast<float>((1u << bits) - 1u));
}

// A single table serves every CPU level and all depths from 9 to 16 bits, because the depth
// arrives with each call.
constexpr SampleTransfer::Kernels kWords{2,         true,          LoadWords,         StoreWords,
                                         LoadScaledWords, StoreRoundedWords, EstimateWordsNoise};

// 32-bit float samples.
void LoadFloats(const ChannelRef& s, int, int width, int height, float* destination,
                int fftWidth, int fftHeight) {
  LoadPlaneFloat32(s.data, s.step, destination, static_cast<int>(s.pitch), width, height,
                   fftWidth, fftHeight);
}

void StoreFloats(const float* source, int fftWidth, int width, int height,
                 const MutableChannelRef& d, int) {
  StorePlaneFloat32(height, fftWidth, source, width, d.data, static_cast<int>(d.pitch), d.step);
}

double LoadScaledFloats(const ChannelRef& source, int, int width, int height, float units,
                        float* buffer, std::ptrdiff_t pitch) {
  // The load multiplies by kFloatRange and the rounded store divides by it, so the two must change
  // together or a round trip would alter the picture's level.
  return transfer::LoadScaledRows<float>(source, width, height, kFloatRange * units, buffer,
                                         pitch);
}

void StoreRoundedFloats(const float* buffer, int fftWidth, int width, int height, float toLevels,
                        const MutableChannelRef& destination, int) {
  transfer::StoreScaledFloats(buffer, fftWidth, width, height, toLevels / kFloatRange,
                              destination);
}

double EstimateFloatsNoise(const ChannelRef& s, int, int width, int height) {
  return EstimateNoise<float>(s.data, s.pitch, s.step, width, height, 255.0);
}

// The false entry marks samples that may themselves carry NaN, which AssertSolvedRows relies on to
// leave float results unchecked.
constexpr SampleTransfer::Kernels kFloats{4,          false,         LoadFloats,
                                          StoreFloats, LoadScaledFloats, StoreRoundedFloats,
                                          EstimateFloatsNoise};

// The one choice on the sample type.
const SampleTransfer::Kernels& KernelsOf(SampleFormat format, CpuLevel level) {
  // Checking first means the switch sees only accepted pairs of type and depth, and the shifts by
  // bits in the word adapters stay between 9 and 16.
  CheckSampleFormat(format);
  switch (format.type) {
    case SampleType::UInt8:
      // Levels are tested from the highest down, so a level between two forms would get the lower
      // one, and anything below Ssse3 gets the Sse2 form.
      if (level >= CpuLevel::Avx2) return kBytes<CpuLevel::Avx2>;
      return level >= CpuLevel::Ssse3 ? kBytes<CpuLevel::Ssse3> : kBytes<CpuLevel::Sse2>;
    case SampleType::UInt16: return kWords;
    // Float32 leaves the switch for the return after it, which gives the function a result on
    // every path.
    case SampleType::Float32: break;
  }
  return kFloats;
}

}  // namespace

void CheckSampleFormat(SampleFormat format) {
  // Type and depth must agree: UInt16 with 8 bits is refused, although such values would fit in
  // two bytes.
  const bool known = (format.type == SampleType::UInt8 && format.bits == 8) ||
                     (format.type == SampleType::UInt16 && format.bits >= 9 && format.bits <= 16) ||
                     (format.type == SampleType::Float32 && format.bits == 32);
  if (!known) ThrowFilterError("%d-bit samples of this type are not supported", format.bits);
}

// Any level would do here, as the sample size is the same in every byte table.
int SampleBytes(SampleFormat format) { return KernelsOf(format, CpuLevel::Sse2).bytes; }

// The pointer refers to a constant with static storage, so it outlives the object and copies of it
// may share it. A refused format throws here, before any sample is touched.
SampleTransfer::SampleTransfer(SampleFormat format, CpuLevel level)
    : format_(format), kernels_(&KernelsOf(format, level)) {}

void SampleTransfer::Load(const ChannelRef& source, int width, int height, float* destination,
                          int fftWidth, int fftHeight) const {
  kernels_->load(source, format_.bits, width, height, destination, fftWidth, fftHeight);
}

void SampleTransfer::Store(const float* source, int fftWidth, int width, int height,
                           const MutableChannelRef& destination) const {
  kernels_->store(source, fftWidth, width, height, destination, format_.bits);
}

double SampleTransfer::LoadScaled(const ChannelRef& source, int width, int height, float units,
                                  float* buffer, std::ptrdiff_t pitch) const {
  return kernels_->loadScaled(source, format_.bits, width, height, units, buffer, pitch);
}

void SampleTransfer::StoreRounded(const float* buffer, int fftWidth, int width, int height,
                                  float toLevels, const MutableChannelRef& destination) const {
  kernels_->storeRounded(buffer, fftWidth, width, height, toLevels, destination, format_.bits);
}

double SampleTransfer::EstimateNoise(const ChannelRef& source, int width, int height) const {
  return kernels_->estimateNoise(source, format_.bits, width, height);
}

bool SampleTransfer::integer() const { return kernels_->integer; }

void AssertSolvedRows(const float* rows, std::ptrdiff_t stride, int width, int height,
                      const SampleTransfer& transfer) {
#ifndef NDEBUG
  // A float source can bring its own NaN, so only integer formats are checked.
  if (!transfer.integer()) return;
  for (int r = 0; r < height; ++r) {
    // Only the first width floats of each row are read; the padding up to stride may hold
    // anything.
    for (int c = 0; c < width; ++c) assert(!std::isnan(rows[r * stride + c]));
  }
#else
  (void)rows, (void)stride, (void)width, (void)height, (void)transfer;
#endif
}

void ChannelRows::Load(int first, int count, float* rows, int stride) {
  // The band is presented as a channel of its own that begins at row first: with first 8, data
  // moves on by 8 pitches.
  const ChannelRef part{source_.data + first * source_.pitch, source_.pitch, source_.step};
  // Passing count as the buffer height too leaves no rows below the band to zero, so nothing past
  // rows + count * stride is cleared; only the tail of each row is.
  transfer_.Load(part, width_, count, rows, stride, count);
}

void ChannelRows::Store(int first, int count, const float* rows, int stride) {
  // The exclusive flag must travel with the band, since it decides which byte store may be used.
  const MutableChannelRef part{destination_.data + first * destination_.pitch,
                               destination_.pitch, destination_.step, destination_.exclusive};
  transfer_.Store(rows, stride, width_, count, part);
}

}  // namespace velmo
