#include "core/deblur/deblur_filter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/deblur/gradient_pass.h"
#include "core/deblur/noise_weights.h"
#include "core/deblur/spectral_step.h"

namespace velmo {

namespace {

std::runtime_error Failure(const std::string& text) {
  return std::runtime_error("ZvDeblur: " + text);
}

std::string Size(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// Converts and scales the channel into the picture part of the buffer; returns the sum of the
// values stored.
double LoadChannel(const uint8_t* source, ptrdiff_t pitch, int step, int width, int height,
                   float scale, float* buffer, int fftWidth) {
  double sum = 0.0;
  for (int r = 0; r < height; ++r) {
    const uint8_t* const in = source + r * pitch;
    float* const out = buffer + static_cast<ptrdiff_t>(r) * fftWidth;
    for (int c = 0; c < width; ++c) {
      out[c] = static_cast<float>(in[static_cast<ptrdiff_t>(c) * step]) * scale;
      sum += out[c];
    }
  }
  return sum;
}

// Writes value * scale rounded to nearest (ties to even, as lrintf in the default mode) and
// clamped to 0..255; NaN becomes 0.
void StoreChannel(const float* buffer, int fftWidth, int width, int height, float scale,
                  uint8_t* destination, ptrdiff_t pitch, int step) {
  // Adding and subtracting 1.5 * 2^23 rounds any float in 0..255 to an integer, to nearest.
  const float rounder = 12582912.0f;
  for (int r = 0; r < height; ++r) {
    const float* const in = buffer + static_cast<ptrdiff_t>(r) * fftWidth;
    uint8_t* const out = destination + r * pitch;
    for (int c = 0; c < width; ++c) {
      const float v = in[c] * scale;
      const float clamped = v > 0.0f ? (v < 255.0f ? v : 255.0f) : 0.0f;
      out[static_cast<ptrdiff_t>(c) * step] =
          static_cast<uint8_t>((clamped + rounder) - rounder);
    }
  }
}

}  // namespace

struct DeblurFilter::Workspace {
  FftEngine engine;
  std::vector<float> data;     // the sparse data term K * FFT(u), complex
  std::vector<float> blend;    // the blur at the blended positions
  std::vector<float> rows;     // row buffers of the gradient pass
  std::vector<uint32_t> histogram;
};

DeblurFilter::DeblurFilter(int width, int height, bool bottomUp, const DeblurSettings& settings)
    : width_(width), height_(height), settings_(settings) {
  if (settings_.line && bottomUp) settings_.y = -settings_.y;
  halfExtent_ = DeblurHalfExtent(settings_.line, settings_.x, settings_.y);
  fftWidth_ = DeblurTransformSide(width, halfExtent_);
  fftHeight_ = DeblurTransformSide(height, halfExtent_);
  if (fftWidth_ == 0 || fftHeight_ == 0)
    throw Failure("the frame size " + Size(width, height) + " is too large for the transform");
  bins_ = static_cast<size_t>(fftWidth_ / 2 + 1) * static_cast<size_t>(fftHeight_);
  rowAxis_ = MakeExtensionAxis(fftHeight_, height);
  columnAxis_ = MakeExtensionAxis(fftWidth_, width);
  std::vector<PsfSample> samples = DeblurPsfSamples(settings_.line, settings_.x, settings_.y);
  blend_ = std::make_unique<EdgeBlend>(width, height, samples);
  if (settings_.prior == DeblurPrior::Sparse) {
    betas_ = BetaSchedule(settings_.iterations);
    for (double beta : betas_) tables_.push_back(MakeShrinkTable(beta));
  }

  std::unique_ptr<Workspace> ws = MakeWorkspace();
  // K: the transform of the PSF with its centre at the origin. The PSF is point-symmetric,
  // so K is real; the imaginary parts are rounding noise.
  float* const real = ws->engine.realBuffer();
  std::fill_n(real, static_cast<size_t>(fftWidth_) * fftHeight_, 0.0f);
  for (const PsfSample& s : samples) {
    const int r = (s.dy % fftHeight_ + fftHeight_) % fftHeight_;
    const int c = (s.dx % fftWidth_ + fftWidth_) % fftWidth_;
    real[static_cast<ptrdiff_t>(r) * fftWidth_ + c] += s.weight;
  }
  ws->engine.Forward();
  const float* const spectrum = ws->engine.spectrum();
  const double reciprocal = 1.0 / (static_cast<double>(fftWidth_) * fftHeight_);
  kScaled_.resize(bins_);
  kSquared_.resize(bins_);
  for (size_t k = 0; k < bins_; ++k) {
    const double re = spectrum[2 * k];
    kScaled_[k] = static_cast<float>(re * reciprocal);
    kSquared_[k] = static_cast<float>(re * re);
  }
  gradient_.resize(bins_);
  GradientSpectrum(fftWidth_, fftHeight_, gradient_.data());
  pool_.push_back(std::move(ws));
}

DeblurFilter::~DeblurFilter() = default;

std::unique_ptr<DeblurFilter::Workspace> DeblurFilter::MakeWorkspace() const {
  auto ws = std::make_unique<Workspace>();
  if (!ws->engine.Bind()) {
    std::string names;
    for (const std::string& name : DefaultFftLibraryNames())
      names += (names.empty() ? "" : " or ") + name;
    throw Failure("Can not load any of " + names);
  }
  if (!ws->engine.Allocate(fftWidth_, fftHeight_))
    throw Failure("the FFT library could not allocate the buffers of a " +
                  Size(fftWidth_, fftHeight_) + " transform");
  if (!ws->engine.Plan())
    throw Failure("the FFT library could not plan a " + Size(fftWidth_, fftHeight_) +
                  " transform");
  if (settings_.prior == DeblurPrior::Sparse) {
    ws->data.resize(2 * bins_);
    ws->rows.resize(static_cast<size_t>(ShrinkDivergenceRowFloats(fftWidth_)));
  }
  ws->blend.resize(blend_->WorkspaceFloats());
  ws->histogram.resize(NoiseHistogramBins(8));
  return ws;
}

void DeblurFilter::Filter(const uint8_t* source, ptrdiff_t sourcePitch, int sourceStep,
                          uint8_t* destination, ptrdiff_t destinationPitch,
                          int destinationStep) const {
  std::unique_ptr<Workspace> ws;
  {
    std::lock_guard<std::mutex> hold(poolLock_);
    if (!pool_.empty()) {
      ws = std::move(pool_.back());
      pool_.pop_back();
    } else {
      ws = MakeWorkspace();
    }
  }
  // Given back to the pool however the call ends.
  struct Return {
    const DeblurFilter& filter;
    std::unique_ptr<Workspace>& ws;
    ~Return() {
      std::lock_guard<std::mutex> hold(filter.poolLock_);
      filter.pool_.push_back(std::move(ws));
    }
  } giveBack{*this, ws};

  const double sigma =
      settings_.noise < 0.0
          ? EstimateNoise<uint8_t>(source, sourcePitch, sourceStep, width_, height_,
                                   ws->histogram.data(), ws->histogram.size())
          : settings_.noise;
  const bool sparse = settings_.prior == DeblurPrior::Sparse;
  // The sparse prior works in [0, 1] units of the samples, the smooth one in levels.
  const float levelScale = sparse ? static_cast<float>(1.0 / 255.0) : 1.0f;
  float* const buffer = ws->engine.realBuffer();
  const double sum = LoadChannel(source, sourcePitch, sourceStep, width_, height_, levelScale,
                                 buffer, fftWidth_);
  Restore(*ws, sigma, sum);
  StoreChannel(buffer, fftWidth_, width_, height_, sparse ? 255.0f : 1.0f, destination,
               destinationPitch, destinationStep);
}

void DeblurFilter::Restore(Workspace& ws, double sigma, double sum) const {
  FftEngine& engine = ws.engine;
  float* const buffer = engine.realBuffer();
  float* const spectrum = engine.spectrum();
  const double samples = static_cast<double>(width_) * height_;
  ExtendToMean(buffer, fftWidth_, fftHeight_, width_, height_, static_cast<float>(sum / samples),
               rowAxis_, columnAxis_);
  const double change = blend_->Apply(buffer, fftWidth_, fftHeight_, ws.blend.data());
  ExtendToMean(buffer, fftWidth_, fftHeight_, width_, height_,
               static_cast<float>((sum + change) / samples), rowAxis_, columnAxis_);

  const DeblurWeights weights = WeightsForNoise(EffectiveSigma(sigma, halfExtent_));
  engine.Forward();
  if (settings_.prior == DeblurPrior::Smooth) {
    SolveSmooth(spectrum, kScaled_.data(), kSquared_.data(), gradient_.data(),
                static_cast<float>(weights.smooth), bins_);
    engine.Inverse();
    return;
  }
  CorrelateData(spectrum, kScaled_.data(), ws.data.data(), bins_);
  const double transformSamples = static_cast<double>(fftWidth_) * fftHeight_;
  for (size_t i = 0; i < betas_.size(); ++i) {
    ShrinkDivergence(buffer, fftWidth_, fftHeight_, tables_[i], ws.rows.data());
    engine.Forward();
    const double gamma = betas_[i] / weights.sparse;
    SolveSparseStep(spectrum, ws.data.data(), kSquared_.data(), gradient_.data(),
                    static_cast<float>(gamma), static_cast<float>(gamma / transformSamples),
                    bins_);
    engine.Inverse();
  }
}

}  // namespace velmo
