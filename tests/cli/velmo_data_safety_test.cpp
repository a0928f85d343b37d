// Nothing a user had on disk is lost by a run of the velmo tool: an output
// that is the input is refused, an existing output is not touched before
// there is a frame to write, and -n keeps existing files.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/cli/tool_process.h"

namespace velmo::test {
namespace {

const std::string kHeader = "YUV4MPEG2 W16 H8 F25:1 Ip A1:1 C420jpeg\n";
constexpr size_t kFrameBytes = 16 * 8 * 3 / 2;

std::string Stream(int frames) {
  std::string stream = kHeader;
  for (int n = 0; n < frames; ++n) stream += "FRAME\n" + std::string(kFrameBytes, char('a' + n));
  return stream;
}

class VelmoDataSafetyTest : public ::testing::Test {
 protected:
  ProcessResult Velmo(const std::vector<std::string>& args, const std::string& stdinPath) {
    return RunProcess(VELMO_TOOL_FILE, args, dir_, stdinPath);
  }
  ScratchDir dir_;
};

TEST_F(VelmoDataSafetyTest, AnOutputThatIsTheInputIsRefusedAndTheInputKept) {
  const std::string input = dir_.File("in.y4m");
  const std::string stream = Stream(3);
  WriteFile(input, stream);
  ASSERT_EQ(symlink(input.c_str(), dir_.File("link.y4m").c_str()), 0);
  ASSERT_EQ(link(input.c_str(), dir_.File("hard.y4m").c_str()), 0);
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string stdinPath;
  } cases[] = {
      {"same name", {"-i", input, "-o", input}, "/dev/null"},
      {"symbolic link", {"-i", input, "-o", dir_.File("link.y4m")}, "/dev/null"},
      {"hard link", {"-i", dir_.File("link.y4m"), "-o", dir_.File("hard.y4m")}, "/dev/null"},
      {"stdin from the file", {"-i", "-", "-o", input}, input},
      {"with -n too", {"-i", input, "-o", input, "-n"}, "/dev/null"},
      {"raw", {"-i", input, "--raw", "gray:16x8", "-o", input, "--raw-out"}, "/dev/null"},
      {"estimating the blur first", {"-i", input, "-o", input, "--estimate-blur"}, "/dev/null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    args.push_back("SeparateFields().Weave()");
    const ProcessResult r = Velmo(args, c.stdinPath);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is the input file"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_EQ(ReadFile(input), stream);
  }
  // A copy is another file.
  const ProcessResult r = Velmo({"-i", input, "-o", dir_.File("copy.y4m")}, "/dev/null");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir_.File("copy.y4m")), stream);
}

TEST_F(VelmoDataSafetyTest, ARunThatFailsBeforeItsFirstFrameLeavesTheOutputAlone) {
  const std::string input = dir_.File("in.y4m");
  WriteFile(input, Stream(2));
  const std::string kept = "what the user had\n";
  const struct {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"script refused by the module", {"-i", input, "ZvRestore()"}},
      {"script refused by the runtime", {"-i", input, "Weave()"}},
      {"frame range beyond the clip", {"-i", input, "-s", "5"}},
      {"malformed input", {"-i", dir_.File("bad.y4m")}},
      {"format the output cannot carry", {"-i", input, "--raw", "bgr24:16x8"}},
  };
  WriteFile(dir_.File("bad.y4m"), kHeader + "FRAMX\n" + std::string(kFrameBytes, 'x'));
  for (const auto& c : cases) {
    for (const char* output : {"out.y4m", "missing.y4m"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + output);
      const std::string path = dir_.File(output);
      if (std::string(output) == "out.y4m") WriteFile(path, kept);
      std::vector<std::string> args = c.args;
      args.insert(args.end(), {"-o", path});
      const ProcessResult r = Velmo(args, "/dev/null");
      EXPECT_EQ(r.status, 1) << r.err;
      if (std::string(output) == "out.y4m") {
        EXPECT_EQ(ReadFile(path), kept);
      } else {
        EXPECT_NE(access(path.c_str(), F_OK), 0) << "created";
      }
    }
  }
}

// A PNG file holds one frame: a run that would write more to one name is
// refused before anything is written, rather than replacing the file with its
// first frame and failing at the second.
TEST_F(VelmoDataSafetyTest, SeveralFramesForOnePngFileAreRefusedBeforeAnythingIsWritten) {
  const std::string input = dir_.File("in.gray");
  WriteFile(input, std::string(16 * 8 * 3, 'g'));
  const std::string output = dir_.File("out.png");
  const std::string kept = "what the user had\n";
  const std::string advice =
      "; put %d in the name for one file per frame, e.g. frame%04d.png, or choose one frame "
      "with -s and -e\n";
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string stdinPath;
    std::string err;  // empty: the run succeeds
  } cases[] = {
      {"a file of three frames",
       {"-i", input, "-o", output},
       "/dev/null",
       output + ": a PNG file holds one frame, and the run writes 3 (frames 0 to 2)" + advice},
      {"two of them",
       {"-i", input, "-o", output, "-s", "1"},
       "/dev/null",
       output + ": a PNG file holds one frame, and the run writes 2 (frames 1 to 2)" + advice},
      {"a stream cut short by -e", {"-i", "-", "-o", output, "-e", "1"}, input,
       output + ": a PNG file holds one frame, and the run writes 2 (frames 0 to 1)" + advice},
      {"stdout", {"-i", input, "-o", "-", "--format", "png"}, "/dev/null",
       "stdout: a PNG file holds one frame, and the run writes 3 (frames 0 to 2)" + advice},
      {"one frame of them", {"-i", input, "-o", output, "-s", "2", "-e", "2"}, "/dev/null", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(output, kept);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--raw", "gray:16x8", "SeparateFields().Weave()"});
    const ProcessResult r = Velmo(args, c.stdinPath);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    if (c.err.empty()) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(ReadFile(output).substr(1, 3), "PNG");
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(ReadFile(output), kept);
    }
  }
}

TEST_F(VelmoDataSafetyTest, ASignalBeforeTheFirstFrameLeavesTheOutputAlone) {
  const std::string output = dir_.File("out.y4m");
  const std::string kept = "what the user had\n";
  const struct {
    int signal;
    int status;
    const char* says;
  } cases[] = {
      {SIGINT, 130, "velmo: interrupted before the first frame was written\n"},
      {SIGTERM, 143, "velmo: terminated (SIGTERM) before the first frame was written\n"},
      {SIGHUP, 129, "velmo: hung up (SIGHUP) before the first frame was written\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    WriteFile(output, kept);
    // The input stalls after its header, as a slow program's would.
    PipedProcess velmo(VELMO_TOOL_FILE, {"-i", "-", "-o", output}, dir_, true);
    ASSERT_TRUE(velmo.Feed(kHeader));
    while (!velmo.Catches(c.signal)) usleep(1000);
    velmo.Signal(c.signal);
    velmo.CloseInput();
    const ProcessResult r = velmo.Finish();
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.says);
    EXPECT_EQ(ReadFile(output), kept);
  }
}

TEST_F(VelmoDataSafetyTest, NoOverwriteKeepsAnExistingFile) {
  const std::string input = dir_.File("in.y4m");
  const std::string stream = Stream(2);
  WriteFile(input, stream);
  const std::string output = dir_.File("out.y4m");
  WriteFile(output, "kept\n");
  ProcessResult r = Velmo({"-i", input, "-o", output, "-n"}, "/dev/null");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "velmo: " + output + " already exists; give -y to overwrite it\n");
  EXPECT_EQ(ReadFile(output), "kept\n");
  // A new file, a device and the default (as -y) are written.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-o", dir_.File("new.y4m"), "-n"},
        std::vector<std::string>{"-o", "/dev/null", "-n"},
        std::vector<std::string>{"-o", output, "-y"}, std::vector<std::string>{"-o", output}}) {
    SCOPED_TRACE(args[1] + " " + (args.size() > 2 ? args[2] : ""));
    std::vector<std::string> all = {"-i", input};
    all.insert(all.end(), args.begin(), args.end());
    r = Velmo(all, "/dev/null");
    EXPECT_EQ(r.status, 0) << r.err;
    if (args[1] != "/dev/null") {
      EXPECT_EQ(ReadFile(args[1]), stream);
    }
  }
  r = Velmo({"-i", input, "-o", output, "-y", "-n"}, "/dev/null");
  EXPECT_EQ(r.status, 2);
}

// A file input is read in place; cut shorter under a run, it must stop the run with an error,
// not a crash, and nothing made from the part that went (zeros) may be written.
TEST_F(VelmoDataSafetyTest, AnInputFileCutShorterWhileItIsReadEndsTheRunWithAnError) {
  // Frames of 1 MB, so that the output pipe holds one and velmo, blocked on it, has read only a
  // few frames ahead when the file is cut; every frame's bytes are its number plus one.
  constexpr size_t kBig = 1024 * 1024;
  constexpr int kFrames = 24;
  const std::string input = dir_.File("in.gray");
  std::string bytes;
  for (int n = 0; n < kFrames; ++n) bytes += std::string(kBig, static_cast<char>(n + 1));
  WriteFile(input, bytes);
  PipedProcess velmo(VELMO_TOOL_FILE,
                     {"-i", input, "--raw", "gray:1024x1024", "-t", "1", "-o", "-", "--format", "raw"},
                     dir_);
  std::string out;
  ASSERT_TRUE(velmo.Read(kBig, out));
  ASSERT_EQ(truncate(input.c_str(), static_cast<off_t>(2 * kBig)), 0);
  while (velmo.ReadSome(kBig, out) > 0) {
  }
  const ProcessResult r = velmo.Finish();
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(input + ": the file changed size while it was read"), std::string::npos)
      << r.err;
  ASSERT_EQ(out.size() % kBig, 0u);
  EXPECT_LT(out.size() / kBig, static_cast<size_t>(kFrames));
  for (size_t n = 0; n < out.size() / kBig; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    EXPECT_EQ(out.compare(n * kBig, kBig, std::string(kBig, static_cast<char>(n + 1))), 0);
  }
}

}  // namespace
}  // namespace velmo::test
