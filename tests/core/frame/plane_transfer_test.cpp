#include "core/frame/plane_transfer.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "tests/reference/plane_transfer_reference.h"
#include "tests/support/cpu_levels.h"

namespace velmo {

namespace {

// One channel of a plane and the transform it is carried through. The channel starts `offset`
// bytes into each row; rows are width * step + slack bytes apart.
struct Geometry {
  const char* name;
  int width;
  int height;
  int fftWidth;
  int fftHeight;
  int step;
  int offset;
  int slack;
};

const Geometry kGeometries[] = {
    {"planar", 16, 9, 24, 12, 1, 0, 5},
    {"planar, odd sizes", 13, 7, 18, 10, 1, 0, 3},
    {"planar, picture fills the transform", 12, 8, 12, 8, 1, 0, 0},
    {"planar, one sample", 1, 1, 4, 3, 1, 0, 2},
    {"planar, rows of several chunks", 600, 3, 640, 5, 1, 0, 7},
    {"YUY2 luma", 14, 6, 20, 9, 2, 0, 6},
    {"YUY2 luma, odd width", 7, 5, 7, 8, 2, 0, 1},
    {"YUY2 luma, rows of whole and partial blocks of 16", 37, 4, 40, 6, 2, 0, 3},
    {"RGB24 channel 1", 11, 5, 16, 8, 3, 1, 2},
    {"RGB24 channel 0, rows of whole and partial blocks of 16", 45, 3, 48, 5, 3, 0, 2},
    {"RGB24 channel 2, picture fills the transform", 9, 7, 9, 7, 3, 2, 0},
    {"RGB24 channel 2, one sample past whole blocks of 16", 33, 3, 36, 4, 3, 2, 1},
    {"RGB32 channel 2", 10, 6, 15, 7, 4, 2, 3},
    {"RGB32 channel 0, long rows", 523, 2, 530, 4, 4, 0, 1},
    {"step 5", 7, 3, 9, 4, 5, 1, 2},
    {"step 5, long rows", 35, 2, 36, 3, 5, 4, 1},
    // Rows of 16 samples, whose bytes end before a whole vector of 16 samples would.
    {"YUY2 luma, 16 samples", 16, 2, 20, 3, 2, 0, 0},
    {"RGB24 channel 2, 16 samples", 16, 2, 20, 3, 3, 2, 0},
    {"RGB32 channel 3, 16 samples", 16, 2, 16, 2, 4, 3, 0},
};

// Guard bytes (or floats) before and after every buffer a routine writes.
constexpr int kGuard = 64;

// The 8-bit forms, at every CPU level.
class LoadPlane : public testing::TestWithParam<velmo::CpuLevel> {};
class StorePlane : public testing::TestWithParam<velmo::CpuLevel> {};

// A plane with guard bytes around it, filled with random bytes.
struct GuardedPlane {
  GuardedPlane(const Geometry& g, std::mt19937& rng)
      : pitch(g.width * g.step + g.slack),
        bytes(2 * kGuard + static_cast<size_t>(pitch) * g.height) {
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  }
  uint8_t* channel(const Geometry& g) { return bytes.data() + kGuard + g.offset; }
  // Index in `bytes` of sample (r, c).
  size_t At(const Geometry& g, int r, int c) const {
    return kGuard + static_cast<size_t>(r) * pitch + g.offset + static_cast<size_t>(c) * g.step;
  }

  int pitch;
  std::vector<uint8_t> bytes;
};

uint32_t Bits(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// What an inverse transform may leave in the buffer: any value, NaN and -0.0 among them.
std::vector<float> Garbage(size_t count, std::mt19937& rng) {
  std::vector<float> values(count);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t bits = i % 7 == 0 ? 0x80000000u : i % 11 == 0 ? 0x7fc00001u : rng();
    std::memcpy(&values[i], &bits, sizeof bits);
  }
  return values;
}

TEST_P(LoadPlane, MatchesReferenceFormAndZeroesEverythingOutsideThePicture) {
  const BytePlaneKernels& kernels = BytePlaneKernelsFor(GetParam());
  std::mt19937 rng(7);
  for (const Geometry& g : kGeometries) {
    SCOPED_TRACE(g.name);
    GuardedPlane source(g, rng);
    // A copy that ends at the last sample, so that a read past it leaves the allocation, which
    // AddressSanitizer reports.
    const std::vector<uint8_t> tight(
        source.bytes.begin(),
        source.bytes.begin() + static_cast<ptrdiff_t>(source.At(g, g.height - 1, g.width - 1)) + 1);
    const uint8_t* channel = tight.data() + kGuard + g.offset;
    const size_t samples = static_cast<size_t>(g.fftWidth) * g.fftHeight;
    const std::vector<float> before = Garbage(samples + 2 * kGuard, rng);
    std::vector<float> fast = before;
    std::vector<float> plain = before;
    kernels.loadPlane(channel, g.step, fast.data() + kGuard, source.pitch, g.width, g.height,
                      g.fftWidth, g.fftHeight);
    LoadPlaneReference(channel, g.step, plain.data() + kGuard, source.pitch, g.width, g.height,
                   g.fftWidth, g.fftHeight);

    ASSERT_EQ(0, std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(float)));
    for (int i = 0; i < kGuard; ++i) {
      ASSERT_EQ(Bits(before[i]), Bits(fast[i])) << "guard before, float " << i;
      ASSERT_EQ(Bits(before[kGuard + samples + i]), Bits(fast[kGuard + samples + i]))
          << "guard after, float " << i;
    }
    for (int r = 0; r < g.fftHeight; ++r) {
      for (int c = 0; c < g.fftWidth; ++c) {
        const float v = fast[kGuard + static_cast<size_t>(r) * g.fftWidth + c];
        if (r < g.height && c < g.width) {
          ASSERT_EQ(static_cast<float>(source.bytes[source.At(g, r, c)]), v)
              << "sample " << r << ", " << c;
        } else {
          ASSERT_EQ(0u, Bits(v)) << "margin element " << r << ", " << c << " is not +0.0";
        }
      }
    }
  }
}

// Source values for StorePlane: mostly in and around the byte range, with the special values.
std::vector<float> StoreSource(size_t count, std::mt19937& rng) {
  const float inf = std::numeric_limits<float>::infinity();
  const float special[] = {std::nanf(""), inf, -inf, -0.0f, 255.0f, 0.999f, 254.999f, 1e30f,
                           -1e30f, 3e9f};
  std::uniform_real_distribution<float> spread(-40.0f, 300.0f);
  std::vector<float> values(count);
  for (float& v : values) {
    v = rng() % 8 == 0 ? special[rng() % (sizeof special / sizeof special[0])] : spread(rng);
  }
  return values;
}

// The exclusive form may write the other channels' bytes back, but none may change.
TEST_P(StorePlane, MatchesReferenceFormAndWritesOnlyTheChannel) {
  std::mt19937 rng(11);
  const BytePlaneKernels& kernels = BytePlaneKernelsFor(GetParam());
  const std::pair<const char*, decltype(kernels.storePlane)> kForms[] = {
      {"storePlane", kernels.storePlane}, {"storePlaneExclusive", kernels.storePlaneExclusive}};
  for (const auto& [formName, store] : kForms) {
    SCOPED_TRACE(formName);
    for (const Geometry& g : kGeometries) {
      SCOPED_TRACE(g.name);
      const std::vector<float> source =
          StoreSource(static_cast<size_t>(g.fftWidth) * g.fftHeight, rng);
      GuardedPlane fast(g, rng);
      GuardedPlane plain = fast;
      const std::vector<uint8_t> before = fast.bytes;
      store(g.height, g.fftWidth, source.data(), g.width, fast.channel(g), fast.pitch, g.step);
      StorePlaneReference(g.height, g.fftWidth, source.data(), g.width, plain.channel(g),
                          plain.pitch, g.step);

      ASSERT_EQ(plain.bytes, fast.bytes);
      // Guards, row slack and the other bytes of each pixel keep their values.
      std::vector<bool> addressed(before.size(), false);
      for (int r = 0; r < g.height; ++r) {
        for (int c = 0; c < g.width; ++c) addressed[fast.At(g, r, c)] = true;
      }
      for (size_t i = 0; i < before.size(); ++i) {
        if (!addressed[i]) {
          ASSERT_EQ(before[i], fast.bytes[i]) << "byte " << i << " changed";
        }
      }
    }
  }
}

// Sets a rounding mode for the life of the object.
class RoundingMode {
 public:
  explicit RoundingMode(int mode) : saved_(std::fegetround()) { std::fesetround(mode); }
  ~RoundingMode() { std::fesetround(saved_); }
  RoundingMode(const RoundingMode&) = delete;
  RoundingMode& operator=(const RoundingMode&) = delete;

 private:
  int saved_;
};

TEST_P(StorePlane, ClampsAndTruncatesInEveryRoundingMode) {
  const BytePlaneKernels& kernels = BytePlaneKernelsFor(GetParam());
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    uint8_t byte;
  } kTable[] = {{-0.5f, 0},     {-0.0f, 0},      {0.999f, 0},   {128.5f, 128},
                {254.999f, 254}, {255.0f, 255},  {255.001f, 255}, {300.0f, 255},
                {inf, 255},      {-inf, 0},      {std::nanf(""), 0}, {99.99998f, 99}};
  constexpr int kCases = sizeof kTable / sizeof kTable[0];
  // The table repeated at shifting positions, so that each value goes through the vector body
  // of the row loop as well as its remainder.
  constexpr int kRepeats = 5;
  constexpr int kWidth = kCases * kRepeats;
  std::vector<float> row(kWidth + 3);
  for (int c = 0; c < kWidth; ++c) row[c] = kTable[c % kCases].value;

  const struct {
    const char* name;
    int mode;
  } kModes[] = {{"to nearest", FE_TONEAREST}, {"upward", FE_UPWARD},
                {"downward", FE_DOWNWARD}, {"toward zero", FE_TOWARDZERO}};
  for (const auto& mode : kModes) {
    SCOPED_TRACE(mode.name);
    for (int step : {1, 3}) {
      SCOPED_TRACE(step);
      std::vector<uint8_t> fast(kWidth * step, 0xAA);
      std::vector<uint8_t> plain = fast;
      {
        RoundingMode rounding(mode.mode);
        kernels.storePlane(1, kWidth + 3, row.data(), kWidth, fast.data(), kWidth * step, step);
        StorePlaneReference(1, kWidth + 3, row.data(), kWidth, plain.data(), kWidth * step,
                            step);
      }
      for (int c = 0; c < kWidth; ++c) {
        SCOPED_TRACE(kTable[c % kCases].value);
        EXPECT_EQ(kTable[c % kCases].byte, fast[c * step]) << "column " << c;
        EXPECT_EQ(kTable[c % kCases].byte, plain[c * step]) << "column " << c;
      }
    }
  }
}

// The wider sample types. A kind names a sample type and, for integers, its depth; the
// geometries give steps and offsets in bytes, with odd pitches and odd steps among them (the
// routines need no alignment).
struct SampleKind {
  const char* name;
  int bytes;  // 2: integer samples of `bits` bits; 4: float
  int bits;
};

const SampleKind kWideKinds[] = {{"9-bit", 2, 9},   {"10-bit", 2, 10}, {"12-bit", 2, 12},
                                 {"14-bit", 2, 14}, {"16-bit", 2, 16}, {"float", 4, 0}};

std::vector<Geometry> WideGeometries(int bytes) {
  return {
      {"plane, odd pitch", 13, 7, 18, 10, bytes, 0, 3},
      {"plane, rows of several vectors", 77, 3, 80, 5, bytes, 0, 1},
      {"plane, picture fills the transform", 12, 8, 12, 8, bytes, 0, 0},
      {"plane, one sample", 1, 1, 4, 3, bytes, 0, 2},
      {"packed RGB channel 1", 11, 5, 16, 8, 3 * bytes, bytes, 2},
      {"packed RGBA channel 2, long rows", 41, 3, 44, 4, 4 * bytes, 2 * bytes, 1},
      {"odd step", 9, 4, 12, 5, bytes + 1, 1, 1},
  };
}

uint32_t TopValue(const SampleKind& kind) { return (1u << kind.bits) - 1; }

// Writes random samples of the kind into every sample of the plane: integers in range, floats
// spread over and beyond [0, 1]; the bytes between samples stay random.
void FillSamples(const SampleKind& kind, const Geometry& g, GuardedPlane& plane,
                 std::mt19937& rng) {
  std::uniform_real_distribution<float> spread(-0.25f, 1.25f);
  for (int r = 0; r < g.height; ++r) {
    for (int c = 0; c < g.width; ++c) {
      uint8_t* at = plane.bytes.data() + plane.At(g, r, c);
      if (kind.bytes == 2) {
        const uint16_t v = static_cast<uint16_t>(rng() % (TopValue(kind) + 1));
        std::memcpy(at, &v, sizeof v);
      } else {
        const float v = spread(rng);
        std::memcpy(at, &v, sizeof v);
      }
    }
  }
}

// The sample at (r, c) in 8-bit units, in double precision.
double SampleIn8BitUnits(const SampleKind& kind, const uint8_t* at) {
  if (kind.bytes == 2) {
    uint16_t v;
    std::memcpy(&v, at, sizeof v);
    return v * 255.0 / TopValue(kind);
  }
  float v;
  std::memcpy(&v, at, sizeof v);
  return v * 255.0;
}

void LoadWide(bool fast, const SampleKind& kind, const uint8_t* source, const Geometry& g,
              int pitch, float* destination) {
  if (kind.bytes == 2) {
    (fast ? LoadPlaneUInt16 : LoadPlaneUInt16Reference)(source, g.step, kind.bits, destination,
                                                        pitch, g.width, g.height, g.fftWidth,
                                                        g.fftHeight);
  } else {
    (fast ? LoadPlaneFloat32 : LoadPlaneFloat32Reference)(source, g.step, destination, pitch,
                                                          g.width, g.height, g.fftWidth,
                                                          g.fftHeight);
  }
}

void StoreWide(bool fast, const SampleKind& kind, const float* source, const Geometry& g,
               uint8_t* destination, int pitch) {
  if (kind.bytes == 2) {
    (fast ? StorePlaneUInt16 : StorePlaneUInt16Reference)(g.height, g.fftWidth, source,
                                                          g.width, destination, pitch, g.step,
                                                          kind.bits);
  } else {
    (fast ? StorePlaneFloat32 : StorePlaneFloat32Reference)(g.height, g.fftWidth, source,
                                                            g.width, destination, pitch, g.step);
  }
}

TEST(LoadPlaneWide, MatchesReferenceFormScalesTo8BitUnitsAndZeroesTheMargin) {
  std::mt19937 rng(17);
  for (const SampleKind& kind : kWideKinds) {
    SCOPED_TRACE(kind.name);
    for (const Geometry& g : WideGeometries(kind.bytes)) {
      SCOPED_TRACE(g.name);
      GuardedPlane source(g, rng);
      FillSamples(kind, g, source, rng);
      // A copy that ends with the last sample's last byte, for AddressSanitizer.
      const std::vector<uint8_t> tight(
          source.bytes.begin(),
          source.bytes.begin() +
              static_cast<ptrdiff_t>(source.At(g, g.height - 1, g.width - 1)) + kind.bytes);
      const uint8_t* channel = tight.data() + kGuard + g.offset;
      const size_t samples = static_cast<size_t>(g.fftWidth) * g.fftHeight;
      const std::vector<float> before = Garbage(samples + 2 * kGuard, rng);
      std::vector<float> fast = before;
      std::vector<float> plain = before;
      LoadWide(true, kind, channel, g, source.pitch, fast.data() + kGuard);
      LoadWide(false, kind, channel, g, source.pitch, plain.data() + kGuard);

      ASSERT_EQ(0, std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(float)));
      for (int i = 0; i < kGuard; ++i) {
        ASSERT_EQ(Bits(before[i]), Bits(fast[i])) << "guard before, float " << i;
        ASSERT_EQ(Bits(before[kGuard + samples + i]), Bits(fast[kGuard + samples + i]))
            << "guard after, float " << i;
      }
      for (int r = 0; r < g.fftHeight; ++r) {
        for (int c = 0; c < g.fftWidth; ++c) {
          const float v = fast[kGuard + static_cast<size_t>(r) * g.fftWidth + c];
          if (r < g.height && c < g.width) {
            const double expected = SampleIn8BitUnits(kind, source.bytes.data() + source.At(g, r, c));
            ASSERT_NEAR(expected, v, 1e-6 * (1.0 + std::fabs(expected)))
                << "sample " << r << ", " << c;
          } else {
            ASSERT_EQ(0u, Bits(v)) << "margin element " << r << ", " << c << " is not +0.0";
          }
        }
      }
    }
  }
}

TEST(StorePlaneWide, MatchesReferenceFormAndWritesOnlyTheChannel) {
  std::mt19937 rng(19);
  for (const SampleKind& kind : kWideKinds) {
    SCOPED_TRACE(kind.name);
    for (const Geometry& g : WideGeometries(kind.bytes)) {
      SCOPED_TRACE(g.name);
      const std::vector<float> source =
          StoreSource(static_cast<size_t>(g.fftWidth) * g.fftHeight, rng);
      GuardedPlane fast(g, rng);
      GuardedPlane plain = fast;
      const std::vector<uint8_t> before = fast.bytes;
      StoreWide(true, kind, source.data(), g, fast.channel(g), fast.pitch);
      StoreWide(false, kind, source.data(), g, plain.channel(g), plain.pitch);

      ASSERT_EQ(plain.bytes, fast.bytes);
      std::vector<bool> addressed(before.size(), false);
      for (int r = 0; r < g.height; ++r) {
        for (int c = 0; c < g.width; ++c) {
          for (int b = 0; b < kind.bytes; ++b) addressed[fast.At(g, r, c) + b] = true;
        }
      }
      for (size_t i = 0; i < before.size(); ++i) {
        if (!addressed[i]) {
          ASSERT_EQ(before[i], fast.bytes[i]) << "byte " << i << " changed";
        }
      }
    }
  }
}

// Integer stores round to the nearest sample value and clamp at both ends of the depth's range,
// in every rounding mode; values are given in samples of the depth and converted to the 8-bit
// units the buffer holds.
TEST(StorePlaneUInt16, RoundsAndClampsToTheDepthsRangeInEveryRoundingMode) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::nanf("");
  for (int bits : {9, 10, 12, 14, 16}) {
    SCOPED_TRACE(bits);
    const double top = (1 << bits) - 1;
    const struct {
      double sample;  // value before the store, in samples of this depth
      uint32_t expected;
    } kTable[] = {{-1e9, 0},           {-1.0, 0},
                  {-0.0, 0},           {0.3, 0},
                  {0.7, 1},            {1.0, 1},
                  {41.2, 41},          {41.8, 42},
                  {top - 0.7, static_cast<uint32_t>(top - 1)},
                  {top - 0.3, static_cast<uint32_t>(top)},
                  {top, static_cast<uint32_t>(top)},
                  {top + 0.7, static_cast<uint32_t>(top)},
                  {top * 4, static_cast<uint32_t>(top)}};
    std::vector<float> row;
    std::vector<uint32_t> expected;
    // Each case repeated at shifting positions, so that it goes through the vector body of the
    // row loop as well as its remainder; the non-finite values at the end.
    for (int repeat = 0; repeat < 3; ++repeat) {
      for (const auto& entry : kTable) {
        row.push_back(static_cast<float>(entry.sample * 255.0 / top));
        expected.push_back(entry.expected);
      }
    }
    for (float special : {inf, -inf, nan}) {
      row.push_back(special);
      expected.push_back(special == inf ? static_cast<uint32_t>(top) : 0);
    }
    const int width = static_cast<int>(row.size());
    const struct {
      const char* name;
      int mode;
    } kModes[] = {{"to nearest", FE_TONEAREST}, {"upward", FE_UPWARD},
                  {"downward", FE_DOWNWARD}, {"toward zero", FE_TOWARDZERO}};
    for (const auto& mode : kModes) {
      SCOPED_TRACE(mode.name);
      for (int step : {2, 6}) {
        SCOPED_TRACE(step);
        std::vector<uint8_t> fast(static_cast<size_t>(width) * step, 0xAA);
        std::vector<uint8_t> plain = fast;
        {
          RoundingMode rounding(mode.mode);
          StorePlaneUInt16(1, width, row.data(), width, fast.data(), width * step, step, bits);
          StorePlaneUInt16Reference(1, width, row.data(), width, plain.data(), width * step, step,
                                bits);
        }
        for (int c = 0; c < width; ++c) {
          SCOPED_TRACE(c);
          uint16_t f;
          uint16_t p;
          std::memcpy(&f, fast.data() + c * step, sizeof f);
          std::memcpy(&p, plain.data() + c * step, sizeof p);
          EXPECT_EQ(expected[c], f);
          EXPECT_EQ(expected[c], p);
        }
      }
    }
  }
}

// A load followed by a store, with nothing between them, gives every integer sample value of
// every depth back exactly, and float samples within a unit in the last place, out-of-range
// and non-finite values included (floats are neither clamped nor rounded to a grid).
TEST(PlaneTransferWide, LoadThenStoreGivesTheSamplesBack) {
  for (int bits : {9, 10, 12, 14, 16}) {
    SCOPED_TRACE(bits);
    const int count = 1 << bits;
    std::vector<uint16_t> samples(count);
    for (int i = 0; i < count; ++i) samples[i] = static_cast<uint16_t>(i);
    std::vector<float> buffer(count);
    std::vector<uint16_t> back(count, 0xAAAA);
    const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
    LoadPlaneUInt16(bytes, 2, bits, buffer.data(), 2 * count, count, 1, count, 1);
    StorePlaneUInt16(1, count, buffer.data(), count, reinterpret_cast<uint8_t*>(back.data()),
                     2 * count, 2, bits);
    ASSERT_EQ(samples, back);
  }
  const float inf = std::numeric_limits<float>::infinity();
  std::mt19937 rng(23);
  std::uniform_real_distribution<float> spread(-3.0f, 3.0f);
  std::vector<float> samples = {0.0f, 1.0f, 0.5f, -0.5f, 1e-30f, 1e30f, inf, -inf};
  while (samples.size() < 1000) samples.push_back(spread(rng));
  const int count = static_cast<int>(samples.size());
  std::vector<float> buffer(count);
  std::vector<float> back(count);
  LoadPlaneFloat32(reinterpret_cast<const uint8_t*>(samples.data()), 4, buffer.data(), 4 * count,
                   count, 1, count, 1);
  StorePlaneFloat32(1, count, buffer.data(), count, reinterpret_cast<uint8_t*>(back.data()),
                    4 * count, 4);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(samples[i]);
    if (std::isinf(samples[i])) {
      EXPECT_EQ(samples[i], back[i]);
    } else {
      EXPECT_LE(std::fabs(back[i] - samples[i]), std::fabs(samples[i]) * 2.4e-7f);
    }
  }
  const float nan = std::nanf("");
  float nanBack = 0.0f;
  float nanBuffer = 0.0f;
  LoadPlaneFloat32(reinterpret_cast<const uint8_t*>(&nan), 4, &nanBuffer, 4, 1, 1, 1, 1);
  StorePlaneFloat32(1, 1, &nanBuffer, 1, reinterpret_cast<uint8_t*>(&nanBack), 4, 4);
  EXPECT_TRUE(std::isnan(nanBack));
}

VELMO_AT_EVERY_CPU_LEVEL(LoadPlane);
VELMO_AT_EVERY_CPU_LEVEL(StorePlane);

}  // namespace

}  // namespace velmo
