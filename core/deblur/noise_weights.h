#pragma once
// The noise level of a channel and the regularisation weights the deblurring filter derives
// from it.

#include <cstddef>
#include <cstdint>

namespace velmo {

// Histogram bins EstimateNoise needs for samples of `bits` bits: every value of
// |a - b - c + d|, 0 .. 2 * (2^bits - 1).
size_t NoiseHistogramBins(int bits);

// Sigma of the noise, in units of the samples, from the disjoint 2x2 blocks (a b / c d) at even
// rows and columns (an odd last row or column is left out): the median of |a - b - c + d|,
// interpolated within its histogram bin as a continuous variable would be (the integers are
// the centres of unit bins; bin 0 holds only [0, 0.5)), divided by 2 * 0.6745, the median of
// |N(0, 4 sigma^2)| in units of sigma. 0 without a block (width or height below 2).
// Sample (r, c) is the value at base + r * pitch + c * step bytes, of type Sample (uint8_t,
// uint16_t, or float taken as a 16-bit integer of the range 0..1); histogram holds
// NoiseHistogramBins(bits) counters for the samples' bits and is overwritten.
template <typename Sample>
double EstimateNoise(const uint8_t* base, ptrdiff_t pitch, int step, int width, int height,
                     uint32_t* histogram, size_t bins);

// Counters EstimateNoiseBytes needs: four histograms of NoiseHistogramBins(8).
constexpr size_t kByteNoiseCounters = 4 * 511;

// EstimateNoise<uint8_t>, the same value, faster: the blocks are counted into four histograms
// in turn, so that a run of equal values does not wait on its own counts, and with step 1 the
// block values are formed eight at a time where SSE2 is available. histogram holds
// kByteNoiseCounters counters and is overwritten.
double EstimateNoiseBytes(const uint8_t* base, ptrdiff_t pitch, int step, int width, int height,
                          uint32_t* histogram);

// The sigma the weights assume: at least (e - 12) / 6 levels for a half-extent e above 12,
// where the PSF's zeros come close to the transform's bins and the model's own errors (edges,
// rounding) grow there.
double EffectiveSigma(double sigma, int halfExtent);

// The weights for noise sigma (8-bit levels), with s2 = sigma^2 + 0.25 (the variance the
// rounding to 8 bits adds): the smooth prior's weight on the gradient energy,
// clamp(2.5e-3 s2, 3e-4, 0.1), and the sparse prior's data weight in [0, 1] units,
// clamp(255^2 / (6 s2), 300, 1e5).
struct DeblurWeights {
  double smooth;
  double sparse;
};
DeblurWeights WeightsForNoise(double sigma);

}  // namespace velmo
