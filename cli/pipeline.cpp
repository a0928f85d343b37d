#include "cli/pipeline.h"

#include "cli/io/output.h"
#include "cli/shared_source.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace velmo {
namespace {

// How often the writer looks at stopRequested while it waits for a frame: a
// signal handler cannot wake a condition variable.
constexpr std::chrono::milliseconds kStopPoll(100);
// How often the chain builder looks at chainWanted, which changes as the
// input is read, without telling the pipeline.
constexpr std::chrono::milliseconds kChainPoll(5);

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
    PipelineResult result;
    std::exception_ptr failure;
    try {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const PClip& chain : job_.chains) StartWorker(chain);
      }
      if (job_.makeChain) builder_ = std::thread([this] { BuildChains(); });
      failure = Write(result);
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    canTake_.notify_all();
    if (builder_.joinable()) builder_.join();
    // No worker is started once the builder has ended.
    for (std::thread& worker : workers_) worker.join();
    if (failure) std::rethrow_exception(failure);
    result.chains = static_cast<int>(chains_.size());
    result.chainFailure = chainFailure_;
    return result;
  }

 private:
  Slot& SlotOf(int n) { return slots_[static_cast<size_t>(n - job_.first) % slots_.size()]; }

  // Keeps chain and runs a worker on it. Called with mutex_ held.
  void StartWorker(const PClip& chain) {
    chains_.push_back(chain);
    const PClip& kept = chains_.back();  // a deque keeps its elements in place
    workers_.emplace_back([this, &kept] { Work(kept); });
  }

  // Frames a worker could take now that no free worker and no chain being
  // built will take. Called with mutex_ held.
  int FramesWaiting() const {
    const int64_t takeable =
        std::min<int64_t>(lastToTake_, int64_t{job_.first} + written_ + job_.inFlight - 1) -
        next_ + 1;
    const int idle = static_cast<int>(chains_.size()) - busy_;
    return static_cast<int>(std::max<int64_t>(-1, takeable - idle - building_));
  }

  // Adds chains up to maxChains while frames wait for a worker, each built on
  // a thread of its own (one after another unless concurrentChains).
  void BuildChains() {
    std::vector<std::thread> builds;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_ && chainFailure_.empty() &&
           static_cast<int>(chains_.size()) + building_ < job_.maxChains) {
      const int planned = static_cast<int>(chains_.size()) + building_;
      const bool wanted = FramesWaiting() > 0 && (job_.concurrentChains || building_ == 0) &&
                          (!job_.chainWanted || job_.chainWanted(planned));
      if (!wanted) {
        canTake_.wait_for(lock, kChainPoll);
        continue;
      }
      ++building_;
      builds.emplace_back([this] { BuildOne(); });
    }
    lock.unlock();
    for (std::thread& build : builds) build.join();
  }

  void BuildOne() {
    PClip chain;
    std::string failure;
    try {
      chain = job_.makeChain();
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "unexpected failure";
    }
    std::lock_guard<std::mutex> lock(mutex_);
    --building_;
    if (!failure.empty()) {
      if (chainFailure_.empty()) chainFailure_ = failure;
    } else if (!stop_) {
      StartWorker(chain);
    }
  }

  void Work(const PClip& chain) {
    for (;;) {
      int n = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        canTake_.wait(lock, [&] {
          return stop_ || next_ > lastToTake_ || next_ - job_.first < written_ + job_.inFlight;
        });
        if (stop_ || next_ > lastToTake_) return;
        n = next_++;
        ++busy_;
      }
      Slot slot;
      try {
        slot.frame = chain->GetFrame(n, job_.env);
        if (job_.finish) job_.finish(slot.frame);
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
        --busy_;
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
  int next_ = job_.first;  // next frame a worker takes
  int lastToTake_;
  int written_ = 0;  // frames written so far
  bool stop_ = false;
  std::deque<PClip> chains_;          // one per worker
  std::vector<std::thread> workers_;  // joined at the end of Run
  std::thread builder_;
  int busy_ = 0;      // workers making a frame
  int building_ = 0;  // chains being built
  std::string chainFailure_;
};

}  // namespace

PipelineResult RunPipeline(const PipelineJob& job) { return Pipeline(job).Run(); }

}  // namespace velmo
