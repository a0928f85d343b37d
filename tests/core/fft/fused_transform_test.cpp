#include "core/fft/fused_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/fft/fft_engine.h"
#include "core/fft/transform_size.h"
#include "tests/reference/plane_transfer_reference.h"
#include "tests/core/fft/fake_fftw.h"

namespace velmo {

namespace {

// The machine's own form of the spectrum product.
velmo::SpectrumProduct Product() { return velmo::SpectrumProductFor(velmo::MachineCpuLevel()); }

// A picture of width x height float samples, and where Filter stores its rows.
class TestPicture : public PictureRows {
 public:
  TestPicture(int width, int height, unsigned seed)
      : width_(width),
        samples_(static_cast<size_t>(width) * height),
        filtered_(samples_.size(), std::numeric_limits<float>::quiet_NaN()),
        stores_(height, 0) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> value(0.0f, 255.0f);
    for (float& sample : samples_) sample = value(generator);
  }

  void Load(int first, int count, float* rows, int stride) override {
    for (int i = 0; i < count; ++i) {
      float* row = rows + static_cast<ptrdiff_t>(i) * stride;
      std::copy_n(&samples_[static_cast<size_t>(first + i) * width_], width_, row);
      std::fill(row + width_, row + stride, 0.0f);
    }
  }
  void Store(int first, int count, const float* rows, int stride) override {
    for (int i = 0; i < count; ++i) {
      std::copy_n(rows + static_cast<ptrdiff_t>(i) * stride, width_,
                  &filtered_[static_cast<size_t>(first + i) * width_]);
      ++stores_[first + i];
    }
  }

  const std::vector<float>& samples() const { return samples_; }
  const std::vector<float>& filtered() const { return filtered_; }
  const std::vector<int>& stores() const { return stores_; }

 private:
  int width_;
  std::vector<float> samples_;
  std::vector<float> filtered_;
  std::vector<int> stores_;
};

// A response as the filters design them: non-negative, the same for rows r and fftHeight - r
// (the magnitude spectrum of a real kernel), scaled by 1 / (fftWidth * fftHeight).
std::vector<float> RandomResponse(int fftWidth, int fftHeight, unsigned seed) {
  const int bins = fftWidth / 2 + 1;
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> gain(0.0f,
                                             2.0f / (static_cast<float>(fftWidth) * fftHeight));
  std::vector<float> response(static_cast<size_t>(bins) * fftHeight);
  for (int r = 0; r <= fftHeight / 2; ++r) {
    for (int c = 0; c < bins; ++c) {
      const float g = gain(generator);
      response[static_cast<size_t>(r) * bins + c] = g;
      response[static_cast<size_t>((fftHeight - r) % fftHeight) * bins + c] = g;
    }
  }
  return response;
}

// The plain path: the two-dimensional pair on the whole area, the picture in its top rows.
std::vector<float> PlainFilter(FftEngine& engine, const TestPicture& picture, int width, int height,
                               const std::vector<float>& response) {
  const int fftWidth = engine.fftWidth();
  std::fill_n(engine.realBuffer(), static_cast<size_t>(fftWidth) * engine.fftHeight(), 0.0f);
  for (int r = 0; r < height; ++r) {
    std::copy_n(&picture.samples()[static_cast<size_t>(r) * width], width,
                engine.realBuffer() + static_cast<ptrdiff_t>(r) * fftWidth);
  }
  engine.Forward();
  MultiplySpectrumReference(engine.spectrumWidth(), engine.spectrum(), response.data(),
                            engine.fftHeight());
  engine.Inverse();
  std::vector<float> out(static_cast<size_t>(width) * height);
  for (int r = 0; r < height; ++r) {
    std::copy_n(engine.realBuffer() + static_cast<ptrdiff_t>(r) * fftWidth, width,
                &out[static_cast<size_t>(r) * width]);
  }
  return out;
}

const char kRealLibrary[] = "libfftw3f.so.3";

// The fused path agrees with the plain one on random pictures and responses, over sizes odd and
// even, row counts below, at and between the row groups, spectra narrower and wider than a column
// block, and the sizes the filters choose for their common pictures. The workspace starts full of
// NaN: the fused path must not read what it has not written.
TEST(FusedTransform, AgreesWithThePlainPair) {
  struct Case {
    int width;
    int height;
    int fftWidth;
    int fftHeight;
  };
  int scratch[64];
  const Case cases[] = {{6, 3, 6, 4},
                        {5, 4, 5, 4},
                        {1, 1, 1, 1},
                        {15, 9, 15, 9},
                        {12, 17, 16, 24},
                        {100, 60, 135, 81},
                        {33, 40, 45, 64},
                        {720, 240, 768, 288},
                        {700, 401, 729, 405},
                        {720, 480, ChooseTransformSize(720 + 2 * 30, scratch),
                         ChooseTransformSize(480 + 2 * 30, scratch)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " in " +
                 std::to_string(c.fftWidth) + "x" + std::to_string(c.fftHeight));
    FftEngine engine;
    ASSERT_TRUE(engine.Bind({kRealLibrary}));
    ASSERT_TRUE(engine.Allocate(c.fftWidth, c.fftHeight));
    ASSERT_TRUE(engine.Plan());
    ASSERT_TRUE(HasFusedEntryPoints(engine.api()));
    FusedWorkspace workspace(engine.api(),
                             FusedTransform::WorkspaceFloats(c.fftWidth, c.fftHeight));
    ASSERT_TRUE(workspace);
    FusedTransform fused(engine.api());
    ASSERT_TRUE(fused.Plan(c.fftWidth, c.fftHeight, c.height, workspace.get()));
    std::fill_n(workspace.get(), FusedTransform::WorkspaceFloats(c.fftWidth, c.fftHeight),
                std::numeric_limits<float>::quiet_NaN());

    const std::vector<float> response = RandomResponse(c.fftWidth, c.fftHeight, 7);
    std::vector<float> arranged(fused.ArrangedFloats());
    fused.ArrangeResponse(response.data(), arranged.data());
    std::vector<float> back(response.size());
    fused.UnarrangeResponse(arranged.data(), back.data());
    EXPECT_TRUE(back == response) << "the arranged response does not give the response back";
    TestPicture picture(c.width, c.height, 11);
    const std::vector<float> plain = PlainFilter(engine, picture, c.width, c.height, response);
    // Twice: the second run starts from what the first left in the workspace.
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(run);
      fused.Filter(workspace.get(), arranged.data(), Product(), picture);
      double worst = 0.0;
      for (size_t i = 0; i < plain.size(); ++i) {
        worst = std::max(worst, std::abs(static_cast<double>(picture.filtered()[i]) - plain[i]));
        if (std::isnan(picture.filtered()[i])) worst = std::numeric_limits<double>::infinity();
      }
      EXPECT_LT(worst, 2e-3);
      EXPECT_TRUE(std::all_of(picture.stores().begin(), picture.stores().end(),
                              [run](int n) { return n == run + 1; }));
    }
  }
}

// One plan set serves several threads at once, each with its own workspace, and every thread
// gets what one thread alone gets.
TEST(FusedTransform, FiltersOnManyThreadsWithOnePlanSet) {
  const int width = 200;
  const int height = 120;
  const int fftWidth = 240;
  const int fftHeight = 150;
  FftEngine engine;
  ASSERT_TRUE(engine.Bind({kRealLibrary}));
  const size_t floats = FusedTransform::WorkspaceFloats(fftWidth, fftHeight);
  FusedWorkspace first(engine.api(), floats);
  FusedTransform fused(engine.api());
  ASSERT_TRUE(fused.Plan(fftWidth, fftHeight, height, first.get()));
  std::vector<float> arranged(fused.ArrangedFloats());
  fused.ArrangeResponse(RandomResponse(fftWidth, fftHeight, 3).data(), arranged.data());

  TestPicture alone(width, height, 5);
  fused.Filter(first.get(), arranged.data(), Product(), alone);

  constexpr int kThreads = 4;
  std::vector<std::unique_ptr<TestPicture>> pictures;
  std::vector<FusedWorkspace> workspaces;
  for (int i = 0; i < kThreads; ++i) {
    pictures.push_back(std::make_unique<TestPicture>(width, height, 5));
    workspaces.emplace_back(engine.api(), floats);
    ASSERT_TRUE(workspaces.back());
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      for (int repeat = 0; repeat < 3; ++repeat)
        fused.Filter(workspaces[i].get(), arranged.data(), Product(),
                     *pictures[i]);
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pictures[i]->filtered(), alone.filtered());
  }
}

// A block step that multiplies by an arranged response, reading it at the offsets the blocks
// are said to have, and records the blocks it was given.
class ArrangedProduct : public SpectrumBlocks {
 public:
  explicit ArrangedProduct(const std::vector<float>& arranged) : arranged_(arranged) {}
  void Apply(int first, int columns, int rows, float* bins, int binStride) override {
    blocks.push_back({first, columns, rows});
    for (int r = 0; r < rows; ++r) {
      for (int i = 0; i < columns; ++i) {
        const float gain = arranged_[static_cast<size_t>(first) * rows +
                                     static_cast<size_t>(r) * columns + i];
        bins[2 * (static_cast<ptrdiff_t>(r) * binStride + i)] *= gain;
        bins[2 * (static_cast<ptrdiff_t>(r) * binStride + i) + 1] *= gain;
      }
    }
  }
  struct Block {
    int first, columns, rows;
  };
  std::vector<Block> blocks;

 private:
  const std::vector<float>& arranged_;
};

// A block step that copies the bins of the half spectrum out, row-major, spectrumWidth wide.
class SpectrumCopy : public SpectrumBlocks {
 public:
  SpectrumCopy(int spectrumWidth, int fftHeight)
      : spectrumWidth_(spectrumWidth),
        bins(2 * static_cast<size_t>(spectrumWidth) * fftHeight,
             std::numeric_limits<float>::quiet_NaN()) {}
  void Apply(int first, int columns, int rows, float* block, int binStride) override {
    for (int r = 0; r < rows; ++r) {
      for (int i = 0; i < columns && first + i < spectrumWidth_; ++i) {
        for (int part = 0; part < 2; ++part) {
          bins[2 * (static_cast<size_t>(r) * spectrumWidth_ + first + i) + part] =
              block[2 * (static_cast<ptrdiff_t>(r) * binStride + i) + part];
        }
      }
    }
  }

 private:
  int spectrumWidth_;

 public:
  std::vector<float> bins;
};

// The column pass hands every block to a step once, in order, all rows of it, at the offsets
// of an arranged response: a step multiplying by it gives what Filter with the response gives.
// Forward hands over the forward transform itself (what the two-dimensional transform gives),
// and stores nothing. Sizes with the picture in every row and in fewer, and row counts that
// make the last row group reach back into the one before it.
TEST(FusedTransform, BlockStepsGetTheForwardSpectrum) {
  struct Case {
    int width, height, fftWidth, fftHeight;
  };
  const Case cases[] = {{6, 3, 6, 4},     {5, 4, 5, 4},       {15, 9, 15, 9},
                        {40, 40, 40, 40}, {100, 60, 135, 81}, {45, 64, 45, 64},
                        {700, 401, 729, 405}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " in " +
                 std::to_string(c.fftWidth) + "x" + std::to_string(c.fftHeight));
    FftEngine engine;
    ASSERT_TRUE(engine.Bind({kRealLibrary}));
    ASSERT_TRUE(engine.Allocate(c.fftWidth, c.fftHeight));
    ASSERT_TRUE(engine.Plan());
    const size_t floats = FusedTransform::WorkspaceFloats(c.fftWidth, c.fftHeight);
    FusedWorkspace workspace(engine.api(), floats);
    FusedTransform fused(engine.api());
    ASSERT_TRUE(fused.Plan(c.fftWidth, c.fftHeight, c.height, workspace.get()));
    const std::vector<float> response = RandomResponse(c.fftWidth, c.fftHeight, 5);
    std::vector<float> arranged(fused.ArrangedFloats());
    fused.ArrangeResponse(response.data(), arranged.data());

    TestPicture byResponse(c.width, c.height, 9);
    TestPicture byStep(c.width, c.height, 9);
    fused.Filter(workspace.get(), arranged.data(), Product(), byResponse);
    ArrangedProduct product(arranged);
    fused.Filter(workspace.get(), product, byStep);
    EXPECT_EQ(byStep.filtered(), byResponse.filtered());
    int next = 0;
    for (const ArrangedProduct::Block& b : product.blocks) {
      EXPECT_EQ(b.first, next);
      EXPECT_EQ(b.rows, c.fftHeight);
      EXPECT_EQ(b.columns, product.blocks.front().columns);
      next += b.columns;
    }
    EXPECT_EQ(static_cast<size_t>(next) * c.fftHeight, fused.ArrangedFloats());

    // Forward against the two-dimensional transform of the same area.
    const int spectrumWidth = c.fftWidth / 2 + 1;
    SpectrumCopy copy(spectrumWidth, c.fftHeight);
    TestPicture forwardOnly(c.width, c.height, 9);
    std::fill_n(workspace.get(), floats, std::numeric_limits<float>::quiet_NaN());
    fused.Forward(workspace.get(), copy, forwardOnly);
    EXPECT_TRUE(std::all_of(forwardOnly.stores().begin(), forwardOnly.stores().end(),
                            [](int n) { return n == 0; }));
    std::fill_n(engine.realBuffer(), static_cast<size_t>(c.fftWidth) * c.fftHeight, 0.0f);
    for (int r = 0; r < c.height; ++r) {
      std::copy_n(&forwardOnly.samples()[static_cast<size_t>(r) * c.width], c.width,
                  engine.realBuffer() + static_cast<ptrdiff_t>(r) * c.fftWidth);
    }
    engine.Forward();
    // Relative to the largest bin, the sum of the samples at frequency zero.
    const double scale = std::abs(engine.spectrum()[0]) + 1.0;
    double worst = 0.0;
    for (size_t i = 0; i < copy.bins.size(); ++i) {
      const double d = std::abs(static_cast<double>(copy.bins[i]) - engine.spectrum()[i]);
      worst = std::isnan(d) ? std::numeric_limits<double>::infinity() : std::max(worst, d);
    }
    EXPECT_LT(worst / scale, 1e-6);
  }
}

TEST(FusedTransform, RefusesSizesOutOfRange) {
  FftEngine engine;
  ASSERT_TRUE(engine.Bind({kRealLibrary}));
  FusedWorkspace workspace(engine.api(), FusedTransform::WorkspaceFloats(8, 8));
  struct Case {
    int fftWidth;
    int fftHeight;
    int rows;
  };
  for (const Case& c : {Case{0, 8, 4}, Case{8, 0, 1}, Case{8, 8, 0}, Case{8, 8, 9}}) {
    SCOPED_TRACE(std::to_string(c.fftWidth) + "x" + std::to_string(c.fftHeight) + ", " +
                 std::to_string(c.rows));
    FusedTransform fused(engine.api());
    EXPECT_FALSE(fused.Plan(c.fftWidth, c.fftHeight, c.rows, workspace.get()));
  }
  FusedTransform fused(engine.api());
  EXPECT_FALSE(fused.Plan(8, 8, 4, nullptr));
  ASSERT_TRUE(fused.Plan(8, 8, 4, workspace.get()));
  EXPECT_FALSE(fused.Plan(8, 8, 4, workspace.get()));
}

// On the stand-in library: a planning that fails stops there, and destruction gives back exactly
// the plans made up to it. One plan per pass serves all groups of 16 rows of the 40 and the one
// block of the 6-wide area, its 4 bins padded to a cache line of 8.
TEST(FusedTransform, ReleasesWhatAFailedPlanningLeft) {
  velmo::SharedLibrary control;
  ASSERT_TRUE(control.Load(FakeFftwFile()));
  FakeFftwRecord record = nullptr;
  control.Find("fake_fftw_record", record);
  ASSERT_NE(record, nullptr);
  const char* const rows = "malloc(3072)=b1 r2c(6,16,b1,1,16,b1,1,8)=p1 ";
  struct Case {
    int failAt;  // among the allocation and the plannings; 0: none
    std::string log;
  };
  const Case cases[] = {
      {0, std::string(rows) +
              "c2r(6,16,b1,1,8,b1,1,16)=p2 dft(48,8,b1,8,1,b1,8,1,-1)=p3 "
              "dft(48,8,b1,8,1,b1,8,1,1)=p4 destroy(p1) destroy(p3) destroy(p4) destroy(p2) "
              "free(b1)"},
      {2, "malloc(3072)=b1 r2c(6,16,b1,1,16,b1,1,8)=null free(b1)"},
      {3, std::string(rows) + "c2r(6,16,b1,1,8,b1,1,16)=null destroy(p1) free(b1)"},
      {5, std::string(rows) +
              "c2r(6,16,b1,1,8,b1,1,16)=p2 dft(48,8,b1,8,1,b1,8,1,-1)=p3 "
              "dft(48,8,b1,8,1,b1,8,1,1)=null destroy(p1) destroy(p3) destroy(p2) free(b1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failAt);
    std::string log;
    record(&log, c.failAt);
    {
      FftApi api;
      ASSERT_TRUE(BindFftApi(api, {FakeFftwFile()}));
      FusedWorkspace workspace(api, FusedTransform::WorkspaceFloats(6, 48));
      FusedTransform fused(api);
      EXPECT_EQ(fused.Plan(6, 48, 40, workspace.get()), c.failAt == 0);
    }
    EXPECT_EQ(log, c.log);
  }
  record(nullptr, 0);
}

}  // namespace

}  // namespace velmo
