#include "tests/cli/tool_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace velmo::test {
namespace {

// Where one of the program's standard streams goes: a descriptor of the test,
// duplicated into place, when fd >= 0; otherwise the file at path.
struct Stream {
  int fd;
  std::string path;
};

void Attach(posix_spawn_file_actions_t& actions, int target, const Stream& stream, int flags) {
  if (stream.fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stream.fd, target);
  } else {
    posix_spawn_file_actions_addopen(&actions, target, stream.path.c_str(), flags, 0644);
  }
}

// Starts program with stdin from in, stdout to out and stderr to the file
// errPath. Returns the process id, or -1 after reporting a failure.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const Stream& in,
            const Stream& out, const std::string& errPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  Attach(actions, 0, in, O_RDONLY);
  Attach(actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC);
  Attach(actions, 2, {-1, errPath}, O_WRONLY | O_CREAT | O_TRUNC);
  // The test may ignore SIGPIPE (see Feed); the program gets the default.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int error =
      posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(error);
    return -1;
  }
  return pid;
}

// A pipe whose write end a thread fills with bytes and then closes.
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
  Feed(const Feed&) = delete;
  Feed& operator=(const Feed&) = delete;

  int ReadEnd() const { return fds_[0]; }
  // Once the program has it: the program alone holds the read end then, so
  // the writer sees it go away when the program stops reading.
  void CloseReadEnd() {
    if (fds_[0] >= 0) close(fds_[0]);
    fds_[0] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
  std::thread writer_;
};

// Waits for pid and fills the status and peak memory of result.
void Wait(pid_t pid, ProcessResult& result) {
  int waitStatus = 0;
  struct rusage usage = {};
  while (wait4(pid, &waitStatus, 0, &usage) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(waitStatus)) result.status = WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) result.status = 128 + WTERMSIG(waitStatus);
  result.peakRssKiB = usage.ru_maxrss;
}

// Waits for pid, started by Spawn with stdout to outPath and stderr to
// errPath, and returns what it did; a pid < 0 gives an empty result.
ProcessResult Collect(pid_t pid, const std::string& outPath, const std::string& errPath) {
  ProcessResult result;
  if (pid < 0) return result;
  Wait(pid, result);
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  return result;
}

}  // namespace

ScratchDir::ScratchDir() {
  std::string pattern = ::testing::TempDir() + "velmo_test_XXXXXX";
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  path_ = pattern;
}

ScratchDir::~ScratchDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }

ScopedVariable::ScopedVariable(const char* name, const char* value) : name_(name) {
  const char* before = std::getenv(name);
  had_ = before != nullptr;
  if (had_) before_ = before;
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

ScopedVariable::~ScopedVariable() {
  if (had_) {
    setenv(name_, before_.c_str(), 1);
  } else {
    unsetenv(name_);
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ScratchDir& scratch, const std::string& stdinPath) {
  const std::string out = scratch.File("process.out");
  const std::string err = scratch.File("process.err");
  return Collect(Spawn(program, args, {-1, stdinPath}, {-1, out}, err), out, err);
}

ProcessResult RunProcessFed(const std::string& program, const std::vector<std::string>& args,
                            const ScratchDir& scratch, const std::string& stdinBytes) {
  const std::string out = scratch.File("process.out");
  const std::string err = scratch.File("process.err");
  Feed feed(stdinBytes);
  const pid_t pid = Spawn(program, args, {feed.ReadEnd(), ""}, {-1, out}, err);
  feed.CloseReadEnd();
  return Collect(pid, out, err);
}

PipedProcess::PipedProcess(const std::string& program, const std::vector<std::string>& args,
                           const ScratchDir& scratch, bool feedStdin)
    : errPath_(scratch.File("process.err")) {
  int fds[2];
  int inFds[2] = {-1, -1};
  if (pipe2(fds, O_CLOEXEC) != 0 || (feedStdin && pipe2(inFds, O_CLOEXEC) != 0)) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  if (feedStdin) signal(SIGPIPE, SIG_IGN);  // as Feed does
  const Stream in = feedStdin ? Stream{inFds[0], ""} : Stream{-1, "/dev/null"};
  pid_ = Spawn(program, args, in, {fds[1], ""}, errPath_);
  close(fds[1]);
  out_ = fds[0];
  if (feedStdin) {
    close(inFds[0]);
    in_ = inFds[1];
  }
}

PipedProcess::~PipedProcess() {
  if (pid_ >= 0 || out_ >= 0 || in_ >= 0) Finish();
}

bool PipedProcess::Read(size_t n, std::string& out) {
  out.clear();
  while (out.size() < n) {
    if (ReadSome(n - out.size(), out) == 0) return false;
  }
  return true;
}

size_t PipedProcess::ReadSome(size_t most, std::string& out) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(out_, buffer, std::min(sizeof buffer, most));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return 0;
    out.append(buffer, static_cast<size_t>(got));
    return static_cast<size_t>(got);
  }
}

bool PipedProcess::Feed(const std::string& bytes) {
  size_t done = 0;
  while (in_ >= 0 && done < bytes.size()) {
    const ssize_t n = write(in_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return done == bytes.size();
}

void PipedProcess::CloseInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

bool PipedProcess::Catches(int number) const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) == 0) {
      const unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
      return (mask >> (number - 1)) & 1;
    }
  }
  return false;
}

void PipedProcess::Signal(int number) {
  // kill with a pid of -1 would signal every process the test may signal.
  if (pid_ > 0) kill(pid_, number);
}

long PipedProcess::ResidentKiB() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

ProcessResult PipedProcess::Finish() {
  ProcessResult result;
  CloseInput();
  if (out_ >= 0) close(out_);
  out_ = -1;
  if (pid_ >= 0) Wait(pid_, result);
  pid_ = -1;
  result.err = ReadFile(errPath_);
  return result;
}

}  // namespace velmo::test
