#pragma once
// Progress of a run on stderr: frame n of N, frames per second and time
// left; one line rewritten in place on a terminal, whole lines otherwise.

#include <chrono>
#include <cstdio>

namespace velmo {

class Progress {
 public:
  // total: frames the run will write, or -1 when unknown. Writes to stream,
  // rewriting one line when terminal is true.
  Progress(int total, std::FILE* stream, bool terminal);

  // Reports that done frames have been written; prints at most a few times
  // a second on a terminal and once a second otherwise.
  void Update(int done);

  // Prints the last line: frames, seconds, frames per second.
  void Finish(int done);

 private:
  using Clock = std::chrono::steady_clock;
  double Seconds() const;

  const int total_;
  std::FILE* const stream_;
  const bool terminal_;
  const Clock::time_point start_;
  Clock::time_point lastPrint_;
  bool lineOpen_ = false;  // a \r line is on the terminal
};

}  // namespace velmo
