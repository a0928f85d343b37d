/*
 * Shares tasks among threads through one atomic counter: each fetch_add claims an index, so no
 * task runs twice, and the calling thread works too, so all tasks run even without helpers.
 */
#include "core/platform/task_team.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace velmo {

namespace {

// Past eight threads the design's passes gain little: they are bound by memory.
constexpr int kMostCreationThreads = 8;

}  // namespace

void RunTasks(int tasks, int threads, const std::function<void(int)>& task) {
  std::atomic<int> next{0};
  auto work = [&] {
    for (int claimed = next.fetch_add(1); claimed < tasks; claimed = next.fetch_add(1))
      task(claimed);
  };
  std::vector<std::thread> helpers;
  // With 5 tasks and 3 threads, 2 helpers start; with no tasks, wanted is -1 and none does.
  const int wanted = std::min(threads, tasks) - 1;
  if (wanted > 0) helpers.reserve(static_cast<std::size_t>(wanted));
  for (int i = 0; i < wanted; ++i) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

int CreationThreads() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores, 1, kMostCreationThreads);
}

}  // namespace velmo
