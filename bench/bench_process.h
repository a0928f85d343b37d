#pragma once
// What the benchmark programs share about their own process: its resident size, and a main
// that reports what a run throws.
#include <functional>

namespace velmo::bench {

// The process's resident size now, in MiB (from /proc); 0 when it cannot be read.
double ResidentMiB();

// run's result, or 1 with "<program>: <message>" on stderr when it throws.
int RunReportingErrors(const char* program, const std::function<int()>& run);

}  // namespace velmo::bench
