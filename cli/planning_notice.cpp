/*
 * A thread started by the constructor waits on done_ in one-second steps, printing the elapsed
 * time, until the destructor sets finished_ under the mutex, wakes it and joins it. Because
 * thread_ is declared last, the mutex, condition and flag are initialized before Run touches them.
 */
#include "cli/planning_notice.h"

#include <chrono>

namespace velmo {

PlanningNotice::PlanningNotice(std::FILE* stream, bool terminal)
    : stream_(stream), terminal_(terminal), thread_([this] { Run(); }) {}

PlanningNotice::~PlanningNotice() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  done_.notify_all();
  thread_.join();
}

void PlanningNotice::Run() {
  const char* const kText = "velmo: planning the FFTW transforms";
  const int every = terminal_ ? 1 : 10;
  std::unique_lock<std::mutex> lock(mutex_);
  bool shown = false;
  for (int seconds = 1;; ++seconds) {
    if (done_.wait_for(lock, std::chrono::seconds(1), [this] { return finished_; })) break;
    // With every at 10 the lines come at seconds 1, 11, 21 and so on.
    if (seconds != 1 && (seconds - 1) % every != 0) continue;
    if (terminal_) {
      std::fprintf(stream_, "\r%s (%d s; --wisdom FILE keeps them for later runs)", kText,
                   seconds);
    } else {
      std::fprintf(stream_, "%s (%d s so far)\n", kText, seconds);
    }
    std::fflush(stream_);
    shown = true;
  }
  if (shown && terminal_) {
    // Blanks over the line, so that what comes next starts on a clean one.
    std::fprintf(stream_, "\r%80s\r", "");
    std::fflush(stream_);
  }
}

}  // namespace velmo
