// One filter instance used by many threads at once: every call gets the bytes a single thread
// gets, and the filter makes a new engine only for a call that finds every engine busy.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "core/filter/blur_filter.h"
#include "core/filter/restore_filter.h"

namespace velmo {
namespace {

constexpr int kThreads = 8;
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kPixelBytes = 4;  // three filtered channels and one untouched, as packed BGRA
constexpr int kPitch = kWidth * kPixelBytes + 12;

std::vector<uint8_t> Picture(int seed) {
  std::vector<uint8_t> bytes(static_cast<size_t>(kPitch) * kHeight);
  uint32_t state = 2654435761u * static_cast<uint32_t>(seed + 1);
  for (uint8_t& b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

// The picture with its three colour channels filtered; the rest of each pixel as it was.
std::vector<uint8_t> Filtered(const ChannelFilter& filter, const std::vector<uint8_t>& source) {
  std::vector<uint8_t> destination = source;
  for (int i = 0; i < 3; ++i) {
    filter.Filter({source.data() + i, kPitch, kPixelBytes},
                  {destination.data() + i, kPitch, kPixelBytes}, {SampleType::UInt8, 8});
  }
  return destination;
}

TEST(FilterThreads, OneFilterServesEightThreadsAtOnce) {
  const std::unique_ptr<ResponseFilter> filters[] = {
      MakeRestoreFilter({true, 0.05f, 3, 1, 0.4f, 10.0f}, {kWidth, kHeight, true}),
      MakeBlurFilter({false, 3, 0, 0.2f}, {kWidth, kHeight, false}),
  };
  constexpr int kPictures = 6;
  std::vector<std::vector<uint8_t>> pictures;
  for (int p = 0; p < kPictures; ++p) pictures.push_back(Picture(p));
  for (const auto& filter : filters) {
    std::vector<std::vector<uint8_t>> expected;
    for (const auto& picture : pictures) expected.push_back(Filtered(*filter, picture));
    ASSERT_NE(expected[0], pictures[0]) << "the filter changed nothing";
    ASSERT_EQ(filter->engines(), 1u) << "one thread at a time needs one engine";

    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 4 * kPictures; ++i) {
          const int p = (t + i) % kPictures;
          if (Filtered(*filter, pictures[p]) != expected[p]) ++mismatches[t];
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
    EXPECT_LE(filter->engines(), static_cast<size_t>(kThreads));
  }
}

}  // namespace
}  // namespace velmo
