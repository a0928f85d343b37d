// ZvDeblur through the built velmo tool on one picture read at several depths, from
// YUV4MPEG2 streams and raw floats.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/cli/tool_process.h"
#include "tests/support/blurred_scene.h"

namespace velmo::test {
namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 96;

// How the tool reads a grey picture: a YUV4MPEG2 stream of a colour tag, or raw video of a
// pixel format.
struct Storage {
  const char* name;  // the tag after C, or the raw format
  int bits;          // 32 for floats
  bool raw;
};

// The levels of one frame as the storage holds them.
std::string Encode(const std::vector<float>& levels, const Storage& storage) {
  const std::vector<uint8_t> samples = StoredSamples(levels, storage.bits);
  const std::string header = storage.raw ? "" : "YUV4MPEG2 W" + std::to_string(kWidth) + " H" +
                                                    std::to_string(kHeight) + " F25:1 Ip A1:1 C" +
                                                    storage.name + "\nFRAME\n";
  return header + std::string(samples.begin(), samples.end());
}

// The levels of the one frame of the tool's output.
std::vector<double> DecodeLevels(const std::string& bytes, const Storage& storage) {
  const size_t at = storage.raw ? 0 : bytes.find("FRAME\n", bytes.find('\n')) + 6;
  const size_t size = storage.bits == 8 ? 1 : storage.bits == 32 ? 4 : 2;
  return LevelsOfSamples(reinterpret_cast<const uint8_t*>(bytes.data()) + at,
                         (bytes.size() - at) / size, storage.bits);
}

class VelmoDepthsTest : public ::testing::Test {
 protected:
  ScratchDir dir_;
};

// ZvDeblur's own noise estimate (noise left at its default) on a truly blurred, noisy picture
// of 8-bit levels, and on one of 10-bit steps, each at its own depth and at finer ones: every
// depth gives the levels of the first within one 8-bit level.
TEST_F(VelmoDepthsTest, DeblurGivesTheSameLevelsAtEveryDepth) {
  const Storage mono{"mono", 8, false}, mono10{"mono10", 10, false};
  const Storage mono16{"mono16", 16, false}, floats{"grayf32le", 32, true};
  const struct {
    int bits;  // whose steps the picture has
    std::vector<Storage> storages;
  } pictures[] = {
      {8, {mono, mono16, floats}},
      {10, {mono10, mono16, floats}},
  };
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  for (const auto& picture : pictures) {
    const std::vector<float> levels = NoisyBlurredFrame(kWidth, kHeight, 1.0, picture.bits);
    std::vector<double> reference;
    for (const Storage& storage : picture.storages) {
      SCOPED_TRACE(std::to_string(picture.bits) + "-bit picture as " + storage.name);
      const std::string in = dir_.File(storage.raw ? "in.raw" : "in.y4m");
      const std::string out = dir_.File(storage.raw ? "out.raw" : "out.y4m");
      WriteFile(in, Encode(levels, storage));
      std::vector<std::string> args = {"-i", in, "-o", out, "ZvDeblur(x=3, y=1)"};
      if (storage.raw) args.insert(args.end(), {"--raw", std::string(storage.name) + ":" + size});
      const ProcessResult r = RunProcess(VELMO_TOOL_FILE, args, dir_);
      ASSERT_EQ(r.status, 0) << r.err;
      const std::vector<double> result = DecodeLevels(ReadFile(out), storage);
      ASSERT_EQ(result.size(), levels.size());
      if (reference.empty()) reference = result;
      EXPECT_LE(LargestDifference(result, reference), 1.0);
    }
  }
}

}  // namespace
}  // namespace velmo::test
