// End-to-end runs of the velmo tool that must fail cleanly: a script the
// runtime refuses, a module that is missing or cannot be loaded, no FFTW
// library, a disk that fills up. Each ends with a clear message and a failing
// status, never a crash.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/platform/shared_library.h"
#include "tests/cli/tool_process.h"

namespace velmo::test {
namespace {

bool OneLine(const std::string& text) {
  return !text.empty() && text.find('\n') == text.size() - 1;
}

class VelmoFailuresTest : public ::testing::Test {
 protected:
  ProcessResult Velmo(const std::vector<std::string>& args) {
    return RunProcess(VELMO_TOOL_FILE, args, dir_);
  }

  // Runs velmo with args in a mount namespace of its own, after the shell
  // command mountCommand has mounted something on target there; then, when
  // given, the shell command after, still in that namespace (the status is
  // velmo's).
  ProcessResult VelmoAfterMount(const std::string& mountCommand, const std::string& target,
                                const std::vector<std::string>& args,
                                const std::string& after = "") {
    const std::string script =
        mountCommand + " \"$0\" && " +
        (after.empty() ? "exec \"$@\"" : "{ \"$@\"; status=$?; " + after + "; exit $status; }");
    std::vector<std::string> all{"-m", "--propagation", "private", "sh",
                                 "-c", script,          target,    VELMO_TOOL_FILE};
    all.insert(all.end(), args.begin(), args.end());
    return RunProcess("unshare", all, dir_);
  }

  // Whether this machine gives the test a mount namespace of its own (it
  // needs root and unshare).
  bool CanMount() {
    WriteFile(dir_.File("probe"), "");
    const std::string probe = "unshare -m --propagation private mount --bind /dev/null \"$0\"";
    return RunProcess("sh", {"-c", probe, dir_.File("probe")}, dir_).status == 0;
  }

  ScratchDir dir_;
};

TEST_F(VelmoFailuresTest, ScriptsTheRuntimeRefusesAreReportedInItsWords) {
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {"AssumeFieldBased().Sharpen()", "Script error: There is no function named 'Sharpen'."},
      {"AssumeFieldBased().ZvRestore(x=true)",
       "Script error: the named argument \"x\" to ZvRestore had the wrong type"},
      {"AssumeFieldBased().ZvRestore(x=1.5)",
       "Script error: the named argument \"x\" to ZvRestore had the wrong type"},
      {"AssumeFieldBased().ZvBlur(1.5)", "Script error: Invalid arguments to function 'ZvBlur'."},
      {"AssumeFieldBased().ZvRestore(x=1, X=2)",
       "Script error: the argument \"x\" to ZvRestore was given twice"},
      {"AssumeFieldBased().ZvBlur(true, line=false)",
       "Script error: the argument \"line\" to ZvBlur was given twice"},
      {"AssumeFieldBased().ZvBlur(radius=3)",
       "Script error: ZvBlur does not have a named argument \"radius\""},
      {"AssumeFieldBased().ZvBlur(true, 3, 2, 0.1, 5)", "Too many arguments to function ZvBlur"},
      {"SeparateFields(1)", "Too many arguments to function SeparateFields"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const ProcessResult r = Velmo({"-i", "testcard:64x48:2", "-o", dir_.File("out.y4m"), c.script});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(c.message) + "\n");
    EXPECT_FALSE(std::ifstream(dir_.File("out.y4m")).good()) << "no output is started";
  }
}

TEST_F(VelmoFailuresTest, WithoutItsModuleTheToolSaysHowToGiveIt) {
  // A copy of the tool in a folder of its own has no module beside it.
  const std::string tool = dir_.File("velmo");
  WriteFile(tool, ReadFile(VELMO_TOOL_FILE));
  chmod(tool.c_str(), 0755);
  const ProcessResult r =
      RunProcess(tool, {"-i", "testcard:64x48:2", "AssumeFieldBased().ZvBlur()"}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "Script error: There is no function named 'ZvBlur'.\nvelmo: the module libvelmo.so was "
            "not found beside velmo; give it with --plugin PATH\n");
  // Scripts of the built-ins alone need no module.
  EXPECT_EQ(RunProcess(tool, {"-i", "testcard:64x48:2", "SeparateFields()"}, dir_).status, 0);
}

TEST_F(VelmoFailuresTest, AModuleThatCannotBeLoadedIsNamed) {
  WriteFile(dir_.File("text.so"), std::string(4, '\n') +
                                      "Not a library, though named like one: the loader reads "
                                      "past its first 64 bytes before it refuses it.\n");
  mkdir(dir_.File("folder.so").c_str(), 0755);
  const struct {
    std::string path;
    std::string reason;  // part of the loader's reason, "" when it varies
  } cases[] = {
      {dir_.File("missing.so"), "No such file or directory"},
      {dir_.File("text.so"), "invalid ELF header"},
      {dir_.File("folder.so"), ""},
      {"/bin/sh", ""},
      {VELMO_TEST_NO_ENTRY_MODULE, "it has no entry point AvisynthPluginInit3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const ProcessResult r = Velmo({"--plugin", c.path, "-i", "testcard:64x48:2", "-o",
                                   dir_.File("out.y4m"), "AssumeFieldBased().ZvBlur()"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("cannot load plugin '" + c.path + "': ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_TRUE(OneLine(r.err)) << r.err;
    EXPECT_FALSE(std::ifstream(dir_.File("out.y4m")).good()) << "no output is started";
  }
}

// The file the loader opens for libfftw3f.so.3, or "" when there is none.
std::string FftwFile() {
  SharedLibrary library;
  char resolved[PATH_MAX];
  if (!library.Load("libfftw3f.so.3") || !realpath(library.FilePath().c_str(), resolved)) {
    return "";
  }
  return resolved;
}

TEST_F(VelmoFailuresTest, WithoutFftwTheModuleSaysSoItself) {
  if (!CanMount()) GTEST_SKIP() << "no mount namespace to hide FFTW in (needs root)";
  const std::string fftw = FftwFile();
  ASSERT_NE(fftw, "");
  const std::string out = dir_.File("out.y4m");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      // Each names the files it tried and the package that brings them.
      {{"AssumeFieldBased().ZvRestore()"},
       1,
       "ZvRestore: Can not load libfftw3f.so.3 or libfftw3f.so; install single-precision FFTW "
       "(on Debian: apt-get install libfftw3-single3)\n"},
      {{"-t", "4", "AssumeFieldBased().ZvBlur(line=false, x=3)"},
       1,
       "ZvBlur: Can not load libfftw3f.so.3 or libfftw3f.so; install single-precision FFTW "
       "(on Debian: apt-get install libfftw3-single3)\n"},
      {{"ZvDeblur(prior=\"smooth\")"},
       1,
       "ZvDeblur: Can not load libfftw3f.so.3 or libfftw3f.so; install single-precision FFTW "
       "(on Debian: apt-get install libfftw3-single3)\n"},
      // The clip checks come before the library is looked for.
      {{"ZvBlur()"},
       1,
       "ZvBlur:Input must be fieldseparated.Please use assume framebased() and "
       "separatefields()\n"},
      // A script without the filters needs no FFTW.
      {{"-t", "4", "SeparateFields().Weave()"}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args{"-i", "testcard:64x48:3", "-o", out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult r = VelmoAfterMount("mount --bind /dev/null", fftw, args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(std::ifstream(out).good(), c.status == 0);
    std::remove(out.c_str());
  }
  const std::string wisdom = dir_.File("wisdom");
  const ProcessResult r = VelmoAfterMount("mount --bind /dev/null", fftw,
                                          {"-i", "testcard:64x48:3", "--wisdom", wisdom});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind(wisdom + ": cannot use FFTW wisdom without FFTW: ", 0), 0u) << r.err;
  EXPECT_TRUE(OneLine(r.err)) << r.err;
}

// A write that fails part-way through a frame: one line names the file, the
// frame and the reason, and a stream file is cut back to the frames before
// it, so that it stays a stream velmo (and any reader) takes; a PNG file left
// unfinished is removed.
struct WriteFailure {
  std::vector<std::string> args;
  std::string name;      // of the output in the message; "stdout" for -o -, a file here
  std::string folder;    // where the test finds the output files
  std::string readBack;  // --raw FORMAT:WxH of raw video; "" for y4m and PNG
  size_t frameBytes;     // of a frame in the file: payload, and "FRAME\n" in y4m
  int first;             // the first frame the run writes
};

std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string FrameFile(const std::string& pattern, int n) {
  char name[PATH_MAX];
  std::snprintf(name, sizeof name, pattern.c_str(), n);
  return name;
}

class WriteFailureTest : public VelmoFailuresTest {
 protected:
  // Checks what the failed run r left of the output c names, with the
  // reason the system gave.
  void CheckWholeFrames(const WriteFailure& c, const ProcessResult& r, const std::string& reason) {
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(OneLine(r.err)) << r.err;
    const size_t at = r.err.find(": cannot write frame ");
    ASSERT_NE(at, std::string::npos) << r.err;
    const int failed = std::atoi(r.err.c_str() + at + 21);
    EXPECT_GT(failed, c.first) << "the frames before it fit: " << r.err;
    const std::string said = r.err.substr(r.err.find(": ", at + 21));
    if (c.name.find('%') != std::string::npos) {
      EXPECT_EQ(r.err.substr(0, at), FrameFile(c.name, failed));
      EXPECT_EQ(said, ": " + reason + "; the unfinished file was removed\n");
      const std::string pattern = c.folder + "/" + FileName(c.name);
      EXPECT_FALSE(std::ifstream(FrameFile(pattern, failed)).good());
      for (int n = c.first; n < failed; ++n) {
        SCOPED_TRACE(FrameFile(pattern, n));
        EXPECT_EQ(ReadFile(FrameFile(pattern, n)).substr(1, 3), "PNG");
      }
      return;
    }
    EXPECT_EQ(r.err.substr(0, at), c.name);
    const int whole = failed - c.first;
    EXPECT_EQ(said, ": " + reason + "; the file holds the " + std::to_string(whole) +
                        (whole == 1 ? " frame" : " frames") + " written before it\n");
    const std::string file = c.folder + "/" + FileName(c.name);
    const std::string bytes = c.name == "stdout" ? r.out : ReadFile(file);
    const size_t header = c.readBack.empty() ? bytes.find('\n') + 1 : 0;
    EXPECT_EQ(bytes.size(), header + whole * c.frameBytes);
    if (c.name == "stdout") return;
    std::vector<std::string> info{"-i", file, "--info"};
    if (!c.readBack.empty()) info.insert(info.end(), {"--raw", c.readBack});
    const ProcessResult back = Velmo(info);
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_NE(back.out.find("frames: " + std::to_string(whole) + "\n"), std::string::npos)
        << back.out;
  }

  // Grey noise in 160x120 frames, which PNG does not compress.
  std::string NoiseFile(int frames) {
    const std::string path = dir_.File("grey.raw");
    std::string noise(160 * 120 * static_cast<size_t>(frames), '\0');
    uint32_t state = 1;
    for (char& b : noise) b = static_cast<char>((state = state * 1664525u + 1013904223u) >> 24);
    WriteFile(path, noise);
    return path;
  }
};

constexpr size_t kCardFrame = 160 * 120 * 3 / 2;

// A YUV4MPEG2 file and a raw one (from frame 10, on 4 threads) written to
// the folder out, found by the test in folder.
std::vector<WriteFailure> StreamFileCases(const std::string& out, const std::string& folder) {
  return {
      {{"-i", "testcard:160x120:100", "-o", out + "/out.y4m"}, out + "/out.y4m", folder, "",
       kCardFrame + 6, 0},
      {{"-i", "testcard:160x120:100", "-o", out + "/out.raw", "-t", "4", "-s", "10"},
       out + "/out.raw", folder, "yuv420p:160x120", kCardFrame, 10},
  };
}

TEST_F(WriteFailureTest, AFullDiskKeepsTheFramesWrittenWhole) {
  if (!CanMount()) GTEST_SKIP() << "no mount namespace for a small disk (needs root)";
  // 64 KiB hold a few 160x120 frames, not 100 of them. The disk lives in the
  // run's own mount namespace, so what velmo left on it is copied out after it.
  const std::string disk = dir_.File("disk");
  const std::string kept = dir_.File("kept");
  const std::string grey = NoiseFile(100);
  std::vector<WriteFailure> cases = StreamFileCases(disk, kept);
  cases.push_back({{"-i", grey, "--raw", "gray:160x120", "-o", disk + "/f%03d.png"},
                   disk + "/f%03d.png", kept, "", 0, 0});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mkdir(disk.c_str(), 0755);
    mkdir(kept.c_str(), 0755);
    std::vector<std::string> args = c.args;
    args.push_back("AssumeFieldBased().ZvBlur()");
    const ProcessResult r = VelmoAfterMount("mount -t tmpfs -o size=64k tmpfs", disk, args,
                                            "cp \"$0\"/* " + kept + "/ 2>/dev/null");
    CheckWholeFrames(c, r, "No space left on device");
    RunProcess("rm", {"-rf", disk, kept}, dir_);
  }
}

// A file size limit (ulimit -f) fails a write with EFBIG, as a full disk
// fails it with ENOSPC, without root: velmo ignores the SIGXFSZ that the
// limit raises, reports the failure and cuts the file back.
TEST_F(WriteFailureTest, AFileSizeLimitKeepsTheFramesWrittenWhole) {
  const std::string out = dir_.Path();
  const std::string grey = NoiseFile(3);
  std::vector<WriteFailure> cases = StreamFileCases(out, out);
  // stdout goes to a file here.
  cases.push_back({{"-i", "testcard:160x120:100", "-o", "-", "--raw-out", "-t", "3"}, "stdout",
                   out, "yuv420p:160x120", kCardFrame, 0});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"-c", "ulimit -f 400 && exec \"$0\" \"$@\"", VELMO_TOOL_FILE};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("AssumeFieldBased().ZvBlur()");
    CheckWholeFrames(c, RunProcess("sh", args, dir_), "File too large");
  }
  // A PNG picture larger than the limit: nothing of it is left.
  const std::string pattern = out + "/f%03d.png";
  const ProcessResult r = RunProcess(
      "sh", {"-c", "ulimit -f 8 && exec \"$0\" \"$@\"", VELMO_TOOL_FILE, "-i", grey, "--raw",
             "gray:160x120", "-o", pattern},
      dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, FrameFile(pattern, 0) +
                       ": cannot write frame 0: File too large; the unfinished file was removed\n");
  EXPECT_FALSE(std::ifstream(FrameFile(pattern, 0)).good());
}

}  // namespace
}  // namespace velmo::test
