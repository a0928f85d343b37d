#include "core/fft/fft_engine.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/fft/fake_fftw.h"

namespace velmo {

namespace {

// Builds engines on the stand-in library and collects the log of its calls.
class FakeLibraryEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(control_.Load(FakeFftwFile()));
    control_.Find("fake_fftw_record", record_);
    ASSERT_NE(record_, nullptr);
  }
  void TearDown() override {
    if (record_ != nullptr) record_(nullptr, 0);
  }

  // Starts a new log, makes the failAt-th allocation or planning fail (0: none) and returns
  // a bound engine.
  std::unique_ptr<FftEngine> BoundEngine(int failAt) {
    log_.clear();
    record_(&log_, failAt);
    auto engine = std::make_unique<FftEngine>();
    EXPECT_TRUE(engine->Bind({FakeFftwFile()}));
    return engine;
  }

  velmo::SharedLibrary control_;
  FakeFftwRecord record_ = nullptr;
  std::string log_;
};

TEST_F(FakeLibraryEngine, ReleasesPlansThenBuffers) {
  std::unique_ptr<FftEngine> engine = BoundEngine(0);
  ASSERT_TRUE(engine->Allocate(6, 4));
  ASSERT_TRUE(engine->Plan());
  engine->Forward();
  engine->Inverse();
  engine.reset();
  EXPECT_EQ(log_,
            "malloc(96)=b1 malloc(128)=b2 r2c(4,6,b1,b2,0)=p1 c2r(4,6,b2,b1,0)=p2 "
            "execute(p1) execute(p2) destroy(p1) destroy(p2) free(b1) free(b2)");
}

// Release gives back the plans, then the buffers, at once, and keeps the binding: the engine
// allocates and plans again through it, and its destruction gives back only what came after.
TEST_F(FakeLibraryEngine, ReleaseKeepsOnlyTheBinding) {
  std::unique_ptr<FftEngine> engine = BoundEngine(0);
  ASSERT_TRUE(engine->Allocate(6, 4));
  ASSERT_TRUE(engine->Plan());
  engine->Release();
  EXPECT_EQ(log_,
            "malloc(96)=b1 malloc(128)=b2 r2c(4,6,b1,b2,0)=p1 c2r(4,6,b2,b1,0)=p2 "
            "destroy(p1) destroy(p2) free(b1) free(b2)");
  EXPECT_EQ(engine->realBuffer(), nullptr);
  EXPECT_EQ(engine->spectrum(), nullptr);
  EXPECT_EQ(engine->fftWidth(), 0);
  EXPECT_TRUE(engine->api().library);
  log_.clear();
  ASSERT_TRUE(engine->Allocate(2, 2));
  ASSERT_TRUE(engine->Plan());
  engine.reset();
  EXPECT_EQ(log_,
            "malloc(16)=b3 malloc(32)=b4 r2c(2,2,b3,b4,0)=p3 c2r(2,2,b4,b3,0)=p4 "
            "destroy(p3) destroy(p4) free(b3) free(b4)");
}

// A step that fails stops at the failing call, and destruction gives back exactly what was
// obtained up to there.
TEST_F(FakeLibraryEngine, ReleasesWhatAFailedStepLeft) {
  struct Case {
    int failAt;
    bool allocated;
    const char* log;
  };
  const Case cases[] = {
      {1, false, "malloc(96)=null"},
      {2, false, "malloc(96)=b1 malloc(128)=null free(b1)"},
      {3, true, "malloc(96)=b1 malloc(128)=b2 r2c(4,6,b1,b2,0)=null free(b1) free(b2)"},
      {4, true,
       "malloc(96)=b1 malloc(128)=b2 r2c(4,6,b1,b2,0)=p1 c2r(4,6,b2,b1,0)=null "
       "destroy(p1) free(b1) free(b2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failAt);
    std::unique_ptr<FftEngine> engine = BoundEngine(c.failAt);
    EXPECT_EQ(engine->Allocate(6, 4), c.allocated);
    if (c.allocated) {
      EXPECT_FALSE(engine->Plan());
    }
    engine.reset();
    EXPECT_EQ(log_, c.log);
  }
}

TEST_F(FakeLibraryEngine, RefusesStepsOutOfOrderOrRepeated) {
  {
    FftEngine unbound;
    EXPECT_FALSE(unbound.Allocate(6, 4));
    EXPECT_FALSE(unbound.Plan());
  }
  std::unique_ptr<FftEngine> engine = BoundEngine(0);
  EXPECT_FALSE(engine->Bind({FakeFftwFile()}));
  EXPECT_FALSE(engine->Plan());
  EXPECT_FALSE(engine->Allocate(0, 4));
  EXPECT_FALSE(engine->Allocate(6, -1));
  ASSERT_TRUE(engine->Allocate(6, 4));
  EXPECT_FALSE(engine->Allocate(6, 4));
  ASSERT_TRUE(engine->Plan());
  EXPECT_FALSE(engine->Plan());
  engine.reset();
  EXPECT_EQ(log_,
            "malloc(96)=b1 malloc(128)=b2 r2c(4,6,b1,b2,0)=p1 c2r(4,6,b2,b1,0)=p2 "
            "destroy(p1) destroy(p2) free(b1) free(b2)");
}

// An engine on the real library, bound, allocated and planned; null (and a failure) if a
// step fails.
std::unique_ptr<FftEngine> RealEngine(int width, int height) {
  auto engine = std::make_unique<FftEngine>();
  if (!engine->Bind({"libvelmo-test-no-such-library.so", "libfftw3f.so.3"}) ||
      !engine->Allocate(width, height) || !engine->Plan()) {
    ADD_FAILURE() << "no engine for " << width << " x " << height;
    return nullptr;
  }
  return engine;
}

std::vector<float> RandomSamples(std::size_t count, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> value(0.0f, 255.0f);
  std::vector<float> samples(count);
  for (float& sample : samples) sample = value(generator);
  return samples;
}

// Fills the engine's buffer with random samples, transforms there and back, and expects the
// samples times the area.
void ExpectRoundTrip(FftEngine& engine, unsigned seed) {
  const std::size_t area = static_cast<std::size_t>(engine.fftWidth()) * engine.fftHeight();
  const std::vector<float> input = RandomSamples(area, seed);
  std::copy(input.begin(), input.end(), engine.realBuffer());
  engine.Forward();
  engine.Inverse();
  double worst = 0.0;
  for (std::size_t i = 0; i < area; ++i) {
    const double expected = static_cast<double>(input[i]) * static_cast<double>(area);
    worst = std::max(worst, std::abs(engine.realBuffer()[i] - expected) / (255.0 * area));
  }
  EXPECT_LT(worst, 1e-5);
}

TEST(FftEngine, RoundTripMultipliesByTheArea) {
  struct Case {
    int width;
    int height;
  };
  // Odd widths (15, 729) have (W + 1) / 2 bins per row.
  for (const Case& c : {Case{6, 4}, Case{15, 9}, Case{729, 405}, Case{768, 288}, Case{1, 1}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    std::unique_ptr<FftEngine> engine = RealEngine(c.width, c.height);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->fftWidth(), c.width);
    EXPECT_EQ(engine->fftHeight(), c.height);
    EXPECT_EQ(engine->spectrumWidth(), c.width / 2 + 1);
    ExpectRoundTrip(*engine, 1);
  }
}

// Rows are the slow index and the forward exponent is negative: an impulse at column 1 turns
// every row into exp(-2 pi i c / W), one at row 1 every column into exp(-2 pi i r / H).
TEST(FftEngine, SpectrumLayoutIsRowsOfHalfSpectra) {
  const int width = 5;
  const int height = 4;
  std::unique_ptr<FftEngine> engine = RealEngine(width, height);
  ASSERT_NE(engine, nullptr);
  const int bins = engine->spectrumWidth();
  const double kPi = std::acos(-1.0);
  struct Case {
    int row;
    int column;
  };
  for (const Case& impulse : {Case{0, 1}, Case{1, 0}}) {
    SCOPED_TRACE(std::to_string(impulse.row) + ", " + std::to_string(impulse.column));
    std::fill_n(engine->realBuffer(), width * height, 0.0f);
    engine->realBuffer()[impulse.row * width + impulse.column] = 1.0f;
    engine->Forward();
    for (int r = 0; r < height; ++r) {
      for (int c = 0; c < bins; ++c) {
        const double angle = -2.0 * kPi *
                             (impulse.column * c / static_cast<double>(width) +
                              impulse.row * r / static_cast<double>(height));
        const float* bin = engine->spectrum() + 2 * (r * bins + c);
        EXPECT_NEAR(bin[0], std::cos(angle), 1e-6) << "bin " << r << ", " << c;
        EXPECT_NEAR(bin[1], std::sin(angle), 1e-6) << "bin " << r << ", " << c;
      }
    }
  }
}

TEST(FftEngine, InstancesLiveIndependently) {
  std::unique_ptr<FftEngine> first = RealEngine(12, 8);
  std::unique_ptr<FftEngine> second = RealEngine(10, 6);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->realBuffer(), second->realBuffer());
  ExpectRoundTrip(*first, 3);
  first.reset();
  ExpectRoundTrip(*second, 4);
  ExpectRoundTrip(*second, 5);
}

}  // namespace

}  // namespace velmo
