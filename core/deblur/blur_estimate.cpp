#include "core/deblur/blur_estimate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <stdexcept>
#include <tuple>

#include "core/deblur/deblur_geometry.h"
#include "core/deblur/noise_weights.h"
#include "core/design/psf_shape.h"

namespace velmo {
namespace {

constexpr int kLargestTile = 256;
// The band of radii (in bins of the tile's spectrum) the spectra are compared over: below it
// the tile's own window dominates, above it the corners of the square grid would weigh in.
constexpr double kBandInner = 3.0;
constexpr double kBandOuterFraction = 0.45;
// Added to a candidate's squared spectrum before the logarithm, so that its zeros become
// dips of bounded depth, as the noise of a real picture leaves them.
constexpr double kCandidateFloor = 1e-3;
// Added to the picture's power, relative to its mean over the band, only to keep the
// logarithm finite where a tile's power vanishes.
constexpr double kPictureFloor = 1e-10;
// A whitened spectrum shorter than this, relative to the one it came from, is taken as flat.
constexpr double kFlatResidual = 1e-9;
// A blur's power below this marks a bin at one of its zeros: close enough to them that the
// picture's own power, so damped, falls below the noise of clean 8-bit pictures.
constexpr double kZeroPower = 1e-3;
// The noise assumed at least: that of rounding to whole 8-bit levels, sqrt(1 / 12).
constexpr double kRoundingSigma = 0.29;

constexpr double kPi = 3.14159265358979323846;

// The candidates in half samples: h counts halves.
std::vector<BlurShape> Candidates(const BlurSearchRange& range) {
  std::vector<BlurShape> shapes;
  const int longest = 2 * range.maxLine;
  for (int hx = 0; hx <= longest; ++hx) {
    // A line and its point reflection are the same blur, so x = 0 needs only y > 0.
    for (int hy = hx == 0 ? 1 : -longest; hy <= longest; ++hy) {
      shapes.push_back({true, hx / 2.0, hy / 2.0});
    }
  }
  for (int hr = 2; hr <= 2 * range.maxDisk; ++hr) shapes.push_back({false, hr / 2.0, 0.0});
  return shapes;
}

// The median of values (not empty), reordered.
double Median(std::vector<double>& values) {
  const std::size_t half = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + half, values.end());
  const double upper = values[half];
  if (values.size() % 2 == 1) return upper;
  return 0.5 * (upper + *std::max_element(values.begin(), values.begin() + half));
}

// Starts of the tiles along a side of n samples: tiles of side t overlapping by half, as many
// as fit, centred on the side.
std::vector<int> TileStarts(int n, int t) {
  const int step = t / 2;
  const int count = (n - t) / step + 1;
  const int first = (n - t - (count - 1) * step) / 2;
  std::vector<int> starts(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) starts[static_cast<std::size_t>(i)] = first + i * step;
  return starts;
}

double Dot(const std::vector<double>& a, const double* b) {
  double sum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
  return sum;
}

}  // namespace

bool operator==(const BlurShape& a, const BlurShape& b) {
  return a.line == b.line && a.x == b.x && a.y == b.y;
}
bool operator!=(const BlurShape& a, const BlurShape& b) { return !(a == b); }

std::string FormatBlurSize(double value) {
  char text[32];
  if (value == std::floor(value)) {
    std::snprintf(text, sizeof text, "%.0f", value);
  } else {
    std::snprintf(text, sizeof text, "%.1f", value);
  }
  return text;
}

std::string DescribeBlur(const BlurShape& blur) {
  if (!blur.line) return "disk x=" + FormatBlurSize(blur.x);
  return "line x=" + FormatBlurSize(blur.x) + " y=" + FormatBlurSize(blur.y);
}

BlurEstimator::BlurEstimator(int width, int height, const BlurSearchRange& range)
    : range_(range), width_(width), height_(height) {
  if (width < kMinEstimateSide || height < kMinEstimateSide) {
    throw std::invalid_argument("the picture is " + std::to_string(width) + "x" +
                                std::to_string(height) + "; the blur estimate needs at least " +
                                std::to_string(kMinEstimateSide) + "x" +
                                std::to_string(kMinEstimateSide));
  }
  tile_ = kLargestTile;
  while (tile_ > std::min(width, height)) tile_ /= 2;
  if (range.maxLine < 0 || range.maxDisk < 0 || range.maxLine + range.maxDisk == 0 ||
      2 * range.maxLine >= tile_ || 2 * range.maxDisk >= tile_) {
    throw std::invalid_argument("the blur estimate on " + std::to_string(width) + "x" +
                                std::to_string(height) +
                                " pictures searches lines and disks up "
                                "to " +
                                std::to_string(tile_ / 2 - 1) + " pixels");
  }

  const int t = tile_;
  window_.resize(static_cast<std::size_t>(t));
  for (int i = 0; i < t; ++i) {
    window_[static_cast<std::size_t>(i)] =
        static_cast<float>(0.5 - 0.5 * std::cos(2 * kPi * i / t));
  }

  // The band over the half spectrum; a bin of column c > 0 stands for itself and its mirror
  // at -c in the full plane, so it weighs twice in every sum.
  const int spectrumWidth = t / 2 + 1;
  const double outer = kBandOuterFraction * t;
  std::vector<double> logRadius;
  for (int r = 0; r < t; ++r) {
    const int fy = r < t / 2 ? r : r - t;
    for (int c = 0; c < spectrumWidth; ++c) {
      const double radius = std::hypot(static_cast<double>(fy), static_cast<double>(c));
      if (radius < kBandInner || radius > outer) continue;
      band_.push_back(static_cast<std::size_t>(r) * spectrumWidth + c);
      bandWeight_.push_back(c == 0 ? 1.0 : std::sqrt(2.0));
      logRadius.push_back(std::log(radius));
    }
  }

  // Orthonormal basis (in the weighted sum) of 1, ln r, (ln r)^2: the smooth fall-off that
  // every picture's spectrum has and that says nothing about the blur.
  const std::size_t n = band_.size();
  basis_.resize(3 * n);
  for (int k = 0; k < 3; ++k) {
    double* q = &basis_[k * n];
    for (std::size_t i = 0; i < n; ++i) q[i] = bandWeight_[i] * std::pow(logRadius[i], k);
    for (int j = 0; j < k; ++j) {
      const double* p = &basis_[j * n];
      double along = 0.0;
      for (std::size_t i = 0; i < n; ++i) along += q[i] * p[i];
      for (std::size_t i = 0; i < n; ++i) q[i] -= along * p[i];
    }
    double norm = 0.0;
    for (std::size_t i = 0; i < n; ++i) norm += q[i] * q[i];
    norm = std::sqrt(norm);
    for (std::size_t i = 0; i < n; ++i) q[i] /= norm;
  }

  engine_ = std::make_unique<FftEngine>();
  if (!engine_->Bind()) {
    throw std::runtime_error("cannot load the FFT library (libfftw3f) for the blur estimate");
  }
  if (!engine_->Allocate(t, t) || !engine_->Plan()) {
    throw std::runtime_error("the FFT library could not set up a " + std::to_string(t) + "x" +
                             std::to_string(t) + " transform for the blur estimate");
  }
}

BlurEstimator::~BlurEstimator() = default;

bool BlurEstimator::Whiten(std::vector<double>& logSpectrum, std::vector<float>& whitened) const {
  const std::size_t n = band_.size();
  double before = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    logSpectrum[i] *= bandWeight_[i];
    before += logSpectrum[i] * logSpectrum[i];
  }
  for (int k = 0; k < 3; ++k) {
    const double* q = &basis_[k * n];
    const double along = Dot(logSpectrum, q);
    for (std::size_t i = 0; i < n; ++i) logSpectrum[i] -= along * q[i];
  }
  double after = 0.0;
  for (double v : logSpectrum) after += v * v;
  if (!(after > kFlatResidual * kFlatResidual * before)) return false;
  const double scale = 1.0 / std::sqrt(after);
  whitened.resize(n);
  for (std::size_t i = 0; i < n; ++i) whitened[i] = static_cast<float>(logSpectrum[i] * scale);
  return true;
}

void BlurEstimator::AddPicture(const float* picture, std::ptrdiff_t pitch, double levelsPerUnit) {
  const int t = tile_;
  const std::size_t n = band_.size();
  float* tile = engine_->realBuffer();
  const float* spectrum = engine_->spectrum();
  std::vector<double> power(n, 0.0);
  int tiles = 0;
  for (int top : TileStarts(height_, t)) {
    for (int left : TileStarts(width_, t)) {
      double sum = 0.0;
      for (int r = 0; r < t; ++r) {
        const float* row = picture + (top + r) * pitch + left;
        for (int c = 0; c < t; ++c) sum += row[c];
      }
      const float mean = static_cast<float>(sum / (static_cast<double>(t) * t));
      // In 8-bit levels, as the noise is measured; the scale leaves the scores as they are.
      const float levels = static_cast<float>(levelsPerUnit);
      for (int r = 0; r < t; ++r) {
        const float* row = picture + (top + r) * pitch + left;
        float* out = tile + static_cast<std::ptrdiff_t>(r) * t;
        const float wr = window_[static_cast<std::size_t>(r)] * levels;
        for (int c = 0; c < t; ++c)
          out[c] = (row[c] - mean) * wr * window_[static_cast<std::size_t>(c)];
      }
      engine_->Forward();
      for (std::size_t i = 0; i < n; ++i) {
        const double re = spectrum[2 * band_[i]];
        const double im = spectrum[2 * band_[i] + 1];
        power[i] += re * re + im * im;
      }
      ++tiles;
    }
  }

  double mean = 0.0;
  for (double p : power) mean += p;
  mean /= static_cast<double>(n);
  std::vector<float> whitened;
  std::vector<float> aboveNoise;
  std::vector<float> belowTrend;
  if (mean > 0.0) {
    const double floor = kPictureFloor * mean;
    for (double& p : power) p = std::log(p / tiles + floor / tiles);
    const double logNoise = std::log(NoisePower(picture, pitch, levelsPerUnit));
    aboveNoise.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      aboveNoise[i] = static_cast<float>((power[i] - logNoise) / std::log(10.0));
    }
    // Whitening leaves the weighted difference from the trend in power.
    if (Whiten(power, whitened)) {
      belowTrend.resize(n);
      for (std::size_t i = 0; i < n; ++i) {
        belowTrend[i] = static_cast<float>(-power[i] / bandWeight_[i] / std::log(10.0));
      }
    }
  }
  if (whitened.empty()) aboveNoise.clear();
  pictures_.push_back(std::move(whitened));
  aboveNoise_.push_back(std::move(aboveNoise));
  belowTrend_.push_back(std::move(belowTrend));
}

double BlurEstimator::NoisePower(const float* picture, std::ptrdiff_t pitch,
                                 double levelsPerUnit) const {
  // The 2x2 estimate reads samples in 0..1 of 255 levels.
  std::vector<float> units(static_cast<std::size_t>(width_) * height_);
  const float scale = static_cast<float>(levelsPerUnit / 255.0);
  for (int r = 0; r < height_; ++r) {
    for (int c = 0; c < width_; ++c) {
      units[static_cast<std::size_t>(r) * width_ + c] = picture[r * pitch + c] * scale;
    }
  }
  const double sigma = std::max(
      kRoundingSigma,
      EstimateNoise<float>(reinterpret_cast<const uint8_t*>(units.data()),
                           static_cast<std::ptrdiff_t>(width_ * sizeof(float)), sizeof(float),
                           width_, height_, 255.0));
  // White noise of sigma has the expected power sigma^2 times the window's energy in every bin.
  double energy = 0.0;
  for (float w : window_) energy += static_cast<double>(w) * w;
  return sigma * sigma * energy * energy;
}

void BlurEstimator::TransformCandidate(const BlurShape& shape) {
  const int t = tile_;
  float* buffer = engine_->realBuffer();
  std::fill_n(buffer, static_cast<std::size_t>(t) * t, 0.0f);
  // Drawn as the deblurring filter draws it; the range keeps it inside the tile.
  for (const PsfSample& s : DeblurPsfSamples(DrawPsfShape({shape.line, shape.x, shape.y, 0.0}))) {
    buffer[static_cast<std::size_t>(t / 2 + s.dy) * t + (t / 2 + s.dx)] = s.weight;
  }
  engine_->Forward();
}

std::vector<std::vector<BlurScore>> BlurEstimator::Rank() {
  const std::size_t n = band_.size();
  std::vector<std::vector<BlurScore>> rankings(pictures_.size());
  std::vector<double> logSpectrum(n);
  std::vector<float> whitened;
  for (const BlurShape& shape : Candidates(range_)) {
    // Its square is the blur's power spectrum.
    TransformCandidate(shape);
    const float* spectrum = engine_->spectrum();
    for (std::size_t i = 0; i < n; ++i) {
      const double k = spectrum[2 * band_[i]];
      logSpectrum[i] = std::log(k * k + kCandidateFloor);
    }
    const bool shaped = Whiten(logSpectrum, whitened);
    for (std::size_t p = 0; p < pictures_.size(); ++p) {
      double score = 0.0;
      if (shaped && !pictures_[p].empty()) {
        for (std::size_t i = 0; i < n; ++i)
          score += static_cast<double>(whitened[i]) * pictures_[p][i];
      }
      rankings[p].push_back({shape, score});
    }
  }
  for (std::vector<BlurScore>& ranking : rankings) {
    std::stable_sort(ranking.begin(), ranking.end(),
                     [](const BlurScore& a, const BlurScore& b) { return a.score > b.score; });
  }
  return rankings;
}

ZeroEvidence BlurEstimator::AtZeros(const BlurShape& blur) {
  TransformCandidate(blur);
  const float* spectrum = engine_->spectrum();
  std::vector<std::size_t> zeros;
  for (std::size_t i = 0; i < band_.size(); ++i) {
    const double k = spectrum[2 * band_[i]];
    if (k * k < kZeroPower) zeros.push_back(i);
  }
  // The median over the pictures of each one's median over the zeros.
  auto atZeros = [&](const std::vector<std::vector<float>>& levels) {
    std::vector<double> perPicture;
    for (const std::vector<float>& picture : levels) {
      if (picture.empty() || zeros.empty()) continue;
      std::vector<double> values;
      for (std::size_t i : zeros) values.push_back(picture[i]);
      perPicture.push_back(Median(values));
    }
    return perPicture.empty() ? std::numeric_limits<double>::quiet_NaN() : Median(perPicture);
  };
  ZeroEvidence evidence;
  evidence.aboveNoise = atZeros(aboveNoise_);
  evidence.belowTrend = atZeros(belowTrend_);
  if (std::isnan(evidence.aboveNoise)) {
    evidence.aboveNoise = std::numeric_limits<double>::infinity();
    evidence.belowTrend = 0.0;
  }
  return evidence;
}

BlurVerdict BlurEstimator::Estimate() {
  const BlurVerdict verdict = VoteOnBlur(Rank());
  return ConfirmAtZeros(verdict, AtZeros(verdict.winner.blur));
}

BlurVerdict ConfirmAtZeros(BlurVerdict verdict, const ZeroEvidence& zeros) {
  verdict.zeros = zeros;
  verdict.confident = verdict.confident && (zeros.aboveNoise <= kZeroFloorDecades ||
                                            zeros.belowTrend >= kDeepZeroDecades);
  return verdict;
}

BlurVerdict VoteOnBlur(const std::vector<std::vector<BlurScore>>& rankings) {
  if (rankings.empty() || rankings[0].size() < 2) {
    throw std::invalid_argument("the blur vote needs a ranking of at least two candidates");
  }
  auto key = [](const BlurShape& s) { return std::make_tuple(s.line, s.x, s.y); };
  std::map<std::tuple<bool, double, double>, BlurScore> totals;
  for (const std::vector<BlurScore>& ranking : rankings) {
    for (const BlurScore& entry : ranking) {
      BlurScore& total = totals.emplace(key(entry.blur), BlurScore{entry.blur, 0.0}).first->second;
      total.score += entry.score;
    }
  }
  std::vector<BlurScore> means;
  for (const auto& item : totals) {
    means.push_back({item.second.blur, item.second.score / static_cast<double>(rankings.size())});
  }
  std::stable_sort(means.begin(), means.end(),
                   [](const BlurScore& a, const BlurScore& b) { return a.score > b.score; });
  BlurVerdict verdict;
  verdict.winner = means[0];
  verdict.runnerUp = means[1];
  verdict.pictures = static_cast<int>(rankings.size());
  for (const std::vector<BlurScore>& ranking : rankings) {
    if (ranking[0].blur == verdict.winner.blur) ++verdict.agreeing;
  }
  verdict.confident =
      verdict.winner.score >= kConfidentScore && 2 * verdict.agreeing > verdict.pictures;
  return verdict;
}

}  // namespace velmo
