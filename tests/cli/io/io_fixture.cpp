/*
 * Gives tests a runtime environment with padded rows, a scratch folder that lives as long as the
 * fixture, and a second, independent reading of frame memory to compare results with. RandomFrame
 * fills the picture bytes and leaves the padding alone, so PaddingIntact can later tell whether
 * code wrote past a row. StreamBytes turns a frame into the byte order of a file, ready to be
 * compared with what ReadFile returns. The pseudo-random data depends on the seed and the sizes
 * alone, so a test can make the same frame again instead of keeping it.
 */
#include "io_fixture.h"

#include "runtime/frame.h"
#include "runtime/video_format.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace velmo {

namespace {

// Slack that is not a multiple of any row size, so pitch and row size differ.
constexpr int kPitchSlack = 48;

}  // namespace

IoTest::IoTest() {
  env.SetPitchSlack(kPitchSlack);
  // mkdtemp replaces the six X's in place, so the name has to be a writable string, and afterwards
  // it holds the folder really made.
  std::string pattern = (std::filesystem::temp_directory_path() / "velmo_io_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
  dir_ = pattern;
}

IoTest::~IoTest() {
  // The overload with an error code reports a failed removal here instead of throwing, which in a
  // destructor would end the process.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string IoTest::Path(const std::string& name) const { return dir_ + "/" + name; }

PVideoFrame IoTest::RandomFrame(const VideoInfo& vi, uint32_t seed) {
  PVideoFrame frame = env.NewVideoFrame(vi);
  const PixelFormat format = FormatOf(vi);
  // One generator runs on through the planes, so they get different bytes, and the same vi and
  // seed give the same picture again.
  std::mt19937 random(seed);
  for (int i = 0; i < PlaneCount(format); ++i) {
    const int plane = PlaneId(i);
    BYTE* p = frame->GetWritePtr(plane);
    for (int r = 0; r < frame->GetHeight(plane); ++r) {
      for (int c = 0; c < frame->GetRowSize(plane); ++c) {
        p[r * frame->GetPitch(plane) + c] = static_cast<BYTE>(random());
      }
    }
  }
  return frame;
}

// The loop lets one frame more than limit in, then stops. With a limit of 1000, an input that
// never ends stops at 1001 frames and fails the check instead of running forever.
std::vector<PVideoFrame> IoTest::ReadAll(Input& input, size_t limit) {
  std::vector<PVideoFrame> frames;
  PVideoFrame frame;
  while (frames.size() <= limit && input.Read(env, frame)) frames.push_back(frame);
  EXPECT_LE(frames.size(), limit);
  return frames;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string, so a missing output shows up as a
  // failed comparison.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string StreamBytes(const VideoInfo& vi, const PVideoFrame& frame) {
  const PixelFormat format = FormatOf(vi);
  const bool bottomUp = format == PixelFormat::RGB24 || format == PixelFormat::RGB32;
  std::string out;
  for (int i = 0; i < PlaneCount(format); ++i) {
    const int plane = PlaneId(i);
    const int rows = frame->GetHeight(plane);
    for (int r = 0; r < rows; ++r) {
      // For a bottom-up frame of 4 rows, r = 0 reads memory row 3, the top of the picture, and r =
      // 3 reads memory row 0.
      const int memoryRow = bottomUp ? rows - 1 - r : r;
      const BYTE* p = frame->GetReadPtr(plane) + memoryRow * frame->GetPitch(plane);
      out.append(reinterpret_cast<const char*>(p), frame->GetRowSize(plane));
    }
  }
  return out;
}

bool PaddingIntact(const VideoInfo& vi, const PVideoFrame& frame) {
  const PixelFormat format = FormatOf(vi);
  for (int i = 0; i < PlaneCount(format); ++i) {
    const int plane = PlaneId(i);
    const BYTE* p = frame->GetReadPtr(plane);
    for (int r = 0; r < frame->GetHeight(plane); ++r) {
      // Starts at the first byte after the picture. Where pitch equals row size there is nothing
      // to look at, and the plane counts as intact.
      for (int c = frame->GetRowSize(plane); c < frame->GetPitch(plane); ++c) {
        if (p[r * frame->GetPitch(plane) + c] != kGuardByte) return false;
      }
    }
  }
  return true;
}

std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

}  // namespace velmo
