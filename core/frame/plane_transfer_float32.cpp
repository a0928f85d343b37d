// LoadPlaneFloat32 and StorePlaneFloat32 (frame/plane_transfer.h). With SSE2, the samples of a
// plane (step 4) go four per vector; other steps go sample by sample.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/frame/plane_transfer.h"
#include "core/frame/transfer_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace velmo {
#endif

namespace {

using velmo::transfer::FillTransformRows;
using velmo::transfer::kFloatRange;

void LoadRow(const uint8_t* __restrict in, ptrdiff_t step, float* __restrict out, int width) {
  int c = 0;
#if defined(__SSE2__)
  if (step == 4) {
    const __m128 factor = _mm_set1_ps(kFloatRange);
    // Whole groups of four go through the vectors and the loop below takes the rest: at width 10,
    // columns 0 to 7 here, then 8 and 9. Testing c + 4 <= width keeps the last load inside the
    // row.
    for (; c + 4 <= width; c += 4) {
      _mm_storeu_ps(out + c,
                    _mm_mul_ps(_mm_loadu_ps(reinterpret_cast<const float*>(in + 4 * c)), factor));
    }
  }
#endif
  for (; c < width; ++c) {
    // Copying through a local lets a sample start at any byte address; reading through a float
    // pointer would need an aligned one.
    float sample;
    std::memcpy(&sample, in + c * step, sizeof sample);
    out[c] = sample * kFloatRange;
  }
}

void StoreRow(const float* __restrict in, int width, uint8_t* __restrict out, ptrdiff_t step) {
  int c = 0;
#if defined(__SSE2__)
  if (step == 4) {
    // Both paths divide rather than multiply by a reciprocal: 1/255 has no exact float, so a
    // product could differ in its last bit from the quotient the scalar loop stores.
    const __m128 range = _mm_set1_ps(kFloatRange);
    for (; c + 4 <= width; c += 4) {
      _mm_storeu_ps(reinterpret_cast<float*>(out + 4 * c),
                    _mm_div_ps(_mm_loadu_ps(in + c), range));
    }
  }
#endif
  for (; c < width; ++c) {
    const float sample = in[c] / kFloatRange;
    std::memcpy(out + c * step, &sample, sizeof sample);
  }
}

}  // namespace

void LoadPlaneFloat32(const uint8_t* source, int step, float* destination, int sourcePitch,
                      int width, int height, int fftWidth, int fftHeight) {
  // LoadRow fills just the first width floats of a row; the zeros elsewhere are left to
  // FillTransformRows.
  FillTransformRows(destination, width, height, fftWidth, fftHeight, [&](int r, float* out) {
    LoadRow(source + static_cast<ptrdiff_t>(r) * sourcePitch, step, out, width);
  });
}

void StorePlaneFloat32(int height, int fftWidth, const float* source, int width,
                       uint8_t* destination, int destinationPitch, int step) {
  for (int r = 0; r < height; ++r) {
    StoreRow(source + static_cast<ptrdiff_t>(r) * fftWidth, width,
             destination + static_cast<ptrdiff_t>(r) * destinationPitch, step);
  }
}

}  // namespace velmo
