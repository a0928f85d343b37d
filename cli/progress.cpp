/*
 * Prints throttled progress lines and a closing summary, timed by a steady clock that starts at
 * construction. Update records in lineOpen_ that the cursor still sits on a rewritten line, and
 * Finish relies on it; neither takes a lock.
 */
#include "cli/progress.h"

namespace velmo {
namespace {

void PrintDuration(std::FILE* stream, double seconds) {
  // Rounds to the nearest second: 3725.6 becomes 3726 and prints as 1:02:06.
  const long s = static_cast<long>(seconds + 0.5);
  if (s >= 3600) {
    std::fprintf(stream, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::fprintf(stream, "%ld:%02ld", s / 60, s % 60);
  }
}

}  // namespace

Progress::Progress(int total, std::FILE* stream, bool terminal)
    : total_(total),
      stream_(stream),
      terminal_(terminal),
      start_(Clock::now()),
      lastPrint_(start_) {}

double Progress::Seconds() const {
  return std::chrono::duration<double>(Clock::now() - start_).count();
}

void Progress::Update(int done) {
  const Clock::time_point now = Clock::now();
  const auto interval = terminal_ ? std::chrono::milliseconds(250) : std::chrono::seconds(1);
  // lastPrint_ begins at the start time, so a run shorter than one interval prints only the
  // summary.
  if (now - lastPrint_ < interval) return;
  lastPrint_ = now;

  const double seconds = Seconds();
  const double fps = seconds > 0 ? done / seconds : 0.0;
  std::fprintf(stream_, "%sframe %d", terminal_ ? "\r" : "", done);
  if (total_ >= 0) std::fprintf(stream_, " of %d", total_);
  std::fprintf(stream_, ", %.2f fps", fps);
  if (total_ >= 0 && fps > 0) {
    std::fprintf(stream_, ", ");
    // Uses the average rate since the start: 100 of 400 frames in 50 s is 2 fps, leaving 150 s,
    // shown as 2:30.
    PrintDuration(stream_, (total_ - done) / fps);
    std::fprintf(stream_, " left");
  }
  // Trailing blanks wipe what a longer previous line left on the terminal.
  std::fputs(terminal_ ? "    " : "\n", stream_);
  std::fflush(stream_);
  lineOpen_ = terminal_;
}

void Progress::Finish(int done) {
  const double seconds = Seconds();
  if (lineOpen_) std::fputc('\n', stream_);
  std::fprintf(stream_, "%d frames in %.2f s, %.2f fps\n", done, seconds,
               seconds > 0 ? done / seconds : 0.0);
  std::fflush(stream_);
  lineOpen_ = false;
}

}  // namespace velmo
