#pragma once
// Blind estimation of a motion or defocus blur from the zeros it leaves in a picture's power
// spectrum. A blur multiplies the spectrum by the blur's own spectrum, whose zeros (parallel
// stripes for a line, rings for a disk) survive in the picture's log power spectrum once its
// smooth fall-off is taken out. Each candidate blur's log spectrum, whitened the same way, is
// compared with the picture's; the best match is the estimate.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/fft/fft_engine.h"

namespace velmo {

// A blur in the script's terms: a line from (-y, -x) to (y, x) (rows down, columns right, as on
// screen) or, with line false, a disk of radius x (y is then 0). The estimate's sizes are
// whole or half samples.
struct BlurShape {
  bool line = true;
  double x = 0.0;
  double y = 0.0;
};

bool operator==(const BlurShape& a, const BlurShape& b);
bool operator!=(const BlurShape& a, const BlurShape& b);

// "line x=6 y=2", "line x=3.5 y=-1" or "disk x=4.5".
std::string DescribeBlur(const BlurShape& blur);

// A size as the estimate prints it: "3", "3.5", "-0.5".
std::string FormatBlurSize(double value);

// How well a candidate blur explains a picture: the correlation, from -1 to 1, of the
// picture's whitened log spectrum with the candidate's. 0 for a picture without detail.
struct BlurScore {
  BlurShape blur;
  double score = 0.0;
};

// The candidates searched, in steps of half a sample: every line with 0.5 <= max(x, |y|) <=
// maxLine (each drawn once: x >= 0, and y > 0 where x is 0) and every disk of radius 1 to
// maxDisk.
struct BlurSearchRange {
  int maxLine = 15;
  int maxDisk = 12;
};

// Pictures smaller than this on either side carry too few spectral bins to estimate from.
constexpr int kMinEstimateSide = 64;

struct BlurVerdict;

// Whether a picture's power vanishes where a blur's does. At a real blur's zeros it falls to
// the noise; in a clean picture (noise and rounding far below its detail) the tiles' window
// lets the power beside a zero leak in, but the dip stays deep below the spectrum's trend.
// Where a sharp picture's structure only resembles a blur's pattern, its power there stays
// well above the noise and near its trend.
struct ZeroEvidence {
  // log10 of the power over that of white noise of the picture's sigma (8-bit levels, at least
  // that of rounding to whole levels); infinite without zeros in the band or without a
  // picture with detail.
  double aboveNoise = 0.0;
  // log10 of the smooth trend fitted to the picture's log spectrum over the power.
  double belowTrend = 0.0;
};

// Estimates the blur of pictures of one size. Not safe to use from several threads at once.
class BlurEstimator {
 public:
  // For width x height pictures. The spectrum is taken over square tiles of the largest power
  // of two up to 256 that fits the picture. Throws std::invalid_argument when a side is below
  // kMinEstimateSide or the range is empty or too long for the tile (2 * maxLine and
  // 2 * maxDisk below the tile side), and std::runtime_error when the FFT library cannot be
  // bound, allocated or planned.
  BlurEstimator(int width, int height, const BlurSearchRange& range = {});
  ~BlurEstimator();
  BlurEstimator(const BlurEstimator&) = delete;
  BlurEstimator& operator=(const BlurEstimator&) = delete;

  // Takes one picture in: width x height samples, sample (r, c) at picture[r * pitch + c], rows
  // top to bottom as on screen, worth levelsPerUnit 8-bit levels a unit (the scores depend only
  // on the shape of the spectrum; the noise it is compared with at the zeros, on the scale).
  void AddPicture(const float* picture, std::ptrdiff_t pitch, double levelsPerUnit = 1.0);

  // For each picture added, in order: every candidate with its score, best first.
  std::vector<std::vector<BlurScore>> Rank();

  // The pictures' power at the blur's zeros, the band's bins where the blur's power is below
  // 1e-3: each picture's median over them, then the median over the pictures, of how far (in
  // decades) it lies above the picture's noise and below the picture's smooth trend.
  ZeroEvidence AtZeros(const BlurShape& blur);

  // VoteOnBlur over Rank(), confirmed by ConfirmAtZeros with the winner's AtZeros.
  BlurVerdict Estimate();

  int tileSize() const { return tile_; }
  const BlurSearchRange& range() const { return range_; }

 private:
  // The log spectrum whitened in place over the band; false when it is flat (nothing to fit).
  bool Whiten(std::vector<double>& logSpectrum, std::vector<float>& whitened) const;
  // The candidate drawn centred in the tile and transformed: its spectrum is then real (the
  // blur is point-symmetric) up to the signs of the centring, in the engine's spectrum.
  void TransformCandidate(const BlurShape& shape);
  // The power white noise of the picture's sigma (8-bit levels, at least that of rounding to
  // whole levels) has in each bin of the windowed tiles.
  double NoisePower(const float* picture, std::ptrdiff_t pitch, double levelsPerUnit) const;

  const BlurSearchRange range_;
  const int width_;
  const int height_;
  int tile_ = 0;
  std::vector<float> window_;       // the Hann taper of one tile side
  std::vector<std::size_t> band_;   // half-spectrum bins inside the band of radii
  std::vector<double> bandWeight_;  // sqrt of each band bin's multiplicity in the full plane
  std::vector<double> basis_;       // 3 orthonormal (weighted) trend vectors over the band
  std::unique_ptr<FftEngine> engine_;
  std::vector<std::vector<float>> pictures_;  // whitened spectra; empty for a flat picture
  // Per picture, over the band, log10 of its power relative to its noise's and to its trend;
  // empty for a flat picture.
  std::vector<std::vector<float>> aboveNoise_;
  std::vector<std::vector<float>> belowTrend_;
};

// The clip's estimate from the rankings of several of its pictures.
struct BlurVerdict {
  BlurScore winner;    // the highest mean score over the pictures
  BlurScore runnerUp;  // the second highest
  int pictures = 0;
  int agreeing = 0;  // pictures whose own best candidate is the winner
  ZeroEvidence zeros;  // the winner's BlurEstimator::AtZeros, once confirmed
  bool confident = false;
};

// Scores below this are no evidence of a blur.
constexpr double kConfidentScore = 0.3;
// A blur's zeros leave the picture's power within this many decades of its noise there, or
// (in a clean picture) at least kDeepZeroDecades below its trend.
constexpr double kZeroFloorDecades = 0.25;
constexpr double kDeepZeroDecades = 0.5;

// The verdict with its winner's evidence at the zeros: still confident when the power there
// is within kZeroFloorDecades of the noise or kDeepZeroDecades below the trend.
BlurVerdict ConfirmAtZeros(BlurVerdict verdict, const ZeroEvidence& zeros);

// Votes: ranks the candidates by their mean score over the rankings. The verdict is confident
// when the winner's mean reaches kConfidentScore and more than half of the pictures rank it
// first. Needs at least one ranking of at least two candidates, all over the same candidates.
BlurVerdict VoteOnBlur(const std::vector<std::vector<BlurScore>>& rankings);

}  // namespace velmo
