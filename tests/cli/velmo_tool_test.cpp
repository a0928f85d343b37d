// End-to-end runs of the built velmo tool.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/cli/tool_process.h"

namespace velmo::test {
namespace {

// Runs the built tool as a child process and holds its exit status, stderr text and stdout bytes
// against exact expectations. Most tests build an input from seeded noise with Noise and Y4m, feed
// it through Velmo, and split what comes back with HeaderOf and PayloadOf, so that tags and
// pictures can be checked apart. VelmoOnPipe serves the tests that stop reading early or send a
// signal in the middle of a stream. gtest builds a new fixture for each test, so runs within one
// test share files through dir_, while different tests do not.
class VelmoToolTest : public ::testing::Test {
 protected:
  // Runs velmo with args and stdinBytes on its stdin; collects its output.
  ProcessResult Velmo(const std::vector<std::string>& args, const std::string& stdinBytes = "") {
    return RunProcessFed(VELMO_TOOL_FILE, args, dir_, stdinBytes);
  }

  // Runs velmo with stdout on a pipe; reads up to limit bytes of it, sends
  // the signal once interruptAt bytes have arrived (when given), then closes
  // the pipe.
  ProcessResult VelmoOnPipe(const std::vector<std::string>& args, size_t limit,
                            size_t interruptAt = SIZE_MAX, int signal = SIGINT) {
    PipedProcess velmo(VELMO_TOOL_FILE, args, dir_);
    std::string out;
    bool interrupted = false;
    // Asking only for what is left keeps the total within limit. With limit SIZE_MAX the loop goes
    // on until the stream ends, so a tool that was signalled can still write out the frame it is
    // in.
    while (out.size() < limit && velmo.ReadSome(limit - out.size(), out) > 0) {
      // Reads arrive in pieces of any size, so the threshold is compared with >= and may be passed
      // by some bytes. The flag keeps later reads from sending the signal again; the default
      // SIZE_MAX is never reached.
      if (!interrupted && out.size() >= interruptAt) {
        velmo.Signal(signal);
        interrupted = true;
      }
    }
    ProcessResult result = velmo.Finish();
    // The loop has already taken the output off the pipe, so it is put into the result here for
    // callers to find in r.out as after Velmo.
    result.out = std::move(out);
    return result;
  }

  ScratchDir dir_;
};

// Pseudo-random bytes, the same for the same seed.
std::string Noise(size_t count, uint32_t seed) {
  std::string bytes(count, '\0');
  // The odd multiplier maps different seeds to different states and sets neighbouring seeds far
  // apart, which matters because Y4m gives successive frames successive seeds. Seed 0 starts at
  // state 1.
  uint32_t state = seed * 2654435761u + 1;
  for (char& b : bytes) {
    state = state * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of a generator modulo 2^32 repeat quickly; the
    // lowest one merely alternates. The unsigned arithmetic wraps by definition, so the bytes are
    // the same on every platform.
    b = static_cast<char>(state >> 24);
  }
  return bytes;
}

// The header comes without its newline, and frameBytes counts the payload without the "FRAME\n"
// line. Frame n is seeded with seed + n, so three frames from seed 1 use seeds 1, 2 and 3, and a
// frame that is dropped, repeated or out of order shows up in a comparison.
std::string Y4m(const std::string& header, size_t frameBytes, int frames, uint32_t seed = 1) {
  std::string stream = header + "\n";
  for (int n = 0; n < frames; ++n) stream += "FRAME\n" + Noise(frameBytes, seed + n);
  return stream;
}

// Without a newline, find returns npos and the whole text is returned.
std::string HeaderOf(const std::string& stream) { return stream.substr(0, stream.find('\n')); }
// Cuts at the first newline only, so newline bytes inside the noise do no harm. The "FRAME\n"
// lines stay in the payload and are compared with it.
std::string PayloadOf(const std::string& stream) {
  const size_t end = stream.find('\n');
  return end == std::string::npos ? "" : stream.substr(end + 1);
}

constexpr int kFrames = 3;
const std::string kHeader420 = "YUV4MPEG2 W16 H8 F25:1 Ip A1:1 C420jpeg";
// 128 luma bytes and two chroma planes of 8x4, 32 bytes each: 192.
constexpr size_t kBytes420 = 16 * 8 * 3 / 2;

TEST_F(VelmoToolTest, PassesEveryChromaTagThroughUnchanged) {
  // Sizes are for 16x8, whose luma takes 128 bytes. 4:1:1 adds two 4x8 planes and so comes to 192
  // like 4:2:0; 4:2:2 adds two of 8x8 for 256, 4:4:4 two of 16x8 for 384, and mono adds none.
  const struct {
    const char* tag;  // "" for no C tag
    size_t frameBytes;
  } cases[] = {
      {"C420jpeg", 192}, {"C420mpeg2", 192}, {"C420paldv", 192}, {"C420", 192},  {"", 192},
      {"C411", 192},     {"C422", 256},      {"C444", 384},      {"Cmono", 128},
  };
  for (const auto& c : cases) {
    for (const char* threads : {"1", "3"}) {
      SCOPED_TRACE(std::string(c.tag) + ", threads " + threads);
      // The separating space is written only with a tag, so the case without one has no double
      // space. The X tag at the end checks that an extension is carried through too.
      const std::string header = std::string("YUV4MPEG2 W16 H8 F30000:1001 It A1:1") +
                                 (*c.tag ? " " : "") + c.tag + " XYSCSS=TEST";
      const std::string stream = Y4m(header, c.frameBytes, kFrames);
      const ProcessResult r = Velmo({"-i", "-", "-o", "-", "-t", threads}, stream);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(PayloadOf(r.out), PayloadOf(stream));
      // For an input without a C tag only the payload is held to be unchanged; its output header
      // is left unchecked.
      if (*c.tag) {
        EXPECT_EQ(HeaderOf(r.out), header);
      }
    }
  }
  // From and to files the same.
  const std::string stream = Y4m(kHeader420, kBytes420, kFrames);
  WriteFile(dir_.File("in.y4m"), stream);
  const ProcessResult r = Velmo({"-i", dir_.File("in.y4m"), "-o", dir_.File("out.y4m")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir_.File("out.y4m")), stream);
}

TEST_F(VelmoToolTest, RawVideoRoundTripsInEveryFormat) {
  const struct {
    const char* format;
    size_t frameBytes;  // of 16x8
  } cases[] = {
      {"bgr24", 16 * 8 * 3}, {"bgra", 16 * 8 * 4},        {"yuyv422", 16 * 8 * 2},
      {"gray", 16 * 8},      {"yuv420p", 16 * 8 * 3 / 2},
  };
  // The formats have no header when raw, so the whole output must equal the whole input. The
  // height of 8 leaves 4:2:0 chroma with 4 rows, which still divide evenly between two fields.
  for (const auto& c : cases) {
    // Separating and weaving the fields must put every row back where it
    // was, RGB (stored bottom-up) included.
    for (const char* script : {"", "SeparateFields().Weave()"}) {
      SCOPED_TRACE(std::string(c.format) + " " + script);
      const std::string raw = Noise(c.frameBytes * kFrames, 7);
      const ProcessResult r = Velmo(
          {"-i", "-", "--raw", std::string(c.format) + ":16x8:25", "-o", "-", "--raw-out", script},
          raw);
      EXPECT_EQ(r.status, 0) << r.err;
      // Comparing inside EXPECT_TRUE keeps a mismatch from printing the binary data into the test
      // log.
      EXPECT_TRUE(r.out == raw);
    }
  }
}

TEST_F(VelmoToolTest, PngPicturesRoundTrip) {
  const struct {
    std::string format;
    size_t bytesPerPixel;
  } cases[] = {{"gray", 1}, {"bgr24", 3}, {"bgra", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string raw = Noise(16 * 8 * c.bytesPerPixel, 3);
    const std::string png = dir_.File(c.format + ".png");
    const std::string rawFormat = c.format + ":16x8";
    // No output format is given, so the .png name alone has to select it. The later runs read this
    // file, hence the ASSERT on the status.
    ProcessResult r = Velmo({"-i", "-", "--raw", rawFormat, "-o", png}, raw);
    ASSERT_EQ(r.status, 0) << r.err;
    r = Velmo({"-i", png, "-o", "-", "--format", "raw"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == raw);
    // Reading the picture and writing it again must give the same file byte for byte, which also
    // covers whatever the file holds besides its pixels.
    r = Velmo({"-i", png, "-o", png + ".again.png"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(png + ".again.png"), ReadFile(png));
  }
}

TEST_F(VelmoToolTest, SeparatingAndWeavingFieldsRestoresTheFrames) {
  const std::string stream = Y4m("YUV4MPEG2 W16 H16 F25:1 It A1:1 C420jpeg", 16 * 16 * 3 / 2, 4);
  // Each 16-row frame becomes two 8-row fields, so the height halves and the rate doubles from 25
  // to 50. From a pipe the frame count cannot be known ahead; the same stream read from a file
  // below reports 4.
  ProcessResult r = Velmo({"-i", "-", "--info", "SeparateFields()"}, stream);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "width: 16\nheight: 8\nframes: unknown (until the input ends)\n"
            "frame rate: 50/1 (50.000 fps)\ncolour format: YUV420\nfield-based: yes\n"
            "field order: top field first\n");
  WriteFile(dir_.File("in.y4m"), stream);
  r = Velmo({"-i", dir_.File("in.y4m"), "--info", "SeparateFields().Weave()"});
  EXPECT_EQ(r.out,
            "width: 16\nheight: 16\nframes: 4\nframe rate: 25/1 (25.000 fps)\n"
            "colour format: YUV420\nfield-based: no\nfield order: top field first\n");
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(threads);
    r = Velmo({"-i", "-", "-o", "-", "-t", threads, "SeparateFields().Weave()"}, stream);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(PayloadOf(r.out), PayloadOf(stream));
  }
}

TEST_F(VelmoToolTest, TheHeaderSaysWhatTheResultIs) {
  // Separating fields halves the height, so each row stands for twice the spacing and the pixel
  // aspect halves: 10:11 becomes 5:11, and Weave brings it back. An aspect of 0:0 stays as it is.
  // A single field is written as progressive (Ip), an unknown order (I?) survives unless the
  // script sets one, and Weave takes the order last assumed.
  const struct {
    const char* input;  // tags after W16 H16
    const char* script;
    const char* output;  // header written
  } cases[] = {
      {"F25:1 I? A10:11 C420jpeg", "", "W16 H16 F25:1 I? A10:11 C420jpeg"},
      {"F25:1 I? A10:11 C420jpeg", "SeparateFields()", "W16 H8 F50:1 Ip A5:11 C420jpeg"},
      {"F25:1 I? A10:11 C420jpeg", "SeparateFields().Weave()", "W16 H16 F25:1 I? A10:11 C420jpeg"},
      {"F25:1 I? A10:11 C420jpeg", "AssumeTFF()", "W16 H16 F25:1 It A10:11 C420jpeg"},
      {"F25:1 It A0:0 C420jpeg", "SeparateFields()", "W16 H8 F50:1 Ip A0:0 C420jpeg"},
      {"F25:1 Ib A1:1 C420jpeg", "AssumeTFF()", "W16 H16 F25:1 It A1:1 C420jpeg"},
      {"F25:1 It A1:1 C420jpeg", "SeparateFields().AssumeBFF().Weave()",
       "W16 H16 F25:1 Ib A1:1 C420jpeg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " " + c.script);
    const std::string stream =
        Y4m(std::string("YUV4MPEG2 W16 H16 ") + c.input, 16 * 16 * 3 / 2, 2);
    const ProcessResult r = Velmo({"-i", "-", "-o", "-", c.script}, stream);
    EXPECT_EQ(r.status, 0) << r.err;
    // The full header is compared, so the order of the tags is fixed as well as their values.
    EXPECT_EQ(HeaderOf(r.out), std::string("YUV4MPEG2 ") + c.output);
  }
}

TEST_F(VelmoToolTest, WritesTheFrameRangeAskedFor) {
  const std::string stream = Y4m(kHeader420, kBytes420, 10);
  const std::string frame = "FRAME\n";
  // Cuts count frames out of the input from frame first on. A frame takes 6 + 192 = 198 bytes, so
  // frames(2, 3) skips the header line and 396 bytes and takes the next 594.
  auto frames = [&](int first, int count) {
    return stream.substr(kHeader420.size() + 1 + first * (frame.size() + kBytes420),
                         count * (frame.size() + kBytes420));
  };
  WriteFile(dir_.File("in.y4m"), stream);
  for (const std::string& input : {dir_.File("in.y4m"), std::string("-")}) {
    SCOPED_TRACE(input);
    // Both ends are inclusive and count from 0: -s 2 -e 4 gives the three frames 2, 3 and 4.
    // Without -e, the run below goes on to the last frame: 7, 8 and 9.
    ProcessResult r = Velmo({"-i", input, "-o", "-", "-s", "2", "-e", "4", "-t", "3"}, stream);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(PayloadOf(r.out) == frames(2, 3));
    r = Velmo({"-i", input, "-o", "-", "-s", "7"}, stream);
    EXPECT_TRUE(PayloadOf(r.out) == frames(7, 3));
  }
  // A file's length is known before the run, so an end frame past it is refused at once. On a
  // pipe, as in the next run, the shortage shows only when the input ends, after frames 0 to 9
  // have been written.
  ProcessResult r = Velmo({"-i", dir_.File("in.y4m"), "-e", "10"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "velmo: the end frame 10 is beyond the last frame of the script's result, 9\n");
  r = Velmo({"-i", "-", "-o", dir_.File("out.y4m"), "-e", "10"}, stream);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "velmo: the input ended before the end frame 10 (frames 0 to 9 written)\n");
  EXPECT_EQ(ReadFile(dir_.File("out.y4m")), stream) << "the frames before the end are kept";
  r = Velmo({"-i", "-", "-s", "10"}, stream);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "velmo: the input ended before the start frame 10 (no frame written)\n");
}

// A script that does not parse is a usage error (status 2); what the module
// refuses is a failure of the run (status 1).
TEST_F(VelmoToolTest, ReportsScriptAndModuleMessagesExactly) {
  const std::string stream = Y4m("YUV4MPEG2 W64 H48 F25:1 Ip C420jpeg", 64 * 48 * 3 / 2, 2);
  // Columns count from 1. The unclosed call is 32 characters long, so the missing parenthesis is
  // reported at column 33, one past its end; the integer in the last case starts at column 32 and
  // is one more than the largest 32-bit value.
  const struct {
    const char* script;
    const char* message;
    int status;
  } cases[] = {
      {"AssumeFieldBased().ZvRestore(x=51)", "ZvRestore: value of x must be between zero and 50",
       1},
      {"AssumeFieldBased().ZvRestore(wn=0.00009)",
       "ZvRestore:  wn value must be between 0.0001 and 0.99 only", 1},
      {"AssumeFieldBased().ZvRestore(scale=1e7)",
       "ZvZvRestore:scale should be between 0.000001 and 1000000", 1},
      {"ZvRestore()",
       "ZvRestore:Input must be field separated. If separated use assumefieldbased().If not "
       "please use assume framebased() and separatefields()",
       1},
      {"AssumeFieldBased().ZvBlur(x=9)", "ZvBlur: x must be between 0 and 8 ", 1},
      {"AssumeFieldBased().ZvBlur(spike=0.51)", "ZvBlur:value of spike must be 0.0 to 0.5 only",
       1},
      {"AssumeFieldBased().ZvRestore(x=4", "script: column 33: expected ')'", 2},
      {"AssumeFieldBased().ZvRestore(x=2147483648)",
       "script: column 32: integer 2147483648 is out of range (-2147483648 to 2147483647)", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const ProcessResult r = Velmo({"-i", "-", "-o", "-", c.script}, stream);
    EXPECT_EQ(r.status, c.status);
    // The whole text is compared, so the uneven spacing and the trailing blank in some messages
    // are part of what the test pins down.
    EXPECT_EQ(r.err, std::string(c.message) + "\n");
    // Nothing may reach stdout, not even a stream header, before the script has been accepted.
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(VelmoToolTest, MalformedInputFailsNamingTheProblem) {
  const std::string frame = "FRAME\n" + Noise(kBytes420, 5);
  // Frames are numbered from 0, so damage in the second is reported as frame 1. The raw grey case
  // holds two whole 128-byte frames and 5 bytes more: frame 2 fails and 256 bytes are kept.
  const struct {
    std::vector<std::string> args;
    std::string input;
    const char* mentions;  // a part of the message
    size_t bytesOut;       // of the whole frames written before the failure
  } cases[] = {
      {{"-i", "-"}, "YUV4MPEG2 H8 F25:1\n" + frame, "width (W)", 0},
      {{"-i", "-"}, "YUV4MPEG2 W16 H8 F25:0\n" + frame, "F25:0", 0},
      {{"-i", "-"}, "YUV4MPEG2 W16 H8 C420p9\n" + frame, "420p9", 0},
      {{"-i", "-"}, "YUV4MPEG2 W16 H8 Im\n" + frame, "Im", 0},
      {{"-i", "-"}, kHeader420 + "\n" + frame + frame.substr(0, 100), "frame 1", kBytes420},
      {{"-i", "-"}, kHeader420 + "\n" + frame + "FRAMX\n" + frame.substr(6), "frame 1", kBytes420},
      {{"-i", "-"}, "RIFF....AVI LIST", "not a YUV4MPEG2 stream", 0},
      {{"-i", "-"}, "", "empty", 0},
      {{"-i", "-", "--raw", "rgb48:16x8"}, Noise(100, 1), "unknown pixel format", 0},
      {{"-i", "-", "--raw", "gray:16x8"}, Noise(16 * 8 * 2 + 5, 1), "frame 2", 16 * 8 * 2},
      {{"-i", "missing.y4m"}, "", "missing.y4m", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mentions);
    std::vector<std::string> args = c.args;
    // Raw output has no header or frame lines, so the file's size is exactly the payload of the
    // frames written. With four threads, the frames before the broken one must still all come out.
    args.insert(args.end(), {"-o", dir_.File("out.raw"), "--raw-out", "-t", "4"});
    const ProcessResult r = Velmo(args, c.input);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    // The first newline must be the last character. For an empty text both sides would be npos, so
    // it is the search above that rules out a silent failure.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_EQ(ReadFile(dir_.File("out.raw")).size(), c.bytesOut);
    // A file left by one case would otherwise be measured as the output of the next.
    std::remove(dir_.File("out.raw").c_str());
  }
}

TEST_F(VelmoToolTest, RefusesOutputsThatCannotCarryTheClipOrBeWritten) {
  const std::string rgb = Noise(16 * 8 * 3, 2);
  ProcessResult r = Velmo({"-i", "-", "--raw", "bgr24:16x8", "-o", "-"}, rgb);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--raw-out"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");

  // On Linux /dev/full opens normally and fails every write for lack of space, so this covers a
  // failing write; the missing folder below covers a failing open.
  r = Velmo({"-i", "testcard:64x48:3", "-o", "/dev/full"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("/dev/full"), std::string::npos) << r.err;

  r = Velmo({"-i", "testcard:64x48:3", "-o", dir_.File("no/such/dir/out.y4m")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no/such/dir/out.y4m"), std::string::npos) << r.err;
}

TEST_F(VelmoToolTest, UsageErrorsExitWithStatus2) {
  // In turn: an unknown option, a thread count of zero, a script with no input, two scripts, an
  // end before the start, an option without its value, and help for an unknown function.
  const std::vector<std::vector<std::string>> cases = {
      {"-i", "testcard", "--bogus"},
      {"-i", "testcard", "-t", "0"},
      {"Weave()"},
      {"-i", "testcard", "A()", "B()"},
      {"-i", "testcard", "-s", "4", "-e", "3"},
      {"-i"},
      {"--help", "ZvNothing"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    const ProcessResult r = Velmo(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("velmo --help"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  const ProcessResult help = Velmo({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: velmo"), std::string::npos);
  EXPECT_NE(help.out.find("ZvRestore(clip, line=true, wn=0.05, x=2, y=2, scale=1.0, fr=10.0)"),
            std::string::npos)
      << help.out;
  // The name is given in lower case and must be found all the same, with the help showing its
  // proper spelling. rfind with position 0 tests that the text starts with the signature.
  const ProcessResult function = Velmo({"--help", "zvblur"});
  EXPECT_EQ(function.status, 0);
  EXPECT_EQ(function.out.rfind("ZvBlur(clip, line=true, x=6, y=2, spike=0.0)", 0), 0u)
      << function.out;
}

TEST_F(VelmoToolTest, AScriptThatDoesNotParseIsAUsageErrorInEveryCommand) {
  const std::string out = dir_.File("out.y4m");
  const std::vector<std::vector<std::string>> cases = {
      {"-o", out}, {"--info"}, {"--measure-gain"}, {"--estimate-blur"}, {"--estimate-blur", "-o", out},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    std::vector<std::string> args{"-i", "testcard:64x48:2"};
    args.insert(args.end(), c.begin(), c.end());
    // The second word starts at column 7, after the five letters of the first and a space. The
    // text must be refused before any command starts its work, so the message is the same for all
    // of them.
    args.push_back("Weave SeparateFields");
    const ProcessResult r = Velmo(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "script: column 7: expected '.' or the end of the script\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::ifstream(out).good()) << "nothing is written";
  }
}

TEST_F(VelmoToolTest, VersionNamesTheModuleAndTheFftwLibrary) {
  const ProcessResult r = Velmo({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("velmo ", 0), 0u) << r.out;
  // The slash right after the label requires an absolute path.
  EXPECT_NE(r.out.find("\nmodule: /"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("libvelmo.so\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nFFTW: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("libfftw3f.so.3"), std::string::npos) << r.out;
}

TEST_F(VelmoToolTest, EveryThreadCountGivesTheSameBytes) {
  // The first run measures the plans and saves them; the others plan from
  // the same wisdom, so every run uses the same transforms.
  const std::string wisdom = dir_.File("wisdom");
  const struct {
    const char* input;
    const char* script;
  } cases[] = {
      {"testcard:160x120:16", "AssumeFieldBased().ZvRestore(x=4, y=1, scale=0.4)"},
      {"-", "SeparateFields().ZvRestore(x=3, y=-2, scale=0.5).Weave()"},
      {"-", "AssumeFieldBased().ZvBlur(line=false, x=5, spike=0.2)"},
  };
  ProcessResult r = Velmo({"-i", "testcard:160x120:9", "-o", dir_.File("card.y4m")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Two of the cases read this card from stdin, so the pipe input is compared across thread counts
  // as well as the built-in source.
  const std::string card = ReadFile(dir_.File("card.y4m"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string stdinBytes = std::string(c.input) == "-" ? card : "";
    r = Velmo({"-i", c.input, "--wisdom", wisdom, c.script}, stdinBytes);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string reference;
    for (const char* threads : {"1", "8", "3"}) {
      SCOPED_TRACE(threads);
      r = Velmo({"-i", c.input, "-o", "-", "-t", threads, "--wisdom", wisdom, c.script},
                stdinBytes);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_FALSE(r.out.empty());
      // The single-threaded output becomes the reference, and the runs on 8 and 3 threads must
      // match it byte for byte.
      if (reference.empty()) {
        reference = r.out;
        EXPECT_NE(PayloadOf(reference), PayloadOf(card)) << "the filter changed nothing";
      } else {
        EXPECT_TRUE(r.out == reference);
      }
    }
  }
}

TEST_F(VelmoToolTest, AClosedStdoutEndsTheRunWithOneLine) {
  // The reader leaves after 1000 bytes, well inside the first frame of 115200, while hundreds of
  // frames are still to come. The tool has to notice the failed write and exit with status 1 and a
  // message; being killed by SIGPIPE would give neither.
  const ProcessResult r = VelmoOnPipe({"-i", "testcard:320x240:500", "-o", "-", "-t", "4",
                                       "AssumeFieldBased().ZvRestore(x=4, y=1, scale=0.4)"},
                                      1000);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("velmo: the reader of the output went away ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
}

TEST_F(VelmoToolTest, AStopSignalEndsTheRunAfterWholeFrames) {
  const size_t frameBytes = 320 * 240 * 3 / 2 + 6;
  // The statuses follow the shell's convention of 128 plus the signal number: SIGINT is 2, SIGTERM
  // 15 and SIGHUP 1.
  const struct {
    int signal;
    int status;
    const char* says;
  } cases[] = {
      {SIGINT, 130, "velmo: interrupted after frame "},
      {SIGTERM, 143, "velmo: terminated (SIGTERM) after frame "},
      {SIGHUP, 129, "velmo: hung up (SIGHUP) after frame "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    // The signal goes out once three frames' worth of bytes has arrived, and reading continues to
    // the end. The 100000 frames make sure that the signal, not the end of the clip, stops the
    // run.
    const ProcessResult r = VelmoOnPipe(
        {"-i", "testcard:320x240:100000", "-o", "-", "-t", "4", "AssumeFieldBased().ZvBlur()"},
        SIZE_MAX, 3 * frameBytes, c.signal);
    EXPECT_EQ(r.status, c.status) << r.err;
    // A missing newline makes this npos + 1, which is 0, and the assertion below catches it before
    // the sizes are worked out.
    const size_t header = r.out.find('\n') + 1;
    ASSERT_GT(header, 0u);
    EXPECT_EQ((r.out.size() - header) % frameBytes, 0u);
    const size_t frames = (r.out.size() - header) / frameBytes;
    ASSERT_GT(frames, 0u);
    EXPECT_LT(frames, 100000u);
    // The message names the last frame by its number from 0: with 5 frames written it says frame
    // 4.
    EXPECT_EQ(r.err, c.says + std::to_string(frames - 1) + " (" + std::to_string(frames) +
                         " frames written)\n");
  }
}

// Reads the number that follows the first occurrence of label. A missing label gives -1, which the
// checks for values above zero or near an expected one reject.
double NumberAfter(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return -1;
  return std::strtod(text.c_str() + at + label.size(), nullptr);
}

TEST_F(VelmoToolTest, MeasuresTheGainAndTheScaleThatKeepsTheBrightness) {
  const char* const kGain = "gain at the centre: ";
  const char* const kScale = "scale keeping the mean brightness: ";
  const ProcessResult unit =
      Velmo({"-i", "testcard:160x120", "--measure-gain", "AssumeFieldBased().ZvRestore(x=4, y=1)"});
  EXPECT_EQ(unit.status, 0) << unit.err;
  const double gain = NumberAfter(unit.out, kGain);
  const double scale = NumberAfter(unit.out, kScale);
  EXPECT_GT(gain, 0.0) << unit.out;
  // The scale that keeps the mean brightness is the reciprocal of the measured gain, so a gain of
  // 8 would go with a scale of 0.125.
  EXPECT_NEAR(gain * scale, 1.0, 1e-5) << unit.out;

  // The gain is proportional to the scale, clipped or not; the scale that
  // keeps the brightness is the same.
  const ProcessResult scaled = Velmo({"-i", "testcard:160x120", "--measure-gain",
                                      "AssumeFieldBased().ZvRestore(x=4, y=1, scale=0.25)"});
  // The tolerance is one hundredth of the unscaled gain: for a gain of 8 this accepts 2 give or
  // take 0.08.
  EXPECT_NEAR(NumberAfter(scaled.out, kGain), 0.25 * gain, 0.01 * gain) << scaled.out;
  EXPECT_NEAR(NumberAfter(scaled.out, kScale), scale, 0.01 * scale) << scaled.out;

  const ProcessResult none =
      Velmo({"-i", "testcard:160x120", "--measure-gain", "SeparateFields()"});
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(NumberAfter(none.out, kGain), 1.0) << none.out;
}

// A centre clipped at the top is named in the input's own samples; float
// samples are never clipped, and their gain is measured as written.
TEST_F(VelmoToolTest, MeasuringTheGainNamesTheClipLevelOfTheInputsSamples) {
  const std::string raw = dir_.File("grey.raw");
  // The size is one frame of 4-byte float samples; the formats with 2-byte samples read it as two
  // frames. The picture is all zeros, so a gain above zero cannot come from its content.
  WriteFile(raw, std::string(160 * 120 * 4, '\0'));
  // The integer limits are the largest values of 8, 10 and 16 bits. The 10-bit case must name
  // 1023, although its samples are stored in two bytes.
  const struct {
    std::vector<std::string> input;
    const char* note;
  } cases[] = {
      {{"testcard:160x120"}, " (the centre is clipped at 255 with this scale)\n"},
      {{raw, "--raw", "gray10le:160x120"}, " (the centre is clipped at 1023 with this scale)\n"},
      {{raw, "--raw", "gray16le:160x120"}, " (the centre is clipped at 65535 with this scale)\n"},
      {{raw, "--raw", "grayf32le:160x120"},
       " with this scale, outside the nominal range 0 to 1; float samples are not clipped)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.back());
    std::vector<std::string> args{"-i"};
    args.insert(args.end(), c.input.begin(), c.input.end());
    args.insert(args.end(), {"--measure-gain", "AssumeFieldBased().ZvRestore(x=4, y=1)"});
    const ProcessResult r = Velmo(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // The note belongs to the first line of the report. If there is no newline the line comes out
    // empty and the search below fails.
    const std::string gainLine = r.out.substr(0, r.out.find('\n') + 1);
    EXPECT_NE(gainLine.find(c.note), std::string::npos) << gainLine;
    EXPECT_NEAR(NumberAfter(r.out, "gain at the centre: ") *
                    NumberAfter(r.out, "scale keeping the mean brightness: "),
                1.0, 1e-5)
        << r.out;
  }
}

TEST_F(VelmoToolTest, TheDemoRestoresTheBlurredCard) {
  const std::string png = dir_.File("demo.png");
  const ProcessResult r = Velmo({"--demo", png});
  EXPECT_EQ(r.status, 0) << r.err;
  const double blurred = NumberAfter(r.out, "blurred:  PSNR ");
  const double restored = NumberAfter(r.out, "restored: PSNR ");
  EXPECT_GT(blurred, 0.0) << r.out;
  EXPECT_GT(restored, blurred) << r.out;
  const std::string picture = ReadFile(png);
  ASSERT_GT(picture.size(), 24u);
  EXPECT_EQ(picture.substr(1, 3), "PNG");
  // Three 720-wide pictures side by side: the IHDR width.
  EXPECT_EQ(static_cast<unsigned char>(picture[18]) * 256 + static_cast<unsigned char>(picture[19]),
            2160);
}

bool HaveFfmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

TEST_F(VelmoToolTest, PipesFromAndToFfmpeg) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string script = dir_.File("pipe.sh");
  // With pipefail a failure of any program in the pipeline fails the script; otherwise only the
  // status of the last ffmpeg would count. The option is why the script is run by bash. The tool's
  // path arrives as $1.
  WriteFile(script,
            "set -e -o pipefail\n"
            "ffmpeg -v error -f lavfi -i testsrc=size=176x144:rate=25 -frames:v 10 "
            "-f yuv4mpegpipe -pix_fmt yuv420p - |\n"
            "  \"$1\" -i - -o - 'SeparateFields().ZvRestore(x=4, y=1, scale=0.4).Weave()' |\n"
            "  ffmpeg -v error -f yuv4mpegpipe -i - -f framemd5 -\n");
  const ProcessResult r = RunProcessFed("/bin/bash", {script, VELMO_TOOL_FILE}, dir_, "");
  EXPECT_EQ(r.status, 0) << r.err;
  size_t frames = 0;
  // The framemd5 output has one line per frame, starting with the stream index 0 and a comma,
  // after header lines that start with #. Stepping at past each match keeps the search from
  // finding the same line again.
  for (size_t at = 0; (at = r.out.find("\n0,", at)) != std::string::npos; ++at) ++frames;
  EXPECT_EQ(frames, 10u) << r.out;
}

}  // namespace
}  // namespace velmo::test
