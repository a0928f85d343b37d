#include "core/deblur/deblur_filter.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <string>

#include "core/deblur/gradient_pass.h"
#include "core/deblur/noise_weights.h"
#include "core/deblur/sample_transfer.h"
#include "core/deblur/spectral_step.h"
#include "core/filter/channel_transfer.h"
#include "core/filter/engine_setup.h"
#include "core/filter/filter_error.h"

namespace velmo {

namespace {

constexpr const char* kName = "ZvDeblur";
// The library names DefaultFftLibraryNames tries.
#ifdef _WIN32
constexpr const char* kBindMessage =
    "ZvDeblur: Can not load any of libfftw3f-3.dll or fftw3.dll or fftw.dll";
#else
constexpr const char* kBindMessage = "ZvDeblur: Can not load libfftw3f.so.3 or libfftw3f.so";
#endif

}  // namespace

struct DeblurFilter::Workspace {
  std::unique_ptr<FftEngine> engine;
  std::vector<float> data;     // the sparse data term K * FFT(u), complex
  std::vector<float> blend;    // the blur at the blended positions
  std::vector<float> rows;     // row buffers of the gradient pass
  std::vector<uint32_t> histogram;
};

DeblurFilter::DeblurFilter(int width, int height, bool bottomUp, const DeblurSettings& settings)
    : ChannelFilter(width, height), settings_(settings) {
  if (settings_.line && bottomUp) settings_.y = -settings_.y;
  halfExtent_ = DeblurHalfExtent(settings_.line, settings_.x, settings_.y);
  fftWidth_ = DeblurTransformSide(width, halfExtent_);
  fftHeight_ = DeblurTransformSide(height, halfExtent_);
  if (fftWidth_ == 0 || fftHeight_ == 0)
    ThrowFilterError("ZvDeblur: a %dx%d frame is too large for the transform", width, height);
  bins_ = static_cast<size_t>(fftWidth_ / 2 + 1) * static_cast<size_t>(fftHeight_);
  rowAxis_ = MakeExtensionAxis(fftHeight_, height);
  columnAxis_ = MakeExtensionAxis(fftWidth_, width);
  const std::vector<PsfSample> samples =
      DeblurPsfSamples(settings_.line, settings_.x, settings_.y);
  blend_ = std::make_unique<EdgeBlend>(width, height, samples);
  if (settings_.prior == DeblurPrior::Sparse) {
    betas_ = BetaSchedule(settings_.iterations);
    for (double beta : betas_) tables_.push_back(MakeShrinkTable(beta));
  }

  std::unique_ptr<Workspace> ws = MakeWorkspace();
  // K: the transform of the PSF with its centre at the origin. The PSF is point-symmetric,
  // so K is real; the imaginary parts are rounding noise.
  float* const real = ws->engine->realBuffer();
  std::fill_n(real, static_cast<size_t>(fftWidth_) * fftHeight_, 0.0f);
  for (const PsfSample& s : samples) {
    const int r = (s.dy % fftHeight_ + fftHeight_) % fftHeight_;
    const int c = (s.dx % fftWidth_ + fftWidth_) % fftWidth_;
    real[static_cast<ptrdiff_t>(r) * fftWidth_ + c] += s.weight;
  }
  ws->engine->Forward();
  const float* const spectrum = ws->engine->spectrum();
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
  idle_.push_back(std::move(ws));
  workspaces_ = 1;
}

DeblurFilter::~DeblurFilter() = default;

size_t DeblurFilter::workspaces() const {
  std::lock_guard<std::mutex> hold(poolLock_);
  return workspaces_;
}

std::unique_ptr<DeblurFilter::Workspace> DeblurFilter::MakeWorkspace() const {
  auto ws = std::make_unique<Workspace>();
  ws->engine = BindEngine(kBindMessage);
  PrepareEngine(*ws->engine, fftWidth_, fftHeight_, kName);
  if (settings_.prior == DeblurPrior::Sparse) {
    ws->data.resize(2 * bins_);
    ws->rows.resize(static_cast<size_t>(ShrinkDivergenceRowFloats(fftWidth_)));
  }
  ws->blend.resize(blend_->WorkspaceFloats());
  ws->histogram.resize(ChannelNoiseBins());
  return ws;
}

void DeblurFilter::Filter(const ChannelRef& source, const MutableChannelRef& destination,
                          SampleFormat format) const {
  CheckSampleFormat(format);
  std::unique_ptr<Workspace> ws;
  {
    std::lock_guard<std::mutex> hold(poolLock_);
    if (!idle_.empty()) {
      ws = std::move(idle_.back());
      idle_.pop_back();
    } else {
      ++workspaces_;
      // Room for every workspace there will be, so that giving one back never allocates.
      idle_.reserve(workspaces_);
    }
  }
  if (ws == nullptr) {
    // Planning takes a while; other calls keep borrowing and giving back meanwhile.
    try {
      ws = MakeWorkspace();
    } catch (...) {
      std::lock_guard<std::mutex> hold(poolLock_);
      --workspaces_;
      throw;
    }
  }
  // Given back to the pool however the call ends.
  struct GiveBack {
    const DeblurFilter& filter;
    std::unique_ptr<Workspace>& ws;
    ~GiveBack() {
      std::lock_guard<std::mutex> hold(filter.poolLock_);
      filter.idle_.push_back(std::move(ws));
    }
  } giveBack{*this, ws};

  const double sigma =
      settings_.noise < 0.0
          ? EstimateChannelNoise(source, format, width(), height(), ws->histogram.data(),
                                 ws->histogram.size())
          : settings_.noise;
  // The sparse prior works in [0, 1] units of the samples, the smooth one in 8-bit levels.
  const bool sparse = settings_.prior == DeblurPrior::Sparse;
  const float units = sparse ? static_cast<float>(1.0 / 255.0) : 1.0f;
  float* const buffer = ws->engine->realBuffer();
  const double sum = LoadScaledChannel(source, format, width(), height(), units, buffer, fftWidth_);
  Restore(*ws, sigma, sum);
#ifndef NDEBUG
  // Integer samples carry no NaN in; one in the result would be a fault of the solver.
  if (format.type != SampleType::Float32) {
    for (int r = 0; r < height(); ++r) {
      for (int c = 0; c < width(); ++c) {
        assert(!std::isnan(buffer[static_cast<ptrdiff_t>(r) * fftWidth_ + c]));
      }
    }
  }
#endif
  StoreRoundedChannel(buffer, fftWidth_, width(), height(), sparse ? 255.0f : 1.0f, destination,
               format);
}

void DeblurFilter::Restore(Workspace& ws, double sigma, double sum) const {
  FftEngine& engine = *ws.engine;
  float* const buffer = engine.realBuffer();
  float* const spectrum = engine.spectrum();
  const double samples = static_cast<double>(width()) * height();
  ExtendToMean(buffer, fftWidth_, fftHeight_, width(), height(),
               static_cast<float>(sum / samples), rowAxis_, columnAxis_);
  const double change = blend_->Apply(buffer, fftWidth_, fftHeight_, ws.blend.data());
  ExtendToMean(buffer, fftWidth_, fftHeight_, width(), height(),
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
