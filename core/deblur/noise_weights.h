#pragma once
// The noise level of a channel and the regularisation weights the deblurring filter derives
// from it.

#include <cstddef>
#include <cstdint>

namespace velmo {

// Histogram bins of the noise estimate: one per 8-bit level of |a - b - c + d|, 0 .. 510,
// whatever the samples' depth.
constexpr size_t kNoiseBins = 511;

// Sigma of the noise, in 8-bit levels, from the disjoint 2x2 blocks (a b / c d) at even rows
// and columns (an odd last row or column is left out): the median of |a - b - c + d| in 8-bit
// levels, interpolated within its histogram bin as a continuous variable would be (the whole
// levels are the centres of unit bins; bin 0 holds only [0, 0.5)), divided by 2 * 0.6745, the
// median of |N(0, 4 sigma^2)| in units of sigma. 0 without a block (width or height below 2).
// The bins are 8-bit levels at every depth, so that a picture reads the same noise stored at
// any depth: bins of a finer depth's own steps would see a picture of coarser origin on only
// every few of them and lose the interpolation between its levels. A block between two levels
// is shared between their bins in proportion to its distance from each (to 1/256 of a level);
// the counts up to each bin's upper edge are then those of the blocks spread evenly over one
// level around their values, as the 8-bit blocks are taken, and the estimate moves smoothly
// with the samples instead of jumping where a block crosses a bin's edge.
// Sample (r, c) is the value at base + r * pitch + c * step bytes, of type Sample (uint8_t,
// uint16_t, or float clamped to -1..1 (chroma is centred on 0), NaN as 0), worth levelsPerUnit
// 8-bit levels a unit.
template <typename Sample>
double EstimateNoise(const uint8_t* base, ptrdiff_t pitch, int step, int width, int height,
                     double levelsPerUnit);

// EstimateNoise<uint8_t> of one level a unit, the same value, faster: the blocks are counted
// into four histograms in turn, so that a run of equal values does not wait on its own counts,
// and with step 1 the block values are formed eight at a time where SSE2 is available.
double EstimateNoiseBytes(const uint8_t* base, ptrdiff_t pitch, int step, int width, int height);

// The sigma the weights assume: at least (e - 12) / 6 levels for a half-extent e above 12,
// where the PSF's zeros come close to the transform's bins and the model's own errors (edges,
// rounding) grow there.
double EffectiveSigma(double sigma, int halfExtent);

// The weights for noise sigma (8-bit levels), with s2 = sigma^2 + 0.25 (the variance the
// rounding to 8 bits adds): the smooth prior's weight on the gradient energy,
// clamp(2.5e-3 s2, 3e-4, 0.1), and the sparse prior's data weight in [0, 1] units,
// clamp(sparseGain 255^2 / (6 s2), 300, 1e5).
struct DeblurWeights {
  double smooth;
  double sparse;
};
DeblurWeights WeightsForNoise(double sigma, double sparseGain = 1.0);

}  // namespace velmo
