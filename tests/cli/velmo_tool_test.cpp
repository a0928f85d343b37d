// End-to-end runs of the built velmo tool.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct ToolResult {
  int status = -1;  // exit status, or 128 + signal when killed
  std::string out;
  std::string err;
};

// A scratch folder of the test, removed with it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = ::testing::TempDir() + "velmo_tool_XXXXXX";
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    path_ = pattern;
  }
  ~ScratchDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Starts program with stdin from stdinFd, stdout to stdoutFd (when >= 0)
// or stdoutPath, stderr to stderrPath. Returns the process id.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, int stdinFd,
            int stdoutFd, const std::string& stdoutPath, const std::string& stderrPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
  if (stdoutFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // The test ignores SIGPIPE (see Feed); the program gets the default.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv = Argv(program, args);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(error);
    return -1;
  }
  return pid;
}

// A pipe whose write end a thread fills with bytes and then closes, so that
// the program reads a stream of unknown length as from another program.
class Feed {
 public:
  explicit Feed(const std::string& bytes) {
    // A program that stops reading early must not kill the test.
    signal(SIGPIPE, SIG_IGN);
    // Close-on-exec: the program gets its stdin through dup2 only.
    if (pipe2(fds_, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
    writer_ = std::thread([this, bytes] {
      size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t n = write(fds_[1], bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      close(fds_[1]);
    });
  }
  ~Feed() {
    CloseReadEnd();
    writer_.join();
  }
  int ReadEnd() const { return fds_[0]; }
  // Once the program has it: the program alone holds the read end then.
  void CloseReadEnd() {
    if (fds_[0] >= 0) close(fds_[0]);
    fds_[0] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
  std::thread writer_;
};

int Wait(pid_t pid) {
  int waitStatus = 0;
  while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
  }
  return StatusOf(waitStatus);
}

class VelmoToolTest : public ::testing::Test {
 protected:
  // Runs velmo with args and stdinBytes on its stdin; collects its output.
  ToolResult Velmo(const std::vector<std::string>& args, const std::string& stdinBytes = "") {
    return RunProgram(VELMO_TOOL_FILE, args, stdinBytes);
  }

  ToolResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                        const std::string& stdinBytes = "") {
    const std::string out = dir_.File("stdout"), err = dir_.File("stderr");
    Feed feed(stdinBytes);
    ToolResult result;
    const pid_t pid = Spawn(program, args, feed.ReadEnd(), -1, out, err);
    feed.CloseReadEnd();
    if (pid < 0) return result;
    result.status = Wait(pid);
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    return result;
  }

  // Runs velmo with stdout on a pipe; reads up to limit bytes of it, sends
  // SIGINT once interruptAt bytes have arrived (when given), then closes the
  // pipe.
  ToolResult VelmoOnPipe(const std::vector<std::string>& args, size_t limit,
                         size_t interruptAt = SIZE_MAX) {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const std::string err = dir_.File("stderr");
    ToolResult result;
    Feed feed("");
    const pid_t pid = Spawn(VELMO_TOOL_FILE, args, feed.ReadEnd(), fds[1], "", err);
    feed.CloseReadEnd();
    close(fds[1]);
    char buffer[65536];
    bool interrupted = false;
    while (result.out.size() < limit) {
      const ssize_t n = read(fds[0], buffer, std::min(sizeof buffer, limit - result.out.size()));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      result.out.append(buffer, static_cast<size_t>(n));
      if (!interrupted && result.out.size() >= interruptAt) {
        kill(pid, SIGINT);
        interrupted = true;
      }
    }
    close(fds[0]);
    if (pid >= 0) result.status = Wait(pid);
    result.err = ReadFile(err);
    return result;
  }

  ScratchDir dir_;
};

// Pseudo-random bytes, the same for the same seed.
std::string Noise(size_t count, uint32_t seed) {
  std::string bytes(count, '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (char& b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::string Y4m(const std::string& header, size_t frameBytes, int frames, uint32_t seed = 1) {
  std::string stream = header + "\n";
  for (int n = 0; n < frames; ++n) stream += "FRAME\n" + Noise(frameBytes, seed + n);
  return stream;
}

std::string HeaderOf(const std::string& stream) { return stream.substr(0, stream.find('\n')); }
std::string PayloadOf(const std::string& stream) {
  const size_t end = stream.find('\n');
  return end == std::string::npos ? "" : stream.substr(end + 1);
}

constexpr int kFrames = 3;
const std::string kHeader420 = "YUV4MPEG2 W16 H8 F25:1 Ip A1:1 C420jpeg";
constexpr size_t kBytes420 = 16 * 8 * 3 / 2;

TEST_F(VelmoToolTest, PassesEveryChromaTagThroughUnchanged) {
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
      const std::string header = std::string("YUV4MPEG2 W16 H8 F30000:1001 It A1:1") +
                                 (*c.tag ? " " : "") + c.tag + " XYSCSS=TEST";
      const std::string stream = Y4m(header, c.frameBytes, kFrames);
      const ToolResult r = Velmo({"-i", "-", "-o", "-", "-t", threads}, stream);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(PayloadOf(r.out), PayloadOf(stream));
      if (*c.tag) {
        EXPECT_EQ(HeaderOf(r.out), header);
      }
    }
  }
  // From and to files the same.
  const std::string stream = Y4m(kHeader420, kBytes420, kFrames);
  WriteFile(dir_.File("in.y4m"), stream);
  const ToolResult r = Velmo({"-i", dir_.File("in.y4m"), "-o", dir_.File("out.y4m")});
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
  for (const auto& c : cases) {
    // Separating and weaving the fields must put every row back where it
    // was, RGB (stored bottom-up) included.
    for (const char* script : {"", "SeparateFields().Weave()"}) {
      SCOPED_TRACE(std::string(c.format) + " " + script);
      const std::string raw = Noise(c.frameBytes * kFrames, 7);
      const ToolResult r = Velmo(
          {"-i", "-", "--raw", std::string(c.format) + ":16x8:25", "-o", "-", "--raw-out", script},
          raw);
      EXPECT_EQ(r.status, 0) << r.err;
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
    ToolResult r = Velmo({"-i", "-", "--raw", rawFormat, "-o", png}, raw);
    ASSERT_EQ(r.status, 0) << r.err;
    r = Velmo({"-i", png, "-o", "-", "--format", "raw"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == raw);
    r = Velmo({"-i", png, "-o", png + ".again.png"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(png + ".again.png"), ReadFile(png));
  }
}

TEST_F(VelmoToolTest, SeparatingAndWeavingFieldsRestoresTheFrames) {
  const std::string stream = Y4m("YUV4MPEG2 W16 H16 F25:1 It A1:1 C420jpeg", 16 * 16 * 3 / 2, 4);
  ToolResult r = Velmo({"-i", "-", "--info", "SeparateFields()"}, stream);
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

TEST_F(VelmoToolTest, WritesTheFrameRangeAskedFor) {
  const std::string stream = Y4m(kHeader420, kBytes420, 10);
  const std::string frame = "FRAME\n";
  auto frames = [&](int first, int count) {
    return stream.substr(kHeader420.size() + 1 + first * (frame.size() + kBytes420),
                         count * (frame.size() + kBytes420));
  };
  WriteFile(dir_.File("in.y4m"), stream);
  for (const std::string& input : {dir_.File("in.y4m"), std::string("-")}) {
    SCOPED_TRACE(input);
    ToolResult r = Velmo({"-i", input, "-o", "-", "-s", "2", "-e", "4", "-t", "3"}, stream);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(PayloadOf(r.out) == frames(2, 3));
    r = Velmo({"-i", input, "-o", "-", "-s", "7"}, stream);
    EXPECT_TRUE(PayloadOf(r.out) == frames(7, 3));
  }
  ToolResult r = Velmo({"-i", dir_.File("in.y4m"), "-e", "10"});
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

TEST_F(VelmoToolTest, ReportsScriptAndModuleMessagesExactly) {
  const std::string stream = Y4m("YUV4MPEG2 W64 H48 F25:1 Ip C420jpeg", 64 * 48 * 3 / 2, 2);
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {"AssumeFieldBased().ZvRestore(x=51)", "ZvRestore: value of x must be between zero and 50"},
      {"AssumeFieldBased().ZvRestore(wn=0.0001)",
       "ZvRestore:  wn value must be between 0.0001 and 0.99 only"},
      {"AssumeFieldBased().ZvRestore(scale=1e7)",
       "ZvZvRestore:scale should be between 0.000001 and 1000000"},
      {"ZvRestore()",
       "ZvRestore:Input must be field separated. If separated use assumefieldbased().If not "
       "please use assume framebased() and separatefields()"},
      {"AssumeFieldBased().ZvBlur(x=9)", "ZvBlur: x must be between 0 and 8 "},
      {"AssumeFieldBased().ZvBlur(spike=0.51)", "ZvBlur:value of spike must be 0.0 to 0.5 only"},
      {"AssumeFieldBased().ZvRestore(x=4", "script: column 33: expected ')'"},
      {"AssumeFieldBased().ZvRestore(x=2147483648)",
       "script: column 32: integer 2147483648 is out of range (-2147483648 to 2147483647)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const ToolResult r = Velmo({"-i", "-", "-o", "-", c.script}, stream);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(c.message) + "\n");
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(VelmoToolTest, MalformedInputFailsNamingTheProblem) {
  const std::string frame = "FRAME\n" + Noise(kBytes420, 5);
  const struct {
    std::vector<std::string> args;
    std::string input;
    const char* mentions;  // a part of the message
    size_t bytesOut;       // of the whole frames written before the failure
  } cases[] = {
      {{"-i", "-"}, "YUV4MPEG2 H8 F25:1\n" + frame, "width (W)", 0},
      {{"-i", "-"}, "YUV4MPEG2 W16 H8 F25:0\n" + frame, "F25:0", 0},
      {{"-i", "-"}, "YUV4MPEG2 W16 H8 C420p10\n" + frame, "420p10", 0},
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
    args.insert(args.end(), {"-o", dir_.File("out.raw"), "--raw-out", "-t", "4"});
    const ToolResult r = Velmo(args, c.input);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_EQ(ReadFile(dir_.File("out.raw")).size(), c.bytesOut);
    std::remove(dir_.File("out.raw").c_str());
  }
}

TEST_F(VelmoToolTest, RefusesOutputsThatCannotCarryTheClipOrBeWritten) {
  const std::string rgb = Noise(16 * 8 * 3, 2);
  ToolResult r = Velmo({"-i", "-", "--raw", "bgr24:16x8", "-o", "-"}, rgb);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--raw-out"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");

  r = Velmo({"-i", "testcard:64x48:3", "-o", "/dev/full"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("/dev/full"), std::string::npos) << r.err;

  r = Velmo({"-i", "testcard:64x48:3", "-o", dir_.File("no/such/dir/out.y4m")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no/such/dir/out.y4m"), std::string::npos) << r.err;
}

TEST_F(VelmoToolTest, UsageErrorsExitWithStatus2) {
  const std::vector<std::vector<std::string>> cases = {
      {"-i", "testcard", "--bogus"},
      {"-i", "testcard", "-t", "0"},
      {"Weave()"},
      {"-i", "testcard", "A()", "B()"},
      {"-i", "testcard", "-s", "4", "-e", "3"},
      {"-i"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    const ToolResult r = Velmo(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("velmo --help"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  const ToolResult help = Velmo({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: velmo"), std::string::npos);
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
  ToolResult r = Velmo({"-i", "testcard:160x120:9", "-o", dir_.File("card.y4m")});
  ASSERT_EQ(r.status, 0) << r.err;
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
  const ToolResult r = VelmoOnPipe({"-i", "testcard:320x240:500", "-o", "-", "-t", "4",
                                    "AssumeFieldBased().ZvRestore(x=4, y=1, scale=0.4)"},
                                   1000);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("velmo: the reader of the output went away ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
}

TEST_F(VelmoToolTest, SigintStopsAfterWholeFrames) {
  const size_t frameBytes = 320 * 240 * 3 / 2 + 6;
  const ToolResult r = VelmoOnPipe(
      {"-i", "testcard:320x240:100000", "-o", "-", "-t", "4", "AssumeFieldBased().ZvBlur()"},
      SIZE_MAX, 3 * frameBytes);
  EXPECT_EQ(r.status, 130) << r.err;
  const size_t header = r.out.find('\n') + 1;
  ASSERT_GT(header, 0u);
  EXPECT_EQ((r.out.size() - header) % frameBytes, 0u);
  const size_t frames = (r.out.size() - header) / frameBytes;
  EXPECT_LT(frames, 100000u);
  EXPECT_NE(r.err.find("velmo: interrupted "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" (" + std::to_string(frames) + " frame"), std::string::npos) << r.err;
}

double NumberAfter(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return -1;
  return std::strtod(text.c_str() + at + label.size(), nullptr);
}

TEST_F(VelmoToolTest, MeasuresTheGainAndTheScaleThatKeepsTheBrightness) {
  const char* const kGain = "gain at the centre: ";
  const char* const kScale = "scale keeping the mean brightness: ";
  const ToolResult unit =
      Velmo({"-i", "testcard:160x120", "--measure-gain", "AssumeFieldBased().ZvRestore(x=4, y=1)"});
  EXPECT_EQ(unit.status, 0) << unit.err;
  const double gain = NumberAfter(unit.out, kGain);
  const double scale = NumberAfter(unit.out, kScale);
  EXPECT_GT(gain, 0.0) << unit.out;
  EXPECT_NEAR(gain * scale, 1.0, 1e-5) << unit.out;

  // The gain is proportional to the scale, clipped or not; the scale that
  // keeps the brightness is the same.
  const ToolResult scaled = Velmo({"-i", "testcard:160x120", "--measure-gain",
                                   "AssumeFieldBased().ZvRestore(x=4, y=1, scale=0.25)"});
  EXPECT_NEAR(NumberAfter(scaled.out, kGain), 0.25 * gain, 0.01 * gain) << scaled.out;
  EXPECT_NEAR(NumberAfter(scaled.out, kScale), scale, 0.01 * scale) << scaled.out;

  const ToolResult none = Velmo({"-i", "testcard:160x120", "--measure-gain", "SeparateFields()"});
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(NumberAfter(none.out, kGain), 1.0) << none.out;
}

TEST_F(VelmoToolTest, TheDemoRestoresTheBlurredCard) {
  const std::string png = dir_.File("demo.png");
  const ToolResult r = Velmo({"--demo", png});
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
  WriteFile(script,
            "set -e -o pipefail\n"
            "ffmpeg -v error -f lavfi -i testsrc=size=176x144:rate=25 -frames:v 10 "
            "-f yuv4mpegpipe -pix_fmt yuv420p - |\n"
            "  \"$1\" -i - -o - 'SeparateFields().ZvRestore(x=4, y=1, scale=0.4).Weave()' |\n"
            "  ffmpeg -v error -f yuv4mpegpipe -i - -f framemd5 -\n");
  const ToolResult r = RunProgram("/bin/bash", {script, VELMO_TOOL_FILE});
  EXPECT_EQ(r.status, 0) << r.err;
  size_t frames = 0;
  for (size_t at = 0; (at = r.out.find("\n0,", at)) != std::string::npos; ++at) ++frames;
  EXPECT_EQ(frames, 10u) << r.out;
}

}  // namespace
