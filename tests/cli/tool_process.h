#pragma once
// Running a program the way the end-to-end tests of the tool do: stdin from a
// file or fed from bytes through a pipe, stdout and stderr collected or
// stdout read by the test, and the exit status and peak memory of the process
// reported.

#include <sys/types.h>

#include <string>
#include <vector>

namespace velmo::test {

// A folder for one test's files, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct ProcessResult {
  int status = -1;  // the exit status, or 128 + the number of the signal that ended it
  std::string out;
  std::string err;
  long peakRssKiB = 0;  // the largest resident size the process reached
};

// Runs program (looked up on PATH when it has no slash) with args and waits
// for it. stdin comes from stdinPath; stdout and stderr go through files in
// scratch. The program gets the default action for SIGPIPE.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ScratchDir& scratch, const std::string& stdinPath = "/dev/null");

// RunProcess with stdin on a pipe that a thread fills with stdinBytes and then
// closes, so that the program reads a stream of unknown length as from
// another program. From the first call on, the test process ignores SIGPIPE:
// a program that stops reading early must not kill the test.
ProcessResult RunProcessFed(const std::string& program, const std::vector<std::string>& args,
                            const ScratchDir& scratch, const std::string& stdinBytes);

// A program started as RunProcess starts it (stdin from /dev/null, or from a
// pipe that the test writes when feedStdin is set), but with its stdout on a
// pipe that the test reads at its own pace.
class PipedProcess {
 public:
  PipedProcess(const std::string& program, const std::vector<std::string>& args,
               const ScratchDir& scratch, bool feedStdin = false);
  // Closes the pipe and waits for the program if Finish was not called.
  ~PipedProcess();
  PipedProcess(const PipedProcess&) = delete;
  PipedProcess& operator=(const PipedProcess&) = delete;

  // Reads exactly n bytes of the program's output into out; false when the
  // output ends first.
  bool Read(size_t n, std::string& out);
  // Appends what one read of the pipe gives, at most `most` (> 0) bytes, to
  // out; returns how many bytes that was, 0 when the output has ended.
  size_t ReadSome(size_t most, std::string& out);
  // Writes bytes to the program's stdin (feedStdin only); false when the
  // program does not take them all.
  bool Feed(const std::string& bytes);
  // Closes the program's stdin: it reads the end of input.
  void CloseInput();
  // Sends the signal number to the program, if it was started and not yet
  // waited for.
  void Signal(int number);
  // Whether the program has a handler for the signal number now (from /proc).
  bool Catches(int number) const;
  // The program's resident size now, from /proc; -1 when it cannot be read.
  long ResidentKiB() const;
  // Closes the pipe, waits for the program and returns what RunProcess would
  // (out holds nothing: the output went to Read).
  ProcessResult Finish();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;  // the write end of the program's stdin, with feedStdin
  std::string errPath_;
};

// Sets (or, for a null value, removes) an environment variable for the
// programs the test starts, and puts back what it was on destruction. The
// tests run with VELMO_WISDOM=off (tests/CMakeLists.txt); a test of the
// wisdom sets its own here.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::string before_;
  bool had_ = false;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace velmo::test
