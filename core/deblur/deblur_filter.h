#pragma once
// The deblurring filter for one channel size: restores a true (phase-carrying) line or disk
// blur by a regularised deconvolution on a periodic extension of the channel, either with a
// smooth prior (Tikhonov on the gradient, one transform pair) or with a sparse |grad|^(2/3)
// prior (half-quadratic splitting, one transform pair per iteration).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/deblur/data_term.h"
#include "core/deblur/deblur_geometry.h"
#include "core/deblur/shrink_table.h"
#include "core/fft/fft_engine.h"

namespace velmo {

enum class DeblurPrior { Smooth, Sparse };

// What the script asks for, already checked (see CheckDeblurArguments).
struct DeblurSettings {
  bool line = true;
  int x = 2;
  int y = 2;
  double noise = -1.0;  // sigma in 8-bit levels; negative: estimated on every channel
  DeblurPrior prior = DeblurPrior::Sparse;
  int iterations = 6;
};

class DeblurFilter {
 public:
  // Designs the filter for channels of width x height samples; bottomUp (rows stored bottom
  // row first) negates a line's y, so that a script's direction is the one on screen. Binds,
  // allocates and plans one workspace. Throws std::runtime_error with the message for the
  // user when the FFT library cannot be bound, allocated or planned, or the size is too large.
  DeblurFilter(int width, int height, bool bottomUp, const DeblurSettings& settings);
  ~DeblurFilter();
  DeblurFilter(const DeblurFilter&) = delete;
  DeblurFilter& operator=(const DeblurFilter&) = delete;

  // Restores one 8-bit channel: sample (r, c) at source + r * sourcePitch + c * sourceStep,
  // written, rounded to nearest and clamped to 0..255, at the same position of destination
  // (its own pitch and step); writes no other byte. Safe to call from many threads at once:
  // each call takes a workspace from the filter's pool (made, and planned, on first need).
  void Filter(const uint8_t* source, ptrdiff_t sourcePitch, int sourceStep, uint8_t* destination,
              ptrdiff_t destinationPitch, int destinationStep) const;

  int fftWidth() const { return fftWidth_; }
  int fftHeight() const { return fftHeight_; }

 private:
  struct Workspace;
  std::unique_ptr<Workspace> MakeWorkspace() const;
  // From the channel loaded into the picture part of the workspace's transform buffer (sum:
  // the sum of its values), leaves the restored channel there, in the units it was loaded in.
  void Restore(Workspace& ws, double sigma, double sum) const;

  int width_;
  int height_;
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
  mutable std::vector<std::unique_ptr<Workspace>> pool_;
};

}  // namespace velmo
