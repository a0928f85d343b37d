#include "core/frame/plane_transfer.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/frame/plane_transfer_plain.h"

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

TEST(LoadPlane, MatchesPlainFormAndZeroesEverythingOutsideThePicture) {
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
    LoadPlane(channel, g.step, fast.data() + kGuard, source.pitch, g.width, g.height, g.fftWidth,
              g.fftHeight);
    LoadPlanePlain(channel, g.step, plain.data() + kGuard, source.pitch, g.width, g.height,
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

TEST(StorePlane, MatchesPlainFormAndWritesOnlyTheChannel) {
  std::mt19937 rng(11);
  for (const Geometry& g : kGeometries) {
    SCOPED_TRACE(g.name);
    const std::vector<float> source =
        StoreSource(static_cast<size_t>(g.fftWidth) * g.fftHeight, rng);
    GuardedPlane fast(g, rng);
    GuardedPlane plain = fast;
    const std::vector<uint8_t> before = fast.bytes;
    StorePlane(g.height, g.fftWidth, source.data(), g.width, fast.channel(g), fast.pitch, g.step);
    StorePlanePlain(g.height, g.fftWidth, source.data(), g.width, plain.channel(g), plain.pitch,
                    g.step);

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

TEST(StorePlane, ClampsAndTruncatesInEveryRoundingMode) {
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
        StorePlane(1, kWidth + 3, row.data(), kWidth, fast.data(), kWidth * step, step);
        StorePlanePlain(1, kWidth + 3, row.data(), kWidth, plain.data(), kWidth * step, step);
      }
      for (int c = 0; c < kWidth; ++c) {
        SCOPED_TRACE(kTable[c % kCases].value);
        EXPECT_EQ(kTable[c % kCases].byte, fast[c * step]) << "column " << c;
        EXPECT_EQ(kTable[c % kCases].byte, plain[c * step]) << "column " << c;
      }
    }
  }
}

TEST(MultiplySpectrum, ScalesBothPartsOfEveryBinLikeThePlainForm) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> value(-1e4f, 1e4f);
  std::uniform_real_distribution<float> gain(0.0f, 2.0f);
  // Bin counts below, at and above a multiple of the four bins a vector step takes.
  const struct {
    int spectrumWidth;
    int fftHeight;
  } kSizes[] = {{5, 3}, {4, 4}, {13, 7}, {1025, 2}};
  for (const auto& size : kSizes) {
    const size_t bins = static_cast<size_t>(size.spectrumWidth) * size.fftHeight;
    SCOPED_TRACE(bins);
    std::vector<float> response(bins);
    for (float& v : response) v = gain(rng);
    std::vector<float> before(2 * bins + 2 * kGuard);
    for (float& v : before) v = value(rng);
    std::vector<float> fast = before;
    std::vector<float> plain = before;
    MultiplySpectrum(size.spectrumWidth, fast.data() + kGuard, response.data(), size.fftHeight);
    MultiplySpectrumPlain(size.spectrumWidth, plain.data() + kGuard, response.data(),
                          size.fftHeight);

    ASSERT_EQ(0, std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(float)));
    for (size_t k = 0; k < bins; ++k) {
      ASSERT_EQ(before[kGuard + 2 * k] * response[k], fast[kGuard + 2 * k]) << "bin " << k;
      ASSERT_EQ(before[kGuard + 2 * k + 1] * response[k], fast[kGuard + 2 * k + 1])
          << "bin " << k;
    }
    for (int i = 0; i < kGuard; ++i) {
      ASSERT_EQ(before[i], fast[i]);
      ASSERT_EQ(before[kGuard + 2 * bins + i], fast[kGuard + 2 * bins + i]);
    }
  }
}

}  // namespace
