#pragma once
// The deblurring filter: restores a true (phase-carrying) line or disk blur by a regularised
// deconvolution of each channel on a periodic extension of it, with either a smooth prior
// (Tikhonov on the gradient, one transform pair) or a sparse |grad|^(2/3) prior (half-quadratic
// splitting, one transform pair per iteration).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/deblur/data_term.h"
#include "core/deblur/deblur_geometry.h"
#include "core/deblur/shrink_table.h"
#include "core/filter/channel_filter.h"

namespace velmo {

enum class DeblurPrior { Smooth, Sparse };

// What a script asks for, in the form CheckDeblurArguments accepts.
struct DeblurSettings {
  bool line = true;
  int x = 2;
  int y = 2;
  double noise = -1.0;  // sigma in 8-bit levels; negative: estimated on every channel
  DeblurPrior prior = DeblurPrior::Sparse;
  int iterations = 6;
};

class DeblurFilter final : public ChannelFilter {
 public:
  // Designs the filter for channels of width x height samples (both >= 1). bottomUp (rows
  // stored bottom row first, as packed RGB is) negates a line's y, so that a script's
  // direction is the one on screen. Makes one workspace: throws FilterError when the FFT
  // library cannot be bound, allocated or planned, or the frame is too large for a transform.
  DeblurFilter(int width, int height, bool bottomUp, const DeblurSettings& settings);
  ~DeblurFilter() override;

  // Restores one channel of any sample type, carried in the 8-bit range as the other filters
  // carry it: written rounded to nearest and clamped to the integer range, or, for floats, as
  // computed. Each call borrows a workspace from the filter's pool (one is made, and planned,
  // when all are busy), so calls may overlap. Throws FilterError when a workspace cannot be
  // made, or the format is none the module carries.
  void Filter(const ChannelRef& source, const MutableChannelRef& destination,
              SampleFormat format) const override;

  int fftWidth() const { return fftWidth_; }
  int fftHeight() const { return fftHeight_; }
  // The workspaces made so far.
  size_t workspaces() const;

 private:
  struct Workspace;
  std::unique_ptr<Workspace> MakeWorkspace() const;
  // From the channel loaded into the picture part of the workspace's transform buffer (sum:
  // the sum of its values), leaves the restored channel there, in the units it was loaded in.
  void Restore(Workspace& ws, double sigma, double sum) const;

  DeblurSettings settings_;  // y as drawn (negated for bottom-up channels)
  int halfExtent_;
  int fftWidth_ = 0;
  int fftHeight_ = 0;
  size_t bins_ = 0;
  ExtensionAxis rowAxis_;
  ExtensionAxis columnAxis_;
  std::unique_ptr<EdgeBlend> blend_;
  std::vector<float> kScaled_;   // K / (fftWidth * fftHeight)
  std::vector<float> kSquared_;  // K^2
  std::vector<float> gradient_;  // |Dx|^2 + |Dy|^2
  std::vector<double> betas_;
  std::vector<ShrinkTable> tables_;  // one per beta

  mutable std::mutex poolLock_;
  mutable std::vector<std::unique_ptr<Workspace>> idle_;
  mutable size_t workspaces_ = 0;
};

}  // namespace velmo
