// pipe_drain FRAME_BYTES: empties its standard input, a pipe, without copying what it takes
// (it splices the pipe's pages into /dev/null) and prints, as velmo -p does,
// "N frames in S s, F fps" for frames of FRAME_BYTES bytes, timed from the first byte on.
// What it reports is what the program writing the pipe can carry at all: no reader that copies
// the bytes out of the pipe can go faster.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Takes up to `most` bytes from standard input and drops them; returns how many, 0 at the end.
ssize_t Drop(int sink, std::size_t most) {
#ifdef __linux__
  const ssize_t moved = splice(0, nullptr, sink, nullptr, most, SPLICE_F_MOVE);
  if (moved >= 0 || errno != EINVAL) return moved;
  // Standard input is not a pipe: reading it is the only way.
#endif
  static std::vector<char> buffer(1 << 20);
  return read(0, buffer.data(), std::min(most, buffer.size()));
}

}  // namespace

int main(int argc, char** argv) {
  const long long frameBytes = argc == 2 ? std::atoll(argv[1]) : 0;
  if (frameBytes <= 0) {
    std::fprintf(stderr, "usage: pipe_drain FRAME_BYTES < pipe\n");
    return 2;
  }
  const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (sink < 0) {
    std::fprintf(stderr, "pipe_drain: cannot open /dev/null: %s\n", std::strerror(errno));
    return 1;
  }
  std::optional<Clock::time_point> start;
  long long total = 0;
  for (;;) {
    const ssize_t got = Drop(sink, 1 << 20);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "pipe_drain: cannot read: %s\n", std::strerror(errno));
      return 1;
    }
    if (got == 0) break;
    if (!start) start = Clock::now();
    total += got;
  }
  const double seconds =
      start ? std::chrono::duration<double>(Clock::now() - *start).count() : 0.0;
  const long long frames = total / frameBytes;
  std::printf("%lld frames in %.2f s, %.2f fps\n", frames, seconds,
              seconds > 0 ? frames / seconds : 0.0);
  return 0;
}
