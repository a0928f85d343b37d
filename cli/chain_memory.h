#pragma once
// How many filter chains the machine's memory holds: each chain of the tool
// keeps its own transforms and frames, which for a large picture come to
// hundreds of megabytes.

#include <cstdint>
#include <string>

namespace velmo {

// Bytes of this process resident in memory now; -1 when that cannot be read.
int64_t ResidentBytes();

// Bytes the machine can still give without swapping: MemAvailable of
// /proc/meminfo, lowered to the room left under the memory limit of this
// process's control group when it has one; -1 when unknown.
int64_t AvailableMemoryBytes();

// The chains to run: wanted, lowered so that the chains beyond the first
// (which exists) need at most three quarters of available at perChain bytes
// each; at least 1. Unknown figures (negative) lower nothing.
int ChainsThatFit(int wanted, int64_t perChain, int64_t available);

// "1.2 GB", "350 MB": a size for messages.
std::string MemoryText(int64_t bytes);

}  // namespace velmo
