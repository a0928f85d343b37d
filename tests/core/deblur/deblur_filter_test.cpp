// The deblurring filter on whole channels: flat pictures, tiny frames and extreme blurs, a true
// blur restored as well as the numpy reference of the method restores it, the sample types,
// bottom-up storage, other channels' bytes, and calls from several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "core/deblur/deblur_filter.h"
#include "core/deblur/deblur_geometry.h"
#include "core/filter/sample_transfer.h"
#include "core/script/deblur_function.h"

namespace velmo {
namespace {

constexpr SampleFormat kUInt8{SampleType::UInt8, 8};
constexpr SampleFormat kFloat{SampleType::Float32, 32};

// The sparse prior runs 6 iterations from the data, unless iterations says otherwise (0: the
// warm-started schedule).
DeblurSettings Settings(bool line, int x, int y, DeblurPrior prior, double noise = -1.0,
                        int iterations = 6) {
  DeblurSettings s;
  s.iterations = iterations;
  s.shape = {line, static_cast<double>(x), static_cast<double>(y), 0.0};
  s.prior = prior;
  s.noise = noise;
  return s;
}

std::vector<uint8_t> Deblur(const DeblurFilter& filter, const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out(in.size());
  filter.Filter({in.data(), filter.width(), 1}, {out.data(), filter.width(), 1}, kUInt8);
  return out;
}

double Psnr(const std::vector<double>& truth, const std::vector<uint8_t>& picture) {
  double sum = 0.0;
  for (size_t i = 0; i < truth.size(); ++i) sum += (truth[i] - picture[i]) * (truth[i] - picture[i]);
  return 10.0 * std::log10(255.0 * 255.0 / (sum / truth.size()));
}

TEST(DeblurFilter, FlatPicturesComeBackUnchanged) {
  for (DeblurPrior prior : {DeblurPrior::Smooth, DeblurPrior::Sparse}) {
    for (int value : {0, 17, 128, 255}) {
      for (const auto& blur : {Settings(true, 6, 2, prior), Settings(false, 5, 0, prior),
                               Settings(true, 0, -9, prior, 0.0)}) {
        SCOPED_TRACE(testing::Message() << "prior " << static_cast<int>(prior) << " value "
                                        << value << " x " << blur.shape.x);
        const DeblurFilter filter(37, 23, false, blur);
        const std::vector<uint8_t> in(37 * 23, static_cast<uint8_t>(value));
        EXPECT_EQ(Deblur(filter, in), in);
      }
    }
  }
}

// Frames far smaller than the PSF, and the longest blurs: transforms stay small, and the
// floats before the final rounding stay finite and within a few picture ranges.
TEST(DeblurFilter, TinyFramesAndExtremeBlursStayFiniteAndBounded) {
  const int sizes[][2] = {{16, 16}, {8, 4}, {4, 8}, {4, 4}, {2, 3}, {1, 1}};
  const DeblurSettings blurs[] = {
      Settings(true, 2, 2, DeblurPrior::Sparse),   Settings(true, 50, 0, DeblurPrior::Sparse),
      Settings(true, 0, 50, DeblurPrior::Smooth),  Settings(true, 50, -50, DeblurPrior::Sparse),
      Settings(false, 30, 0, DeblurPrior::Sparse), Settings(false, 30, 0, DeblurPrior::Smooth)};
  for (const auto& size : sizes) {
    for (const DeblurSettings& blur : blurs) {
      const int w = size[0];
      const int h = size[1];
      SCOPED_TRACE(testing::Message() << w << "x" << h << " line " << blur.shape.line << " x "
                                      << blur.shape.x << " y " << blur.shape.y);
      const DeblurFilter filter(w, h, false, blur);
      EXPECT_LE(filter.fftWidth(), 250);
      EXPECT_LE(filter.fftHeight(), 250);
      std::vector<float> in(static_cast<size_t>(w) * h);
      for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>((i * 7919) % 256) / 255;
      std::vector<float> out(in.size());
      filter.Filter({reinterpret_cast<const uint8_t*>(in.data()), 4 * w, 4},
                    {reinterpret_cast<uint8_t*>(out.data()), 4 * w, 4}, kFloat);
      for (float v : out) {
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_GT(v, -4.0f);
        EXPECT_LT(v, 5.0f);
      }
    }
  }
}

// A synthetic picture (ramps, blocks, a texture, two disks), truly blurred: every output pixel
// a weighted sum of the sharp picture around it, the picture continuing past the frame.
std::vector<double> Sharp(int h, int w) {
  std::vector<double> v(static_cast<size_t>(h) * w);
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      int s = 40 + (r * 3 + c * 2) % 96 + ((r / 12 + c / 16) % 2 == 0 ? 30 : 0) + (r * c) % 23;
      if ((r - 40) * (r - 40) + (c - 48) * (c - 48) < 300) s = 230;
      if ((r - 20) * (r - 20) + (c - 20) * (c - 20) < 64) s = 15;
      v[static_cast<size_t>(r) * w + c] = std::clamp(s, 0, 255);
    }
  }
  return v;
}

struct Blurred {
  std::vector<double> truth;  // the sharp frame
  std::vector<uint8_t> frame;
};

// An L-shaped 7x7 kernel, without point symmetry: its spectrum is complex.
PsfGrid LKernel() {
  PsfGrid k;
  k.rows = 7;
  k.columns = 7;
  k.weights.assign(49, 0.0);
  for (int i = 0; i < 7; ++i) k.weights[i * 7] = k.weights[42 + i] = 1.0 / 13;
  return k;
}

DeblurSettings KernelSettings(DeblurPrior prior, const PsfGrid& kernel = LKernel()) {
  DeblurSettings s;
  s.kernel = kernel;
  s.prior = prior;
  return s;
}

Blurred TrueBlur(const PsfGrid& drawn, bool noisy, int w = 64, int h = 48) {
  const int margin = 16;
  const int bigWidth = w + 2 * margin;
  const std::vector<double> big = Sharp(h + 2 * margin, bigWidth);
  const std::vector<PsfSample> psf = DeblurPsfSamples(drawn);
  Blurred b;
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      double sum = 0.0;
      for (const PsfSample& s : psf) {
        sum += s.weight * big[static_cast<size_t>(r + margin - s.dy) * bigWidth + c + margin - s.dx];
      }
      // A deterministic, uneven pattern of -3..3 levels as noise.
      if (noisy) sum += (r * r * 13 + c * c * 7 + r * c * 5) % 7 - 3;
      b.frame.push_back(static_cast<uint8_t>(std::clamp(std::floor(sum + 0.5), 0.0, 255.0)));
      b.truth.push_back(big[static_cast<size_t>(r + margin) * bigWidth + c + margin]);
    }
  }
  return b;
}

Blurred TrueBlur(bool line, int x, int y, bool noisy) {
  return TrueBlur(DrawPsfShape({line, static_cast<double>(x), static_cast<double>(y), 0.0}),
                  noisy);
}

TEST(DeblurFilter, TrueBlurRestoredAsTheReferenceRestoresIt) {
  // PSNR (dB) against the sharp picture, from the method's float64 reference on the same
  // frames: blurred, smooth, sparse with 6 iterations, noise estimated. The sloped line's
  // extension is mirrored along the line.
  struct Case {
    bool line;
    int x, y;
    bool noisy;
    double blurred, smooth, sparse;
  } const cases[] = {
      {true, 5, 2, false, 20.990, 23.813, 25.680},
      {true, 5, 2, true, 20.964, 23.030, 24.436},
      {false, 3, 0, false, 22.856, 26.009, 28.196},
      {false, 3, 0, true, 22.822, 24.487, 26.085},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "line " << c.line << " x " << c.x << " y " << c.y
                                    << " noisy " << c.noisy);
    const Blurred b = TrueBlur(c.line, c.x, c.y, c.noisy);
    EXPECT_NEAR(Psnr(b.truth, b.frame), c.blurred, 0.01);
    const DeblurFilter smooth(64, 48, false, Settings(c.line, c.x, c.y, DeblurPrior::Smooth));
    const DeblurFilter sparse(64, 48, false, Settings(c.line, c.x, c.y, DeblurPrior::Sparse));
    // Single against double precision and one FFT library against another: a few hundredths.
    EXPECT_NEAR(Psnr(b.truth, Deblur(smooth, b.frame)), c.smooth, 0.05);
    EXPECT_NEAR(Psnr(b.truth, Deblur(sparse, b.frame)), c.sparse, 0.05);
  }
}

// PSNR (dB) against the truth over the outer `band` columns (both sides) or rows (both ends)
// of w x h pictures.
double EdgePsnr(const std::vector<double>& truth, const std::vector<uint8_t>& picture, int w,
                int h, int band, bool columns) {
  double sum = 0.0;
  size_t count = 0;
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      const int dist = columns ? std::min(c, w - 1 - c) : std::min(r, h - 1 - r);
      if (dist >= band) continue;
      const double d = truth[static_cast<size_t>(r) * w + c] - picture[static_cast<size_t>(r) * w + c];
      sum += d * d;
      ++count;
    }
  }
  return 10.0 * std::log10(255.0 * 255.0 / (sum / count));
}

// Near the edges a sloped motion restores no worse than it came: the extension mirrored
// straight across an edge would carry the opposite slope, which no picture blurred by the PSF
// explains, and leave stripes along the line there. Axis-aligned lines and disks are mirror
// symmetric and restore as before. Fractional lines are mirrored along their own slope.
TEST(DeblurFilter, EdgesOfSlopedBlursAreNoWorseThanTheInput) {
  const int w = 128, h = 96;
  const struct {
    double x, y;
    bool noisy;
  } cases[] = {{3, -3, false}, {3, -3, true}, {3, 3, false},     {5, -2, false}, {2, 5, true},
               {4, 0, false},  {0, 4, false}, {3.5, -2.5, false}, {4.5, 1.5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y << " noisy " << c.noisy);
    DeblurSettings settings = Settings(true, 0, 0, DeblurPrior::Sparse);
    settings.shape = {true, c.x, c.y, 0.0};
    const Blurred b = TrueBlur(DrawPsfShape(settings.shape), c.noisy, w, h);
    const DeblurFilter filter(w, h, false, settings);
    const std::vector<uint8_t> out = Deblur(filter, b.frame);
    for (bool columns : {true, false}) {
      SCOPED_TRACE(columns ? "outer columns" : "outer rows");
      EXPECT_GE(EdgePsnr(b.truth, out, w, h, 16, columns),
                EdgePsnr(b.truth, b.frame, w, h, 16, columns));
    }
  }
}

// The warm-started schedule (a smooth start, three iterations) restores about as well as six
// iterations from the data, on both transform paths. This small synthetic frame without noise
// is among its harder cases (on photographs it gains 0.09 dB on average): a few tenths of a dB
// below at worst.
TEST(DeblurFilter, WarmStartMatchesSixIterations) {
  double sum = 0.0;
  int count = 0;
  for (bool line : {true, false}) {
    for (bool noisy : {false, true}) {
      const int x = line ? 5 : 3;
      const int y = line ? 2 : 0;
      SCOPED_TRACE(testing::Message() << "line " << line << " noisy " << noisy);
      const Blurred b = TrueBlur(line, x, y, noisy);
      const DeblurFilter six(64, 48, false, Settings(line, x, y, DeblurPrior::Sparse));
      const double reference = Psnr(b.truth, Deblur(six, b.frame));
      for (DeblurTransforms path : {DeblurTransforms::Fused, DeblurTransforms::OutOfPlace}) {
        const DeblurFilter warm(64, 48, false, Settings(line, x, y, DeblurPrior::Sparse, -1.0, 0),
                                path);
        const double restored = Psnr(b.truth, Deblur(warm, b.frame));
        EXPECT_GT(restored, reference - 1.0);
        sum += restored - reference;
        ++count;
      }
    }
  }
  EXPECT_GT(sum / count, -0.3);
}

// A kernel without point symmetry is restored with its whole complex spectrum: far above the
// blurred input with either prior, and far above the same kernel turned by half a turn (whose
// spectrum is the conjugate: what the real part alone would half-confuse with it).
TEST(DeblurFilter, KernelWithoutSymmetryUsesItsWholeSpectrum) {
  PsfGrid turned = LKernel();
  std::reverse(turned.weights.begin(), turned.weights.end());
  for (bool noisy : {false, true}) {
    SCOPED_TRACE(testing::Message() << "noisy " << noisy);
    const Blurred b = TrueBlur(LKernel(), noisy);
    const double blurred = Psnr(b.truth, b.frame);
    for (DeblurPrior prior : {DeblurPrior::Smooth, DeblurPrior::Sparse}) {
      const DeblurFilter right(64, 48, false, KernelSettings(prior));
      const DeblurFilter wrong(64, 48, false, KernelSettings(prior, turned));
      const double restored = Psnr(b.truth, Deblur(right, b.frame));
      EXPECT_GT(restored, blurred + 2.0);
      EXPECT_GT(restored, Psnr(b.truth, Deblur(wrong, b.frame)) + 3.0);
    }
  }
}

// A colour blur of the full picture seen on 4:2:0 chroma (the blurred picture averaged over
// 2x2 blocks): the chroma filter, the luma's PSF brought to the chroma grid, restores it well
// above the blurred chroma, for a line of whole and of fractional size, a disk and a kernel.
TEST(DeblurFilter, ChromaRestoredOnItsOwnGrid) {
  const int h = 96, w = 128, margin = 24;
  const int bigWidth = w + 2 * margin;
  const std::vector<double> big = Sharp(h + 2 * margin, bigWidth);
  auto kernelOf = [](const PsfGrid& g) {
    DeblurSettings s;
    s.kernel = g;
    s.iterations = 6;
    return s;
  };
  DeblurSettings fractional;
  fractional.iterations = 6;
  fractional.shape = {true, 4.5, -2.0, 0.0};
  const DeblurSettings blurs[] = {Settings(true, 6, 2, DeblurPrior::Sparse),
                                  Settings(false, 4, 0, DeblurPrior::Sparse), fractional,
                                  kernelOf(LKernel())};
  for (const DeblurSettings& luma : blurs) {
    SCOPED_TRACE(testing::Message() << "line " << luma.shape.line << " x " << luma.shape.x
                                    << " kernel " << luma.kernel.rows);
    const std::vector<PsfSample> psf = DeblurPsfSamples(
        luma.kernel.rows > 0 ? luma.kernel : DrawPsfShape(luma.shape));
    std::vector<double> blurred(static_cast<size_t>(h) * w);
    for (int r = 0; r < h; ++r) {
      for (int c = 0; c < w; ++c) {
        double sum = 0.0;
        for (const PsfSample& s : psf) {
          sum += s.weight *
                 big[static_cast<size_t>(r + margin - s.dy) * bigWidth + c + margin - s.dx];
        }
        blurred[static_cast<size_t>(r) * w + c] = sum;
      }
    }
    std::vector<double> truth;
    std::vector<uint8_t> chroma;
    for (int r = 0; r < h; r += 2) {
      for (int c = 0; c < w; c += 2) {
        double b = 0.0, t = 0.0;
        for (int k = 0; k < 4; ++k) {
          b += blurred[static_cast<size_t>(r + k / 2) * w + c + k % 2];
          t += big[static_cast<size_t>(r + k / 2 + margin) * bigWidth + c + k % 2 + margin];
        }
        chroma.push_back(static_cast<uint8_t>(std::lround(b / 4)));
        truth.push_back(t / 4);
      }
    }
    const DeblurFilter filter(w / 2, h / 2, false, ChromaSettings(luma, 1, 1));
    const std::vector<uint8_t> restored = Deblur(filter, chroma);
    // Measured inside the outer 8 samples: what sloped lines leave at the edges at noise 0 is
    // the edges' own matter, on luma as on chroma.
    std::vector<double> innerTruth;
    std::vector<uint8_t> innerBlurred, innerRestored;
    for (int r = 8; r < h / 2 - 8; ++r) {
      for (int c = 8; c < w / 2 - 8; ++c) {
        const size_t i = static_cast<size_t>(r) * (w / 2) + c;
        innerTruth.push_back(truth[i]);
        innerBlurred.push_back(chroma[i]);
        innerRestored.push_back(restored[i]);
      }
    }
    EXPECT_GT(Psnr(innerTruth, innerRestored), Psnr(innerTruth, innerBlurred) + 2.0);
  }
}

// The fused transform path against the plain two-dimensional pair, on pictures of sizes
// whose transform rows do (48x64: 128 rows, the data built in the transform's own buffer)
// and do not divide into the fused path's row groups, both priors, a line and a disk: within
// one level at 8 bits, within rounding as floats.
TEST(DeblurFilter, FusedAndPlainTransformsAgree) {
  const int sizes[][2] = {{64, 48}, {37, 23}, {101, 70}, {5, 130}, {48, 64}};
  const DeblurSettings blurs[] = {
      Settings(true, 5, 2, DeblurPrior::Sparse), Settings(true, 5, 2, DeblurPrior::Smooth),
      Settings(false, 3, 0, DeblurPrior::Sparse), Settings(false, 3, 0, DeblurPrior::Smooth, 2.0),
      Settings(true, 1, -7, DeblurPrior::Sparse, 0.0), KernelSettings(DeblurPrior::Sparse),
      KernelSettings(DeblurPrior::Smooth)};
  for (const auto& size : sizes) {
    const int w = size[0];
    const int h = size[1];
    std::vector<uint8_t> in(static_cast<size_t>(w) * h);
    std::vector<float> floats(in.size());
    const std::vector<double> sharp = Sharp(h, w);
    for (size_t i = 0; i < in.size(); ++i) {
      in[i] = static_cast<uint8_t>(std::clamp(sharp[i] + static_cast<double>(i * 7919 % 13) - 6,
                                              0.0, 255.0));
      floats[i] = in[i] / 255.0f;
    }
    for (const DeblurSettings& blur : blurs) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " line " << blur.shape.line << " x "
                                      << blur.shape.x << " y " << blur.shape.y << " prior "
                                      << static_cast<int>(blur.prior));
      const DeblurFilter fused(w, h, false, blur, DeblurTransforms::Fused);
      const DeblurFilter plain(w, h, false, blur, DeblurTransforms::OutOfPlace);
      ASSERT_TRUE(fused.fused());
      ASSERT_FALSE(plain.fused());
      const std::vector<uint8_t> a = Deblur(fused, in);
      const std::vector<uint8_t> b = Deblur(plain, in);
      int worst = 0;
      for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
      EXPECT_LE(worst, 1);
      std::vector<float> fa(in.size()), fb(in.size());
      fused.Filter({reinterpret_cast<const uint8_t*>(floats.data()), 4 * w, 4},
                   {reinterpret_cast<uint8_t*>(fa.data()), 4 * w, 4}, kFloat);
      plain.Filter({reinterpret_cast<const uint8_t*>(floats.data()), 4 * w, 4},
                   {reinterpret_cast<uint8_t*>(fb.data()), 4 * w, 4}, kFloat);
      double worstFloat = 0.0;
      for (size_t i = 0; i < fa.size(); ++i) {
        worstFloat = std::max(worstFloat, std::abs(static_cast<double>(fa[i]) - fb[i]));
      }
      // The sparse prior's shrink jumps at its threshold, so a gradient within rounding of it
      // may go either way on the two paths and move the samples around it by a fraction of a
      // level (measured over many runs, each planning its own transforms: up to 0.36 on the
      // sloped line at noise 0, in about one run in ten).
      EXPECT_LT(worstFloat, 0.5 / 255);
    }
  }
}

// The same picture at 8 bits, at 16 bits and as floats restores to the same levels, with the
// noise estimated on each.
TEST(DeblurFilter, SampleTypesAgree) {
  const Blurred b = TrueBlur(true, 5, 2, true);
  const DeblurFilter filter(64, 48, false, Settings(true, 5, 2, DeblurPrior::Sparse));
  const std::vector<uint8_t> bytes = Deblur(filter, b.frame);
  std::vector<uint16_t> words(b.frame.size()), wordsOut(b.frame.size());
  std::vector<float> floats(b.frame.size()), floatsOut(b.frame.size());
  for (size_t i = 0; i < b.frame.size(); ++i) {
    words[i] = static_cast<uint16_t>(b.frame[i] * 257);
    floats[i] = b.frame[i] / 255.0f;
  }
  filter.Filter({reinterpret_cast<const uint8_t*>(words.data()), 128, 2},
                {reinterpret_cast<uint8_t*>(wordsOut.data()), 128, 2},
                {SampleType::UInt16, 16});
  filter.Filter({reinterpret_cast<const uint8_t*>(floats.data()), 256, 4},
                {reinterpret_cast<uint8_t*>(floatsOut.data()), 256, 4}, kFloat);
  for (size_t i = 0; i < bytes.size(); ++i) {
    EXPECT_NEAR(wordsOut[i] / 257.0, bytes[i], 1.0) << i;
    EXPECT_NEAR(std::clamp(floatsOut[i] * 255.0f, 0.0f, 255.0f), bytes[i], 1.0) << i;
  }
}

// Bottom-up storage draws the line with -y, so filtering the rows in reverse order gives the
// reversed result; a disk is the same either way.
TEST(DeblurFilter, BottomUpRowsMeanTheSameDirectionOnScreen) {
  const Blurred b = TrueBlur(true, 4, 3, false);
  std::vector<uint8_t> flipped(b.frame.size());
  for (int r = 0; r < 48; ++r) std::memcpy(&flipped[r * 64], &b.frame[(47 - r) * 64], 64);
  const DeblurFilter topDown(64, 48, false, Settings(true, 4, 3, DeblurPrior::Sparse));
  const DeblurFilter bottomUp(64, 48, true, Settings(true, 4, 3, DeblurPrior::Sparse));
  const std::vector<uint8_t> a = Deblur(topDown, b.frame);
  const std::vector<uint8_t> f = Deblur(bottomUp, flipped);
  for (int r = 0; r < 48; ++r) {
    for (int c = 0; c < 64; ++c) EXPECT_NEAR(a[r * 64 + c], f[(47 - r) * 64 + c], 1) << r << "," << c;
  }
}

// A channel of packed pixels: the other channels' bytes and the row padding stay as they were.
TEST(DeblurFilter, WritesOnlyItsChannel) {
  const int w = 19, h = 11, step = 3, pitch = w * step + 5;
  std::vector<uint8_t> in(static_cast<size_t>(pitch) * h), out(in.size(), 0xA5);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 37);
  const DeblurFilter filter(w, h, true, Settings(true, 3, 1, DeblurPrior::Sparse));
  filter.Filter({in.data() + 1, pitch, step}, {out.data() + 1, pitch, step}, kUInt8);
  for (int r = 0; r < h; ++r) {
    for (int i = 0; i < pitch; ++i) {
      if (i % step != 1 || i >= w * step) {
        EXPECT_EQ(out[r * pitch + i], 0xA5) << r << "," << i;
      }
    }
  }
}

// One instance serving several threads at once gives each the result of a lone call, within
// one level (each thread's workspace has its own plans).
TEST(DeblurFilter, OneInstanceServesManyThreads) {
  const Blurred b = TrueBlur(false, 3, 0, true);
  const DeblurFilter filter(64, 48, false, Settings(false, 3, 0, DeblurPrior::Sparse));
  const std::vector<uint8_t> alone = Deblur(filter, b.frame);
  std::vector<std::vector<uint8_t>> results(4);
  std::vector<std::thread> threads;
  for (auto& result : results) {
    threads.emplace_back([&] {
      for (int i = 0; i < 3; ++i) result = Deblur(filter, b.frame);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_LE(filter.workspaces(), 5u);
  for (const auto& result : results) {
    for (size_t i = 0; i < alone.size(); ++i) EXPECT_NEAR(result[i], alone[i], 1) << i;
  }
}

// The store of contiguous 8-bit rows (16 samples at a time) against the sample-by-sample store
// of strided ones: rounding to nearest with ties to even, clamping, NaN and infinities as 0 or
// 255, and rows whose length is no multiple of 16.
TEST(DeblurFilter, ContiguousAndStridedStoresAgree) {
  const float special[] = {0.5f, 1.5f, 2.5f, 254.5f, 255.49f, 255.5f, -0.5f, -0.49f, 1e9f,
                           -1e9f, std::nanf(""), INFINITY, -INFINITY, 127.5f, 3.49999f, 0.0f};
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> value(-40.0f, 300.0f);
  const SampleTransfer bytes(kUInt8, MachineCpuLevel());
  for (int width : {1, 15, 16, 17, 40}) {
    SCOPED_TRACE(width);
    const int height = 3, fftWidth = width + 5;
    std::vector<float> buffer(static_cast<size_t>(fftWidth) * height);
    for (size_t i = 0; i < buffer.size(); ++i) {
      buffer[i] = i % 3 == 0 ? special[i / 3 % 16] : value(rng);
    }
    for (float toLevels : {1.0f, 255.0f}) {
      std::vector<float> scaled(buffer);
      for (float& v : scaled) v /= toLevels;
      std::vector<uint8_t> contiguous(static_cast<size_t>(width) * height);
      std::vector<uint8_t> strided(2 * contiguous.size());
      bytes.StoreRounded(scaled.data(), fftWidth, width, height, toLevels,
                         {contiguous.data(), width, 1});
      bytes.StoreRounded(scaled.data(), fftWidth, width, height, toLevels,
                         {strided.data(), 2 * width, 2});
      for (size_t i = 0; i < contiguous.size(); ++i) {
        EXPECT_EQ(contiguous[i], strided[2 * i]) << i << ": " << scaled[i / width * fftWidth + i % width];
      }
    }
    const float ties[] = {0.5f, 1.5f, 2.5f, 254.5f};
    const uint8_t even[] = {0, 2, 2, 254};
    uint8_t out[4];
    bytes.StoreRounded(ties, 4, 4, 1, 1.0f, {out, 4, 1});
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], even[i]);
  }
}

}  // namespace
}  // namespace velmo
