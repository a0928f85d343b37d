#pragma once
// A fixture for the input and output tests: a runtime environment whose
// frames have padding after every row, a scratch folder, and helpers to fill
// and inspect frames in stream order.

#include "cli/io/input.h"
#include "runtime/environment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmo {

class IoTest : public ::testing::Test {
 protected:
  IoTest();
  ~IoTest() override;

  // A path inside the scratch folder, removed after the test.
  std::string Path(const std::string& name) const;

  // A frame of vi whose picture bytes are pseudo-random from seed.
  PVideoFrame RandomFrame(const VideoInfo& vi, uint32_t seed);
  // Every frame input gives until it ends (expects at most limit).
  std::vector<PVideoFrame> ReadAll(Input& input, size_t limit = 1000);

  Environment env;

 private:
  std::string dir_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// The picture of frame in stream order: planes Y, U, V, each row from the
// top of the picture, without padding. Computed from the frame's pitch and
// its memory order directly (RGB bottom-up), not through the code under test.
std::string StreamBytes(const VideoInfo& vi, const PVideoFrame& frame);

// True when every padding byte after the rows of frame still holds the
// runtime's guard value.
bool PaddingIntact(const VideoInfo& vi, const PVideoFrame& frame);

// Pseudo-random bytes from seed.
std::string RandomBytes(size_t n, uint32_t seed);

}  // namespace velmo
