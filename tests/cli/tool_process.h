// Running a program the way the end-to-end tests of the tool do: stdin from a
// file, stdout and stderr collected, and the exit status and peak memory of
// the process reported.
#ifndef VELMO_TESTS_CLI_TOOL_PROCESS_H
#define VELMO_TESTS_CLI_TOOL_PROCESS_H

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

// A program started as RunProcess starts it (stdin from /dev/null), but with
// its stdout on a pipe that the test reads at its own pace.
class PipedProcess {
 public:
  PipedProcess(const std::string& program, const std::vector<std::string>& args,
               const ScratchDir& scratch);
  // Closes the pipe and waits for the program if Finish was not called.
  ~PipedProcess();
  PipedProcess(const PipedProcess&) = delete;
  PipedProcess& operator=(const PipedProcess&) = delete;

  // Reads exactly n bytes of the program's output into out; false when the
  // output ends first.
  bool Read(size_t n, std::string& out);
  // The program's resident size now, from /proc; -1 when it cannot be read.
  long ResidentKiB() const;
  // Closes the pipe, waits for the program and returns what RunProcess would
  // (out holds nothing: the output went to Read).
  ProcessResult Finish();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string errPath_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace velmo::test

#endif
