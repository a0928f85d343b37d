#pragma once
// Running a count of independent tasks on a few threads: the calling thread and up to
// threads - 1 others started for the call claim the tasks one at a time until none is left.
// Which thread runs a task is not fixed, so each task's result must not depend on it.

#include <functional>

namespace velmo {

// Runs task(0) .. task(tasks - 1), each once, on at most threads threads (the caller one of
// them), and returns when all have run. When the system refuses a thread, the tasks run on
// those it gave. task must not throw.
void RunTasks(int tasks, int threads, const std::function<void(int)>& task);

// The threads a creation-time computation uses: one per core, at most 8, at least 1.
int CreationThreads();

}  // namespace velmo
