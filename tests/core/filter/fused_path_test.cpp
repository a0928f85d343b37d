// The filters run the fused transform path; on random pictures of every sample type it gives
// what the out-of-place transform pair gives with the same response, within one level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/fft/fft_engine.h"
#include "core/filter/blur_filter.h"
#include "core/filter/sample_transfer.h"
#include "core/filter/restore_filter.h"
#include "tests/reference/plane_transfer_reference.h"

namespace velmo {
namespace {

const char kFakeWithoutFused[] = FAKE_FFTW_WITHOUT_FUSED_FILE;

struct Kind {
  const char* name;
  SampleFormat format;
  int bytes;
  double tolerance;  // integers: one level; floats: rounding noise well below one 8-bit level
};

// A channel of random samples of the kind, in rows of width samples without gaps.
std::vector<uint8_t> RandomChannel(const Kind& kind, int width, int height, unsigned seed) {
  std::mt19937 generator(seed);
  std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * kind.bytes);
  for (size_t i = 0; i < bytes.size(); i += kind.bytes) {
    if (kind.format.type == SampleType::Float32) {
      const float v = std::uniform_real_distribution<float>(0.0f, 1.0f)(generator);
      std::memcpy(&bytes[i], &v, sizeof v);
    } else {
      const uint32_t top = (1u << kind.format.bits) - 1;
      const uint32_t v = std::uniform_int_distribution<uint32_t>(0, top)(generator);
      for (int b = 0; b < kind.bytes; ++b) bytes[i + b] = static_cast<uint8_t>(v >> (8 * b));
    }
  }
  return bytes;
}

double Sample(const Kind& kind, const uint8_t* at) {
  if (kind.format.type == SampleType::Float32) {
    float v;
    std::memcpy(&v, at, sizeof v);
    return v;
  }
  return kind.bytes == 1 ? at[0] : at[0] | (at[1] << 8);
}

// The channel through the out-of-place pair with the filter's response.
std::vector<uint8_t> PlainPair(const ResponseFilter& filter, const Kind& kind,
                               const std::vector<uint8_t>& source) {
  FftEngine engine;
  EXPECT_TRUE(engine.Bind());
  EXPECT_TRUE(engine.Allocate(filter.fftWidth(), filter.fftHeight()));
  EXPECT_TRUE(engine.Plan());
  const int w = filter.width();
  const int h = filter.height();
  std::vector<uint8_t> out(source.size());
  const SampleTransfer transfer(kind.format, MachineCpuLevel());
  transfer.Load({source.data(), w * kind.bytes, kind.bytes}, w, h, engine.realBuffer(),
                filter.fftWidth(), filter.fftHeight());
  engine.Forward();
  MultiplySpectrumReference(engine.spectrumWidth(), engine.spectrum(), filter.response().data(),
                            filter.fftHeight());
  engine.Inverse();
  transfer.Store(engine.realBuffer(), filter.fftWidth(), w, h,
                 {out.data(), w * kind.bytes, kind.bytes});
  return out;
}

TEST(FusedPath, AgreesWithTheOutOfPlacePairWithinOneLevel) {
  const Kind kinds[] = {{"8-bit", {SampleType::UInt8, 8}, 1, 1.0},
                        {"10-bit", {SampleType::UInt16, 10}, 2, 1.0},
                        {"16-bit", {SampleType::UInt16, 16}, 2, 1.0},
                        {"float", {SampleType::Float32, 32}, 4, 1e-4}};
  struct Case {
    const char* name;
    std::unique_ptr<ResponseFilter> filter;
  };
  Case cases[] = {
      // The transform sizes of a 720x480 clip, and of narrow and odd ones.
      {"restore 720x480", MakeRestoreFilter({true, 0.05f, 3, 2, 1.0f, 10.0f}, {720, 480, false})},
      {"restore 100x36", MakeRestoreFilter({false, 0.05f, 2, 0, 1.0f, 10.0f}, {100, 36, true})},
      {"blur 64x48 odd width", MakeBlurFilter({false, 3, 0, 0.2f}, {64, 48, false})},
      {"blur 37x9 line", MakeBlurFilter({true, 2, 1, 0.0f}, {37, 9, false})},
  };
  for (const Case& c : cases) {
    const ResponseFilter& filter = *c.filter;
    SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(filter.fftWidth()) + "x" +
                 std::to_string(filter.fftHeight()));
    EXPECT_TRUE(filter.fused());
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(kind.name);
      const int w = filter.width();
      const std::vector<uint8_t> source = RandomChannel(kind, w, filter.height(), 17);
      const std::vector<uint8_t> plain = PlainPair(filter, kind, source);
      std::vector<uint8_t> fused(source.size());
      filter.Filter({source.data(), w * kind.bytes, kind.bytes},
                    {fused.data(), w * kind.bytes, kind.bytes}, kind.format);
      double worst = 0.0;
      size_t differing = 0;
      for (size_t i = 0; i < source.size(); i += kind.bytes) {
        const double d = std::abs(Sample(kind, &fused[i]) - Sample(kind, &plain[i]));
        worst = std::max(worst, d);
        differing += d != 0.0;
      }
      EXPECT_LE(worst, kind.tolerance);
      // Rounding noise moves an integer sample across a level boundary only now and then.
      if (kind.format.type != SampleType::Float32) {
        EXPECT_LE(differing, source.size() / kind.bytes / 100 + 1);
      }
    }
  }
}

// A library with the six entry points binding needs but without the fused path's still serves
// the filter: it runs the out-of-place pair. (The stand-in transforms nothing, so only the path
// taken and the engines lent are checked.)
TEST(FusedPath, ALibraryWithoutItLeavesThePlainPair) {
  auto engine = std::make_unique<FftEngine>();
  ASSERT_TRUE(engine->Bind({kFakeWithoutFused}));
  ASSERT_TRUE(engine->Allocate(12, 8));
  ASSERT_TRUE(engine->Plan());
  const std::vector<float> response(static_cast<size_t>(engine->spectrumWidth()) * 8, 1.0f);
  const ResponseFilter filter(10, 6, response, std::move(engine), "ZvBlur");
  EXPECT_FALSE(filter.fused());
  std::vector<uint8_t> source(60, 7);
  std::vector<uint8_t> destination(60);
  filter.Filter({source.data(), 10, 1}, {destination.data(), 10, 1}, {SampleType::UInt8, 8});
  EXPECT_EQ(filter.engines(), 1u);
}

}  // namespace
}  // namespace velmo
