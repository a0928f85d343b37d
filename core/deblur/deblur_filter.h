#pragma once
// The deblurring filter: restores a true (phase-carrying) blur, a line or disk of real size
// (optionally with an optical Gaussian) or a kernel of the script's own, by a regularised
// deconvolution of each channel on a periodic extension of it, with either a smooth prior
// (Tikhonov on the gradient, one transform pair) or a sparse |grad|^(2/3) prior (half-quadratic
// splitting, one transform pair per iteration, by default from a smooth start).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/cpu_level.h"
#include "core/deblur/data_term.h"
#include "core/deblur/deblur_geometry.h"
#include "core/deblur/fused_steps.h"
#include "core/deblur/gradient_pass.h"
#include "core/deblur/noise_weights.h"
#include "core/deblur/shrink_table.h"
#include "core/deblur/spectral_step.h"
#include "core/design/psf_shape.h"
#include "core/fft/engine_pool.h"
#include "core/fft/lending_pool.h"
#include "core/fft/transform_shares.h"
#include "core/filter/channel_filter.h"
#include "core/filter/sample_transfer.h"

namespace velmo {

// How a filter runs its transforms: the fused, cache-blocked path (when the FFT library has
// its entry points), the library's two-dimensional out-of-place pair, or (Auto) whichever
// DeblurFusedPaysOff picks for the transform size and prior.
enum class DeblurTransforms { Auto, Fused, OutOfPlace };

enum class DeblurPrior { Smooth, Sparse };

// The buffers of one call besides the transform's, each at least as large as the call needs
// (their contents are undefined when it starts).
struct DeblurBuffers {
  // Fused path: the data, then the estimate, unless the data are built in the transform's
  // workspace and the prior needs no estimate between transforms.
  std::vector<float> image;
  std::vector<float> data;   // the sparse data term K * FFT(u), complex, in the path's bin order
  std::vector<float> blend;  // the blur at the blended positions
  std::vector<float> rows;   // row buffers of the gradient pass
};

// Whether the fused path is the faster for a fftWidth x fftHeight transform and the prior.
// When the workspace's buffers outgrow the processor's last-level cache, its cache blocking
// saves more than its row copies cost: the fused path was the faster at 1920x1080 (a
// 2000x1152 transform) for both priors. Below that, the smooth prior's one transform still
// gains from the fused path when the data are built in its workspace (its rows divide into
// the row groups, FusedTransform::RowGroup): 1280x720 (1440x800) and 720x480 (800x576)
// measured up to 5 % faster there; the sparse prior's iterations run 4-5 % faster on the pair.
bool DeblurFusedPaysOff(int fftWidth, int fftHeight, DeblurPrior prior);

// What a script asks for, in the form CheckDeblurArguments accepts.
struct DeblurSettings {
  PsfShape shape;  // the blur, unless a kernel is given
  PsfGrid kernel;  // a PSF of the script's own, rows top-down, normalised; rows 0: none
  double noise = -1.0;  // sigma in 8-bit levels; negative: estimated on every channel
  DeblurPrior prior = DeblurPrior::Sparse;
  int iterations = 0;  // 0: a smooth start, then WarmStartSchedule; else BetaSchedule's
  bool chroma = true;  // restore YUV's chroma too, the PSF brought to its grid
  // The factor on the sparse prior's data weight (see SparseGain and WeightsForNoise).
  double sparseGain = 1.0;
};

// The sparse prior's gain for a blur: 1 for a whole-number line or disk without a Gaussian,
// whose weight stays as it always was; 2.4 for the rest (fractional sizes, a Gaussian, a
// kernel), where a data weight above the noise's own restores measurably sharper (0.2 to
// 0.5 dB on average over photographs and test pictures, on every kind of blur and at every
// noise level).
double SparseGain(const DeblurSettings& settings);

// The settings of the filter of a YUV picture's chroma channels, subsampled by 2^shiftX along
// the rows and 2^shiftY down the columns: the luma's PSF brought to their grid (Subsample), as
// a kernel, with a gain of 1 (chroma, of little contrast, restores best with it).
DeblurSettings ChromaSettings(const DeblurSettings& luma, int shiftX, int shiftY);

class DeblurFilter final : public ChannelFilter {
 public:
  // Designs the filter for channels of width x height samples (both >= 1). bottomUp (rows
  // stored bottom row first, as packed RGB is) negates a line's y, so that a script's
  // direction is the one on screen. Makes one workspace: throws FilterError when the FFT
  // library cannot be bound, allocated or planned, or the frame is too large for a transform.
  // transforms picks the path; Fused falls back to OutOfPlace with a library that lacks the
  // fused path's entry points. Both give the same result within rounding. Every call runs the
  // kernels of level.
  DeblurFilter(int width, int height, bool bottomUp, const DeblurSettings& settings,
               DeblurTransforms transforms = DeblurTransforms::Auto,
               CpuLevel level = ActiveCpuLevel());
  ~DeblurFilter() override;

  // Restores one channel of any sample type, carried in the 8-bit range as the other filters
  // carry it: written rounded to nearest and clamped to the integer range, or, for floats, as
  // computed. Each call borrows, for its length, a workspace of the process's transform of its
  // size (core/fft/transform_shares.h) and the other buffers it works in, which every
  // deblurring filter of the process with that transform size shares (one is made when all
  // are busy; on the out-of-place path it is planned too), so calls may overlap. Throws
  // FilterError when a workspace cannot be made, or the format is none the module carries.
  void Filter(const ChannelRef& source, const MutableChannelRef& destination,
              SampleFormat format) const override;

  const ChannelFilter* chromaFilter() const override { return chroma_.get(); }
  // Makes this filter restore a YUV picture's chroma too, with the filter given.
  void SetChromaFilter(std::unique_ptr<const DeblurFilter> chroma) { chroma_ = std::move(chroma); }

  int fftWidth() const { return fftWidth_; }
  int fftHeight() const { return fftHeight_; }
  // Whether calls run the fused transform path.
  bool fused() const { return fused_ != nullptr; }
  // The transform workspaces (fused path) or engines (out-of-place path) of the filter's
  // transform size made so far in the process.
  size_t workspaces() const;

 private:
  struct Workspace;
  // Whether the fused path keeps the data or the estimate in a buffer of its own.
  bool NeedsImage() const;
  // The buffers of a call besides the transform, sized for this filter.
  void FitBuffers(DeblurBuffers& buffers) const;
  // K in the order the path reads it, transformed on engine or in transform, then
  // (DesignAxes) the axes' parts of the gradient term.
  void DesignOutOfPlace(FftEngine& engine, const std::vector<PsfSample>& samples);
  void DesignFused(float* transform, const std::vector<PsfSample>& samples);
  void DesignAxes();
  // From the channel loaded into the picture part of buffer (rows pitch floats apart; sum:
  // the sum of its values), makes the data there: the picture's edges blended and the
  // transform area filled with its extension.
  void PrepareData(Workspace& ws, float* buffer, std::ptrdiff_t pitch, double sum) const;
  // From the data, the restored channel: left in the picture part of the image (out-of-place
  // path), or stored into destination through transfer (fused path).
  void SolveOutOfPlace(Workspace& ws, const DeblurWeights& weights) const;
  void SolveFused(Workspace& ws, const DeblurWeights& weights,
                  const MutableChannelRef& destination, const SampleTransfer& transfer) const;
  // The terms of n bins of half-spectrum row `row` from column `column` on, whose K values
  // start at kernel.
  BinTerms Terms(const float* kernel, int row, int column, int n) const;
  // The factor from the units the solver works in to 8-bit levels.
  float ToLevels() const { return settings_.prior == DeblurPrior::Sparse ? 255.0f : 1.0f; }

  DeblurSettings settings_;
  CpuLevel level_;
  SpectralSteps steps_;
  GradientPass gradient_;
  int halfExtent_;
  int fftWidth_ = 0;
  int fftHeight_ = 0;
  size_t bins_ = 0;
  ExtensionAxis rowAxis_;
  ExtensionAxis columnAxis_;
  std::unique_ptr<EdgeBlend> blend_;
  // The PSF's spectrum K, in the half spectrum's row-major order on the out-of-place path and
  // as the fused transform reads its column blocks on the fused path
  // (FusedTransform::ArrangeResponse), and the two axes' parts of the gradient term: the
  // spectral steps compute every term they need from these as they go.
  std::vector<float> kernel_;
  std::vector<float> imaginary_;  // K's imaginary parts, in kernel_'s order; empty: K is real
  bool complexKernel_ = false;    // whether the PSF lacks point symmetry
  std::vector<float> across_;  // per column of the half spectrum
  std::vector<float> down_;    // per row
  float reciprocal_ = 0.0f;     // 1 / (fftWidth_ * fftHeight_)
  std::vector<double> betas_;
  std::vector<ShrinkTable> tables_;  // one per beta

  // The process's transform of the filter's size, on the path it runs (the other is null): the
  // fused one's plans and workspaces, or the pool of engines of the out-of-place pair.
  std::shared_ptr<const FusedShare> fused_;
  std::shared_ptr<EnginePool> pool_;
  // Whether the fused path builds the data in the transform's workspace, where its first
  // transform then finds them: when each row is loaded once (FusedTransform::rowGroup).
  bool dataInPlace_ = false;
  // The process's other buffers of calls of this transform size; internally synchronised.
  std::shared_ptr<LendingPool<DeblurBuffers>> buffers_;
  std::unique_ptr<const DeblurFilter> chroma_;  // null: the chroma is copied
};

}  // namespace velmo
