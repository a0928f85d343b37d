#pragma once
// A line on stderr while the first filter chain is built: FFTW measures its
// transforms then, which for large pictures takes seconds before the first
// frame.

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace velmo {

class PlanningNotice {
 public:
  // Says nothing for the first second. Then, on a terminal, one line
  // rewritten every second and wiped at the end; otherwise a whole line, and
  // another every ten seconds.
  PlanningNotice(std::FILE* stream, bool terminal);
  // Ends the notice (wiping a terminal line).
  ~PlanningNotice();
  PlanningNotice(const PlanningNotice&) = delete;
  PlanningNotice& operator=(const PlanningNotice&) = delete;

 private:
  void Run();

  std::FILE* const stream_;
  const bool terminal_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace velmo
