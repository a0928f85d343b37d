#include "core/frame/plane_transfer.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__GNUC__)
#include <tmmintrin.h>
#endif
#endif
#include "core/avx2_support.h"

namespace velmo {
// The AVX2 forms build on the SSE2 ones.
#if VELMO_AVX2 && defined(__SSE2__)
#define VELMO_TRANSFER_AVX2 1
#endif

// The row loops are instantiated for the sample steps of the colour formats (1 planar, 2 YUY2,
// 3 RGB24, 4 RGB32), so that the step is a constant; Step 0 takes the step from the argument,
// for any other value; each is also instantiated for a CPU level. With SSE2 the rows go 16
// samples per step: the load reads whole vectors of the row and keeps the channel's bytes (for
// RGB24 with SSSE3's byte shuffle from the Ssse3 level on), the store clamps and converts 16
// floats at once. At the Avx2 level a plane's loads and stores and RGB24's loads go eight floats
// per vector. The exclusive store blends RGB24 rows into the bytes already there, 16 samples in
// three vectors, from the Ssse3 level on. Elsewhere they go sample by sample.

namespace {

using velmo::CpuLevel;

#if defined(__SSE2__)
// Sixteen bytes, in memory order, converted exactly to floats.
inline void StoreFloats(__m128i bytes, float* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_unpacklo_epi8(bytes, zero);
  const __m128i high = _mm_unpackhi_epi8(bytes, zero);
  _mm_storeu_ps(out, _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero)));
  _mm_storeu_ps(out + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero)));
  _mm_storeu_ps(out + 8, _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero)));
  _mm_storeu_ps(out + 12, _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero)));
}

inline __m128i Load16(const uint8_t* in) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
}

// Sixteen samples, s bytes apart, read as whole vectors: 16 * s bytes from in, the bytes
// between the samples included, so the caller keeps the last vector within the row.
template <int Step>
inline void LoadSixteen(const uint8_t* in, float* out) {
  if (Step == 1) {
    StoreFloats(Load16(in), out);
  } else if (Step == 2) {
    const __m128i low = _mm_set1_epi16(0xff);
    StoreFloats(_mm_packus_epi16(_mm_and_si128(Load16(in), low),
                                 _mm_and_si128(Load16(in + 16), low)),
                out);
  } else if (Step == 4) {
    const __m128i low = _mm_set1_epi32(0xff);
    for (int i = 0; i < 4; ++i) {
      _mm_storeu_ps(out + 4 * i, _mm_cvtepi32_ps(_mm_and_si128(Load16(in + 16 * i), low)));
    }
  }
}
#endif

#if defined(__SSE2__) && defined(__GNUC__)
#define VELMO_LOAD_SSSE3 1
// Sixteen RGB24 samples, three bytes apart, gathered from their 48 bytes with SSSE3's byte
// shuffle, which SSE2 lacks: only the Ssse3 level and above run this.
__attribute__((target("ssse3"))) inline __m128i GatherStep3(const uint8_t* in) {
  // Of the 48 bytes of 16 pixels, in three vectors, the channel's bytes 0, 3, ..., 45: six from
  // the first vector, five from each of the others; -1 clears a byte.
  const __m128i first =
      _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i second =
      _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
  const __m128i third =
      _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
  const __m128i low = _mm_or_si128(_mm_shuffle_epi8(Load16(in), first),
                                   _mm_shuffle_epi8(Load16(in + 16), second));
  return _mm_or_si128(low, _mm_shuffle_epi8(Load16(in + 32), third));
}

// Blocks of 16 RGB24 samples (see GatherStep3).
__attribute__((target("ssse3"))) void LoadBlocksStep3(const uint8_t* in, float* out,
                                                      int blocks) {
  for (int b = 0; b < blocks; ++b, in += 48, out += 16) StoreFloats(GatherStep3(in), out);
}
#endif

#if defined(VELMO_TRANSFER_AVX2)
// StoreFloats with each eight bytes widened to a vector of floats at once: half the
// instructions. Only processors that have AVX2 run this and what calls it.
VELMO_TARGET_AVX2 inline void StoreFloatsAvx2(__m128i bytes, float* out) {
  _mm256_storeu_ps(out, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes)));
  _mm256_storeu_ps(out + 8, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(bytes, 8))));
}

// Blocks of sixteen 8-bit plane samples.
VELMO_TARGET_AVX2 void LoadBlocksStep1Avx2(const uint8_t* in, float* out, int blocks) {
  for (int b = 0; b < blocks; ++b, in += 16, out += 16) StoreFloatsAvx2(Load16(in), out);
}

#if defined(VELMO_LOAD_SSSE3)
// LoadBlocksStep3 with StoreFloatsAvx2.
VELMO_TARGET_AVX2 void LoadBlocksStep3Avx2(const uint8_t* in, float* out, int blocks) {
  for (int b = 0; b < blocks; ++b, in += 48, out += 16) StoreFloatsAvx2(GatherStep3(in), out);
}
#endif
#endif

// The wide block form LoadRow<Step> takes for its step at a level: AVX2's for a plane, SSSE3's
// or AVX2's for RGB24; none otherwise.
enum class WideLoad { None, Ssse3, Avx2 };

template <int Step, CpuLevel Level>
constexpr WideLoad WideLoadAt() {
#if defined(VELMO_TRANSFER_AVX2)
  if ((Step == 1 || Step == 3) && Level >= CpuLevel::Avx2) return WideLoad::Avx2;
#endif
#if defined(VELMO_LOAD_SSSE3)
  if (Step == 3 && Level >= CpuLevel::Ssse3) return WideLoad::Ssse3;
#endif
  return WideLoad::None;
}

// One row of the channel and its zero tail, in one pass. wide: WideLoadAt<Step, Level>().
template <int Step>
inline void LoadRow(const uint8_t* __restrict in, ptrdiff_t step, float* __restrict out,
                    int width, int fftWidth, WideLoad wide) {
  const ptrdiff_t s = Step != 0 ? Step : step;
  int c = 0;
#if defined(__SSE2__)
  // A block of 16 samples spans 16 * s bytes, up to s - 1 past its last sample: it stays
  // within the row's samples while one more sample follows it.
  const int blocks = (Step == 1 ? width : width - 1) / 16;
#if defined(VELMO_TRANSFER_AVX2)
  if (Step == 1 && wide == WideLoad::Avx2) {
    LoadBlocksStep1Avx2(in, out, blocks);
    c = 16 * blocks;
  }
#if defined(VELMO_LOAD_SSSE3)
  if (Step == 3 && wide == WideLoad::Avx2) {
    LoadBlocksStep3Avx2(in, out, blocks);
    c = 16 * blocks;
  }
#endif
#endif
  if (Step == 1 || Step == 2 || Step == 4) {
    for (; c < 16 * blocks; c += 16) LoadSixteen<Step>(in + c * s, out + c);
  }
#if defined(VELMO_LOAD_SSSE3)
  if (Step == 3 && wide == WideLoad::Ssse3) {
    LoadBlocksStep3(in, out, blocks);
    c = 16 * blocks;
  }
#endif
#endif
  (void)wide;
  for (; c < width; ++c) out[c] = in[c * s];
  // All bits zero is +0.0.
  std::memset(out + width, 0, sizeof(float) * static_cast<size_t>(fftWidth - width));
}

template <int Step, CpuLevel Level>
void LoadRows(const uint8_t* source, int step, float* destination, int sourcePitch, int width,
              int height, int fftWidth) {
  constexpr WideLoad wide = WideLoadAt<Step, Level>();
  for (int r = 0; r < height; ++r) {
    LoadRow<Step>(source + static_cast<ptrdiff_t>(r) * sourcePitch, step,
                  destination + static_cast<ptrdiff_t>(r) * fftWidth, width, fftWidth, wide);
  }
}

// Clamps to [0, 255] and drops the fraction: a NaN fails the first comparison and becomes 0.
inline uint8_t ClampedByte(float v) {
  if (!(v > 0.0f)) return 0;
  return v < 255.0f ? static_cast<uint8_t>(static_cast<int32_t>(v)) : 255;
}

#if defined(__SSE2__)
// Sixteen samples clamped and truncated, in memory order. max and min return their second
// operand when the first is NaN, so a NaN gives 0 as in ClampedByte; the conversion
// instruction truncates whatever the rounding mode, and the packs cannot saturate on values
// already in [0, 255].
inline __m128i SixteenBytes(const float* in) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 top = _mm_set1_ps(255.0f);
  __m128i words[4];
  for (int i = 0; i < 4; ++i) {
    words[i] = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(in + 4 * i), zero), top));
  }
  return _mm_packus_epi16(_mm_packs_epi32(words[0], words[1]),
                          _mm_packs_epi32(words[2], words[3]));
}

// Writes the eight bytes of word, lowest first (x86 is little-endian, so that is memory
// order), one by one and s apart, touching nothing between them.
inline void ScatterWord(uint64_t word, uint8_t* out, ptrdiff_t s) {
  for (int j = 0; j < 8; ++j) out[j * s] = static_cast<uint8_t>(word >> (8 * j));
}
#endif

#if defined(VELMO_LOAD_SSSE3)
// The 16-sample blocks of a packed 24-bit row that lie before its last sample, as SixteenBytes
// converts them, each spread over its 48 bytes by SSSE3's byte shuffle and blended into the
// bytes read there: three vector loads and stores per block, the other channels' bytes written
// back as read. Returns the samples done.
__attribute__((target("ssse3"))) int StoreBlocksStep3Exclusive(const float* in, int width,
                                                               uint8_t* out) {
  // Sample k of the block goes to byte 3k of the 48: bytes 0..15 take samples 0..5, bytes
  // 16..31 samples 6..10, bytes 32..47 samples 11..15; -1 marks the other channels' bytes.
  const __m128i spread[3] = {
      _mm_setr_epi8(0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5),
      _mm_setr_epi8(-1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1),
      _mm_setr_epi8(-1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1)};
  // A block spans 48 bytes, two past its last sample: it stays before the row's last sample
  // while one more sample follows it.
  const int blocks = (width - 1) / 16;
  for (int b = 0; b < blocks; ++b) {
    const __m128i bytes = SixteenBytes(in + 16 * b);
    __m128i* const part = reinterpret_cast<__m128i*>(out + 48 * b);
    for (int i = 0; i < 3; ++i) {
      // The shuffle writes zero where its index is -1; keep is all ones exactly there.
      const __m128i keep = _mm_cmpeq_epi8(spread[i], _mm_set1_epi8(-1));
      const __m128i held = _mm_and_si128(_mm_loadu_si128(part + i), keep);
      _mm_storeu_si128(part + i, _mm_or_si128(held, _mm_shuffle_epi8(bytes, spread[i])));
    }
  }
  return 16 * blocks;
}
#endif

#if defined(VELMO_TRANSFER_AVX2)
// The 32-sample blocks of a plane's row as SixteenBytes converts them, eight floats per vector;
// returns the samples done. The packs work within each 128-bit half, so the eight groups of
// four bytes come out in the order 0, 2, 4, 6, 1, 3, 5, 7 and a permutation puts them back.
// Only processors that have AVX2 run this.
VELMO_TARGET_AVX2 int StoreBlocksStep1Avx2(const float* in, int width, uint8_t* out) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 top = _mm256_set1_ps(255.0f);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int c = 0;
  for (; c + 32 <= width; c += 32) {
    __m256i words[4];
    for (int i = 0; i < 4; ++i) {
      words[i] = _mm256_cvttps_epi32(
          _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(in + c + 8 * i), zero), top));
    }
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(words[0], words[1]),
                                              _mm256_packs_epi32(words[2], words[3]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + c),
                        _mm256_permutevar8x32_epi32(bytes, order));
  }
  return c;
}
#endif

// One row of the channel. wide: the row takes the wide block form of its step, AVX2's for a
// plane, the exclusive SSSE3 blend for RGB24 (see StoreRows).
template <int Step>
inline void StoreRow(const float* __restrict in, int width, uint8_t* __restrict out,
                     ptrdiff_t step, bool wide) {
  const ptrdiff_t s = Step != 0 ? Step : step;
  int c = 0;
#if defined(VELMO_TRANSFER_AVX2)
  if (Step == 1 && wide) c = StoreBlocksStep1Avx2(in, width, out);
#endif
#if defined(VELMO_LOAD_SSSE3)
  if (Step == 3 && wide) c = StoreBlocksStep3Exclusive(in, width, out);
#endif
  (void)wide;
#if defined(__SSE2__)
  for (; c + 16 <= width; c += 16) {
    const __m128i bytes = SixteenBytes(in + c);
    if (s == 1) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c), bytes);
    } else {
      ScatterWord(static_cast<uint64_t>(_mm_cvtsi128_si64(bytes)), out + c * s, s);
      ScatterWord(static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(bytes, bytes))),
                  out + (c + 8) * s, s);
    }
  }
#endif
  for (; c < width; ++c) out[c * s] = ClampedByte(in[c]);
}

// Whether StoreRow<Step> takes its step's wide block form at a level. Exclusive: the caller
// alone reads or writes the rows (StorePlaneExclusive).
template <int Step, CpuLevel Level, bool Exclusive>
constexpr bool WideStoreAt() {
#if defined(VELMO_TRANSFER_AVX2)
  if (Step == 1) return Level >= CpuLevel::Avx2;
#endif
#if defined(VELMO_LOAD_SSSE3)
  if (Step == 3) return Exclusive && Level >= CpuLevel::Ssse3;
#endif
  return false;
}

template <int Step, CpuLevel Level, bool Exclusive>
void StoreRows(int height, int fftWidth, const float* source, int width, uint8_t* destination,
               int destinationPitch, int step) {
  constexpr bool wide = WideStoreAt<Step, Level, Exclusive>();
  for (int r = 0; r < height; ++r) {
    StoreRow<Step>(source + static_cast<ptrdiff_t>(r) * fftWidth, width,
                   destination + static_cast<ptrdiff_t>(r) * destinationPitch, step, wide);
  }
}

// Calls rows(std::integral_constant<int, Step>()) with the Step instantiated for step.
template <class Rows>
void WithStep(int step, const Rows& rows) {
  switch (step) {
    case 1: rows(std::integral_constant<int, 1>()); break;
    case 2: rows(std::integral_constant<int, 2>()); break;
    case 3: rows(std::integral_constant<int, 3>()); break;
    case 4: rows(std::integral_constant<int, 4>()); break;
    default: rows(std::integral_constant<int, 0>()); break;
  }
}

template <CpuLevel Level>
void LoadPlaneAt(const uint8_t* source, int step, float* destination, int sourcePitch, int width,
                 int height, int fftWidth, int fftHeight) {
  WithStep(step, [&](auto constant) {
    LoadRows<decltype(constant)::value, Level>(source, step, destination, sourcePitch, width,
                                               height, fftWidth);
  });
  // The rows below the picture, as one block.
  std::memset(destination + static_cast<ptrdiff_t>(height) * fftWidth, 0,
              sizeof(float) * static_cast<size_t>(fftHeight - height) * fftWidth);
}

template <CpuLevel Level, bool Exclusive>
void StorePlaneAt(int height, int fftWidth, const float* source, int width, uint8_t* destination,
                  int destinationPitch, int step) {
  WithStep(step, [&](auto constant) {
    StoreRows<decltype(constant)::value, Level, Exclusive>(height, fftWidth, source, width,
                                                           destination, destinationPitch, step);
  });
}

template <CpuLevel Level>
constexpr BytePlaneKernels kBytePlaneKernels{LoadPlaneAt<Level>, StorePlaneAt<Level, false>,
                                             StorePlaneAt<Level, true>};

}  // namespace

const BytePlaneKernels& BytePlaneKernelsFor(CpuLevel level) {
  switch (level) {
    case CpuLevel::Sse2: return kBytePlaneKernels<CpuLevel::Sse2>;
    case CpuLevel::Ssse3: return kBytePlaneKernels<CpuLevel::Ssse3>;
    case CpuLevel::Avx2: break;
  }
  return kBytePlaneKernels<CpuLevel::Avx2>;
}

}  // namespace velmo
