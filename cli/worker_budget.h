#pragma once
// How many workers a run gets: the threads asked for (or one per processor),
// no more than the frames to make, and no more than the memory holds.

#include <avisynth.h>

#include <cstdint>

namespace velmo {

struct WorkerBudget {
  int workers = 1;   // worker threads, one chain each
  int inFlight = 2;  // result frames being made or waiting to be written, at most
};

// The budget of a run making frames result frames (-1 when the input's
// length is unknown) of a clip of result from a source of source, on
// threadsAsked threads (0: one per processor), when its first chain took
// chainBytes of memory. Says on stderr when fewer threads than asked for
// fit into the memory available.
WorkerBudget BudgetWorkers(int threadsAsked, int frames, int64_t chainBytes,
                           const VideoInfo& source, const VideoInfo& result);

// Processor cores this process may run on (at least 1).
int ProcessorCount();

}  // namespace velmo
