// End-to-end runs of velmo --estimate-blur on video made in the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/tool_process.h"
#include "tests/support/blurred_scene.h"

namespace velmo::test {
namespace {

// Runs the built tool with --estimate-blur and checks its exit status, its report and the files it
// writes. Most tests blur synthetic scenes by a known amount, encode them as YUV4MPEG2 or raw
// bgr24 bytes, and hand them over as a scratch file or on stdin; others use the tool's own
// testcard input. The report is then searched for the blur that was put in and for the command
// that would undo it. Without -o the report is read from stdout, with -o from stderr. The expected
// texts are literal, so a change in the tool's wording shows up here.
constexpr int kWidth = 320;
constexpr int kHeight = 256;
// The expected texts "frames 0, 1, 2" and "3 of 3 frames agree" spell this count out, so they must
// change with it.
constexpr int kFrames = 3;

// For a line, x and y are its extent and the sign of y its slant; a disk has its radius in x and
// leaves y at 0. The tests take {true, 0, 0}, a line of no length, as the sharp picture.
struct Blur {
  bool line;
  int x;
  int y;
};

// kFrames different scenes, each blurred the same way.
std::vector<std::vector<float>> Frames(const Blur& blur) {
  std::vector<std::vector<float>> frames;
  for (uint32_t seed = 1; seed <= kFrames; ++seed) {
    // The scene is 64 samples larger each way than the crop taken from it, 384x320 for a 320x256
    // frame.
    const Scene scene = MakeScene(kWidth + 64, kHeight + 64, seed);
    frames.push_back(BlurredCrop(scene, kWidth, kHeight, blur.line, blur.x, blur.y));
  }
  return frames;
}

std::string Byte(float level) {
  // The clamp must come before the cast, because converting a float outside 0 to 255 to uint8_t is
  // undefined. The fraction is dropped, not rounded: 90.7 becomes 90, while -3 becomes 0 and 300
  // becomes 255.
  return std::string(1,
                     static_cast<char>(static_cast<uint8_t>(std::fmin(std::fmax(level, 0), 255))));
}

// Cmono has no chroma planes, so each FRAME line is followed by exactly 320 * 256 = 81920 bytes.
std::string MonoY4m(const std::vector<std::vector<float>>& frames) {
  std::string stream = "YUV4MPEG2 W" + std::to_string(kWidth) + " H" + std::to_string(kHeight) +
                       " F25:1 Ip A1:1 Cmono\n";
  for (const std::vector<float>& frame : frames) {
    stream += "FRAME\n";
    for (float v : frame) stream += Byte(v);
  }
  return stream;
}

// Raw bgr24, rows top to bottom as raw video has them, each pixel grey.
std::string GreyBgr24(const std::vector<std::vector<float>>& frames) {
  std::string raw;
  for (const std::vector<float>& frame : frames) {
    // Three equal bytes per pixel make the channel order irrelevant. There is no header, so the
    // run has to give format and size with --raw.
    for (float v : frame) raw += Byte(v) + Byte(v) + Byte(v);
  }
  return raw;
}

class VelmoEstimateTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so no test sees files left by another.
  ScratchDir dir_;
};

// The negative y checks that the slant of the line survives into both the estimate and the printed
// command.
TEST_F(VelmoEstimateTest, FindsTheBlurOfAY4mAndPrintsTheRecipe) {
  const std::string in = dir_.File("blurred.y4m");
  WriteFile(in, MonoY4m(Frames({true, 4, -3})));
  const ProcessResult r = RunProcess(VELMO_TOOL_FILE, {"-i", in, "--estimate-blur"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("searched: lines with max(x, |y|) up to 15 and disks of radius 1 to 12 in steps of 0.5, "
                       "in the luma of frames 0, 1, 2\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nblur: line x=4 y=-3 (score "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("3 of 3 frames agree; next "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nrestore with: velmo -i " + in + " -o out.y4m 'ZvDeblur(x=4, y=-3)'\n"),
            std::string::npos)
      << r.out;
}

TEST_F(VelmoEstimateTest, SearchesTheRangeAskedForAndSaysWhenTheEstimateIsAtItsEnd) {
  const std::string in = dir_.File("blurred.y4m");
  WriteFile(in, MonoY4m(Frames({true, 4, -3})));
  // The blur's max(4, |-3|) = 4 is just the limit given for lines, so the estimate lies at the end
  // of the range. The hint doubles both limits, 4,2 to 8,4.
  const ProcessResult r = RunProcess(
      VELMO_TOOL_FILE, {"-i", in, "--estimate-blur", "--estimate-range", "4,2"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("searched: lines with max(x, |y|) up to 4 and disks of radius 1 to 2 in steps of 0.5,"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nblur: line x=4 y=-3 ("), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("may be about twice as long: try --estimate-range 8,4\n"),
            std::string::npos)
      << r.out;
}

// The expected frames are the middles of five equal parts of the range: 50 frames give parts of 10
// and so 5, 15, 25, 35, 45, and frames 10 to 19 give parts of 2 and so 11, 13, 15, 17, 19. A range
// of fewer than five frames is used whole.
TEST_F(VelmoEstimateTest, SpreadsItsFramesOverTheClipOrTheFramesChosen) {
  const struct {
    std::vector<std::string> range;
    std::string frames;
  } cases[] = {
      {{}, "frames 5, 15, 25, 35, 45"},
      {{"-s", "10", "-e", "19"}, "frames 11, 13, 15, 17, 19"},
      {{"-s", "47"}, "frames 47, 48, 49"},
      {{"-e", "0"}, "frame 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    std::vector<std::string> args = {"-i", "testcard:320x240:50", "--estimate-blur",
                                     "AssumeFieldBased().ZvBlur(x=3, y=1)"};
    args.insert(args.end(), c.range.begin(), c.range.end());
    const ProcessResult r = RunProcess(VELMO_TOOL_FILE, args, dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    // The leading comma and the closing newline make the whole list match, so an extra frame at
    // either end fails.
    EXPECT_NE(r.out.find(", in the luma of " + c.frames + "\n"), std::string::npos) << r.out;
  }
}

TEST_F(VelmoEstimateTest, ReadsEveryInputAndGivesRgbTheDirectionOnScreen) {
  // The same on-screen blur through a y4m stream of unknown length, a raw RGB
  // file (stored bottom-up once read) and a disk through the script.
  const std::string stream = MonoY4m(Frames({false, 4, 0}));
  const std::string rgb = dir_.File("line.rgb");
  WriteFile(rgb, GreyBgr24(Frames({true, 2, 5})));
  const std::string rawFormat = "bgr24:" + std::to_string(kWidth) + "x" + std::to_string(kHeight);
  const std::string sharp = dir_.File("sharp.y4m");
  WriteFile(sharp, MonoY4m(Frames({true, 0, 0})));
  const struct {
    std::vector<std::string> args;
    std::string stdinBytes;
    std::string blur;
    std::string recipe;
  } cases[] = {
      {{"-i", "-", "--estimate-blur"},
       stream,
       "blur: disk x=4 (",
       "restore with: velmo -i - -o - 'ZvDeblur(line=false, x=4)'"},
      {{"-i", rgb, "--raw", rawFormat, "--estimate-blur"},
       "",
       "blur: line x=2 y=5 (",
       "restore with: velmo --raw " + rawFormat + " -i " + rgb +
           " -o out.raw 'ZvDeblur(x=2, y=5)'"},
      {{"-i", sharp, "--estimate-blur", "AssumeFieldBased().ZvBlur(x=6, y=2)"},
       "",
       "blur: line x=6 y=2 (",
       "restore with: velmo -i " + sharp +
           " -o out.y4m 'AssumeFieldBased().ZvBlur(x=6, y=2).ZvDeblur(x=6, y=2)'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blur);
    // Cases that name a file get empty stdin bytes; only "-i -" reads the stream.
    const ProcessResult r = RunProcessFed(VELMO_TOOL_FILE, c.args, dir_, c.stdinBytes);
    ASSERT_EQ(r.status, 0) << r.err;
    // The newline pins the match to the start of a line, and the bracket that ends c.blur stops a
    // longer value from matching.
    EXPECT_NE(r.out.find("\n" + c.blur), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n" + c.recipe + "\n"), std::string::npos) << r.out;
  }
}

// Finding no blur is a valid answer when only a report is asked for, hence status 0; with -o the
// same outcome is a failure.
TEST_F(VelmoEstimateTest, SaysPlainlyWhenItHasNoConfidentEstimate) {
  const std::string sharp = dir_.File("sharp.y4m");
  WriteFile(sharp, MonoY4m(Frames({true, 0, 0})));
  const std::string flat = dir_.File("flat.y4m");
  WriteFile(flat, MonoY4m(std::vector<std::vector<float>>(
                      2, std::vector<float>(static_cast<size_t>(kWidth) * kHeight, 90.0f))));
  // The built-in test card is sharp too: its patterns resemble a blur's zeros, but its power
  // there stays far above the noise.
  for (const std::string& in : {sharp, flat, std::string("testcard")}) {
    SCOPED_TRACE(in);
    const ProcessResult r = RunProcess(VELMO_TOOL_FILE, {"-i", in, "--estimate-blur"}, dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nblur: no confident estimate (best "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("restore with"), std::string::npos) << r.out;
  }
}

TEST_F(VelmoEstimateTest, RestoresInOneRunAsThePrintedCommandDoes) {
  const std::string in = dir_.File("blurred.y4m");
  WriteFile(in, MonoY4m(Frames({true, 4, -3})));
  const std::string oneRun = dir_.File("one.y4m");
  const ProcessResult r =
      RunProcess(VELMO_TOOL_FILE, {"-i", in, "-o", oneRun, "--estimate-blur"}, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(
      r.err.find("\nrestore with: velmo -i " + in + " -o " + oneRun + " 'ZvDeblur(x=4, y=-3)'\n"),
      std::string::npos)
      << r.err;

  const std::string recipe = dir_.File("recipe.y4m");
  const ProcessResult byHand =
      RunProcess(VELMO_TOOL_FILE, {"-i", in, "-o", recipe, "ZvDeblur(x=4, y=-3)"}, dir_);
  ASSERT_EQ(byHand.status, 0) << byHand.err;
  const std::string a = ReadFile(oneRun), b = ReadFile(recipe);
  // Equal sizes must be asserted first, since the loop below indexes b by the length of a.
  ASSERT_EQ(a.size(), b.size());
  ASSERT_EQ(a.size(), ReadFile(in).size());
  // Each run plans its own transforms, so samples may differ by a level.
  size_t beyondOneLevel = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    // Plain char may be signed: without the casts, levels 127 and 128 would read as 127 and -128
    // and seem 255 apart.
    if (std::abs(static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i])) > 1) ++beyondOneLevel;
  }
  EXPECT_EQ(beyondOneLevel, 0u);
  // Guards against both runs merely copying the input, which would pass the comparison above.
  EXPECT_NE(a, ReadFile(in));
}

TEST_F(VelmoEstimateTest, WritesNothingWhenAskedToRestoreWithoutAConfidentEstimate) {
  const std::string sharp = dir_.File("sharp.y4m");
  WriteFile(sharp, MonoY4m(Frames({true, 0, 0})));
  const std::string out = dir_.File("out.y4m");
  const ProcessResult r =
      RunProcess(VELMO_TOOL_FILE, {"-i", sharp, "-o", out, "--estimate-blur"}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("\nblur: no confident estimate (best "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\nvelmo: no confident estimate of the blur, so nothing was written\n"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(std::ifstream(out).good()) << "the output was created";
}

// The whole of stderr is compared, so each refusal must be this one line and nothing more. With
// three test card frames the last is 2, which the message can name; for the stream it names only
// the frame that was not reached.
TEST_F(VelmoEstimateTest, RefusesWhatItCannotEstimate) {
  const std::string stream = MonoY4m(Frames({true, 4, -3}));
  const struct {
    std::vector<std::string> args;
    std::string stdinBytes;
    std::string message;
  } cases[] = {
      {{"-i", "testcard:48x48:3", "--estimate-blur"}, "",
       "velmo: --estimate-blur: the picture is 48x48; the blur estimate needs at least 64x64\n"},
      {{"-i", "testcard:320x240:3", "-s", "5", "--estimate-blur"}, "",
       "velmo: the start frame 5 is beyond the last frame of the script's result, 2\n"},
      // A stream's length is known only once it has ended.
      {{"-i", "-", "-s", "7", "--estimate-blur"}, stream,
       "velmo: --estimate-blur: the input ended before frame 7\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const ProcessResult r = RunProcessFed(VELMO_TOOL_FILE, c.args, dir_, c.stdinBytes);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace velmo::test
