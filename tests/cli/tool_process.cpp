#include "tests/cli/tool_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace velmo::test {
namespace {

// Starts program with stdin from /dev/null or stdinPath, stdout to the
// descriptor stdoutFd (when >= 0) or the file stdoutPath, stderr to the file
// stderrPath. Returns the process id, or -1 after reporting a failure.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
            const std::string& stdinPath, int stdoutFd, const std::string& stdoutPath,
            const std::string& stderrPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
  if (stdoutFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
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

}  // namespace

ScratchDir::ScratchDir() {
  std::string pattern = ::testing::TempDir() + "velmo_test_XXXXXX";
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  path_ = pattern;
}

ScratchDir::~ScratchDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }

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
  ProcessResult result;
  const pid_t pid = Spawn(program, args, stdinPath, -1, out, err);
  if (pid < 0) return result;
  Wait(pid, result);
  result.out = ReadFile(out);
  result.err = ReadFile(err);
  return result;
}

PipedProcess::PipedProcess(const std::string& program, const std::vector<std::string>& args,
                           const ScratchDir& scratch)
    : errPath_(scratch.File("process.err")) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  pid_ = Spawn(program, args, "/dev/null", fds[1], "", errPath_);
  close(fds[1]);
  out_ = fds[0];
}

PipedProcess::~PipedProcess() {
  if (pid_ >= 0 || out_ >= 0) Finish();
}

bool PipedProcess::Read(size_t n, std::string& out) {
  out.resize(n);
  size_t done = 0;
  while (done < n) {
    const ssize_t got = read(out_, &out[done], n - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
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
  if (out_ >= 0) close(out_);
  out_ = -1;
  if (pid_ >= 0) Wait(pid_, result);
  pid_ = -1;
  result.err = ReadFile(errPath_);
  return result;
}

}  // namespace velmo::test
