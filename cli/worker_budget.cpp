/*
 * Starts from the threads asked for or the processor count, caps that by the frames to make, then
 * by how many chains fit in available memory.
 */
#include "cli/worker_budget.h"

#include "cli/chain_memory.h"
#include "cli/io/picture_size.h"
#include "runtime/video_format.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace velmo {

WorkerBudget BudgetWorkers(int threadsAsked, int frames, int64_t chainBytes,
                           const VideoInfo& source, const VideoInfo& result) {
  int threads = threadsAsked > 0 ? threadsAsked : ProcessorCount();
  // An unknown length (-1) sets no cap; 0 frames still leave one worker.
  if (frames >= 0) threads = std::max(1, std::min(threads, frames));
  // Each chain also keeps two result frames and their source frames in flight.
  const int ratio = std::max(1, (source.num_frames + result.num_frames - 1) /
                                    std::max(1, result.num_frames));
  // ratio rounds up: 240 source frames for 100 results give 339 / 100 = 3 source pictures per
  // result.
  const int64_t perChain =
      chainBytes + 2 * (PictureBytes(FormatOf(result), result.width, result.height) +
                        ratio * PictureBytes(FormatOf(source), source.width, source.height));
  const int64_t available = AvailableMemoryBytes();
  const int fitting = ChainsThatFit(threads, perChain, available);
  if (fitting < threads && threadsAsked > 0) {
    std::fprintf(stderr,
                 "velmo: running %d of the %d threads asked for: each needs about %s, and %s "
                 "of memory is available\n",
                 fitting, threads, MemoryText(perChain).c_str(), MemoryText(available).c_str());
  }
  // Two per worker, matching the two result frames counted in perChain; change both together.
  return {fitting, 2 * fitting};
}

int ProcessorCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  // hardware_concurrency may return 0 when the count is unknown.
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace velmo
