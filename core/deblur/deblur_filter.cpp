#include "core/deblur/deblur_filter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "core/deblur/fused_steps.h"
#include "core/deblur/gradient_pass.h"
#include "core/deblur/spectral_step.h"
#include "core/fft/shared_registry.h"
#include "core/filter/engine_setup.h"
#include "core/filter/filter_error.h"

namespace velmo {

namespace {

constexpr const char* kName = "ZvDeblur";
constexpr const char* kWindowsBindMessage =
    "ZvDeblur: Can not load any of libfftw3f-3.dll or fftw3.dll or fftw.dll";

// The PSF with its centre at the origin, into an image of fftHeight rows of fftWidth floats.
void PlacePsf(const std::vector<PsfSample>& samples, float* image, int fftWidth, int fftHeight) {
  std::fill_n(image, static_cast<size_t>(fftWidth) * fftHeight, 0.0f);
  for (const PsfSample& s : samples) {
    // The remainder keeps the sign of dy in C++, hence the second one: dy = -3 with 800 rows gives
    // -3, then 797, the periodic place of a row above the origin.
    const int r = (s.dy % fftHeight + fftHeight) % fftHeight;
    const int c = (s.dx % fftWidth + fftWidth) % fftWidth;
    image[static_cast<ptrdiff_t>(r) * fftWidth + c] += s.weight;
  }
}

// The PSF the filter restores: the script's kernel or its shape, mirrored top to bottom for
// channels stored bottom-up (a line's y negated), so that a script's direction is the one on
// screen.
PsfShape DrawnShape(const DeblurSettings& settings, bool bottomUp) {
  PsfShape shape = settings.shape;
  if (shape.line && bottomUp) shape.y = -shape.y;
  return shape;
}

PsfGrid DrawnPsf(const DeblurSettings& settings, bool bottomUp) {
  if (settings.kernel.rows > 0) return bottomUp ? FlipRows(settings.kernel) : settings.kernel;
  return DrawPsfShape(DrawnShape(settings, bottomUp));
}

// The skewed mirror of the shape's line as drawn; a kernel of any shape (the script's, or the
// luma's PSF brought to a chroma grid) is mirrored straight across the edges.
MirrorShears ExtensionShears(const DeblurSettings& settings, bool bottomUp) {
  if (settings.kernel.rows > 0) return {};
  const PsfShape shape = DrawnShape(settings, bottomUp);
  return LineMirrorShears(shape.line, shape.x, shape.y);
}

// Lines, disks and Gaussians are point-symmetric by construction (a Gaussian's sums may differ
// in their last bits), and so have a real spectrum; a kernel has one when it is so exactly.
bool ComplexSpectrum(const DeblurSettings& settings) {
  return settings.kernel.rows > 0 && !PointSymmetric(settings.kernel);
}

}  // namespace

double SparseGain(const DeblurSettings& settings) {
  const PsfShape& s = settings.shape;
  const bool whole = settings.kernel.rows == 0 && s.sigma == 0.0 && s.x == std::floor(s.x) &&
                     s.y == std::floor(s.y);
  return whole ? 1.0 : 2.4;
}

DeblurSettings ChromaSettings(const DeblurSettings& luma, int shiftX, int shiftY) {
  DeblurSettings chroma = luma;
  chroma.kernel = Subsample(DrawnPsf(luma, false), shiftX, shiftY);
  chroma.chroma = false;
  chroma.sparseGain = 1.0;
  return chroma;
}

bool DeblurFusedPaysOff(int fftWidth, int fftHeight, DeblurPrior prior) {
  // About 2.1 million samples: each of the three buffers of a call (transform, estimate,
  // data term) then takes 8 MiB or more.
  if (static_cast<long long>(fftWidth) * fftHeight >= (1LL << 21)) return true;
  // The same divisibility test sets dataInPlace_ in the constructor. A 1440x800 transform has
  // 1,152,000 samples, below the 2,097,152 of the limit above, so there the prior and this test
  // decide.
  return prior == DeblurPrior::Smooth && fftHeight % FusedTransform::RowGroup(fftHeight) == 0;
}

// What one call works in, borrowed for its length.
struct DeblurFilter::Workspace {
  FftEngine* engine = nullptr;  // out-of-place path: the pair's buffers and plans
  float* transform = nullptr;   // fused path: the transform's workspace
  DeblurBuffers& buffers;
};

namespace {

// Every deblurring filter's buffers of a transform size, shared across the process.
std::shared_ptr<LendingPool<DeblurBuffers>> ShareBuffers(int fftWidth, int fftHeight) {
  static SharedRegistry<std::pair<int, int>, LendingPool<DeblurBuffers>> registry;
  return registry.Get({fftWidth, fftHeight}, [] {
    return std::make_shared<LendingPool<DeblurBuffers>>(
        std::make_unique<DeblurBuffers>(), [] { return std::make_unique<DeblurBuffers>(); });
  });
}

void GrowTo(std::vector<float>& buffer, size_t floats) {
  if (buffer.size() < floats) buffer.resize(floats);
}

}  // namespace

DeblurFilter::DeblurFilter(int width, int height, bool bottomUp, const DeblurSettings& settings,
                           DeblurTransforms transforms, CpuLevel level)
    : ChannelFilter(width, height),
      settings_(settings),
      level_(level),
      steps_(level, ComplexSpectrum(settings)),
      gradient_(level) {
  const PsfGrid psf = DrawnPsf(settings_, bottomUp);
  const std::vector<PsfSample> samples = DeblurPsfSamples(psf);
  complexKernel_ = ComplexSpectrum(settings_);
  halfExtent_ = DeblurHalfExtent(samples);
  fftWidth_ = DeblurTransformSide(width, halfExtent_);
  fftHeight_ = DeblurTransformSide(height, halfExtent_);
  if (fftWidth_ == 0 || fftHeight_ == 0)
    ThrowFilterError("ZvDeblur: a %dx%d frame is too large for the transform", width, height);
  bins_ = static_cast<size_t>(fftWidth_ / 2 + 1) * static_cast<size_t>(fftHeight_);
  // A sloped line's extension is mirrored along the line, so that it stays blurred by the
  // same PSF and the periodic model can explain it; a kernel keeps the straight mirror.
  const MirrorShears shears = ExtensionShears(settings_, bottomUp);
  rowAxis_ = MakeExtensionAxis(fftHeight_, height, shears.rows);
  columnAxis_ = MakeExtensionAxis(fftWidth_, width, shears.columns);
  blend_ = std::make_unique<EdgeBlend>(width, height, samples, level);
  if (settings_.prior == DeblurPrior::Sparse) {
    betas_ = settings_.iterations == 0 ? WarmStartSchedule() : BetaSchedule(settings_.iterations);
    for (double beta : betas_) tables_.push_back(MakeShrinkTable(beta));
  }

  std::unique_ptr<FftEngine> engine = BindEngine(kName, kWindowsBindMessage);
  if (transforms == DeblurTransforms::Auto) {
    transforms = DeblurFusedPaysOff(fftWidth_, fftHeight_, settings_.prior)
                     ? DeblurTransforms::Fused
                     : DeblurTransforms::OutOfPlace;
  }
  if (transforms == DeblurTransforms::Fused && HasFusedEntryPoints(engine->api())) {
    engine.reset();
    // The extension fills every row of the transform area.
    fused_ = ShareFusedTransform(fftWidth_, fftHeight_, fftHeight_, kName);
    dataInPlace_ = fftHeight_ % FusedTransform::RowGroup(fftHeight_) == 0;
    LendingPool<FusedWorkspace>::Lease transform =
        BorrowWorkspace([&] { return fused_->Borrow(); }, fftWidth_, fftHeight_, kName);
    DesignFused(transform->get(), samples);
  } else {
    PrepareEngine(*engine, fftWidth_, fftHeight_, kName);
    DesignOutOfPlace(*engine, samples);
    pool_ = SharePlainTransform(fftWidth_, fftHeight_, std::move(engine), kName);
  }
  buffers_ = ShareBuffers(fftWidth_, fftHeight_);
}

// Defined here because destroying the pool needs the complete Workspace, which the header only
// declares.
DeblurFilter::~DeblurFilter() = default;

size_t DeblurFilter::workspaces() const { return fused_ ? fused_->workspaces() : pool_->size(); }

bool DeblurFilter::NeedsImage() const {
  return fused_ && (!dataInPlace_ || settings_.prior == DeblurPrior::Sparse);
}

void DeblurFilter::FitBuffers(DeblurBuffers& buffers) const {
  if (NeedsImage()) GrowTo(buffers.image, static_cast<size_t>(fftWidth_) * fftHeight_);
  if (settings_.prior == DeblurPrior::Sparse) {
    GrowTo(buffers.data, 2 * (fused_ ? fused_->transform().ArrangedFloats() : bins_));
    GrowTo(buffers.rows, static_cast<size_t>(ShrinkDivergenceRowFloats(fftWidth_)));
  }
  GrowTo(buffers.blend, blend_->WorkspaceFloats());
}

void DeblurFilter::DesignOutOfPlace(FftEngine& engine, const std::vector<PsfSample>& samples) {
  // K: the transform of the PSF. A point-symmetric PSF has a real K, whose imaginary parts
  // are rounding noise; any other keeps them.
  PlacePsf(samples, engine.realBuffer(), fftWidth_, fftHeight_);
  engine.Forward();
  kernel_.resize(bins_);
  for (size_t k = 0; k < bins_; ++k) kernel_[k] = engine.spectrum()[2 * k];
  if (complexKernel_) {
    imaginary_.resize(bins_);
    for (size_t k = 0; k < bins_; ++k) imaginary_[k] = engine.spectrum()[2 * k + 1];
  }
  DesignAxes();
}

void DeblurFilter::DesignFused(float* transform, const std::vector<PsfSample>& samples) {
  kernel_.assign(fused_->transform().ArrangedFloats(), 0.0f);
  if (complexKernel_) imaginary_.assign(fused_->transform().ArrangedFloats(), 0.0f);
  std::vector<float> psf(static_cast<size_t>(fftWidth_) * fftHeight_);
  PlacePsf(samples, psf.data(), fftWidth_, fftHeight_);
  auto real = EachBlockRow(fftWidth_ / 2 + 1, [&](const BlockRow& row) {
    for (int i = 0; i < row.n; ++i) kernel_[row.at + i] = row.bins[2 * i];
    if (!complexKernel_) return;
    for (int i = 0; i < row.n; ++i) imaginary_[row.at + i] = row.bins[2 * i + 1];
  });
  ImageRows rows(psf.data(), fftWidth_, fftHeight_);
  fused_->transform().Forward(transform, real, rows);
  DesignAxes();
}

void DeblurFilter::DesignAxes() {
  // The FFT pair is unnormalised and multiplies the signal by the number of samples; this factor
  // undoes that. For 2000x1152 it is about 4.34e-7.
  reciprocal_ = static_cast<float>(1.0 / (static_cast<double>(fftWidth_) * fftHeight_));
  across_.resize(static_cast<size_t>(fftWidth_ / 2 + 1));
  // The half spectrum has fftWidth / 2 + 1 columns but all its rows, so the loops differ in their
  // bounds. Keeping one value per column and one per row avoids a table of all bins.
  for (int c = 0; c <= fftWidth_ / 2; ++c) {
    across_[c] = static_cast<float>(DifferenceEnergy(c, fftWidth_));
  }
  down_.resize(static_cast<size_t>(fftHeight_));
  for (int r = 0; r < fftHeight_; ++r) {
    down_[r] = static_cast<float>(DifferenceEnergy(r, fftHeight_));
  }
}

BinTerms DeblurFilter::Terms(const float* kernel, int row, int column, int n) const {
  const float* const imaginary =
      imaginary_.empty() ? nullptr : imaginary_.data() + (kernel - kernel_.data());
  return {kernel, across_.data() + column, down_[row], reciprocal_, n, imaginary};
}

void DeblurFilter::Filter(const ChannelRef& source, const MutableChannelRef& destination,
                          SampleFormat format) const {
  const SampleTransfer transfer(format, level_);
  LendingPool<DeblurBuffers>::Lease buffers = buffers_->Acquire();
  FitBuffers(*buffers);
  std::optional<LendingPool<FusedWorkspace>::Lease> transform;
  std::optional<EnginePool::Lease> engine;
  Workspace ws{nullptr, nullptr, *buffers};
  if (fused_) {
    transform.emplace(
        BorrowWorkspace([&] { return fused_->Borrow(); }, fftWidth_, fftHeight_, kName));
    ws.transform = (*transform)->get();
  } else {
    engine.emplace(
        BorrowWorkspace([&] { return pool_->Acquire(); }, fftWidth_, fftHeight_, kName));
    ws.engine = &**engine;
  }
  const double sigma =
      settings_.noise < 0.0
          ? transfer.EstimateNoise(source, width(), height())
          : settings_.noise;
  // The data are built in the transform's own buffer where they can be; else in the image.
  float* buffer = ws.buffers.image.data();
  std::ptrdiff_t pitch = fftWidth_;
  if (!fused_) {
    buffer = ws.engine->realBuffer();
  } else if (dataInPlace_) {
    buffer = ws.transform;
    pitch = FusedTransform::Stride(fftWidth_, fftHeight_);
  }
  // The sparse prior works in [0, 1] units of the samples, the smooth one in 8-bit levels.
  const double sum =
      transfer.LoadScaled(source, width(), height(), 1.0f / ToLevels(), buffer, pitch);
  PrepareData(ws, buffer, pitch, sum);
  const DeblurWeights weights =
      WeightsForNoise(EffectiveSigma(sigma, halfExtent_), settings_.sparseGain);
  if (fused_) {
    SolveFused(ws, weights, destination, transfer);
    return;
  }
  SolveOutOfPlace(ws, weights);
  AssertSolvedRows(buffer, fftWidth_, width(), height(), transfer);
  transfer.StoreRounded(buffer, fftWidth_, width(), height(), ToLevels(), destination);
}

void DeblurFilter::PrepareData(Workspace& ws, float* buffer, std::ptrdiff_t pitch,
                               double sum) const {
  const double samples = static_cast<double>(width()) * height();
  // The blend reads the extension only as far as the PSF reaches past the picture.
  ExtendToMean(buffer, pitch, fftWidth_, fftHeight_, width(), height(),
               static_cast<float>(sum / samples), rowAxis_, columnAxis_, halfExtent_);
  const double change =
      blend_->Apply(buffer, pitch, fftWidth_, fftHeight_, ws.buffers.blend.data());
  ExtendToMean(buffer, pitch, fftWidth_, fftHeight_, width(), height(),
               static_cast<float>((sum + change) / samples), rowAxis_, columnAxis_, INT_MAX);
}

void DeblurFilter::SolveOutOfPlace(Workspace& ws, const DeblurWeights& weights) const {
  FftEngine& engine = *ws.engine;
  float* const buffer = engine.realBuffer();
  float* const spectrum = engine.spectrum();
  const int spectrumWidth = fftWidth_ / 2 + 1;
  // Runs step(bins, terms, offset) on each row of the half spectrum, offset its first bin.
  auto eachRow = [&](auto step) {
    for (int r = 0; r < fftHeight_; ++r) {
      const size_t offset = static_cast<size_t>(r) * spectrumWidth;
      step(spectrum + 2 * offset, Terms(kernel_.data() + offset, r, 0, spectrumWidth), offset);
    }
  };
  engine.Forward();
  if (settings_.prior == DeblurPrior::Smooth) {
    const float lambda = static_cast<float>(weights.smooth);
    eachRow([&](float* bins, const BinTerms& terms, size_t) {
      steps_.SolveSmoothRow(bins, terms, lambda);
    });
    engine.Inverse();
    return;
  }
  float* const data = ws.buffers.data.data();
  const bool warm = settings_.iterations == 0;
  const float warmLambda = static_cast<float>(kWarmStartWeight * weights.smooth);
  eachRow([&](float* bins, const BinTerms& terms, size_t offset) {
    steps_.CorrelateRow(bins, terms, data + 2 * offset);
    if (warm) steps_.SolveSmoothRow(bins, terms, warmLambda);
  });
  // The estimate starts as the data, or as the smooth solution from them.
  if (warm) engine.Inverse();
  const double transformSamples = static_cast<double>(fftWidth_) * fftHeight_;
  for (size_t i = 0; i < betas_.size(); ++i) {
    gradient_.ShrinkDivergence(buffer, fftWidth_, fftHeight_, tables_[i], ws.buffers.rows.data());
    engine.Forward();
    const double gamma = betas_[i] / weights.sparse;
    const float gammaFloat = static_cast<float>(gamma);
    const float gammaScaled = static_cast<float>(gamma / transformSamples);
    eachRow([&](float* bins, const BinTerms& terms, size_t offset) {
      steps_.SolveSparseRow(bins, data + 2 * offset, terms, gammaFloat, gammaScaled);
    });
    engine.Inverse();
  }
}

void DeblurFilter::SolveFused(Workspace& ws, const DeblurWeights& weights,
                              const MutableChannelRef& destination,
                              const SampleTransfer& transfer) const {
  float* const transform = ws.transform;
  const int spectrumWidth = fftWidth_ / 2 + 1;
  auto terms = [&](const ColumnBlock& block) {
    return BlockTerms{kernel_.data() + block.at, block.columns, across_.data() + block.column,
                      down_.data(), reciprocal_, block.n, block.rows,
                      imaginary_.empty() ? nullptr : imaginary_.data() + block.at};
  };
  if (settings_.prior == DeblurPrior::Smooth) {
    const float lambda = static_cast<float>(weights.smooth);
    auto solve = EachBlock(spectrumWidth, [&](const ColumnBlock& block) {
      steps_.SolveSmoothBlock(block.bins, block.binStride, terms(block), lambda);
    });
    ImageRows rows(NeedsImage() ? ws.buffers.image.data() : nullptr, fftWidth_, fftHeight_);
    if (dataInPlace_) rows.LoadInPlace();
    rows.StoreInto(destination, transfer, width(), height(), ToLevels());
    fused_->transform().Filter(transform, solve, rows);
    return;
  }
  float* const data = ws.buffers.data.data();
  const bool warm = settings_.iterations == 0;
  const float warmLambda = static_cast<float>(kWarmStartWeight * weights.smooth);
  auto correlate = EachBlock(spectrumWidth, [&](const ColumnBlock& block) {
    steps_.CorrelateBlock(block.bins, block.binStride, terms(block), data + 2 * block.at);
    if (warm) steps_.SolveSmoothBlock(block.bins, block.binStride, terms(block), warmLambda);
  });
  ImageRows dataRows(ws.buffers.image.data(), fftWidth_, fftHeight_);
  if (dataInPlace_) dataRows.LoadInPlace();
  // The estimate starts as the data, which the image now holds, or as the smooth solution
  // from them, which the inverse transform puts there.
  if (warm) {
    fused_->transform().Filter(transform, correlate, dataRows);
  } else {
    fused_->transform().Forward(transform, correlate, dataRows);
  }
  const double transformSamples = static_cast<double>(fftWidth_) * fftHeight_;
  for (size_t i = 0; i < betas_.size(); ++i) {
    const double gamma = betas_[i] / weights.sparse;
    const float gammaFloat = static_cast<float>(gamma);
    const float gammaScaled = static_cast<float>(gamma / transformSamples);
    auto step = EachBlock(spectrumWidth, [&](const ColumnBlock& block) {
      steps_.SolveSparseBlock(block.bins, block.binStride, data + 2 * block.at, terms(block),
                              gammaFloat, gammaScaled);
    });
    ImageRows rows(ws.buffers.image.data(), fftWidth_, fftHeight_, &tables_[i], &gradient_,
                   ws.buffers.rows.data());
    if (i + 1 == betas_.size()) {
      rows.StoreInto(destination, transfer, width(), height(), ToLevels());
    }
    fused_->transform().Filter(transform, step, rows);
  }
}

}  // namespace velmo
