// Whole pictures through the filters built at every CPU level the machine has: the bytes of the
// machine's own level, for each sample type and for the packed steps whose loads and stores have
// forms of their own, on both transform paths of ZvDeblur.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/deblur/deblur_filter.h"
#include "core/filter/engine_setup.h"
#include "core/filter/response_filter.h"
#include "core/filter/restore_filter.h"
#include "tests/support/cpu_levels.h"

namespace velmo {
namespace {

constexpr int kWidth = 67;
constexpr int kHeight = 41;

// A channel of the sample format in a plane of step bytes a sample (the other channels' bytes
// random too), and the plane it is filtered into.
struct Case {
  const char* name;
  SampleFormat format;
  int step;
};

const Case kCases[] = {
    {"8-bit plane", {SampleType::UInt8, 8}, 1},
    {"8-bit YUY2 luma", {SampleType::UInt8, 8}, 2},
    {"8-bit RGB24 channel", {SampleType::UInt8, 8}, 3},
    {"10-bit plane", {SampleType::UInt16, 10}, 2},
    {"16-bit packed RGB channel", {SampleType::UInt16, 16}, 6},
    {"float plane", {SampleType::Float32, 32}, 4},
};

// Random bytes, with every sample a value of its format in range.
std::vector<uint8_t> Picture(const Case& c, std::mt19937& rng) {
  std::vector<uint8_t> bytes(static_cast<size_t>(kWidth) * c.step * kHeight);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  for (size_t at = 0; at < bytes.size(); at += c.step) {
    if (c.format.type == SampleType::UInt16) {
      bytes[at + 1] &= static_cast<uint8_t>((1u << (c.format.bits - 8)) - 1u);
    } else if (c.format.type == SampleType::Float32) {
      const float v = static_cast<float>(rng() % 1000) / 999.0f;
      std::memcpy(&bytes[at], &v, sizeof v);
    }
  }
  return bytes;
}

// The filtered plane; the destination starts as a copy of the source, as the hosts' frames of
// packed formats do, and is this call's alone.
std::vector<uint8_t> Filtered(const ChannelFilter& filter, const Case& c,
                              const std::vector<uint8_t>& source) {
  std::vector<uint8_t> out = source;
  const int pitch = kWidth * c.step;
  filter.Filter({source.data(), pitch, c.step}, {out.data(), pitch, c.step, true}, c.format);
  return out;
}

// Filters at each level made by make(level), against the machine's own level.
template <class Make>
void ExpectSameBytesAtEveryLevel(const Make& make) {
  std::mt19937 rng(23);
  const std::unique_ptr<ChannelFilter> own = make(MachineCpuLevel());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> source = Picture(c, rng);
    const std::vector<uint8_t> expected = Filtered(*own, c, source);
    for (CpuLevel level : MachineCpuLevels()) {
      SCOPED_TRACE(CpuLevelName(level));
      EXPECT_EQ(Filtered(*make(level), c, source), expected);
    }
  }
}

TEST(FiltersAtEveryCpuLevel, ZvRestoreGivesTheBytesOfTheMachinesLevel) {
  RestoreArguments arguments;
  arguments.x = 3;
  arguments.y = 1;
  const std::unique_ptr<ResponseFilter> design =
      MakeRestoreFilter(arguments, ClipGeometry{kWidth, kHeight, false});
  ExpectSameBytesAtEveryLevel([&](CpuLevel level) -> std::unique_ptr<ChannelFilter> {
    std::unique_ptr<FftEngine> engine = BindEngine("ZvRestore", "");
    PrepareEngine(*engine, design->fftWidth(), design->fftHeight(), "ZvRestore");
    return std::make_unique<ResponseFilter>(
        kWidth, kHeight, design->response(), std::move(engine), "ZvRestore", level);
  });
}

TEST(FiltersAtEveryCpuLevel, ZvDeblurGivesTheBytesOfTheMachinesLevel) {
  for (DeblurTransforms transforms : {DeblurTransforms::Fused, DeblurTransforms::OutOfPlace}) {
    for (DeblurPrior prior : {DeblurPrior::Sparse, DeblurPrior::Smooth}) {
      SCOPED_TRACE(testing::Message() << "fused " << (transforms == DeblurTransforms::Fused)
                                      << " prior " << static_cast<int>(prior));
      DeblurSettings settings;
      settings.shape.x = 4;
      settings.shape.y = -1;
      settings.prior = prior;
      ExpectSameBytesAtEveryLevel([&](CpuLevel level) -> std::unique_ptr<ChannelFilter> {
        return std::make_unique<DeblurFilter>(kWidth, kHeight, false, settings, transforms,
                                              level);
      });
    }
  }
}

}  // namespace
}  // namespace velmo
