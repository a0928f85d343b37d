// The same picture at every sample type through both filters: each result against a
// double-precision reference of the filter and against the 8-bit result, and what a store
// leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/filter/blur_filter.h"
#include "core/filter/filter_error.h"
#include "core/filter/restore_filter.h"

namespace velmo {
namespace {

constexpr int kWidth = 52;
constexpr int kHeight = 36;

// A picture of blocks and scattered samples of the levels 0, 85, 170 and 255, which 10, 12,
// 14 and 16 bits hold exactly (v * (2^bits - 1) / 255 is a whole number for them), so that it
// is the same picture at each of those depths. The restoring filter's overshoot at its edges
// reaches both ends of the 8-bit range.
std::vector<int> Picture8() {
  std::vector<int> p(kWidth * kHeight);
  uint32_t state = 12345;
  for (int r = 0; r < kHeight; ++r) {
    for (int c = 0; c < kWidth; ++c) {
      state = state * 1664525u + 1013904223u;
      const int block = (c / 9 + r / 7) % 2 == 0 ? 0 : 3;
      const int level = (state >> 29) == 0 ? 1 + static_cast<int>(state >> 20) % 2 : block;
      p[r * kWidth + c] = 85 * level;
    }
  }
  return p;
}

// Applies the filter's response to values (8-bit units, kWidth x kHeight) in double precision:
// the picture in the top-left of the transform area, a full complex DFT, the response extended
// to the whole spectrum by its symmetry, the inverse DFT.
std::vector<double> Reference(const ResponseFilter& filter, const std::vector<double>& values) {
  const int w = filter.fftWidth();
  const int h = filter.fftHeight();
  const int sw = filter.spectrumWidth();
  using Complex = std::complex<double>;
  const double pi = std::acos(-1.0);
  std::vector<Complex> a(static_cast<size_t>(w) * h);
  for (int r = 0; r < kHeight; ++r)
    for (int c = 0; c < kWidth; ++c) a[r * w + c] = values[r * kWidth + c];
  // One-dimensional DFTs along rows then columns; sign -1 forward, +1 inverse.
  auto transform = [&](std::vector<Complex>& data, double sign) {
    std::vector<Complex> line;
    for (int r = 0; r < h; ++r) {
      line.assign(data.begin() + r * w, data.begin() + (r + 1) * w);
      for (int k = 0; k < w; ++k) {
        Complex sum = 0;
        for (int c = 0; c < w; ++c) sum += line[c] * std::polar(1.0, sign * 2 * pi * k * c / w);
        data[r * w + k] = sum;
      }
    }
    for (int c = 0; c < w; ++c) {
      line.resize(h);
      for (int r = 0; r < h; ++r) line[r] = data[r * w + c];
      for (int k = 0; k < h; ++k) {
        Complex sum = 0;
        for (int r = 0; r < h; ++r) sum += line[r] * std::polar(1.0, sign * 2 * pi * k * r / h);
        data[k * w + c] = sum;
      }
    }
  };
  transform(a, -1);
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      const size_t bin = c < sw ? static_cast<size_t>(r) * sw + c
                                : static_cast<size_t>((h - r) % h) * sw + (w - c);
      a[r * w + c] *= filter.response()[bin];
    }
  }
  transform(a, +1);
  std::vector<double> out(values.size());
  for (int r = 0; r < kHeight; ++r)
    for (int c = 0; c < kWidth; ++c) out[r * kWidth + c] = a[r * w + c].real();
  return out;
}

struct Kind {
  const char* name;
  SampleFormat format;
};

const Kind kKinds[] = {
    {"8-bit", {SampleType::UInt8, 8}},      {"9-bit", {SampleType::UInt16, 9}},
    {"10-bit", {SampleType::UInt16, 10}},   {"12-bit", {SampleType::UInt16, 12}},
    {"14-bit", {SampleType::UInt16, 14}},   {"16-bit", {SampleType::UInt16, 16}},
    {"float", {SampleType::Float32, 32}},
};

int SampleBytes(SampleFormat f) {
  return f.type == SampleType::UInt8 ? 1 : f.type == SampleType::UInt16 ? 2 : 4;
}

// The top sample value of an integer kind, or 1 for float: a sample times 255 / Top is in
// 8-bit units.
double Top(SampleFormat f) { return f.type == SampleType::Float32 ? 1.0 : (1 << f.bits) - 1; }

// A channel in a plane of pixels of `step` bytes (the channel at byte `offset`), rows with odd
// slack, and guard bytes around it; every byte starts as 0x5A.
struct Plane {
  Plane(SampleFormat f, int step, int offset)
      : bytes(SampleBytes(f)), step(step), offset(offset), pitch(kWidth * step + 3),
        data(static_cast<size_t>(pitch) * kHeight + 2 * kGuard, 0x5A) {}
  static constexpr int kGuard = 32;
  size_t At(int r, int c) const {
    return kGuard + static_cast<size_t>(r) * pitch + offset + static_cast<size_t>(c) * step;
  }
  uint8_t* Channel() { return data.data() + kGuard + offset; }
  int bytes, step, offset, pitch;
  std::vector<uint8_t> data;
};

// Writes the 8-bit picture as samples of the kind: 16 bits exactly (v * 257), 9 to 14 bits
// rounded to the nearest step, float as v / 255.
void Write(SampleFormat f, const std::vector<int>& picture, Plane& plane) {
  for (int r = 0; r < kHeight; ++r) {
    for (int c = 0; c < kWidth; ++c) {
      uint8_t* at = plane.data.data() + plane.At(r, c);
      const int v = picture[r * kWidth + c];
      if (f.type == SampleType::UInt8) {
        *at = static_cast<uint8_t>(v);
      } else if (f.type == SampleType::UInt16) {
        const auto s = static_cast<uint16_t>(std::lround(v * Top(f) / 255.0));
        std::memcpy(at, &s, 2);
      } else {
        const float s = static_cast<float>(v) / 255.0f;
        std::memcpy(at, &s, 4);
      }
    }
  }
}

// Sample (r, c) in 8-bit units.
double Read(SampleFormat f, const Plane& plane, int r, int c) {
  const uint8_t* at = plane.data.data() + plane.At(r, c);
  if (f.type == SampleType::UInt8) return *at;
  if (f.type == SampleType::UInt16) {
    uint16_t s;
    std::memcpy(&s, at, 2);
    return s * 255.0 / Top(f);
  }
  float s;
  std::memcpy(&s, at, 4);
  return s * 255.0;
}

// Tolerance of the single-precision transform pair against the double-precision reference, in
// 8-bit levels.
constexpr double kFloatError = 2e-3;

// expectClipping: the 8-bit result reaches 0 and 255, so that the clamps are exercised.
void CheckEveryKind(const ResponseFilter& filter, bool expectClipping) {
  const std::vector<int> picture = Picture8();
  // The 8-bit result, which the others are held against.
  Plane source8(kKinds[0].format, 1, 0);
  Plane result8(kKinds[0].format, 1, 0);
  Write(kKinds[0].format, picture, source8);
  filter.Filter({source8.Channel(), source8.pitch, 1}, {result8.Channel(), result8.pitch, 1},
                kKinds[0].format);
  int clippedLow = 0;
  int clippedHigh = 0;

  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const SampleFormat f = kind.format;
    // A channel of a three-channel packed pixel, so the store must leave the neighbours alone.
    const int step = 3 * SampleBytes(f);
    Plane source(f, step, SampleBytes(f));
    Write(f, picture, source);
    Plane result(f, step, SampleBytes(f));
    const std::vector<uint8_t> before = result.data;
    filter.Filter({source.Channel(), source.pitch, step}, {result.Channel(), result.pitch, step},
                  f);

    std::vector<double> input(picture.size());
    for (int r = 0; r < kHeight; ++r)
      for (int c = 0; c < kWidth; ++c) input[r * kWidth + c] = Read(f, source, r, c);
    const std::vector<double> reference = Reference(filter, input);
    const double halfStep = f.type == SampleType::UInt16 ? 0.5 * 255.0 / Top(f) : 0.0;
    std::vector<bool> written(result.data.size(), false);
    for (int r = 0; r < kHeight; ++r) {
      for (int c = 0; c < kWidth; ++c) {
        SCOPED_TRACE(::testing::Message() << "sample " << r << ", " << c);
        for (int b = 0; b < SampleBytes(f); ++b) written[result.At(r, c) + b] = true;
        const double got = Read(f, result, r, c);
        const double exact = reference[r * kWidth + c];
        if (f.type == SampleType::Float32) {
          // Neither clamped nor rounded.
          ASSERT_NEAR(exact, got, kFloatError);
        } else if (f.type == SampleType::UInt8) {
          // Truncated, clamped.
          const double clamped = std::clamp(exact, 0.0, 255.0);
          ASSERT_GE(got, std::floor(clamped - kFloatError));
          ASSERT_LE(got, clamped + kFloatError);
        } else {
          // Rounded to the nearest sample value, clamped to the range.
          ASSERT_NEAR(std::clamp(exact, 0.0, 255.0), got, halfStep + kFloatError);
        }
        const int level = result8.data[result8.At(r, c)];
        clippedLow += level == 0;
        clippedHigh += level == 255;
        // Within one 8-bit level of the 8-bit result, which truncates, wherever that is not
        // clipped. 9 bits cannot hold the picture's middle levels exactly.
        const bool samePicture = !(f.type == SampleType::UInt16 && f.bits == 9);
        if (samePicture && level != 0 && level != 255) {
          ASSERT_NEAR(level + 0.5, got, 0.5 + halfStep + kFloatError);
        }
      }
    }
    for (size_t i = 0; i < before.size(); ++i) {
      if (!written[i]) {
        ASSERT_EQ(before[i], result.data[i]) << "byte " << i;
      }
    }
  }
  if (expectClipping) {
    EXPECT_GT(clippedLow, 0);
    EXPECT_GT(clippedHigh, 0);
  }
}

TEST(SampleTypes, RestoreGivesTheSamePictureAtEveryDepth) {
  CheckEveryKind(*MakeRestoreFilter({true, 0.05f, 3, 1, 1.0f, 10.0f}, {kWidth, kHeight, false}),
                 true);
}

TEST(SampleTypes, BlurGivesTheSamePictureAtEveryDepth) {
  CheckEveryKind(*MakeBlurFilter({true, 3, 1, 0.0f}, {kWidth, kHeight, false}), false);
}

TEST(SampleTypes, UnknownDepthsAreRefused) {
  const auto filter = MakeBlurFilter({true, 3, 1, 0.0f}, {kWidth, kHeight, false});
  std::vector<uint8_t> bytes(static_cast<size_t>(kWidth) * kHeight * 4);
  for (SampleFormat f : {SampleFormat{SampleType::UInt8, 10}, SampleFormat{SampleType::UInt16, 8},
                         SampleFormat{SampleType::UInt16, 17}, SampleFormat{SampleType::Float32, 16}}) {
    SCOPED_TRACE(f.bits);
    EXPECT_THROW(filter->Filter({bytes.data(), kWidth * 4, 4}, {bytes.data(), kWidth * 4, 4}, f),
                 FilterError);
  }
}

}  // namespace
}  // namespace velmo
