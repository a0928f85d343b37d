#pragma once
// Throughput of independent workers run at the same time.

#include <functional>

namespace velmo::bench {

// Calls work(i) over and over on thread i, for threads threads started together, for about
// seconds (at least two calls per thread, after one untimed call each). Returns the sum over
// the threads of their whole calls per second.
double ConcurrentRate(int threads, double seconds, const std::function<void(int)>& work);

}  // namespace velmo::bench
