// Video made by ffmpeg through the built velmo tool and back into ffmpeg: a 10-bit YUV4MPEG2
// stream and a 16-bit raw one, which ffmpeg converts from an 8-bit source, each held against
// the 8-bit run of that source; and 4:2:0 of an odd size. Skipped where ffmpeg is not
// installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/cli/tool_process.h"

namespace velmo::test {
namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;
constexpr int kFrames = 3;
const std::string kSize = std::to_string(kWidth) + "x" + std::to_string(kHeight);
const char kScript[] = "AssumeFieldBased().ZvRestore(x=3, y=1, scale=0.5)";

bool HaveFfmpeg() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && access((dir + "/ffmpeg").c_str(), X_OK) == 0) return true;
  }
  return false;
}

class VelmoFfmpegTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  }

  // Runs a program and expects it to succeed.
  void Run(const std::string& program, const std::vector<std::string>& args) {
    const ProcessResult r = RunProcess(program, args, dir_);
    ASSERT_EQ(r.status, 0) << program << " failed: " << r.err;
  }

  // ffmpeg's test source, kFrames frames of kSize, as 8-bit pixFmt8 written as the muxer
  // says to path8, and converted from that by ffmpeg to pixFmt to path.
  void Source(const std::string& pixFmt8, const std::string& pixFmt, const std::string& muxer,
              const std::string& path8, const std::string& path) {
    Run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                   "testsrc2=size=" + kSize + ":rate=25", "-frames:v", std::to_string(kFrames),
                   "-pix_fmt", pixFmt8, "-f", muxer, path8});
    std::vector<std::string> input = {"-i", path8};
    if (muxer == "rawvideo") input = {"-f", "rawvideo", "-pix_fmt", pixFmt8, "-s", kSize, "-i", path8};
    std::vector<std::string> args = {"-v", "error", "-y"};
    args.insert(args.end(), input.begin(), input.end());
    for (const std::string& a :
         {std::string("-pix_fmt"), pixFmt, std::string("-strict"), std::string("-1"),
          std::string("-f"), muxer, path}) {
      args.push_back(a);
    }
    Run("ffmpeg", args);
  }

  // ffmpeg reads the file (of the demuxer, with extra input options) and writes its frames as
  // raw video of pixFmt; returns the bytes.
  std::string Decode(const std::vector<std::string>& input, const std::string& pixFmt) {
    std::vector<std::string> args = {"-v", "error", "-y"};
    args.insert(args.end(), input.begin(), input.end());
    const std::string out = dir_.File("decoded.raw");
    for (const std::string& a : {std::string("-f"), std::string("rawvideo"),
                                 std::string("-pix_fmt"), pixFmt, out}) {
      args.push_back(a);
    }
    Run("ffmpeg", args);
    return ReadFile(out);
  }

  ScratchDir dir_;
};

uint16_t Sample16(const std::string& bytes, size_t i) {
  uint16_t v;
  std::memcpy(&v, bytes.data() + 2 * i, 2);
  return v;
}

// Holds each wide sample, in 8-bit units (sample * 255 / top), against the 8-bit result, where
// that is not clipped: the 8-bit result truncates, so the wide one lies within a level above
// it, give or take its own rounding to half a step of its depth.
void ExpectNear8Bit(const std::string& wide, double top, const std::string& narrow,
                    size_t first, size_t count) {
  ASSERT_GE(narrow.size(), first + count);
  ASSERT_GE(wide.size(), 2 * (first + count));
  int compared = 0;
  for (size_t i = first; i < first + count; ++i) {
    const int level = static_cast<uint8_t>(narrow[i]);
    if (level == 0 || level == 255) continue;
    ++compared;
    ASSERT_NEAR(Sample16(wide, i) * 255.0 / top, level + 0.5, 0.5 + 127.5 / top + 2e-3)
        << "sample " << i;
  }
  EXPECT_GT(compared, static_cast<int>(count) / 2);
}

TEST_F(VelmoFfmpegTest, TenBitYuv4mpegRoundTripsThroughFfmpeg) {
  const std::string in10 = dir_.File("in10.y4m");
  const std::string in8 = dir_.File("in8.y4m");
  Source("yuv420p", "yuv420p10le", "yuv4mpegpipe", in8, in10);
  Run(VELMO_TOOL_FILE, {"-i", in10, "-o", dir_.File("out10.y4m"), kScript});
  Run(VELMO_TOOL_FILE, {"-i", in8, "-o", dir_.File("out8.y4m"), kScript});

  const std::string source10 = Decode({"-i", in10}, "yuv420p10le");
  const std::string out10 = Decode({"-i", dir_.File("out10.y4m")}, "yuv420p10le");
  const std::string out8 = Decode({"-i", dir_.File("out8.y4m")}, "yuv420p");
  const size_t luma = static_cast<size_t>(kWidth) * kHeight;
  const size_t frame = luma * 3 / 2;
  ASSERT_EQ(out10.size(), 2 * frame * kFrames);
  ASSERT_EQ(source10.size(), out10.size());
  for (int n = 0; n < kFrames; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    // ffmpeg's limited-range 10-bit luma holds the 8-bit level v as 4v, its 16-bit grey as
    // 257v: the same pictures.
    ExpectNear8Bit(out10, 1020.0, out8, n * frame, luma);
    // The chroma passes unchanged.
    EXPECT_EQ(source10.substr(2 * (n * frame + luma), 2 * (frame - luma)),
              out10.substr(2 * (n * frame + luma), 2 * (frame - luma)));
  }
}

TEST_F(VelmoFfmpegTest, SixteenBitRawVideoRoundTripsThroughFfmpeg) {
  Source("gray", "gray16le", "rawvideo", dir_.File("in8.raw"), dir_.File("in16.raw"));
  Run(VELMO_TOOL_FILE, {"-i", dir_.File("in16.raw"), "--raw", "gray16le:" + kSize, "--raw-out",
                        "-o", dir_.File("out16.raw"), kScript});
  Run(VELMO_TOOL_FILE, {"-i", dir_.File("in8.raw"), "--raw", "gray:" + kSize, "--raw-out", "-o",
                        dir_.File("out8.raw"), kScript});
  const std::string out16 = Decode(
      {"-f", "rawvideo", "-pix_fmt", "gray16le", "-s", kSize, "-i", dir_.File("out16.raw")},
      "gray16le");
  const std::string out8 = ReadFile(dir_.File("out8.raw"));
  const size_t luma = static_cast<size_t>(kWidth) * kHeight;
  ASSERT_EQ(out16.size(), 2 * luma * kFrames);
  ASSERT_EQ(out16, ReadFile(dir_.File("out16.raw")));
  for (int n = 0; n < kFrames; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    ExpectNear8Bit(out16, 65535.0, out8, n * luma, luma);
  }
}

// ffmpeg writes 4:2:0 of an odd size with chroma planes of the rounded-up size: (w + 1) / 2 x
// (h + 1) / 2. Such video passes through byte for byte, as YUV4MPEG2 and as raw video, and
// ZvDeblur, which takes any size, filters its luma and keeps its chroma whole.
TEST_F(VelmoFfmpegTest, OddSizedYuv420FromFfmpegPassesAndDeblurs) {
  const int width = 97, height = 65;
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const size_t luma = static_cast<size_t>(width) * height;
  const size_t frame = luma + 2 * static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
  const std::string y4m = dir_.File("in.y4m");
  const std::string raw = dir_.File("in.yuv");
  // testsrc draws in RGB, at any size; ffmpeg converts it to 4:2:0.
  for (const auto& [muxer, path] : {std::pair{"yuv4mpegpipe", y4m}, std::pair{"rawvideo", raw}}) {
    Run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=25",
                   "-frames:v", "2", "-pix_fmt", "yuv420p", "-f", muxer, path});
  }
  ASSERT_EQ(ReadFile(raw).size(), 2 * frame);
  const struct {
    std::vector<std::string> args;
    std::string in, out;
  } passes[] = {
      {{"-i", y4m}, y4m, dir_.File("out.y4m")},
      {{"-i", raw, "--raw", "yuv420p:" + size}, raw, dir_.File("out.yuv")},
  };
  for (const auto& c : passes) {
    SCOPED_TRACE(c.out);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", c.out});
    Run(VELMO_TOOL_FILE, args);
    EXPECT_EQ(ReadFile(c.out), ReadFile(c.in));
  }

  const std::string deblurred = dir_.File("deblurred.y4m");
  Run(VELMO_TOOL_FILE, {"-i", y4m, "-o", deblurred, "ZvDeblur(x=3, y=1, chroma=false)"});
  const std::string out = Decode({"-i", deblurred}, "yuv420p");
  const std::string source = ReadFile(raw);
  ASSERT_EQ(out.size(), source.size());
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    EXPECT_NE(out.substr(n * frame, luma), source.substr(n * frame, luma));
    EXPECT_EQ(out.substr(n * frame + luma, frame - luma),
              source.substr(n * frame + luma, frame - luma));
  }
  // With its chroma restored too (planes of 49x33), the luma is the same (within the level
  // by which two runs' plans may differ).
  const std::string coloured = dir_.File("coloured.y4m");
  Run(VELMO_TOOL_FILE, {"-i", y4m, "-o", coloured, "ZvDeblur(x=3, y=1)"});
  const std::string both = Decode({"-i", coloured}, "yuv420p");
  ASSERT_EQ(both.size(), source.size());
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    int worst = 0;
    for (size_t i = n * frame; i < n * frame + luma; ++i) {
      worst = std::max(worst, std::abs(static_cast<unsigned char>(both[i]) -
                                       static_cast<unsigned char>(out[i])));
    }
    EXPECT_LE(worst, 1);
    EXPECT_NE(both.substr(n * frame + luma, frame - luma),
              source.substr(n * frame + luma, frame - luma));
  }
  const ProcessResult restore =
      RunProcess(VELMO_TOOL_FILE, {"-i", y4m, "AssumeFieldBased().ZvRestore()"}, dir_);
  EXPECT_EQ(restore.status, 1);
  EXPECT_EQ(restore.err, "ZvRestore:Frame width and height must be  divisible by 4\n");
}

}  // namespace
}  // namespace velmo::test
