/*
 * Worker threads take frame numbers in order, compute them on their own clips and leave the
 * results in a ring of slots, from which the calling thread writes them in sequence. One mutex
 * guards the slots and the counters; canTake_ wakes workers when the window moves or the run
 * stops, and frameDone_ wakes the writer. Failures travel through the slots as well, so the writer
 * meets them only after the frames before them.
 */
#include "cli/frame_workers.h"

#include "cli/io/output.h"
#include "cli/shared_source.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace velmo {
namespace {

// How often the writer looks at stopRequested while it waits for a frame: a
// signal handler cannot wake a condition variable.
constexpr std::chrono::milliseconds kStopPoll(100);

struct Slot {
  enum class State { Empty, Done, Ended, Failed };
  State state = State::Empty;
  PVideoFrame frame;
  std::exception_ptr failure;
};

class Pipeline {
 public:
  explicit Pipeline(const PipelineJob& job)
      : job_(job), slots_(static_cast<size_t>(job.inFlight)), lastToTake_(job.last) {}

  PipelineResult Run() {
    std::vector<std::thread> workers;
    PipelineResult result;
    std::exception_ptr failure;
    try {
      for (const PClip& chain : job_.chains) workers.emplace_back([this, &chain] { Work(chain); });
      failure = Write(result);
    } catch (...) {
      // Starting a thread can fail with others already running, so the exception is kept until
      // those have been stopped and joined; destroying a joinable thread would terminate the
      // process.
      failure = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    canTake_.notify_all();
    for (std::thread& worker : workers) worker.join();
    if (failure) std::rethrow_exception(failure);
    return result;
  }

 private:
  // Frames inFlight apart share a slot, so the caller must hold mutex_ and the window in Work must
  // keep them from being outstanding together.
  Slot& SlotOf(int n) { return slots_[static_cast<size_t>(n - job_.first) % slots_.size()]; }

  void Work(const PClip& chain) {
    for (;;) {
      int n = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // With first 0, inFlight 4 and 2 frames written, frames up to 5 may be taken; frame 6
        // would land in the slot of frame 2, which is still to be written.
        canTake_.wait(lock, [&] {
          return stop_ || next_ > lastToTake_ || next_ - job_.first < written_ + job_.inFlight;
        });
        if (stop_ || next_ > lastToTake_) return;
        n = next_++;
      }
      Slot slot;
      try {
        slot.frame = chain->GetFrame(n, job_.env);
        slot.state = Slot::State::Done;
      } catch (const EndOfInput&) {
        slot.state = Slot::State::Ended;
      } catch (...) {
        slot.state = Slot::State::Failed;
        slot.failure = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Nothing after a frame that could not be made is wanted.
        if (slot.state != Slot::State::Done && n - 1 < lastToTake_) lastToTake_ = n - 1;
        SlotOf(n) = std::move(slot);
      }
      frameDone_.notify_all();
    }
  }

  // The writer's loop; returns the failure that ended it, if any.
  std::exception_ptr Write(PipelineResult& result) {
    for (int n = job_.first; n <= job_.last; ++n) {
      Slot slot;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        while (SlotOf(n).state == Slot::State::Empty) {
          if (job_.stopRequested()) {
            result.end = PipelineEnd::Interrupted;
            return nullptr;
          }
          frameDone_.wait_for(lock, kStopPoll);
        }
        slot = std::move(SlotOf(n));
        // The slot must read Empty again, or the writer would take the old state for the frame
        // that uses it next.
        SlotOf(n) = Slot();
      }
      if (slot.state == Slot::State::Ended) {
        result.end = PipelineEnd::InputEnded;
        return nullptr;
      }
      if (slot.state == Slot::State::Failed) return slot.failure;
      if (job_.stopRequested()) {
        result.end = PipelineEnd::Interrupted;
        return nullptr;
      }
      try {
        job_.write(slot.frame, n);
      } catch (const OutputClosed&) {
        result.end = PipelineEnd::OutputClosed;
        return nullptr;
      }
      slot.frame = PVideoFrame();  // released before a worker may take the next frame
      ++result.written;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counted only after the write and the release of the frame, so the window also bounds the
        // frames held in memory.
        ++written_;
      }
      canTake_.notify_all();
    }
    return nullptr;
  }

  const PipelineJob& job_;
  std::mutex mutex_;
  std::condition_variable canTake_;
  std::condition_variable frameDone_;
  std::vector<Slot> slots_;
  // This initialiser reads job_, which must therefore stay declared above it.
  int next_ = job_.first;  // next frame a worker takes
  int lastToTake_;
  int written_ = 0;  // frames written so far
  bool stop_ = false;
};

}  // namespace

PipelineResult RunPipeline(const PipelineJob& job) { return Pipeline(job).Run(); }

}  // namespace velmo
