// The module's functions give the pictures recorded from the Linux x86-64 build, within one
// level: built for Windows and run under Wine, this checks the DLL against Linux. Each case is
// one call on a noise picture; its record, recorded_pictures/<case>.raw, holds every plane's
// samples row by row (top-down, in the clip's plane order), each as a 16-bit little-endian
// integer.
//
// VELMO_RECORD_PICTURES=<folder> writes the records there instead of comparing, to record them
// again after a deliberate change of the filters' results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/vapoursynth/vs_clips.h"

namespace velmo::vs::test {
namespace {

constexpr int kWidth = 48;
constexpr int kHeight = 32;

struct RecordedCase {
  const char* name;  // the record's file name, without .raw
  const char* function;
  uint32_t format;
  std::function<void(Map&)> arguments;
};

const RecordedCase kCases[] = {
    {"restore_yuv420p8", "Restore", pfYUV420P8,
     [](Map& a) { a.Int("x", 3).Int("y", 1).Float("scale", 0.4); }},
    {"blur_rgb24_line", "Blur", pfRGB24, [](Map& a) { a.Int("x", 3).Int("y", -2); }},
    {"blur_gray16_disk", "Blur", pfGray16,
     [](Map& a) { a.Int("line", 0).Int("x", 3).Float("spike", 0.2); }},
    {"deblur_yuv420p8", "Deblur", pfYUV420P8, [](Map& a) { a.Float("x", 3).Float("y", 1); }},
};

std::vector<uint8_t> Encode(const std::vector<double>& samples) {
  std::vector<uint8_t> bytes;
  for (double s : samples) {
    const auto value = static_cast<uint16_t>(s);
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
  }
  return bytes;
}

std::vector<double> Decode(const std::vector<uint8_t>& bytes) {
  std::vector<double> samples;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) samples.push_back(bytes[i] | bytes[i + 1] << 8);
  return samples;
}

class VsRecordedPictures : public VsModuleTest {};

TEST_F(VsRecordedPictures, TheFunctionsGiveThePicturesOfTheLinuxBuild) {
  const char* recordTo = std::getenv("VELMO_RECORD_PICTURES");
  for (const RecordedCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const VSVideoFormat format = Format(c.format);
    NodeRef source = MakeClip(format, kWidth, kHeight, 1, NoiseSamples(format));
    CallResult result = Call(c.function, source.get(), c.arguments);
    ASSERT_TRUE(result.node) << result.error;
    FrameRef frame = GetFrame(result.node.get(), 0);
    ASSERT_TRUE(frame);
    std::vector<double> samples;
    for (int p = 0; p < format.numPlanes; ++p) {
      const std::vector<double> plane = PlaneSamples(frame.get(), p);
      samples.insert(samples.end(), plane.begin(), plane.end());
    }

    if (recordTo != nullptr) {
      const std::vector<uint8_t> bytes = Encode(samples);
      std::ofstream out(std::string(recordTo) + "/" + c.name + ".raw", std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
      ASSERT_TRUE(out.good()) << "cannot write into " << recordTo;
      continue;
    }
    std::ifstream in(std::string(VELMO_RECORDED_PICTURES_DIR) + "/" + c.name + ".raw",
                     std::ios::binary);
    ASSERT_TRUE(in.good()) << "no record in " << VELMO_RECORDED_PICTURES_DIR;
    const std::vector<double> recorded =
        Decode(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    ASSERT_EQ(recorded.size(), samples.size());
    // FFTW's plan and the kernels chosen for the CPU may move a sample by rounding, no more.
    size_t off = 0;
    size_t first = 0;
    double worst = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
      const double difference = std::fabs(samples[i] - recorded[i]);
      if (difference > 1 && off++ == 0) first = i;
      worst = std::max(worst, difference);
    }
    EXPECT_EQ(off, 0u) << "samples more than one level off, the first at " << first
                       << " (the picture's samples are in plane order), the worst by " << worst;
  }
}

}  // namespace
}  // namespace velmo::vs::test
