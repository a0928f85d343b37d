/*
 * Sums the call rates of threads that start measuring together: each makes its untimed call,
 * counts itself in ready and spins on go, which the caller sets once all have arrived; after the
 * sleep, stop ends the loops and the joins make the rates complete.
 */
#include "bench/concurrent_rate.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace velmo::bench {

double ConcurrentRate(int threads, double seconds, const std::function<void(int)>& work) {
  using Clock = std::chrono::steady_clock;
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::atomic<bool> stop{false};
  std::vector<double> rates(threads, 0.0);
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) {
    pool.emplace_back([&, i] {
      work(i);  // first touches and cold caches stay out of the figure
      ready.fetch_add(1);
      while (!go.load()) std::this_thread::yield();
      const Clock::time_point start = Clock::now();
      Clock::time_point last = start;
      long calls = 0;
      while (calls < 2 || !stop.load()) {
        work(i);
        ++calls;
        // Read after each whole call, so one that overruns stop counts with its full time: 3 calls
        // ending at 1.2 s give 2.5 per second.
        last = Clock::now();
      }
      rates[i] = calls / std::chrono::duration<double>(last - start).count();
    });
  }
  while (ready.load() < threads) std::this_thread::yield();
  go.store(true);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop.store(true);
  for (std::thread& t : pool) t.join();
  double total = 0.0;
  for (double r : rates) total += r;
  return total;
}

}  // namespace velmo::bench
